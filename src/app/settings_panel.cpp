/*
 * Builds the panel of gallery settings and carries values between its fields and a page.
 * showPage() fills the fields from a page's contents, and gallerySettings() reads them back, the
 * text fields just as typed. Edit5 holds the background colour as text: a change there recolours
 * the swatch, and a colour chosen through the swatch is written to Edit5, which recolours the
 * swatch in turn. m_page remembers the thumbnail box and sizes of the page last shown, for
 * thumbnailBox() to work from.
 */
#include "settings_panel.h"

#include "error_report.h"
#include "page/colors.h"
#include "page/product_slug.h"
#include "platform/dialogs.h"
#include "thumbs/thumbnail_folder.h"
#include "versioninfo/identity.h"
#include "widgets/input_fields.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

namespace mirevo::app {

SettingsPanel::SettingsPanel(platform::Dialogs& dialogs, QString siteHost, QWidget* parent)
    : QWidget(parent)
    , m_dialogs(dialogs)
    , m_siteHost(std::move(siteHost))
{
    setObjectName(QStringLiteral("Panel3"));
    // The height of the design, or more when the font needs it (see sizeHint).
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Hidden explicitly, so that showing the parent does not show the panel with it.
    hide();
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 0, 6, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    auto line = [this] {
        auto* bevel = new QFrame(this);
        bevel->setFrameShape(QFrame::HLine);
        bevel->setFrameShadow(QFrame::Sunken);
        return bevel;
    };
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    auto edit = [this](const char* name, const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };

    // The fields start from the defaults of the settings type, apart from the header and footer,
    // which stay empty until applyDefaults() or showPage().
    const page::TGallerySettings defaults;
    Edit1 = edit("Edit1", defaults.ThumbnailHeight);
    Edit2 = edit("Edit2", defaults.ThumbnailWidth);
    Edit3 = edit("Edit3", defaults.Margin);
    Edit4 = edit("Edit4", defaults.Border);
    Edit5 = edit("Edit5", defaults.BackgroundColor);
    Edit6 = edit("Edit6", QString());
    Edit7 = edit("Edit7", QString());
    // Qt's own limit would cut a pasted header or footer without a word.
    for (QLineEdit* text : { Edit6, Edit7 })
        text->setMaxLength(MaxPageTextLength);
    SpinEdit1 = new widgets::ColumnsSpinBox(1, MostColumns, defaults.Columns, this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    Shape1 = new widgets::ColorSwatch(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // The swatch has no label of its own in the grid, so a screen reader gets its name from here.
    Shape1->setAccessibleName(tr("Background colour"));

    grid->addWidget(line(), 0, 0, 1, 7);
    grid->addWidget(label(tr("Thumbnail Height:"), Edit1), 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(label(tr("Columns:"), SpinEdit1), 1, 2);
    grid->addWidget(SpinEdit1, 1, 3);
    grid->addWidget(label(tr("Background Color:"), Edit5), 1, 4);
    grid->addWidget(Edit5, 1, 5);
    grid->addWidget(Shape1, 1, 6);
    grid->addWidget(label(tr("Thumbnail Width:"), Edit2), 2, 0);
    grid->addWidget(Edit2, 2, 1);
    grid->addWidget(label(tr("Margin:"), Edit3), 2, 2);
    grid->addWidget(Edit3, 2, 3);
    grid->addWidget(label(tr("Border:"), Edit4), 2, 4);
    // Spans two columns, to end level with the swatch above it.
    grid->addWidget(Edit4, 2, 5, 1, 2);
    grid->addWidget(line(), 3, 0, 1, 7);

    auto* links = new QHBoxLayout;
    links->setSpacing(12);
    auto* group = new QButtonGroup(this);
    // Addresses of the members, so that the loop can store each new button in its own. The
    // captions must stay in the same order, as showPage() and gallerySettings() tie each button to
    // a link mode.
    QRadioButton** radios[] = { &RadioButton1, &RadioButton2, &RadioButton3, &RadioButton4 };
    const QString captions[] = { tr("No Link"), tr("Same Tab"), tr("New Tab"), tr("Popup") };
    for (int i = 0; i < 4; ++i) {
        *radios[i] = new QRadioButton(captions[i], this);
        (*radios[i])->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        // The group makes the choices exclusive, so checking one unchecks the one before and both
        // get their toggled signal.
        group->addButton(*radios[i]);
        links->addWidget(*radios[i]);
        // One Tab stop for the group, on its checked choice; the arrow keys move between the choices.
        connect(*radios[i], &QRadioButton::toggled, *radios[i], [button = *radios[i]](bool checked) {
            button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        });
        (*radios[i])->setFocusPolicy(Qt::ClickFocus);
    }
    links->addStretch(1);
    m_makeThumbnails = new QCheckBox(tr("Make thumbnails"), this);
    m_makeThumbnails->setObjectName(QStringLiteral("MakeThumbnails"));
    m_makeThumbnails->setToolTip(tr("Show small copies of the images, made in a folder beside the page"));
    links->addWidget(m_makeThumbnails);
    m_localScripts = new QCheckBox(tr("Scripts beside the page"), this);
    m_localScripts->setObjectName(QStringLiteral("LocalScripts"));
    m_localScripts->setToolTip(tr("Put the lightbox's files in a folder beside the page: the gallery then works "
                                  "offline, and its visitors' browsers ask no other site"));
    // Only a Popup page has a lightbox.
    connect(RadioButton4, &QRadioButton::toggled, m_localScripts, &QCheckBox::setEnabled);
    // Must come after the connections above: the signal it sends gives this button the group's Tab
    // stop. Without it all four would stay at ClickFocus and Tab would pass them by.
    RadioButton4->setChecked(true);
    grid->addWidget(label(tr("Image Links:"), RadioButton1), 4, 0);
    grid->addLayout(links, 4, 1, 1, 6);
    // Under "Make thumbnails", at the end of the header's row: a row of its own does not fit the panel's height,
    // and the row of the links has no room left at the window's width.
    auto* header = new QHBoxLayout;
    header->setSpacing(links->spacing());
    header->addWidget(Edit6, 1);
    header->addWidget(m_localScripts);
    grid->addWidget(label(tr("Header Text:"), Edit6), 5, 0);
    grid->addLayout(header, 5, 1, 1, 6);
    grid->addWidget(label(tr("Footer Text:"), Edit7), 6, 0);
    grid->addWidget(Edit7, 6, 1, 1, 6);
    // The empty row below the fields takes any spare height, so the rows above stay together.
    grid->setRowStretch(7, 1);

    // Follows the rows of the grid at first, then takes the footer before the link choices,
    // although these stand above the header. The scripts box comes last although it stands in the
    // header's row, because it depends on the Popup choice.
    QWidget* order[] = { Edit1, SpinEdit1, Edit5, Shape1, Edit2, Edit3, Edit4, Edit6, Edit7, RadioButton1, RadioButton2,
        RadioButton3, RadioButton4, m_makeThumbnails, m_localScripts };
    // Each call links one neighbouring pair, so the 15 widgets take 14 calls.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // This signal comes for setText() as well as for typing, which is how a colour from the dialog
    // reaches the swatch.
    connect(Edit5, &QLineEdit::textChanged, this, [this] { Edit5Change(); });
    connect(Shape1, &widgets::ColorSwatch::pressed, this,
        [this] { reportFailures(m_dialogs, this, [this] { Shape1MouseDown(); }); });
}

QSize SettingsPanel::sizeHint() const
{
    // A face or a size of font that needs taller rows than the design's gets them: nothing is cut.
    QSize hint = QWidget::sizeHint();
    // The vertical policy is Fixed, so this hint is the height a layout gives the panel; the
    // minimum comes from the grid and grows with the font.
    hint.setHeight(std::max(DesignHeight, minimumSizeHint().height()));
    return hint;
}

void SettingsPanel::applyDefaults()
{
    // Called directly: the constructor filled Edit5 before the signal was connected, so the swatch
    // has not been given the default colour yet.
    Edit5Change();
    Edit6->setText(page::TGallerySettings().HeaderText);
    Edit7->setText(page::defaultFooterText(m_siteHost, versioninfo::AppProduct()));
}

namespace {

QColor toQColor(quint32 color)
{
    // The page's own functions take the packed number apart, so the order of its channels is not
    // assumed here.
    return QColor(page::redOf(color), page::greenOf(color), page::blueOf(color));
}

} // namespace

void SettingsPanel::Edit5Change()
{
    // Text that gives no colour, such as one half typed, leaves the swatch with the last colour
    // that could be read.
    if (const auto color = page::HtmlToColor(Edit5->text()))
        Shape1->setColor(toQColor(*color));
}

void SettingsPanel::Shape1MouseDown()
{
    // The dialog opens on the colour in the field; if that cannot be read, on the one last used
    // here.
    if (const auto color = page::HtmlToColor(Edit5->text()))
        m_colorDialogColor = toQColor(*color);
    const auto chosen = m_dialogs.chooseColor(this, m_colorDialogColor);
    // A cancelled dialog leaves the field and the swatch as they were.
    if (!chosen)
        return;
    m_colorDialogColor = *chosen;
    Edit5->setText(page::ColorToHtml(page::packColor(chosen->red(), chosen->green(), chosen->blue())));
}

bool SettingsPanel::makeThumbnails() const
{
    return m_makeThumbnails->isChecked();
}

int SettingsPanel::thumbnailBox() const
{
    // 0 stands for no thumbnails.
    if (!makeThumbnails())
        return 0;
    // The sizes in the fields go in together with those of the page last shown, so the result can
    // depend on both.
    return thumbs::thumbnailBoxFor(Edit1->text(), Edit2->text(), m_page);
}

bool SettingsPanel::localScripts() const
{
    // A tick made under Popup stays in the box when another link mode disables it. It does not
    // count meanwhile, and counts again once Popup is back.
    return m_localScripts->isEnabled() && m_localScripts->isChecked();
}

void SettingsPanel::showPage(const page::PageContents& contents)
{
    const page::TGallerySettings& s = contents.settings;
    Edit1->setText(s.ThumbnailHeight);
    Edit2->setText(s.ThumbnailWidth);
    // Any count above the number of images, or none, puts them all on one line.
    const qsizetype images = contents.images.size();
    // With 12 images, a page's 0 or 20 columns both mean one line. A field that already says 15
    // means the same and is left alone; one that says 4 becomes 13, one more than the images, but
    // never above MostColumns.
    const bool oneLine = s.Columns < 1 || s.Columns > images;
    if (!(oneLine && SpinEdit1->value() > images))
        SpinEdit1->setValue(oneLine ? int(std::min<qsizetype>(images + 1, MostColumns)) : s.Columns);
    Edit5->setText(s.BackgroundColor);
    // setText() sends no signal when the text is unchanged, so the swatch is brought into line
    // here in any case.
    Edit5Change();
    Edit4->setText(s.Border);
    Edit3->setText(s.Margin);
    Edit6->setText(s.HeaderText);
    Edit7->setText(s.FooterText);
    QRadioButton* mode[] = { RadioButton1, RadioButton2, RadioButton3, RadioButton4 };
    // Any mode other than the three named is shown as Popup.
    const int index = s.LinkMode == page::TLinkMode::NoLink ? 0
        : s.LinkMode == page::TLinkMode::SameTab            ? 1
        : s.LinkMode == page::TLinkMode::NewTab             ? 2
                                                            : 3;
    // Also enables or disables the scripts box through the toggled signal, so its tick below may
    // be set while it is disabled.
    mode[index]->setChecked(true);
    m_makeThumbnails->setChecked(contents.thumbnails);
    m_localScripts->setChecked(contents.localScripts);
    // Taken from the page and not from the fields, so later edits can be told from what the page
    // had. The box is 0 for a page without thumbnails.
    m_page = { contents.thumbnails ? contents.thumbnailBox : 0, s.ThumbnailHeight, s.ThumbnailWidth };
}

page::TGallerySettings SettingsPanel::gallerySettings() const
{
    page::TGallerySettings s;
    s.ThumbnailHeight = Edit1->text();
    s.ThumbnailWidth = Edit2->text();
    // A page of 12 images shown with 0 columns reads back as the 13 that showPage() may have put
    // there, which still means one line.
    s.Columns = SpinEdit1->value();
    s.BackgroundColor = Edit5->text();
    s.Border = Edit4->text();
    s.Margin = Edit3->text();
    s.HeaderText = Edit6->text();
    s.FooterText = Edit7->text();
    // The group keeps one button checked, so when the first three are not, it is Popup.
    s.LinkMode = RadioButton1->isChecked() ? page::TLinkMode::NoLink
        : RadioButton2->isChecked()        ? page::TLinkMode::SameTab
        : RadioButton3->isChecked()        ? page::TLinkMode::NewTab
                                           : page::TLinkMode::Popup;
    return s;
}

} // namespace mirevo::app

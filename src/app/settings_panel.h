#pragma once

#include "page/gallery_settings.h"
#include "page/page_reader.h"
#include "thumbs/thumbnail_folder.h"

#include <QColor>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace mirevo::platform {
class Dialogs;
}

namespace mirevo::widgets {
class ColorSwatch;
class ColumnsSpinBox;
} // namespace mirevo::widgets

namespace mirevo::app {

// The layout values of the page: thumbnail size, columns, colours, border, margin, header, footer and what a
// click on a thumbnail does. Hidden at start; the window shows and hides it.
// Far beyond any real header or footer, which go into the page whole.
inline constexpr int MaxPageTextLength = 1000000;
inline constexpr int MostColumns = 999999;

class SettingsPanel : public QWidget {
    Q_OBJECT

public:
    // `siteHost` is the maker's, which the default footer names.
    SettingsPanel(platform::Dialogs& dialogs, QString siteHost, QWidget* parent = nullptr);

    // The design's 144 pixels, or the height the rows need in the panel's font when that is more.
    QSize sizeHint() const override;

    // The values that depend on the program's identity: the header and the footer with the maker's site.
    void applyDefaults();
    // The values of the moment, as the controls hold them.
    page::TGallerySettings gallerySettings() const;
    // Whether Create makes small copies of the images for the page to show.
    bool makeThumbnails() const;
    // The square those copies fit in, 0 when none are made: the opened page's while the thumbnail height and
    // width are still the page's, otherwise sharp for the thumbnail size.
    int thumbnailBox() const;
    // With Popup: the lightbox's files go in a folder beside the page.
    bool localScripts() const;
    // The values a page was made with. A column count that the page cannot tell (no row full) keeps the panel's
    // when that writes the same page.
    void showPage(const page::PageContents& contents);

    void Edit5Change();
    void Shape1MouseDown();

private:
    static constexpr int DesignHeight = 144;

    platform::Dialogs& m_dialogs;
    QString m_siteHost;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    widgets::ColumnsSpinBox* SpinEdit1 = nullptr;
    widgets::ColorSwatch* Shape1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QCheckBox* m_makeThumbnails = nullptr;
    QCheckBox* m_localScripts = nullptr;
    thumbs::PageBox m_page; // of the page opened last
    QColor m_colorDialogColor = Qt::black; // the colour dialog opens with the colour it was last given
};

} // namespace mirevo::app

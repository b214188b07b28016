#include "dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace mirevo::platform {

namespace {

QMessageBox::Icon toQt(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Qt reads a filter's patterns from the parentheses of its text and wants them separated by spaces, while the
// program's texts show them separated by ";". The list shows the program's texts; Qt keeps its own form.
void applyFilters(QFileDialog& dialog, const QList<FileFilter>& filters)
{
    QStringList qtFilters;
    for (const FileFilter& f : filters)
        qtFilters << QStringLiteral("%1 (%2)").arg(f.description, QString(f.patterns).replace(u';', u' '));
    dialog.setNameFilters(qtFilters);
    if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < combo->count() && i < filters.size(); ++i)
            combo->setItemText(i, filters[i].description);
    }
}

// Shows the picture that is current in a file dialog, scaled to fit, with its size.
class PicturePreview : public QLabel {
public:
    explicit PicturePreview(QWidget* parent)
        : QLabel(parent)
    {
        setObjectName(QStringLiteral("PicturePreview"));
        setFixedWidth(220);
        setMinimumHeight(220);
        setAlignment(Qt::AlignCenter);
        setFrameShape(QFrame::StyledPanel);
    }

    void showPicture(const QString& path)
    {
        // A pipe or a device would hold the dialog until someone writes to it.
        if (!QFileInfo(path).isFile()) {
            clear();
            return;
        }
        QImageReader reader(path);
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > 200 || size.height() > 200))
            reader.setScaledSize(size.scaled(200, 200, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (image.isNull()) {
            clear();
            return;
        }
        setPixmap(QPixmap::fromImage(image));
        setToolTip(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
    }
};

// Texts name files and quote servers: shown as they are, never read as markup.
void makePlain(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
}

} // namespace

void QtDialogs::showMessage(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon)
{
    QMessageBox box(toQt(icon), caption, text, QMessageBox::Ok, parent);
    makePlain(box);
    box.exec();
}

bool QtDialogs::showMessageWithOption(
    QWidget* parent, const QString& caption, const QString& text, MessageIcon icon, const QString& option)
{
    QMessageBox box(toQt(icon), caption, text, QMessageBox::Ok, parent);
    makePlain(box);
    const QPushButton* extra = box.addButton(option, QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == extra;
}

bool QtDialogs::askYesNo(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon)
{
    QMessageBox box(toQt(icon), caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    makePlain(box);
    return box.exec() == QMessageBox::Yes;
}

QStringList QtDialogs::openFiles(QWidget* parent, const OpenFilesRequest& request)
{
    QFileDialog dialog(parent, request.title);
    // Qt's own dialog, so that the type list reads as the program words it and a preview fits beside it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    applyFilters(dialog, request.filters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (request.preview) {
        auto* preview = new PicturePreview(&dialog);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
        QObject::connect(&dialog, &QFileDialog::currentChanged, preview, &PicturePreview::showPicture);
        // A name typed into the dialog selects its file without making it current.
        if (auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"))) {
            QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, preview,
                [&dialog, preview] { preview->showPicture(dialog.selectedFiles().value(0)); });
        }
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QStringList QtDialogs::chooseFolders(QWidget* parent, const FoldersRequest& request)
{
    QFileDialog dialog(parent, request.title, request.startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!request.acceptLabel.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
    if (request.multiple) {
        // The desktop's own dialogs pick one folder only; Qt's lets its views select several.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        for (auto* view : dialog.findChildren<QAbstractItemView*>())
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    // The name box starts with the folder too, so that Select at once takes the folder it opened at.
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name && !request.startFolder.isEmpty())
        name->setText(request.startFolder);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString QtDialogs::saveFile(QWidget* parent, const SaveFileRequest& request)
{
    QFileDialog dialog(parent, request.title, request.startFolder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    applyFilters(dialog, request.filters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

std::optional<QColor> QtDialogs::chooseColor(QWidget* parent, const QColor& initial)
{
    const QColor color = QColorDialog::getColor(initial, parent);
    if (!color.isValid())
        return std::nullopt;
    return color;
}

void QtDialogs::beep()
{
    QApplication::beep();
}

} // namespace mirevo::platform

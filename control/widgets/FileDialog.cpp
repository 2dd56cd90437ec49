#include "FileDialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

class FileDialogPrivate {
public:
    QPointer<QWidget> parent; // not owned; null once the widget is gone
    QString prompt;
    QString nameFilter;
    QString defaultSuffix;
    QString fileName;
    QString directory;
    QStringList selectedFiles;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    bool closed = false;
    bool save = false;
    bool confirmOverwrite = true;
    QPointer<QFileDialog> panel;
    QEventLoop* loop = nullptr;
};

namespace {
QList<FileDialog*>& runningList()
{
    static QList<FileDialog*> list;
    return list;
}
} // namespace

FileDialog::FileDialog(QWidget* parent, const QString& prompt, const QString& directory) : d(new FileDialogPrivate)
{
    d->parent = parent;
    d->prompt = prompt;
    d->directory = directory;
}

FileDialog::~FileDialog()
{
    runningList().removeAll(this);
    delete d->panel;
    delete d;
}

void FileDialog::setNameFilter(const QString& filter) { d->nameFilter = filter; }
void FileDialog::setDefaultSuffix(const QString& suffix) { d->defaultSuffix = suffix; }
void FileDialog::setFileMode(QFileDialog::FileMode mode) { d->fileMode = mode; }
void FileDialog::setAcceptMode(QFileDialog::AcceptMode mode) { d->save = mode != QFileDialog::AcceptOpen; }
void FileDialog::selectFile(const QString& fileName) { d->fileName = fileName; }
void FileDialog::setConfirmOverwrite(bool confirm) { d->confirmOverwrite = confirm; }
QStringList FileDialog::selectedFiles() const { return d->selectedFiles; }
QString FileDialog::selectedDirectory() const { return d->directory; }
QWidget* FileDialog::parentWidget() const { return d->parent; }
QFileDialog* FileDialog::runningDialog() const { return d->panel; }
QList<FileDialog*> FileDialog::running() { return runningList(); }

void FileDialog::closeAllRunning()
{
    const QList<FileDialog*> list = runningList();
    for (FileDialog* dialog : list)
        dialog->close();
}

QStringList FileDialog::allowedFileTypes(const QString& nameFilter, const QString& defaultSuffix,
                                         bool* allowsOtherTypes)
{
    if (allowsOtherTypes)
        *allowsOtherTypes = false;
    if (!nameFilter.isEmpty()) {
        QString f = nameFilter;
        f.remove(QStringLiteral("*."));
        return f.split(QLatin1Char(','));
    }
    if (!defaultSuffix.isEmpty()) {
        if (allowsOtherTypes)
            *allowsOtherTypes = true;
        return QStringList{defaultSuffix};
    }
    return QStringList();
}

int FileDialog::exec()
{
    if (!d->parent)
        return 0;
    QWidget* window = d->parent->window();
    if (!window || !window->isVisible() || !window->windowHandle() || window->internalWinId() == 0)
        return 0;

    auto* panel = new QFileDialog(window, d->prompt, d->directory);
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    panel->setWindowModality(Qt::WindowModal);
    if (d->save) {
        panel->setAcceptMode(QFileDialog::AcceptSave);
        panel->setFileMode(QFileDialog::AnyFile);
        panel->setOption(QFileDialog::DontConfirmOverwrite, !d->confirmOverwrite);
    } else {
        panel->setAcceptMode(QFileDialog::AcceptOpen);
        switch (d->fileMode) {
        case QFileDialog::Directory:
            panel->setFileMode(QFileDialog::Directory);
            break;
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
        case QFileDialog::DirectoryOnly: // callers still pass it: folders only
QT_WARNING_POP
            panel->setFileMode(QFileDialog::Directory);
            panel->setOption(QFileDialog::ShowDirsOnly, true);
            break;
        case QFileDialog::ExistingFiles:
            panel->setFileMode(QFileDialog::ExistingFiles);
            break;
        default:
            panel->setFileMode(QFileDialog::ExistingFile);
            break;
        }
    }
    if (!d->prompt.isEmpty())
        panel->setLabelText(QFileDialog::Accept, d->prompt);
    if (!d->fileName.isEmpty())
        panel->selectFile(d->fileName);

    bool allowsOthers = false;
    const QStringList types = allowedFileTypes(d->nameFilter, d->defaultSuffix, &allowsOthers);
    if (!types.isEmpty()) {
        QStringList patterns;
        for (const QString& t : types)
            patterns << QStringLiteral("*.") + t;
        QStringList filters{patterns.join(QLatin1Char(' '))};
        if (allowsOthers) {
            filters << QStringLiteral("*");
            panel->setDefaultSuffix(d->defaultSuffix);
        }
        panel->setNameFilters(filters);
    }

    QPointer<QWidget> guardedWindow = window;
    int response = -1;
    QEventLoop loop;
    QObject::connect(panel, &QDialog::finished, &loop, [&response, &loop](int r) {
        response = r;
        loop.quit();
    });
    QObject::connect(panel, &QObject::destroyed, &loop, &QEventLoop::quit);
    d->panel = panel;
    d->loop = &loop;
    runningList().append(this);
    panel->open();
    if (d->closed)
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
    if (response == -1 && panel)
        loop.exec();
    runningList().removeAll(this);
    d->loop = nullptr;

    d->directory.clear();
    d->selectedFiles.clear();
    int result = 0;
    if (response == QDialog::Accepted && d->panel) {
        d->directory = d->panel->directory().absolutePath();
        const QStringList files = d->panel->selectedFiles();
        if (d->save)
            d->selectedFiles = files.isEmpty() ? QStringList() : QStringList{files.first()};
        else
            d->selectedFiles = files;
        result = 1;
    }
    if (d->panel) {
        d->panel->hide();
        d->panel->deleteLater();
    }
    d->panel = nullptr;
    if (guardedWindow && guardedWindow->isVisible())
        guardedWindow->activateWindow();
    return result;
}

void FileDialog::close()
{
    if (!d->panel)
        return;
    d->closed = true;
    d->panel->hide();
    if (d->loop)
        d->loop->quit();
}

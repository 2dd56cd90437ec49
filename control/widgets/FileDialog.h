// Asks for a file or folder with a window-modal file dialog on the parent's window, behind the
// blocking interface of a modal dialog. exec() keeps the event loop running: other handlers, close()
// and the parent window's destruction may run before it returns.
#pragma once

#include <QFileDialog>
#include <QList>
#include <QString>
#include <QStringList>

class FileDialogPrivate;

class FileDialog {
public:
    FileDialog(QWidget* parent, const QString& prompt, const QString& directory);
    ~FileDialog();

    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;

    void setNameFilter(const QString& filter);
    void setDefaultSuffix(const QString& suffix);
    void setFileMode(QFileDialog::FileMode mode);
    void setAcceptMode(QFileDialog::AcceptMode mode);
    void selectFile(const QString& fileName);
    // A save dialog asks before it accepts the name of a file that exists (the default); a caller
    // that never writes over the chosen file turns the question off.
    void setConfirmOverwrite(bool confirm);

    // 1 when the user accepted, 0 otherwise (every failure included).
    int exec();
    // Ends a running exec() as if cancelled; nothing when none is running.
    void close();

    QStringList selectedFiles() const;
    QString selectedDirectory() const;
    QWidget* parentWidget() const;

    // The dialog shown by a running exec(), null otherwise (for callers that drive it).
    QFileDialog* runningDialog() const;

    // Every FileDialog whose exec() is running, oldest first.
    static QList<FileDialog*> running();
    // Closes every running dialog (the main window's modal cancel).
    static void closeAllRunning();

    // The allowed file types for a name filter and default suffix: the filter with every "*."
    // removed, split at ","; else the suffix alone, with other types allowed.
    static QStringList allowedFileTypes(const QString& nameFilter, const QString& defaultSuffix,
                                        bool* allowsOtherTypes);

private:
    FileDialogPrivate* d;
};

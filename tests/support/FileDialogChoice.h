// Chooses a path in a running QFileDialog as an operator types it into the name field. The
// dialog's selectFile leaves the field as it is while the field has the focus (the dialog gives it
// the focus once shown), so a test that accepted right after selectFile could accept nothing, or a
// stale name, and wait forever on a dialog that never closes. Main thread only.
#pragma once

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QString>

namespace testsupport {

// True once the dialog would take a file of that folder and name: then accept it; otherwise try
// again on a later turn of the event loop.
inline bool chooseInFileDialog(QFileDialog* dialog, const QString& path)
{
    if (!dialog)
        return false;
    const QFileInfo info(path);
    if (QFileInfo(dialog->directory().absolutePath()) != QFileInfo(info.absolutePath()))
        dialog->setDirectory(info.absolutePath());
    dialog->selectFile(path);
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        if (name->text() != info.fileName())
            name->setText(info.fileName());
    const QStringList chosen = dialog->selectedFiles();
    return chosen.size() == 1 && QFileInfo(chosen.first()).absolutePath() == info.absolutePath() &&
           QFileInfo(chosen.first()).fileName().startsWith(info.fileName());
}

} // namespace testsupport

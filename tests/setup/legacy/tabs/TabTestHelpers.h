// Finding rows, messages and dialogs of a built settings tab by their texts.
#pragma once

#include "CommonDialog.h"
#include "QtTextPrinting.h"
#include "SettingsWidgets.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include <ostream>

#include "Waits.h"

namespace tabtest {

// The label whose text is exactly `text` (null when there is none).
inline QLabel* labelWithText(const QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

// The value shown in the labelled row `rowLabel` ("" when the row is missing).
inline QString rowValue(const QWidget* root, const QString& rowLabel)
{
    QLabel* label = labelWithText(root, rowLabel);
    if (!label)
        return QString();
    for (SettingsLabel* value : label->parentWidget()->findChildren<SettingsLabel*>())
        return value->text();
    return QString();
}

// The widget of type T in the labelled row `rowLabel`.
template <typename T>
T* rowWidget(const QWidget* root, const QString& rowLabel)
{
    QLabel* label = labelWithText(root, rowLabel);
    return label ? label->parentWidget()->findChild<T*>() : nullptr;
}

// The number of pictures in the row that holds the message label.
inline int messageIconCount(const QLabel* message)
{
    int pictures = 0;
    for (QLabel* l : message->parentWidget()->findChildren<QLabel*>())
        if (l != message && !l->pixmap(Qt::ReturnByValue).isNull())
            ++pictures;
    return pictures;
}

// A dialog's body with the non-breaking space it keeps before the last word turned back.
inline QString bodyText(const CommonDialog* dialog)
{
    return dialog->bodyLabel()->text().replace(QChar(0x00A0), QLatin1Char(' '));
}

template <typename D>
QList<D*> openDialogs(const QMainWindow& window)
{
    QList<D*> open;
    for (D* d : window.findChildren<D*>())
        if (d->isVisible())
            open.append(d);
    return open;
}

// Waits until the dialog is deleted (it deletes itself when closed).
inline bool waitDeleted(QPointer<QWidget> dialog)
{
    return testsupport::waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return dialog.isNull();
        },
        3000);
}

} // namespace tabtest

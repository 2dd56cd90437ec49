#include "RefusedInputWatch.h"

#include <QLineEdit>

RefusedInputWatch::RefusedInputWatch(QLineEdit* edit) : QObject(edit), m_edit(edit), m_editedLength(edit->text().size())
{
    connect(edit, &QLineEdit::inputRejected, this, [this] {
        m_refused = true;
        emit changed();
    });
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Deleting is the user correcting the field.
        if (text.size() < m_editedLength || text.isEmpty())
            m_refused = false;
        m_editedLength = text.size();
        emit changed();
    });
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_edit->isModified() || text.isEmpty()) {
            // Set by the program (a device report): nothing typed is pending.
            m_refused = false;
            m_editedLength = text.size();
        }
    });
}

#include "RefusedInputWatch.h"

#include <QKeyEvent>
#include <QLineEdit>

RefusedInputWatch::RefusedInputWatch(QLineEdit* edit)
    : QObject(edit), m_edit(edit), m_editedLength(edit->text().size()), m_shown(edit->text())
{
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::inputRejected, this, [this] {
        const bool lossless = m_typed && m_losesNothing && m_losesNothing(*m_typed, m_shown);
        m_typed.reset();
        if (lossless)
            return;
        m_refused = true;
        emit changed();
    });
    // Before a change, whether it replaces all the field holds (seen ahead of the change's own
    // selection signal).
    connect(edit, &QLineEdit::selectionChanged, this, [this] { m_allSelected = wholeTextSelected(); });
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Deleting is the user correcting the field; a paste (no keystroke of a character) that
        // replaced the whole text leaves the field holding just what it took.
        if (text.size() < m_editedLength || text.isEmpty() || (m_allSelected && !m_typed))
            m_refused = false;
        m_allSelected = wholeTextSelected();
        m_editedLength = text.size();
        emit changed();
    });
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_shown = text;
        m_allSelected = wholeTextSelected();
        if (!m_edit->isModified() || text.isEmpty()) {
            // Set by the program (a device report): nothing typed is pending.
            m_refused = false;
            m_editedLength = text.size();
        }
    });
}

bool RefusedInputWatch::wholeTextSelected() const
{
    return m_edit->text().isEmpty() || m_edit->selectedText().size() == m_edit->text().size();
}

bool RefusedInputWatch::eventFilter(QObject* watched, QEvent* event)
{
    // Seen before the edit handles the key: what typing its text would make of the field, until
    // the key is released (a paste from the menu is no keystroke).
    if (watched == m_edit && event->type() == QEvent::KeyRelease)
        m_typed.reset();
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        m_typed.reset();
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty() && text.at(0).isPrint()) {
            QString typed = m_edit->text();
            if (m_edit->hasSelectedText())
                typed.replace(m_edit->selectionStart(), m_edit->selectedText().size(), text);
            else
                typed.insert(m_edit->cursorPosition(), text);
            m_typed = typed;
        }
    }
    return QObject::eventFilter(watched, event);
}

/*
 * Keeps a committed text beside the one being edited and reports a differing text once per edit.
 * Only setDefaultText and clearText change the committed text, so after a report the owner must
 * call setDefaultText to accept it or discardEdits to go back.
 */
#include "CustomLineEdit.h"

#include "SetupColourPalette.h"
#include "SetupValidators.h"

#include <QKeyEvent>

namespace {
// Shared by every address and port edit; they live until the process ends.
IpAddressValidator kValidateIpAddress(nullptr);
UnsignedIntValidator kValidateIpPort(1024, 49151, nullptr);
} // namespace

CustomLineEdit::CustomLineEdit(QWidget* parent) : SettingsLineEdit(ColourPalette::kAccentColour, parent)
{
    connect(this, &QLineEdit::textEdited, this, &CustomLineEdit::onEdit);
    connect(this, &QLineEdit::editingFinished, this, &CustomLineEdit::onEditFinished);
}

CustomLineEdit::~CustomLineEdit() = default;

void CustomLineEdit::setDefaultText(QString const& text)
{
    m_committed = text;
    // setText does not emit textEdited, so onEdit will not reset the flag here.
    m_reported = false;
    setText(text);
}

void CustomLineEdit::clearText()
{
    m_committed.clear();
    setText(QString());
    setStyleSheet(QString());
}

void CustomLineEdit::discardEdits() { setText(m_committed); }

void CustomLineEdit::onEdit() { m_reported = false; }

void CustomLineEdit::onEditFinished()
{
    // QLineEdit can signal the end of editing on Return and again when focus leaves; the flag
    // stops the second report.
    if (text() == m_committed || m_reported)
        return;
    m_reported = true;
    emit editingFinishedWithNewText();
}

void CustomLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        setText(m_committed);
        m_reported = false;
        event->accept();
        return;
    }
    SettingsLineEdit::keyPressEvent(event);
}

void CustomLineEdit::focusOutEvent(QFocusEvent* event)
{
    // The base class goes first and sees the text as typed; only then is unacceptable input
    // replaced.
    SettingsLineEdit::focusOutEvent(event);
    if (!hasAcceptableInput())
        setText(m_committed);
}

IpAddressEdit::IpAddressEdit(QWidget* parent) : CustomLineEdit(parent) { setValidator(&kValidateIpAddress); }

IpPortEdit::IpPortEdit(QWidget* parent) : CustomLineEdit(parent) { setValidator(&kValidateIpPort); }

/*
 * Edits an address under a validator, yet keeps a refused digit, dot or colon visible instead of
 * dropping it. keyPressEvent works out what the key would make, lets the base class try it, and
 * sets that text itself if it was refused. Each text change then recolours the field, and the
 * getters give 0 or an empty string while the text is not acceptable.
 */
#include "IPAddressEdit.h"

#include "ColourPalette.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpression>

namespace {

// Shared by every address field and kept until the process ends.
IPAddressValidator* sharedValidator(bool allowEmpty, bool allowPort)
{
    static IPAddressValidator* strict = new IPAddressValidator(nullptr, false);
    static IPAddressValidator* empty = new IPAddressValidator(nullptr, true);
    static IPAddressValidator* withPort = new IPAddressValidator(nullptr, false, true);
    if (allowPort && !allowEmpty)
        return withPort;
    return allowEmpty ? empty : strict;
}

} // namespace

IPAddressEdit::IPAddressEdit(QWidget* parent, bool allowEmpty, bool allowPort) : StyledLineEdit(parent)
{
    setValidator(sharedValidator(allowEmpty, allowPort));
    connect(this, &QLineEdit::textChanged, this, &IPAddressEdit::onTextChanged);
    // The signal arrives while the base class is still handling the key, so keyPressEvent can read
    // the flag straight after that call.
    connect(this, &QLineEdit::inputRejected, this, [this] { m_inputRejected = true; });
}

void IPAddressEdit::keyPressEvent(QKeyEvent* event)
{
    QString made;
    int cursor = 0;
    // Asked before the base class sees the key, since afterwards the text and cursor may have
    // changed.
    const bool types = textAfterKey(this, event, &made, &cursor);
    // Cleared here so that an earlier refusal, such as a paste, is not taken for this key's.
    m_inputRejected = false;
    StyledLineEdit::keyPressEvent(event);
    static const QRegularExpression addressCharacters(QStringLiteral("^[0-9.:]+$"));
    if (!m_inputRejected || !types || !addressCharacters.match(made).hasMatch())
        return;
    // setText keeps the text as it is, without the validator: hasAcceptableInput() is false.
    setText(made);
    // setText moves the cursor to the end and clears the modified flag, so both are set again.
    setCursorPosition(cursor);
    setModified(true);
}

void IPAddressEdit::onTextChanged(const QString&)
{
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Text,
                 hasAcceptableInput() ? ColourPalette::kBonesGrey : ColourPalette::kRed);
    // Follows the write to all groups, which would otherwise overwrite the disabled colour.
    pal.setColor(QPalette::Disabled, QPalette::Text, ColourPalette::kRaincloudGrey);
    setPalette(pal);
}

uint32_t IPAddressEdit::getIPv4Address() const
{
    quint32 value = 0;
    // Empty text is tested on its own because a validator may accept it.
    if (text().isEmpty() || !hasAcceptableInput() || !parseSwitcherAddress(text(), &value))
        return 0;
    return value;
}

int IPAddressEdit::port() const
{
    int value = 0;
    if (text().isEmpty() || !hasAcceptableInput() || !parseSwitcherAddress(text(), nullptr, &value))
        return 0;
    return value;
}

QString IPAddressEdit::normalisedAddress() const
{
    quint32 value = 0;
    int number = 0;
    if (text().isEmpty() || !hasAcceptableInput() || !parseSwitcherAddress(text(), &value, &number))
        return QString();
    return switcherAddressText(value, number);
}

void IPAddressEdit::focusInEvent(QFocusEvent* event)
{
    StyledLineEdit::focusInEvent(event);
    // Only moving forward with Tab keeps the selection; any other way of gaining focus clears it.
    if (event->reason() != Qt::TabFocusReason)
        deselect();
}

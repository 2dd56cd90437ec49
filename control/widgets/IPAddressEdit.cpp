#include "IPAddressEdit.h"

#include "ColourPalette.h"

#include <QFocusEvent>

namespace {

// Shared by every address field and kept until the process ends.
IPAddressValidator* sharedValidator(bool allowEmpty)
{
    static IPAddressValidator* strict = new IPAddressValidator(nullptr, false);
    static IPAddressValidator* empty = new IPAddressValidator(nullptr, true);
    return allowEmpty ? empty : strict;
}

} // namespace

IPAddressEdit::IPAddressEdit(QWidget* parent, bool allowEmpty) : StyledLineEdit(parent)
{
    setValidator(sharedValidator(allowEmpty));
    connect(this, &QLineEdit::textChanged, this, &IPAddressEdit::onTextChanged);
}

void IPAddressEdit::onTextChanged(const QString&)
{
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Text,
                 hasAcceptableInput() ? ColourPalette::kBonesGrey : ColourPalette::kRed);
    pal.setColor(QPalette::Disabled, QPalette::Text, ColourPalette::kRaincloudGrey);
    setPalette(pal);
}

uint32_t IPAddressEdit::getIPv4Address() const
{
    if (text().isEmpty() || !hasAcceptableInput())
        return 0;
    uint32_t value = 0;
    for (const QString& part : text().split('.'))
        value = (value << 8) | (part.toUInt() & 0xff);
    return value;
}

QString IPAddressEdit::normalisedAddress() const
{
    if (text().isEmpty() || !hasAcceptableInput())
        return QString();
    QStringList parts;
    for (const QString& part : text().split('.'))
        parts << QString::number(part.toUInt());
    return parts.join('.');
}

void IPAddressEdit::focusInEvent(QFocusEvent* event)
{
    StyledLineEdit::focusInEvent(event);
    if (event->reason() != Qt::TabFocusReason)
        deselect();
}

// Text validators: a UTF-8 byte limit, recording file names and IPv4 addresses.
#pragma once

#include <QRegExp>
#include <QRegExpValidator>
#include <QString>
#include <QValidator>
#include <QtGlobal>

// Limits a text to a number of UTF-8 bytes by cutting the characters just before the cursor.
// Always answers Acceptable. The text after the cursor is never touched, so a text can stay over
// the limit when the part before the cursor is shorter than the excess.
class MaxByteUnicodeValidator : public QValidator {
    Q_OBJECT
public:
    MaxByteUnicodeValidator();
    void setMaxByteSize(int bytes); // negative values are ignored; 0 means no limit
    int maxByteSize() const { return m_maxBytes; }
    State validate(QString& text, int& position) const override;

private:
    int m_maxBytes = 0;
};

// File names a recording disk takes: printable ASCII without "*/:<>?|\.
class DiskFilenameValidator : public QValidator {
    Q_OBJECT
public:
    explicit DiskFilenameValidator(QObject* parent);
    State validate(QString& text, int& position) const override;
};

// A control character (C0, DEL, C1) or a surrogate code unit (either half of a pair, whole or
// broken).
bool isControlOrBrokenCharacter(QChar c);
// Text in quotation marks as notes quote it: tabs, line breaks, other control characters, direction
// marks and broken characters shown by name ("[tab]", "[line break]", "[U+0085]"), a long text
// shortened.
QString quotedWithControlsNamed(const QString& text);

// The one strict reading of a switcher address, typed or given on the command line: a dotted
// IPv4 address (four parts of up to three digits, each 0-255) with an optional ":PORT" of up to
// five digits in 1-65535; nothing else (no spaces, names or IPv6). On success fills the address
// (first part in the top byte) and the port (0 when none is given).
bool parseSwitcherAddress(const QString& text, quint32* address = nullptr, int* port = nullptr);
// The plain form of an address: dotted decimal without leading zeros, ":PORT" when port is not 0.
QString switcherAddressText(quint32 address, int port);

// Dotted IPv4 addresses; incomplete forms pass as Intermediate while typing. With ports allowed,
// a complete address may go on with ':' and up to five digits; it is Acceptable exactly when
// parseSwitcherAddress accepts it, so a port outside 1-65535 can be typed but stays Intermediate.
class IPAddressValidator : public QRegExpValidator {
    Q_OBJECT
public:
    IPAddressValidator(QObject* parent, bool allowEmpty, bool allowPort = false);
    State validate(QString& text, int& position) const override;

private:
    QRegExp m_complete;
    QRegExp m_partial;
    bool m_allowPort;
};

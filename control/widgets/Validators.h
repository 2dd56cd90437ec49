// Text validators: a UTF-8 byte limit, recording file names and IPv4 addresses.
#pragma once

#include <QRegExp>
#include <QRegExpValidator>
#include <QValidator>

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

// Dotted IPv4 addresses; incomplete forms pass as Intermediate while typing.
class IPAddressValidator : public QRegExpValidator {
    Q_OBJECT
public:
    IPAddressValidator(QObject* parent, bool allowEmpty);
    State validate(QString& text, int& position) const override;

private:
    QRegExp m_complete;
    QRegExp m_partial;
};

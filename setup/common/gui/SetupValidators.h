// Input validators of the settings cards: UTF-8 byte limits, exFAT file names, non-empty text,
// full or partial IPv4 addresses (optionally empty), unsigned ranges without leading zeros, and
// e-mail addresses. Partial input that can still become valid is Intermediate.
#pragma once

#include <QIntValidator>
#include <QRegExp>
#include <QRegExpValidator>
#include <QValidator>

class MaxUtf8LengthValidator : public QValidator {
public:
    enum Flags {
        AllowEmpty = 1,
        AllowLeadingWhitespace = 2,
        AllowTrailingWhitespace = 4,
        AllowReservedCharacters = 8, // file-name validator only
        // A text holding a control character or a line break stays as typed or pasted, marked
        // (Intermediate): a field would show the break as a space and the device would get it.
        MarkControlCharacters = 16,
    };

    // At most length - 1 bytes of UTF-8.
    MaxUtf8LengthValidator(int length, int flags, QObject* parent);
    State validate(QString& text, int& position) const override;
    void fixup(QString& text) const override;

private:
    int m_maxLength;
    int m_flags;
};

// True when the text holds a control character or a line break, which no line of a block holds.
bool holdsControlCharacters(const QString& text);

class ExFatFileNameValidator : public QValidator {
public:
    // At most length - 1 characters, printable ASCII only.
    ExFatFileNameValidator(int length, int flags, QObject* parent);
    State validate(QString& text, int& position) const override;

private:
    int m_maxLength;
    int m_flags;
};

class NonEmptyValidator : public QValidator {
public:
    explicit NonEmptyValidator(QObject* parent);
    State validate(QString& text, int& position) const override;
};

class IpAddressValidator : public QRegExpValidator {
public:
    explicit IpAddressValidator(QObject* parent);
    State validate(QString& text, int& position) const override;

protected:
    IpAddressValidator(QRegExp const& full, QRegExp const& partial, QObject* parent);

private:
    QRegExp m_partial;
};

class IpAddressOrEmptyValidator : public IpAddressValidator {
public:
    explicit IpAddressOrEmptyValidator(QObject* parent);
    State validate(QString& text, int& position) const override;
};

class UnsignedIntValidator : public QIntValidator {
public:
    UnsignedIntValidator(int bottom, int top, QObject* parent);
    State validate(QString& text, int& position) const override;
};

class EMailAddressValidator : public QRegExpValidator {
public:
    explicit EMailAddressValidator(QObject* parent);
    State validate(QString& text, int& position) const override;

private:
    QRegExp m_partial;
};

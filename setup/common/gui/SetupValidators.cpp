/*
 * Judges the text of an input field after each edit. Invalid makes a line edit refuse the change,
 * Intermediate lets it stand as unfinished, and Acceptable ends the matter. The checks therefore
 * run in a fixed order, with empty text settled before the first or last character is read. The
 * address and e-mail validators first ask Qt's expression validator, then fall back on a looser
 * expression that tolerates gaps left by editing in the middle.
 */
#include "SetupValidators.h"

namespace {

// Plain text, so validators built during static initialisation (elsewhere) can use it.
const char* const kOctet = "(25[0-5]|2[0-4][0-9]|[01]?[0-9]?[0-9])";

QRegExp fullAddress()
{
    const QString o = QString::fromLatin1(kOctet);
    return QRegExp(o + "\\." + o + "\\." + o + "\\." + o, Qt::CaseSensitive);
}

QRegExp partialAddress()
{
    const QString o = QString::fromLatin1(kOctet);
    // Each octet may be missing and up to three dots may follow the first, so "192..1" is covered
    // while its second octet is being retyped. A fourth dot is not.
    return QRegExp(o + "?(\\." + o + "?){,3}", Qt::CaseSensitive);
}

// Qt's expression verdict, with text that the partial expression covers counted as Intermediate.
QValidator::State validateWithPartial(const QRegExpValidator& v, const QRegExp& partial, QString& text, int& position)
{
    // Qt's validator moves the position to the end of the text when its verdict is Invalid.
    // Without putting it back, the cursor would jump although the edit is kept.
    const int remembered = position;
    // The qualified name bypasses virtual dispatch. A plain validate() would land in the override
    // that called this function and recurse without end.
    const QValidator::State state = v.QRegExpValidator::validate(text, position);
    if (state != QValidator::Invalid)
        return state;
    if (partial.exactMatch(text)) {
        position = remembered;
        return QValidator::Intermediate;
    }
    return QValidator::Invalid;
}

} // namespace

MaxUtf8LengthValidator::MaxUtf8LengthValidator(int length, int flags, QObject* parent)
    : QValidator(parent), m_maxLength(length - 1), m_flags(flags)
{
}

QValidator::State MaxUtf8LengthValidator::validate(QString& text, int&) const
{
    if (text.isEmpty() && !(m_flags & AllowEmpty))
        return Intermediate;
    // Counts bytes, not characters: with length 5 the limit is 4, so "éé" just fits and "ééé" (6
    // bytes) is refused.
    if (text.toUtf8().size() > m_maxLength)
        return Invalid;
    // Has to come before front() and back(), which need a non-empty string.
    if (text.isEmpty())
        return Acceptable;
    // Intermediate, not Invalid, so that the text stays in the field and fixup() can trim it when
    // editing ends.
    if (!(m_flags & AllowLeadingWhitespace) && text.front().isSpace())
        return Intermediate;
    if (!(m_flags & AllowTrailingWhitespace) && text.back().isSpace())
        return Intermediate;
    if ((m_flags & MarkControlCharacters) && holdsControlCharacters(text))
        return Intermediate;
    return Acceptable;
}

bool holdsControlCharacters(const QString& text)
{
    for (const QChar c : text) {
        // Tab, CR and LF are Other_Control, but U+2028 and U+2029 have categories of their own,
        // hence three tests.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

// Trims just the sides whose whitespace flag is off: " ab " with only AllowLeadingWhitespace
// becomes " ab". Length and inner control characters are left alone, so the result can still fail
// validate().
void MaxUtf8LengthValidator::fixup(QString& text) const
{
    const bool leading = m_flags & AllowLeadingWhitespace;
    const bool trailing = m_flags & AllowTrailingWhitespace;
    if (!leading && !trailing) {
        text = text.trimmed();
    } else if (leading && !trailing) {
        int n = text.size();
        while (n > 0 && text.at(n - 1).isSpace())
            --n;
        text.truncate(n);
    } else if (!leading && trailing) {
        int i = 0;
        while (i < text.size() && text.at(i).isSpace())
            ++i;
        text.remove(0, i);
    }
}

ExFatFileNameValidator::ExFatFileNameValidator(int length, int flags, QObject* parent)
    : QValidator(parent), m_maxLength(length - 1), m_flags(flags)
{
}

QValidator::State ExFatFileNameValidator::validate(QString& text, int&) const
{
    if (text.isEmpty() && !(m_flags & MaxUtf8LengthValidator::AllowEmpty))
        return Intermediate;
    // Latin-1 yields one byte per character, so this limit counts characters, unlike the UTF-8
    // limit above.
    if (text.toLatin1().size() > m_maxLength)
        return Invalid;
    if (text.isEmpty())
        return Acceptable;
    // A leading space is refused outright, but a trailing one is Intermediate: typing "my file"
    // has to pass through "my ".
    if (!(m_flags & MaxUtf8LengthValidator::AllowLeadingWhitespace) && text.front().isSpace())
        return Invalid;
    if (!(m_flags & MaxUtf8LengthValidator::AllowTrailingWhitespace) && text.back().isSpace())
        return Intermediate;
    if (!(m_flags & MaxUtf8LengthValidator::AllowReservedCharacters))
        for (QChar c : text)
            if (QStringLiteral("*/\\:\">|<?").contains(c))
                return Invalid;
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 127)
            return Invalid;
    return Acceptable;
}

NonEmptyValidator::NonEmptyValidator(QObject* parent) : QValidator(parent) {}

QValidator::State NonEmptyValidator::validate(QString& text, int&) const
{
    // Intermediate rather than Invalid, or the user could not clear the field to type something
    // else.
    return text.isEmpty() ? Intermediate : Acceptable;
}

IpAddressValidator::IpAddressValidator(QObject* parent) : IpAddressValidator(fullAddress(), partialAddress(), parent) {}

IpAddressValidator::IpAddressValidator(QRegExp const& full, QRegExp const& partial, QObject* parent)
    : QRegExpValidator(full, parent), m_partial(partial)
{
}

QValidator::State IpAddressValidator::validate(QString& text, int& position) const
{
    return validateWithPartial(*this, m_partial, text, position);
}

IpAddressOrEmptyValidator::IpAddressOrEmptyValidator(QObject* parent) : IpAddressValidator(parent) {}

QValidator::State IpAddressOrEmptyValidator::validate(QString& text, int& position) const
{
    // The base class would call empty text Intermediate, so it must be accepted before the call.
    if (text.isEmpty())
        return Acceptable;
    return IpAddressValidator::validate(text, position);
}

UnsignedIntValidator::UnsignedIntValidator(int bottom, int top, QObject* parent) : QIntValidator(bottom, top, parent) {}

QValidator::State UnsignedIntValidator::validate(QString& text, int& position) const
{
    if (text.isEmpty())
        return Intermediate;
    // Stops signs and leading zeros before the range check: "-5" and "05" are Invalid, "50" goes
    // on to QIntValidator.
    if (text.front() < QLatin1Char('1') || text.front() > QLatin1Char('9'))
        return Invalid;
    return QIntValidator::validate(text, position);
}

EMailAddressValidator::EMailAddressValidator(QObject* parent)
    : QRegExpValidator(QRegExp(QStringLiteral("[a-z0-9._%+-]+@[a-z0-9.-]+\\.[a-z]{2,4}"), Qt::CaseInsensitive), parent),
      m_partial(QStringLiteral("[a-z0-9._%+-]*@?[a-z0-9.-]*\\.?[a-z]*"), Qt::CaseInsensitive)
{
}

QValidator::State EMailAddressValidator::validate(QString& text, int& position) const
{
    if (text.isEmpty())
        return Acceptable;
    return validateWithPartial(*this, m_partial, text, position);
}

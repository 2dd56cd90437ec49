/*
 * Checks text typed into input fields and prepares text for display. The file name and address
 * validators answer Invalid to refuse an edit and Intermediate for text that may still become
 * valid, while the byte limit shortens the text in place and accepts it. parseSwitcherAddress()
 * and switcherAddressText() convert between dotted text and a number with the first octet in the
 * top byte, and the address validator relies on the former once a port is typed. The last
 * functions quote text with its control characters spelled out.
 */
#include "Validators.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextCodec>

MaxByteUnicodeValidator::MaxByteUnicodeValidator() : QValidator(nullptr) {}

// 0 switches the limit off; negative sizes are ignored.
void MaxByteUnicodeValidator::setMaxByteSize(int bytes)
{
    if (bytes >= 0)
        m_maxBytes = bytes;
}

QValidator::State MaxByteUnicodeValidator::validate(QString& text, int& position) const
{
    if (m_maxBytes <= 0)
        return Acceptable;
    const qint64 total = text.toUtf8().size();
    if (total <= m_maxBytes)
        return Acceptable;
    // The excess is taken from just before the cursor, where new input lands, and the text after
    // it is kept. With a limit of 5, "abXcde" and the cursor at 3, one byte goes from "abX", which
    // gives "abcde" and position 2.
    const qint64 excess = total - m_maxBytes;
    const int cursor = qBound(0, position, text.size());
    const QByteArray head = text.left(cursor).toUtf8();
    const QString tail = text.mid(cursor);
    const qint64 keep = qMax<qint64>(0, head.size() - excess);
    // Decoding with a state drops a sequence that the cut left incomplete.
    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    // The result can be shorter than the limit. With a limit of 4, "a€b" has 5 bytes; with the
    // cursor after the euro sign, 3 of the 4 head bytes are kept, the broken sign is dropped and
    // "ab" remains.
    QString newHead = codec->toUnicode(head.constData(), static_cast<int>(keep), &state);
    text = newHead + tail;
    position = newHead.size();
    return Acceptable;
}

DiskFilenameValidator::DiskFilenameValidator(QObject* parent) : QValidator(parent) {}

QValidator::State DiskFilenameValidator::validate(QString& text, int&) const
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7f)
            return Invalid;
    static const QString forbidden = QStringLiteral("\"*/:<>?|\\");
    for (QChar c : text)
        if (forbidden.contains(c))
            return Invalid;
    // Empty or blank text is Intermediate, so a field can be cleared while typing but not accepted
    // that way.
    if (text.trimmed().isEmpty())
        return Intermediate;
    return Acceptable;
}

namespace {

// Matches 0 to 255, leading zeros such as "007" included.
const QString kOctet = QStringLiteral("(25[0-5]|2[0-4][0-9]|[01]?[0-9]?[0-9])");

// A single arg() call replaces all four %1 marks.
QString completePattern() { return QStringLiteral("%1\\.%1\\.%1\\.%1").arg(kOctet); }

} // namespace

// Either output pointer may be null, and both are written only on success. The port is 0 when the
// text has none.
bool parseSwitcherAddress(const QString& text, quint32* address, int* port)
{
    static const QRegularExpression re(
        QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})(:([0-9]{1,5}))?\\z"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    quint32 value = 0;
    for (int i = 1; i <= 4; ++i) {
        const int part = m.captured(i).toInt();
        if (part > 255)
            return false;
        value = (value << 8) | quint32(part);
    }
    int number = 0;
    if (m.capturedLength(6)) {
        number = m.captured(6).toInt();
        // Five digits can exceed the range, so 99999 passes the pattern and is refused here.
        if (number < 1 || number > 65535)
            return false;
    }
    if (address)
        *address = value;
    if (port)
        *port = number;
    return true;
}

QString switcherAddressText(quint32 address, int port)
{
    QString out = QStringLiteral("%1.%2.%3.%4")
                      .arg(address >> 24)
                      .arg((address >> 16) & 0xff)
                      .arg((address >> 8) & 0xff)
                      .arg(address & 0xff);
    // Port 0 stands for no port, as in parseSwitcherAddress().
    if (port)
        out += QStringLiteral(":%1").arg(port);
    return out;
}

IPAddressValidator::IPAddressValidator(QObject* parent, bool allowEmpty, bool allowPort)
    : QRegExpValidator(parent),
      m_complete(allowEmpty ? QStringLiteral("(^$)|(%1)").arg(completePattern()) : completePattern()),
      m_partial(QStringLiteral("%1?(\\.%1?){,3}").arg(kOctet)),
      m_allowPort(allowPort)
{
    setRegExp(m_complete);
}

QValidator::State IPAddressValidator::validate(QString& text, int& position) const
{
    if (m_allowPort && text.contains(QLatin1Char(':'))) {
        // Only after a complete address, and only digits after the one ':'.
        static const QRegularExpression portForm(QStringLiteral("^[^:]*:[0-9]{0,5}\\z"));
        // The test for a leading colon is needed because with allowEmpty the complete pattern also
        // matches an empty address, as in ":80".
        if (!portForm.match(text).hasMatch() || !m_complete.exactMatch(text.section(QLatin1Char(':'), 0, 0)) ||
            text.startsWith(QLatin1Char(':')))
            return Invalid;
        return parseSwitcherAddress(text) ? Acceptable : Intermediate;
    }
    // On Invalid the base class moves the position to the end of the text, so it is put back if
    // the text turns out to be partial.
    const int saved = position;
    const State state = QRegExpValidator::validate(text, position);
    if (state != Invalid)
        return state;
    // Accepts gaps left by editing in the middle, such as "1..3.4", which the base class refuses
    // as the start of a complete address.
    if (m_partial.exactMatch(text)) {
        position = saved;
        return Intermediate;
    }
    return Invalid;
}

namespace {

// Marks and embeddings that set the direction of the text after them: quoted as they are, they
// would turn the rest of the note around.
bool isDirectionMark(QChar c)
{
    switch (c.direction()) {
    case QChar::DirLRE: case QChar::DirLRO: case QChar::DirRLE: case QChar::DirRLO: case QChar::DirPDF:
    case QChar::DirLRI: case QChar::DirRLI: case QChar::DirFSI: case QChar::DirPDI:
        return true;
    default:
        // These three marks have the direction class of ordinary letters, so they are recognised
        // by code.
        return c.unicode() == 0x200E || c.unicode() == 0x200F || c.unicode() == 0x061C;
    }
}

} // namespace

// Looks at a single UTF-16 unit, so each half of a valid pair counts as broken too;
// quotedWithControlsNamed() handles pairs before asking.
bool isControlOrBrokenCharacter(QChar c) { return c.category() == QChar::Other_Control || c.isSurrogate(); }

QString quotedWithControlsNamed(const QString& piece)
{
    const int kShown = 32; // characters
    QString out;
    int i = 0;
    // Counts characters of the input, not of the output: a surrogate pair or a spelled-out control
    // counts as one.
    for (int shown = 0; i < piece.size() && shown < kShown; ++i, ++shown) {
        const QChar c = piece.at(i);
        if (c.isHighSurrogate() && i + 1 < piece.size() && piece.at(i + 1).isLowSurrogate()) {
            out += c;
            out += piece.at(++i);
        } else if (c == QLatin1Char('\t')) {
            out += QCoreApplication::translate("SettingsInputWidget", "[tab]", "Settings dialog, Input Labels");
        } else if (c == QLatin1Char('\n') || c == QChar(0x2028) || c == QChar(0x2029)) {
            out += QCoreApplication::translate("SettingsInputWidget", "[line break]", "Settings dialog, Input Labels");
        } else if (c == QLatin1Char('\r')) {
            out += QCoreApplication::translate("SettingsInputWidget", "[carriage return]", "Settings dialog, Input Labels");
        } else if (isControlOrBrokenCharacter(c) || c.unicode() == 0x7F || isDirectionMark(c)) {
            // Pads to four hex digits: code 7 becomes "[U+0007]".
            out += QStringLiteral("[U+%1]").arg(
                QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        } else {
            out += c;
        }
    }
    // Input left over means the limit was reached, which the ellipsis shows.
    if (i < piece.size())
        out += QChar(0x2026);
    return QChar(0x201C) + out + QChar(0x201D);
}

/*
 * Holds one attribute value in memory and converts it to and from its text in the profile file.
 * The base class keeps a QVariant and a set flag, and the typed classes wrap both in their own
 * value and setValue. Reading runs fromXml, fromSerial, setValue; writing runs toXml, toSerial,
 * value, then xmlSafe. A text that does not convert leaves the stored value and the flag as they
 * were. Index, id and input properties differ mainly in the result code they give for an
 * unreadable text.
 */
#include "ProfileProperty.h"

#include "ProfileNode.h"
#include "SwitcherHash.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QXmlStreamAttribute>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>
#include <cstring>

ProfileProperty::ProfileProperty(const QString& key)
    : m_key(key)
{
}

ProfileProperty::~ProfileProperty() = default;

int32_t ProfileProperty::fromXml(const QXmlStreamAttribute& attribute)
{
    return fromSerial(attribute.value().toString()) ? kProfileOk : kProfileFailed;
}

bool ProfileProperty::toXml(QXmlStreamWriter& writer)
{
    // An unset value is a success with nothing written, so a missing attribute and a value without
    // a text form stay distinguishable to the caller.
    if (!m_set)
        return true;
    QString text;
    if (!toSerial(text))
        return false;
    writer.writeAttribute(m_key, xmlSafe(text));
    return true;
}

// The base versions of fromApi and toApi do nothing and succeed, so a property that has no
// switcher call of its own reports no failure.
bool ProfileProperty::fromApi(const QString&)
{
    return true;
}

bool ProfileProperty::toApi(const QString&)
{
    return true;
}

bool ProfileProperty::value(QVariant& out) const
{
    if (!m_set)
        return false;
    out = m_value;
    return true;
}

bool ProfileProperty::setValue(const QVariant& value)
{
    m_value = value;
    m_set = true;
    return true;
}

// Compares what would be written, not the stored numbers: with precision 2 and multiplier 1, the
// floats 0.501 and 0.504 both become "0.5" and are equal. The other property must not be null.
bool ProfileProperty::equals(ProfileProperty* other) const
{
    QString a, b;
    const bool okA = toSerial(a);
    const bool okB = other->toSerial(b);
    return okA == okB && (!okA || a == b);
}

QString ProfileProperty::xmlSafe(const QString& text)
{
    // Works on single UTF-16 units and refuses the whole surrogate range 0xD800 to 0xDFFF, so
    // surrogates are left to the pair check in the loop below.
    auto allowed = [](char16_t c) {
        return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c < 0xD800) || (c > 0xDFFF && c < 0xFFFE);
    };
    const int n = text.size();
    int first = 0;
    while (first < n && allowed(text.at(first).unicode()))
        ++first;
    // A text with nothing to remove is returned as it is, without building a new string.
    if (first == n)
        return text;
    QString out = text.left(first);
    for (int i = first; i < n; ++i) {
        const QChar c = text.at(i);
        // A high surrogate is kept only together with the low one after it, and ++i consumes that
        // second unit. A lone high surrogate is dropped here, a lone low one by the allowed test.
        // The units 'A', 0x01, 0xD83D, 0xDE00 thus come out as 'A' and the intact pair.
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                out.append(c);
                out.append(text.at(++i));
            }
            continue;
        }
        if (allowed(c.unicode()))
            out.append(c);
    }
    return out;
}

// --- U32 ---------------------------------------------------------------------------------------

ProfilePropertyU32::ProfilePropertyU32(const QString& key)
    : ProfileProperty(key)
{
}

ProfilePropertyU32::ProfilePropertyU32(const QString& key, unsigned int initial)
    : ProfileProperty(key)
{
    // Names the base setter because setValue(unsigned int) is virtual, and a call from a
    // constructor would not reach a derived override anyway.
    ProfileProperty::setValue(QVariant(initial));
}

bool ProfilePropertyU32::value(unsigned int& out) const
{
    if (!isSet())
        return false;
    bool ok = false;
    // The inherited setValue(QVariant) accepts any type, so the conversion is checked; on failure
    // out keeps its old content.
    const unsigned int v = stored().toUInt(&ok);
    if (!ok)
        return false;
    out = v;
    return true;
}

bool ProfilePropertyU32::setValue(unsigned int value)
{
    return ProfileProperty::setValue(QVariant(value));
}

bool ProfilePropertyU32::fromSerial(const QString& text)
{
    bool ok = false;
    // Base 10 is fixed, so "0x10" is refused, as are an empty text, "-1" and anything above
    // 4294967295.
    const unsigned int v = text.toUInt(&ok, 10);
    return ok && setValue(v);
}

bool ProfilePropertyU32::toSerial(QString& text) const
{
    unsigned int v;
    if (!value(v))
        return false;
    text = QString::number(v);
    return true;
}

// --- S64 / U64 ---------------------------------------------------------------------------------

ProfilePropertyS64::ProfilePropertyS64(const QString& key)
    : ProfileProperty(key)
{
}

bool ProfilePropertyS64::value(long long& out) const
{
    if (!isSet())
        return false;
    out = stored().toLongLong();
    return true;
}

bool ProfilePropertyS64::setValue(long long value)
{
    return ProfileProperty::setValue(QVariant(value));
}

bool ProfilePropertyS64::fromSerial(const QString& text)
{
    bool ok = false;
    const long long v = text.toLongLong(&ok, 10);
    return ok && setValue(v);
}

bool ProfilePropertyS64::toSerial(QString& text) const
{
    long long v;
    if (!value(v))
        return false;
    text = QString::number(v);
    return true;
}

ProfilePropertyU64::ProfilePropertyU64(const QString& key)
    : ProfileProperty(key)
{
}

bool ProfilePropertyU64::value(unsigned long long& out) const
{
    if (!isSet())
        return false;
    out = stored().toULongLong();
    return true;
}

bool ProfilePropertyU64::setValue(unsigned long long value)
{
    return ProfileProperty::setValue(QVariant(value));
}

bool ProfilePropertyU64::fromSerial(const QString& text)
{
    bool ok = false;
    // Covers numbers up to 18446744073709551615, beyond the signed class's limit of
    // 9223372036854775807, but refuses a negative text.
    const unsigned long long v = text.toULongLong(&ok, 10);
    return ok && setValue(v);
}

bool ProfilePropertyU64::toSerial(QString& text) const
{
    unsigned long long v;
    if (!value(v))
        return false;
    text = QString::number(v);
    return true;
}

// --- Float -------------------------------------------------------------------------------------

ProfilePropertyFloat::ProfilePropertyFloat(const QString& key, unsigned int precision, unsigned int multiplier)
    : ProfileProperty(key)
    , m_precision(precision)
    , m_multiplier(multiplier)
{
}

bool ProfilePropertyFloat::value(double& out) const
{
    if (!isSet())
        return false;
    bool ok = false;
    const double v = stored().toDouble(&ok);
    if (!ok)
        return false;
    out = v;
    return true;
}

bool ProfilePropertyFloat::setValue(double value)
{
    return ProfileProperty::setValue(QVariant(value));
}

bool ProfilePropertyFloat::fromSerial(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Minus infinity, the lowest gain, is written "-inf" and reads back; no other non-finite value.
    if (!ok || std::isnan(v) || v == std::numeric_limits<double>::infinity())
        return false;
    // Memory holds the unscaled value and the file the scaled one: with multiplier 100, "50" is
    // stored as 0.5 and written as "50" again. The multiplier must not be 0.
    return setValue(v / double(m_multiplier));
}

bool ProfilePropertyFloat::toSerial(QString& text) const
{
    double v;
    if (!value(v))
        return false;
    QString t = QString::number(v * double(m_multiplier), 'f', int(m_precision));
    // Trimming is limited to texts with decimals, since with precision 0 the number 100 would
    // shrink to "1". With precision 2, "12.50" becomes "12.5", and "3.00" first becomes "3." and
    // then "3"; the point stops the first loop before it reaches the whole digits.
    if (m_precision != 0) {
        // The zeros at the end, then one point at the end.
        int end = t.size();
        while (end > 0 && t.at(end - 1) == QLatin1Char('0'))
            --end;
        if (end > 0 && t.at(end - 1) == QLatin1Char('.'))
            --end;
        t.truncate(end);
    }
    text = t;
    return true;
}

// --- QString -----------------------------------------------------------------------------------

ProfilePropertyQString::ProfilePropertyQString(const QString& key)
    : ProfileProperty(key)
{
}

ProfilePropertyQString::ProfilePropertyQString(const QString& key, const QString& initial)
    : ProfileProperty(key)
{
    setValue(initial);
}

bool ProfilePropertyQString::value(QString& out) const
{
    if (!isSet())
        return false;
    out = stored().toString();
    return true;
}

bool ProfilePropertyQString::setValue(const QString& value)
{
    return ProfileProperty::setValue(QVariant(value));
}

bool ProfilePropertyQString::fromSerial(const QString& text)
{
    // Every text converts, and an empty one still counts as set, so it is written back as an empty
    // attribute.
    return setValue(text);
}

bool ProfilePropertyQString::toSerial(QString& text) const
{
    return value(text);
}

// --- Hash --------------------------------------------------------------------------------------

ProfilePropertyHash::ProfilePropertyHash(const QString& key)
    : ProfileProperty(key)
{
}

bool ProfilePropertyHash::value(SwitcherHash& out) const
{
    if (!isSet())
        return false;
    const QByteArray bytes = stored().toByteArray();
    // The size check guards the memcpy, because the inherited QVariant setter could have stored
    // bytes of another length.
    if (bytes.size() != 16)
        return false;
    VynSwitcherHash raw;
    std::memcpy(raw.data, bytes.constData(), 16);
    out = SwitcherHash(raw);
    return true;
}

bool ProfilePropertyHash::setValue(const SwitcherHash& value)
{
    // This QByteArray constructor copies the 16 bytes, so the stored value does not depend on the
    // lifetime of the argument.
    return ProfileProperty::setValue(
        QVariant(QByteArray(reinterpret_cast<const char*>(value.hash().data), 16)));
}

bool ProfilePropertyHash::fromSerial(const QString& text)
{
    SwitcherHash hash;
    if (!hash.fromString(text))
        return false;
    return setValue(hash);
}

bool ProfilePropertyHash::toSerial(QString& text) const
{
    SwitcherHash hash;
    if (!value(hash))
        return false;
    text = hash.toString();
    return true;
}

// --- Enum / Bool -------------------------------------------------------------------------------

ProfilePropertyEnum::ProfilePropertyEnum(const QString& key, const Pair* pairs, unsigned int count)
    : ProfilePropertyU32(key)
    , m_pairs(pairs)
    , m_count(count)
{
}

// Only the pointer is kept, so the table must outlive the property. The stored number does not
// change; its name is looked up in the new table from then on.
void ProfilePropertyEnum::setPairs(const Pair* pairs, unsigned int count)
{
    m_pairs = pairs;
    m_count = count;
}

bool ProfilePropertyEnum::fromSerial(const QString& text)
{
    if (!m_pairs || !m_count)
        return false;
    // The row's number is stored, not its name. If two rows share a name, the first one wins.
    for (unsigned int i = 0; i < m_count; ++i)
        if (text == QLatin1String(m_pairs[i].name))
            return setValue(m_pairs[i].value);
    return false;
}

bool ProfilePropertyEnum::toSerial(QString& text) const
{
    if (!m_pairs || !m_count)
        return false;
    unsigned int v;
    if (!value(v))
        return false;
    // A number that has no row has no text, which makes toXml report failure for a set value. Of
    // several rows with the same number, the first gives the name, so the order of the table
    // decides what is written.
    for (unsigned int i = 0; i < m_count; ++i) {
        if (m_pairs[i].value == v) {
            text = QString::fromLatin1(m_pairs[i].name);
            return true;
        }
    }
    return false;
}

const ProfilePropertyEnum::Pair ProfilePropertyBool::kBoolPairs[2] = {{1, "True"}, {0, "False"}};

ProfilePropertyBool::ProfilePropertyBool(const QString& key)
    : ProfilePropertyEnum(key, kBoolPairs, 2)
{
}

bool ProfilePropertyBool::value(bool& out) const
{
    unsigned int v;
    if (!ProfilePropertyU32::value(v))
        return false;
    // Any nonzero number reads as true, while toSerial finds a name only for 1 and 0.
    out = v != 0;
    return true;
}

// --- BitField ----------------------------------------------------------------------------------

ProfilePropertyBitField::ProfilePropertyBitField(const char* key, const Pair* pairs, unsigned int count)
    : ProfilePropertyU32(QString::fromLatin1(key))
    , m_pairs(pairs)
    , m_count(count)
{
}

bool ProfilePropertyBitField::fromSerial(const QString& text)
{
    static const QRegularExpression separator(QStringLiteral("\\s*,\\s*"));
    const QStringList parts = text.split(separator, Qt::SkipEmptyParts);
    // Bits are gathered from zero and unknown names are passed over, so this always succeeds; an
    // empty text sets the value to 0. With rows {1, "A"} and {4, "C"}, the text "A, C" gives 1 | 4
    // = 5.
    unsigned int bits = 0;
    for (const QString& part : parts)
        for (unsigned int i = 0; m_pairs && i < m_count; ++i)
            if (part == QLatin1String(m_pairs[i].name))
                bits |= m_pairs[i].value;
    return setValue(bits);
}

bool ProfilePropertyBitField::toSerial(QString& text) const
{
    unsigned int v;
    if (!value(v))
        return false;
    QString t;
    for (unsigned int i = 0; m_pairs && i < m_count; ++i) {
        // One shared bit is enough for a row to be named, so rows of a single bit each keep
        // reading and writing symmetrical.
        if (m_pairs[i].value & v) {
            t += QLatin1String(m_pairs[i].name);
            t += QLatin1String(", ");
        }
    }
    // Removes the separator after the last name. With no bit matched the text is empty, there is
    // nothing to cut, and the empty text is still a success.
    t.chop(2);
    text = t;
    return true;
}

// --- Index / Id / Input ------------------------------------------------------------------------

ProfilePropertyIndex::ProfilePropertyIndex(ProfileNode* node, const QString& prefix)
    : ProfilePropertyU32(QStringLiteral("index"))
    , m_node(node)
    , m_prefix(prefix)
{
}

int32_t ProfilePropertyIndex::fromXml(const QXmlStreamAttribute& attribute)
{
    unsigned int index;
    // The base result is replaced rather than passed on, so a bad index gives kProfileSkipElement
    // instead of kProfileFailed.
    if (ProfileProperty::fromXml(attribute) != kProfileOk || !value(index))
        return kProfileSkipElement;
    renameNode(index);
    return kProfileOk;
}

bool ProfilePropertyIndex::fromApi(const QString&)
{
    // Nothing is fetched from the switcher: the index must have been set beforehand, and this call
    // only derives the node's name from it.
    unsigned int index;
    if (!value(index))
        return false;
    renameNode(index);
    return true;
}

void ProfilePropertyIndex::renameNode(unsigned int index)
{
    // Indexes count from 0 and names from 1, so prefix "Key" and index 0 give "Key 1". The sum is
    // made in 64 bits, as 4294967295 + 1 would wrap to 0 in 32.
    if (m_node && !m_prefix.isEmpty())
        m_node->setItemName(QStringLiteral("%1 %2").arg(m_prefix, QString::number(qulonglong(index) + 1)));
}

ProfilePropertyId::ProfilePropertyId()
    : ProfilePropertyS64(QStringLiteral("id"))
{
}

int32_t ProfilePropertyId::fromXml(const QXmlStreamAttribute& attribute)
{
    if (ProfileProperty::fromXml(attribute) != kProfileOk || !isSet())
        return kProfileSkipElement;
    return kProfileOk;
}

bool ProfilePropertyId::fromApi(const QString&)
{
    // The owning node has to set the id first, as ProfileNodeQuadrel::fromApi does; this only
    // reports whether that happened.
    return isSet();
}

ProfilePropertyInput::ProfilePropertyInput(const QString& key, bool skip)
    : ProfilePropertyS64(key)
    , m_skip(skip)
{
}

int32_t ProfilePropertyInput::fromXml(const QXmlStreamAttribute& attribute)
{
    const int32_t result = ProfileProperty::fromXml(attribute);
    // Without the skip flag the kProfileFailed of the base is handed on unchanged.
    if (result != kProfileOk && m_skip)
        return kProfileSkipElement;
    return result;
}

ProfilePropertyAudioInput::ProfilePropertyAudioInput(const QString& key)
    : ProfilePropertyS64(key)
{
}

/*
 * Compares 16-byte hashes and converts them to and from hexadecimal text. The comparisons between
 * the raw struct and the class, in either order, all end in the one memcmp over the bytes, so
 * equality has a single definition.
 */
#include "SwitcherHash.h"

#include <cstring>

bool operator==(const VynSwitcherHash& a, const VynSwitcherHash& b)
{
    return std::memcmp(a.data, b.data, sizeof a.data) == 0;
}
bool operator!=(const VynSwitcherHash& a, const VynSwitcherHash& b) { return !(a == b); }

// Starts as the all-zero value, which stands for no hash.
SwitcherHash::SwitcherHash() { zero(); }
SwitcherHash::SwitcherHash(const VynSwitcherHash& hash) : m_hash(hash) {}

void SwitcherHash::zero() { std::memset(m_hash.data, 0, sizeof m_hash.data); }

bool SwitcherHash::isZero() const
{
    for (uint8_t b : m_hash.data)
        if (b != 0)
            return false;
    return true;
}

QString SwitcherHash::toString() const
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(32);
    for (uint8_t b : m_hash.data) {
        // High half first: byte 0xA3 gives 'A', then '3'.
        text += QLatin1Char(digits[b >> 4]);
        text += QLatin1Char(digits[b & 0x0f]);
    }
    return text;
}

namespace {

// Accepts ASCII digits and letters of either case. Returns -1 for other characters, which
// fromString tests for before it combines two digits.
int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

bool SwitcherHash::fromString(const QString& text)
{
    // This check also keeps every at() below within the text.
    if (text.size() != 32)
        return false;
    for (int i = 0; i < 16; ++i) {
        const int hi = hexValue(text.at(i * 2));
        const int lo = hexValue(text.at(i * 2 + 1));
        if (hi < 0 || lo < 0) {
            m_hash.data[i] = 0;
            return false;
        }
        // "3f" gives 3 * 16 + 15 = 63.
        m_hash.data[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

// Compares two raw structs, so this calls the free operator above and not itself.
bool SwitcherHash::operator==(const VynSwitcherHash& other) const { return m_hash == other; }
bool SwitcherHash::operator!=(const VynSwitcherHash& other) const { return !(m_hash == other); }

bool operator==(const VynSwitcherHash& a, const SwitcherHash& b) { return b == a; }
bool operator!=(const VynSwitcherHash& a, const SwitcherHash& b) { return b != a; }

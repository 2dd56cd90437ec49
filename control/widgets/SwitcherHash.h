// The 16-byte content hash with which the switcher identifies stills, clips and audio.
#pragma once

#include <QString>

#include <cstdint>

#ifndef VYN_SWITCHER_HASH_DEFINED
#define VYN_SWITCHER_HASH_DEFINED
// The switcher API's hash: 16 bytes, all zero when there is none.
struct VynSwitcherHash {
    uint8_t data[16];
};
#endif

bool operator==(const VynSwitcherHash& a, const VynSwitcherHash& b);
bool operator!=(const VynSwitcherHash& a, const VynSwitcherHash& b);

class SwitcherHash {
public:
    SwitcherHash();
    SwitcherHash(const VynSwitcherHash& hash);

    void zero();
    bool isZero() const;

    // 32 upper-case hexadecimal digits, byte 0 first.
    QString toString() const;
    // Parses 32 hexadecimal digits. A text of another length changes nothing; a pair that is not
    // hexadecimal stores zero for its byte and stops (earlier bytes are already replaced).
    bool fromString(const QString& text);

    const VynSwitcherHash& hash() const { return m_hash; }

    bool operator==(const VynSwitcherHash& other) const;
    bool operator!=(const VynSwitcherHash& other) const;
    bool operator==(const SwitcherHash& other) const { return *this == other.m_hash; }
    bool operator!=(const SwitcherHash& other) const { return !(*this == other.m_hash); }

private:
    VynSwitcherHash m_hash;
};

bool operator==(const VynSwitcherHash& a, const SwitcherHash& b);
bool operator!=(const VynSwitcherHash& a, const SwitcherHash& b);

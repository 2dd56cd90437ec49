#include "Sha1.h"

#include <cstring>

namespace {

inline uint32_t rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

} // namespace

void Sha1::reset()
{
    m_countLow = m_countHigh = 0;
    std::memset(m_state, 0, sizeof m_state);
    std::memset(m_block, 0, sizeof m_block);
    std::memset(m_innerKey, 0, sizeof m_innerKey);
    std::memset(m_outerKey, 0, sizeof m_outerKey);
}

void Sha1::init()
{
    m_countLow = m_countHigh = 0;
    m_state[0] = 0x67452301u;
    m_state[1] = 0xEFCDAB89u;
    m_state[2] = 0x98BADCFEu;
    m_state[3] = 0x10325476u;
    m_state[4] = 0xC3D2E1F0u;
}

void Sha1::process(const unsigned char* block)
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 |
               uint32_t(block[4 * i + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
}

void Sha1::update(const unsigned char* data, unsigned length)
{
    if (!data || length == 0)
        return;
    unsigned used = m_countLow & 63u;
    const uint32_t low = m_countLow + length;
    if (low < m_countLow)
        ++m_countHigh;
    m_countLow = low;
    if (used) {
        const unsigned take = length < 64 - used ? length : 64 - used;
        std::memcpy(m_block + used, data, take);
        data += take;
        length -= take;
        used += take;
        if (used < 64)
            return;
        process(m_block);
    }
    while (length >= 64) {
        process(data);
        data += 64;
        length -= 64;
    }
    if (length)
        std::memcpy(m_block, data, length);
}

void Sha1::finish(unsigned char* digest)
{
    const uint32_t bitsHigh = (m_countHigh << 3) | (m_countLow >> 29);
    const uint32_t bitsLow = m_countLow << 3;
    unsigned used = m_countLow & 63u;
    m_block[used++] = 0x80;
    if (used > 56) {
        std::memset(m_block + used, 0, 64 - used);
        process(m_block);
        used = 0;
    }
    std::memset(m_block + used, 0, 56 - used);
    for (int i = 0; i < 4; ++i) {
        m_block[56 + i] = static_cast<unsigned char>(bitsHigh >> (24 - 8 * i));
        m_block[60 + i] = static_cast<unsigned char>(bitsLow >> (24 - 8 * i));
    }
    process(m_block);
    if (!digest)
        return;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<unsigned char>(m_state[i] >> (24 - 8 * j));
}

void Sha1::getSha1(const unsigned char* data, unsigned length, unsigned char* digest)
{
    reset();
    init();
    update(data, length);
    finish(digest);
    reset();
}

void Sha1::init(const unsigned char* key, unsigned keyLength)
{
    unsigned char hashed[kDigestLength];
    if (keyLength > kBlockLength) {
        Sha1 inner;
        inner.getSha1(key, keyLength, hashed);
        key = hashed;
        keyLength = kDigestLength;
    }
    std::memset(m_innerKey, 0x36, sizeof m_innerKey);
    std::memset(m_outerKey, 0x5c, sizeof m_outerKey);
    for (unsigned i = 0; i < keyLength && key; ++i) {
        m_innerKey[i] ^= key[i];
        m_outerKey[i] ^= key[i];
    }
    init();
    update(m_innerKey, kBlockLength);
}

void Sha1::finishWithKey(unsigned char* mac)
{
    unsigned char inner[kDigestLength];
    finish(inner);
    init();
    update(m_outerKey, kBlockLength);
    update(inner, kDigestLength);
    finish(mac);
}

void Sha1::getSha1(const unsigned char* key, unsigned keyLength, const unsigned char* data, unsigned length,
                   unsigned char* mac)
{
    reset();
    init(key, keyLength);
    update(data, length);
    finishWithKey(mac);
    reset();
}

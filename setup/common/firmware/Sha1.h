// SHA-1 and keyed SHA-1 (HMAC, RFC 2104, 64-byte blocks) as FIPS 180-4 defines them. Plain data:
// one object holds one computation, allocates nothing and is used by one thread at a time. The
// update controller signs every uploaded image with it.
#pragma once

#include <cstdint>

class Sha1 {
public:
    static constexpr unsigned kDigestLength = 20;
    static constexpr unsigned kBlockLength = 64;

    Sha1() { reset(); }
    // All state zero.
    void reset();
    // Plain SHA-1 from the start.
    void init();
    void process(const unsigned char* block);
    void update(const unsigned char* data, unsigned length);
    void finish(unsigned char* digest);
    // One shot; the object is zeroed before and after.
    void getSha1(const unsigned char* data, unsigned length, unsigned char* digest);

    // HMAC-SHA1: a key over 64 bytes is replaced by its digest.
    void init(const unsigned char* key, unsigned keyLength);
    void finishWithKey(unsigned char* mac);
    void getSha1(const unsigned char* key, unsigned keyLength, const unsigned char* data, unsigned length,
                 unsigned char* mac);

private:
    uint32_t m_countLow;
    uint32_t m_countHigh;
    uint32_t m_state[5];
    unsigned char m_block[kBlockLength];
    unsigned char m_innerKey[kBlockLength];
    unsigned char m_outerKey[kBlockLength];
};

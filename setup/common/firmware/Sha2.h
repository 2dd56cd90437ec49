// SHA-256 as FIPS 180-4 defines it, also over two buffers in sequence (a plain concatenation).
// Plain data, no allocation, one computation per object. The package reader proves packages with it.
#pragma once

#include <cstdint>

class Sha2 {
public:
    static constexpr unsigned kDigestLength = 32;

    Sha2() { reset(); }
    void reset();
    void init();
    void process(unsigned char* block);
    void update(const unsigned char* data, unsigned length);
    void finish(unsigned char* digest);
    // One shot; null data writes nothing. The object is zeroed afterwards.
    void getSha2(const unsigned char* data, unsigned length, unsigned char* digest);
    void getSha2(const unsigned char* first, unsigned firstLength, const unsigned char* second, unsigned secondLength,
                 unsigned char* digest);

private:
    unsigned char m_block[64];
    uint32_t m_used;
    uint32_t m_bitsLow;
    uint32_t m_bitsHigh;
    uint32_t m_state[8];
};

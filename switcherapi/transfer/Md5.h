// MD5 (RFC 1321) of transfer payloads, and the content hash of uploaded media.
#pragma once

#include "VynSwitcherTransferAPI.h"

#include <cstdint>
#include <md5.h>

class Md5 {
public:
    Md5() { init(); }
    void init();
    void update(const uint8_t* data, uint32_t length);
    void final(uint8_t digest[16]);

private:
    MD5_CTX mContext;
    uint8_t mDigest[16] = {};
};

// Stores the MD5 of the bytes in the hash.
void Hash_GenerateMD5(VynSwitcherHash& out, const void* data, uint32_t length);

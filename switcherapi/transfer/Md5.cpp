#include "Md5.h"

#include <cstring>

void Md5::init() { MD5Init(&mContext); }

void Md5::update(const uint8_t* data, uint32_t length)
{
    if (data && length)
        MD5Update(&mContext, data, length);
}

void Md5::final(uint8_t digest[16])
{
    MD5Final(mDigest, &mContext);
    std::memcpy(digest, mDigest, 16);
}

void Hash_GenerateMD5(VynSwitcherHash& out, const void* data, uint32_t length)
{
    Md5 md5;
    md5.update(static_cast<const uint8_t*>(data), length);
    md5.final(out.data);
}

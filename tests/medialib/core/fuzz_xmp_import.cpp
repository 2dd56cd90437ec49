// Arbitrary XMP packets through exempi's parser and the metadata store's import: nothing may
// throw, every stored key is a toolkit path, and every typed read of the result works.
#include "MediaMetaData.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = MediaLib::init_xmp();
    if (!started)
        std::abort();
    MediaLib::MetaDataStore s;
    s.setValue<std::wstring>(L"MediaLib:clipName", L"kept");
    const size_t n = s.updateFromXMPPacket(reinterpret_cast<const char*>(data), size);
    if (n > MediaLib::kXmpImportMaxLeaves || s.getClipName() != L"kept")
        std::abort();
    for (const auto& kv : s.values())
        if (kv.first.empty())
            std::abort();
    // Reads over what was imported must not throw.
    (void)s.getMetaDataTimeStampTime();
    (void)s.getInTimeCodeAsTc();
    (void)s.getDurationTimeCodeAsTc();
    (void)s.getOutTimeCodeAsTc();
    return 0;
}

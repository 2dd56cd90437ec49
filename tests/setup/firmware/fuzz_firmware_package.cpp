// Arbitrary files through the firmware package reader. Inputs whose first byte is even get a
// correct digest first, so that the block walk is reached; the rest exercise the digest check.
#include "FirmwareKeys.h"
#include "FuzzScratch.h"
#include "FirmwarePackage.h"
#include "Sha2.h"

#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzzscratch::path("package");
    std::vector<unsigned char> file(data, data + size);
    const FirmwareKeys::Value shared{};
    FirmwareKeys::setPackageSharedValue(shared);
    if (size >= 32 && (data[0] & 1) == 0) {
        Sha2 sha;
        sha.getSha2(shared.data(), 20, file.data() + 32, static_cast<unsigned>(size - 32), file.data());
    }
    fuzzscratch::write(path, file.data(), file.size());

    using namespace VynFirmwarePackage;
    for (unsigned id : {0x3A7C12ABu, 0u}) {
        FirmwareUnpacker unpacker;
        unpacker.init(path);
        std::list<Resource*> resources;
        if (unpacker.queryResources(USB, id, resources) == OK)
            for (Resource* r : resources) {
                const unsigned char* bytes = r->getResourceData();
                const uint32_t length = r->getResourceDataLength();
                volatile unsigned char sink = 0;
                if (bytes && length)
                    sink = bytes[length - 1];
                (void)sink;
            }
        FreeResourceList(resources);
        unpacker.queryHeaders(PCI, id, resources);
        FreeResourceList(resources);
    }
    return 0;
}

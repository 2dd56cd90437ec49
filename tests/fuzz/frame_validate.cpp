// Still image file checks on arbitrary bytes: the bytes are written to a file and validated
// against the hash that the corpus files carry.
#include "APIFrame.h"
#include "FuzzScratch.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string file = fuzzscratch::path("frame");
    fuzzscratch::write(file, data, size);

    VynSwitcherHash hash;
    for (int i = 0; i < 16; ++i)
        hash.data[i] = uint8_t(i * 17);
    volatile bool valid = APIFrame::validateFile(QString::fromStdString(file), hash);
    (void)valid;
    return 0;
}

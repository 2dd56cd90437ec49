// Still image file checks on arbitrary bytes: the bytes are written to a file and validated
// against the hash that the corpus files carry.
#include "APIFrame.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryFile* file = [] {
        auto* f = new QTemporaryFile;
        f->open();
        return f;
    }();
    if (!file->isOpen())
        return 0;
    file->resize(0);
    file->seek(0);
    file->write(reinterpret_cast<const char*>(data), qint64(size));
    file->flush();

    VynSwitcherHash hash;
    for (int i = 0; i < 16; ++i)
        hash.data[i] = uint8_t(i * 17);
    volatile bool valid = APIFrame::validateFile(file->fileName(), hash);
    (void)valid;
    return 0;
}

// The JPEG damage check over arbitrary bytes: every input ends, whole or with the decoder's reason.
#include <cstddef>
#include <cstdint>

#include <QBuffer>
#include <QByteArray>

#include "JpegDamage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A deep copy, so a read past the input is caught by the sanitizers.
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    // Pictures up to 2048 x 2048: a progressive one's coefficients stay within the fuzzer's memory.
    volatile int length = JpegDamage(device, uint64_t(2048) * 2048).size();
    (void)length;
    return 0;
}

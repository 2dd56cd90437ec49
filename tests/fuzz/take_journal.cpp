// A take's journal on arbitrary bytes: the records up to the last commit and the header built
// from them, whose atom sizes must add up to the header's length; a sequence's frame names told
// by what its journal says of them.
#include "QTTakeJournal.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VynQTMovie::TakeJournalContent c;
    std::string why;
    if (!VynQTMovie::ReadTakeJournal(data, size, c, why))
        return 0;
    if (!c.header.empty() && VynQTMovie::getBE32(c.header.data()) != c.header.size())
        std::abort();
    for (const char* number : {"0", "00000001", "4294967295", "99999999999999999999"})
        VynQTMovie::IsSequenceFrameName(c.info, c.info.prefix + number + c.info.extension);
    return 0;
}

#include "VynRecordingCommon.h"

namespace vyn_recording {

void ConvertFromTyvRecordToMediaStatus(uint16_t flags, uint32_t& state, uint32_t& error)
{
    if (flags & 0x0080)
        state = C("rass");
    else if (flags & 0x0001)
        state = C("rasr");
    else
        state = C("rasi");

    if (!(flags & 0x0002))
        error = C("renm");
    else if (flags & 0x0004)
        error = C("remf");
    else if (flags & 0x0008)
        error = C("reme");
    else if (flags & 0x0010)
        error = C("remu");
    else if (flags & 0x0020)
        error = C("redf");
    else if (flags & 0x8000)
        error = C("reuk");
    else
        error = C("renn");
}

uint32_t ConvertFromTyvRecordToMediaDiskStatus(uint16_t flags)
{
    if (flags & 0x0008)
        return C("rdrc");
    if (flags & 0x0004)
        return C("rdav");
    if (flags & 0x0002)
        return C("rduf");
    if (flags & 0x0001)
        return C("rdid");
    return 0;
}

void ConvertFromTyvStreamRtmpStatus(uint16_t flags, uint32_t& state, uint32_t& error)
{
    if (flags & 0x0001)
        state = C("rtsi");
    else if (flags & 0x0020)
        state = C("rtst");
    else if (flags & 0x0004)
        state = C("rtss");
    else if (flags & (0x0002 | 0x0008))
        state = C("rtsc");
    else
        state = C("rtsi");

    if (flags & 0x0010)
        error = C("rtei");
    else if (flags & 0x8000)
        error = C("rteu");
    else
        error = C("rten");
}

} // namespace vyn_recording

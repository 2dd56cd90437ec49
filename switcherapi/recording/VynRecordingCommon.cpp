/*
 * Turns status flag words into the four-character codes the interfaces report. Several flags can
 * be set at once, so the order of the tests is the rule: the first match wins, and moving a branch
 * changes results.
 */
#include "VynRecordingCommon.h"

namespace vyn_recording {

void ConvertFromTyvRecordToMediaStatus(uint16_t flags, uint32_t& state, uint32_t& error)
{
    if (flags & 0x0080)
        state = VynFourCC("rass");
    else if (flags & 0x0001)
        state = VynFourCC("rasr");
    else
        state = VynFourCC("rasi");

    // Flag 0x0002 is tested for being clear: without it the error is 'renm' whatever else is set,
    // so 0x0004 alone gives 'renm' and 0x0006 gives 'remf'.
    if (!(flags & 0x0002))
        error = VynFourCC("renm");
    else if (flags & 0x0004)
        error = VynFourCC("remf");
    else if (flags & 0x0008)
        error = VynFourCC("reme");
    else if (flags & 0x0010)
        error = VynFourCC("remu");
    else if (flags & 0x0020)
        error = VynFourCC("redf");
    else if (flags & 0x8000)
        error = VynFourCC("reuk");
    else
        error = VynFourCC("renn");
}

uint32_t ConvertFromTyvRecordToMediaDiskStatus(uint16_t flags)
{
    if (flags & 0x0008)
        return VynFourCC("rdrc");
    if (flags & 0x0004)
        return VynFourCC("rdav");
    if (flags & 0x0002)
        return VynFourCC("rduf");
    if (flags & 0x0001)
        return VynFourCC("rdid");
    return 0;
}

void ConvertFromTyvStreamRtmpStatus(uint16_t flags, uint32_t& state, uint32_t& error)
{
    // Idle beats the rest: 0x0021 gives 'rtsi', while 0x0024 gives 'rtst'. With none of these
    // flags the state is 'rtsi' too.
    if (flags & 0x0001)
        state = VynFourCC("rtsi");
    else if (flags & 0x0020)
        state = VynFourCC("rtst");
    else if (flags & 0x0004)
        state = VynFourCC("rtss");
    else if (flags & (0x0002 | 0x0008))
        state = VynFourCC("rtsc");
    else
        state = VynFourCC("rtsi");

    if (flags & 0x0010)
        error = VynFourCC("rtei");
    else if (flags & 0x8000)
        error = VynFourCC("rteu");
    else
        error = VynFourCC("rten");
}

} // namespace vyn_recording

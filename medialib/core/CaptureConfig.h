// Capture options, copied whole and carried by hub message 17: the image-sequence numbering mode
// (1 starts at the frame count of the clip's in timecode, anything else at 0), then three byte
// options that the device inputs read. The device handler passes the record on unread.
#pragma once

#include <cstdint>

namespace MediaLib {

struct CaptureConfig {
    enum eSeqNumbering : uint32_t { SeqFromZero = 0, SeqFromInTimecode = 1 };
    eSeqNumbering seqNumbering = SeqFromZero;
    uint8_t rgb444 = 0;     // prefer RGB: the card input keeps it
    uint8_t cfpr = 0;       // the streaming input's configuration flag 'cfpr'
    uint8_t config3dds = 0; // the card's configuration item '3dds' (feature Config3dds)
};

} // namespace MediaLib

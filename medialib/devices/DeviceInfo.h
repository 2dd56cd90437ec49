// The record of one capture or playback device, copied freely and carried by value in signals:
// identity (the address of the device object, stable while the device leaves and returns), kind,
// driver names, features and the card's persistent and topological ids.
#pragma once

#include <cstdint>
#include <string>

struct DeviceInfo {
    enum DeviceFeatures : uint32_t {
        NoFeatures = 0,
        Capture = 0x01,
        Playback = 0x02,
        DeckControl = 0x04,
        InputFormatDetection = 0x08,
        EncoderInput = 0x10, // the card input's hardware H.265 encoder
        Config3dds = 0x40,   // the card's configuration reads '3dds'
        Excluded = 0x80,     // never offered for capture
    };
    enum Type : uint32_t { NoType = 0, PlexaCard = 1, StreamingEncoder = 2 };
    // What getState answers.
    enum State : uint32_t {
        Available = 0,
        InUseHere = 1,
        InUseElsewhere = 2, // or not available in the current configuration
        NotAttached = 3,    // no driver object, or the asked features are not all there
    };

    int64_t id = 0;
    uint32_t type = NoType;
    std::string name;
    std::string modelName;
    uint32_t features = NoFeatures;
    uint32_t persistentId = 0;
    uint32_t topologicalId = 0;
};

// One encoding preset of the streaming encoder as the capture controller lists it: the encoder's
// preset id, its display name (UTF-8) and its video bitrate ('vbrt', 0 when unreadable). The list
// keeps the encoder's order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace MediaLib {

struct StreamingVideoMode {
    uint32_t presetId = 0;
    std::string name;
    uint32_t bitrate = 0;

    class List : public std::vector<StreamingVideoMode> {
    public:
        // The first entry at or after start with that preset id.
        bool find(uint32_t presetId, size_t& position, size_t start = 0) const
        {
            for (size_t i = start; i < size(); ++i)
                if ((*this)[i].presetId == presetId) {
                    position = i;
                    return true;
                }
            return false;
        }
    };
};

} // namespace MediaLib

// The encoded media of the simulated card's H.265 encoder input, made once per picture size,
// rate and delimiter choice and then replayed: libx265 through libavcodec (no B-frames, a key
// picture every kHevcGop, parameter sets repeated at each, access unit delimiters when asked)
// over the media generator's pictures, split into NAL units; and the 'esds' answer: the hvcC
// box (its 8-byte header and payload) cut from a one-frame MP4 that libavformat muxes in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace simhevc {

constexpr int kHevcGop = 30;
constexpr int kHevcLoopFrames = 120;

struct HevcLoop {
    std::vector<std::vector<std::vector<uint8_t>>> pictures; // units without start codes
    std::vector<uint8_t> annexB;
    std::vector<uint8_t> hvcCBox; // header and payload
    std::string error;
};

std::shared_ptr<const HevcLoop> hevcLoop(int width, int height, int64_t frameDuration, int64_t timeScale,
                                         bool delimiters);

} // namespace simhevc

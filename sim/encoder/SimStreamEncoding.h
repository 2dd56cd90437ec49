// The media of the simulated streaming encoder, made once per picture size and rate and then
// replayed: H.264 by libx264 through libavcodec (Main profile, no B-frames, a key frame every
// kGop pictures, x264-params aud=1:repeat-headers=1) from the media generator's pictures, and
// stereo AAC at 48 kHz by libavcodec's aac encoder, each frame behind our own 7-byte ADTS header
// (no CRC). Encoding is slow next to delivery, so a loop of kLoopFrames pictures is encoded on
// first use and kept for the life of the library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace simencoder {

constexpr int kGop = 30;
constexpr int kLoopFrames = 240;
constexpr int kAacFrame = 1024;

struct EncodedLoop {
    // NAL units of each picture in stream order, without start codes; picture i is shown at
    // i frame durations.
    std::vector<std::vector<std::vector<uint8_t>>> pictures;
    std::vector<uint8_t> annexB; // the stream as x264 made it
    std::vector<std::vector<uint8_t>> adtsFrames; // frame k plays at k x 1024 samples
    std::string error; // empty when both encoders worked
};

// The loop for a size and frame rate; made on first use (thread-safe). Without video only the
// audio is made (interlaced modes send synthetic pictures).
std::shared_ptr<const EncodedLoop> encodedLoop(int width, int height, int64_t frameDuration, int64_t timeScale,
                                               bool video = true);

// The 7-byte ADTS header of an AAC LC frame of payload bytes (48 kHz, 2 channels).
void adtsHeader(uint8_t out[7], size_t payload);

} // namespace simencoder

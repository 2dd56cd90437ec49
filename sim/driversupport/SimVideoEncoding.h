#pragma once
// Encoding shared by the simulated drivers: the media generator's pictures through a libavcodec
// video encoder (one picture in, one packet out, no reordering asked for), and Annex B splitting.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct AVCodecContext;
struct AVPacket;

namespace simencoding {

// Takes every packet the encoder has ready (and their pts, when asked); false on its error.
bool drainPackets(AVCodecContext* c, AVPacket* p, std::vector<std::vector<uint8_t>>& packets, std::vector<int64_t>* pts);

// Splits an Annex B stream at its start codes (trailing zero bytes of a unit dropped).
void splitUnits(const uint8_t* p, size_t n, std::vector<std::vector<uint8_t>>& out);

struct VideoEncoder {
    const char* name = nullptr; // libavcodec's encoder name
    int gop = 0;
    int keyintMin = 0; // left to the encoder when 0
    int threads = 0; // left to the encoder when 0
    std::vector<std::pair<const char*, std::string>> options; // private options
};

// Encodes the generator's pictures 0 .. frames-1 at w x h and duration/scale; the packets in the
// encoder's output order with their pts. An error text, or empty.
std::string encodeGeneratorPictures(const VideoEncoder& encoder, int w, int h, int64_t duration, int64_t scale,
                                    int frames, std::vector<std::vector<uint8_t>>& packets, std::vector<int64_t>& pts);

} // namespace simencoding

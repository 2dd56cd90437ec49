// The platform's decoder of audio files that libsndfile cannot open, over FFmpeg (libavformat,
// libavcodec, libswresample).
//
// Decodes the first audio stream of a file into interleaved 32-bit signed stereo at the file's own
// sample rate (mono arrives as two equal channels; more channels are down-mixed by swresample).
// Stateless: one instance serves every thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Vyn {
namespace Platform {

class AudioLoadNative {
public:
    static AudioLoadNative& instance();

    // Decodes at most maxSeconds x rate frames (maxSeconds of 0 or less gives none, and so fails)
    // and fails once the audio would pass ceilingSeconds. True only with at least one frame; then
    // `frames`, `rate` and `samples` (2 x frames values) are set. `error` tells why it failed.
    bool load(const std::string& path, double maxSeconds, double ceilingSeconds, uint64_t& frames, double& rate,
              std::vector<int32_t>& samples, std::string& error) const;
};

} // namespace Platform
} // namespace Vyn

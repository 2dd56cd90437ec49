// The platform's decoder of audio files that libsndfile cannot open, over FFmpeg (libavformat,
// libavcodec, libswresample).
//
// Decodes the first audio stream of a file into interleaved 32-bit signed stereo at the file's own
// sample rate (mono arrives as two equal channels; more channels are down-mixed by swresample).
// Only a regular file is opened (a FIFO or device is refused at once), and a file that yields no
// audio frame within its first kNoAudioBytes or kNoAudioSeconds is given up with that error, so a
// file of padding cannot keep the decoder walking it. Stateless: one instance serves every thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Vyn {
namespace Platform {

class AudioLoadNative {
public:
    static constexpr uint64_t kNoAudioBytes = 16ull << 20;
    static constexpr int kNoAudioSeconds = 5;

    static AudioLoadNative& instance();

    // Decodes at most maxSeconds x rate frames (maxSeconds of 0 or less gives none, and so fails)
    // and fails once the audio would pass ceilingSeconds. True only with at least one frame; then
    // `frames`, `rate` and `samples` (2 x frames values) are set. `error` tells why it failed.
    bool load(const std::string& path, double maxSeconds, double ceilingSeconds, uint64_t& frames, double& rate,
              std::vector<int32_t>& samples, std::string& error) const;
};

} // namespace Platform
} // namespace Vyn

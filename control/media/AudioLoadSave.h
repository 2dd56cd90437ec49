// Audio clip files: audio files into the switcher's clip audio, clip audio into files.
//
// Loading reads WAV, AIFF, AU, WAV-extensible, SD2, CAF, FLAC, Ogg and MPEG files (one or two
// channels) through libsndfile; a WAV or AIFF that libsndfile cannot open but the media library's
// chunk walk reads (its data after a run of zero padding or unknown chunks) is read from the data
// the walk found; any other file goes to the platform decoder. The audio is resampled to 48 kHz
// with libsoxr and packed into an audio object of the media pool: 24-bit big-endian stereo,
// 6 bytes a frame, one silent frame added to an odd frame count.
//
// Saving writes an audio object as a 24-bit 48 kHz stereo WAV whose comment string carries, in
// Base64, the 52-byte metadata block: "VynIXORAudioMeta", version 1 (little-endian), the switcher's
// content hash and the MD5 digest of the object's bytes. Verifying accepts a file only when its
// block holds the expected hash and the digest of the audio just loaded from it.
//
// Counts and sizes are 64-bit; a file without frames, or whose audio object would pass the
// library's audio ceiling (kMaxAudioBytes), fails before anything large is allocated. Static
// functions without shared state, run on the calling thread; failures are logged and return false.
#pragma once

#include "COMPtr.h"
#include "SwitcherHash.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherAudioAPI.h"
#include "VynSwitcherMediaAPI.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <vector>

class QFile;
struct SF_INFO;
typedef struct sf_private_tag SNDFILE;

class AudioLoadSave {
    Q_DECLARE_TR_FUNCTIONS(AudioLoadSave)

public:
    static constexpr char kMetaId[] = "VynIXORAudioMeta"; // 16 characters, stored without terminator
    static constexpr int kMetaSize = 52;
    static constexpr uint32_t kMetaVersion = 1;
    static constexpr double kRate = 48000.0;
    static constexpr uint64_t kMaxAudioBytes = 64ull * 1024 * 1024;

    // On failure `error`, when given, says why in the user's words (it is logged besides).
    static bool load(const QString& path, IVynSwitcherMediaPool* pool, double maxSeconds,
                     COMPtr<IVynSwitcherAudio>& audio, QString* error = nullptr);
    static bool loadWithMeta(const QString& path, IVynSwitcherMediaPool* pool, double maxSeconds,
                             COMPtr<IVynSwitcherAudio>& audio, QByteArray& meta, QString* error = nullptr);
    // maxSeconds 0: no length limit (so a file only the platform decoder reads never verifies).
    static bool verify(const QString& path, IVynSwitcherMediaPool* pool, const SwitcherHash& hash);
    static bool save(const QString& path, IVynSwitcherAudio* audio, const SwitcherHash& hash);
    // Whether the file is an audio clip file this program wrote: a WAV whose comment is a metadata
    // block of a known version (whatever hash and audio it names).
    static bool isClipFile(const QString& path);
    // Whether loading the file gives exactly the audio object's bytes.
    static bool sameAudio(const QString& path, IVynSwitcherMediaPool* pool, IVynSwitcherAudio* audio);

    // Steps. Samples are interleaved stereo 32-bit values, the 24-bit sample in the upper bytes.
    static bool loadAudio(const QString& path, double& maxSeconds, uint64_t& frames, double& rate,
                          std::vector<int32_t>& samples, QByteArray& meta, QString* error = nullptr);
    static bool resampleAudio(double fromRate, double toRate, uint64_t& frames, std::vector<int32_t>& samples);
    static bool createAudio(IVynSwitcherMediaPool* pool, uint64_t frames, const int32_t* samples,
                            COMPtr<IVynSwitcherAudio>& audio);
    // The 52-byte block of an audio object and a hash; empty when the bytes cannot be read.
    static QByteArray makeMeta(IVynSwitcherAudio* audio, const SwitcherHash& hash);
    static bool verifyMeta(const COMPtr<IVynSwitcherAudio>& audio, const SwitcherHash& hash, const QByteArray& meta);
    static bool verifyMetaV1(const COMPtr<IVynSwitcherAudio>& audio, const SwitcherHash& hash, const QByteArray& meta);

    // The size of the audio object that `frames` frames at `rate` become at 48 kHz.
    static uint64_t resampledObjectSize(uint64_t frames, double rate);

    // Opens `file` (write-only for SFM_WRITE, read-only otherwise; only a regular file, so a FIFO
    // or device never blocks) and lets libsndfile read or write through it, so `file` stays open
    // when libsndfile refuses the file; null when either fails, with `file` closed when the open
    // failed (`error` then tells why).
    static SNDFILE* OpenSndFile(const QString& path, int mode, SF_INFO* info, QFile& file, QString* error = nullptr);
};

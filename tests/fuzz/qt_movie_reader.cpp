// The paging movie reader on arbitrary 'moov' payloads (behind a 4 KiB media data atom): the
// atom walk and sample entries, then per track the time, sample, chunk and size queries, the
// extension iterator and the metadata iterator. Parse errors are the reader's exceptions.
#include "QTMovieReader.h"
#include "QTMoovFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// Writes the input out as a movie file, opens it with a reader whose track array comes from this
// delegate, and queries up to eight tracks and then the metadata. The queries run in separate
// guarded groups, so a parse error in one group doesn't keep the later ones from running. Nothing
// is queried unless the open finished. Returned values are not checked: a finding is a crash, a
// hang or an unexpected exception.
class Delegate final : public VynQTMovie::QTMovieReaderDelegate {
public:
    // The array is resized bytewise, and no track constructor or destructor runs here. A null
    // array makes realloc act as malloc, and the block has to go back through free, as
    // releaseTrackArray does.
    VynQTMovie::QTReaderTrack* resizeTrackArray(VynQTMovie::QTReaderTrack* t, unsigned n) override
    {
        return static_cast<VynQTMovie::QTReaderTrack*>(std::realloc(t, sizeof(VynQTMovie::QTReaderTrack) * n));
    }
    void releaseTrackArray(VynQTMovie::QTReaderTrack* t) override { std::free(t); }
};

// Only these two exception types count as ordinary parse errors. Any other type leaves the target
// uncaught and ends the run.
template <typename F>
void guarded(F f)
{
    try {
        f();
    } catch (const std::invalid_argument&) {
    } catch (const std::system_error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzzscratch::path("input.mov");
    if (!fuzzqt::writeMoovFile(path, data, size))
        return 0;

    Delegate delegate;
    // Declared after the delegate, so the reader is destroyed first, while the delegate it was
    // given still exists.
    VynQTMovie::QTMovieReader reader(&delegate);
    // guarded swallows the exception, so this flag is what tells a failed open from a finished
    // one.
    bool opened = false;
    guarded([&] {
        reader.openFile(path.c_str());
        opened = true;
    });
    if (!opened)
        return 0;
    std::vector<uint8_t> buffer(1 << 16);
    for (int t = 0; t < reader.getTrackCount() && t < 8; ++t) {
        guarded([&] { reader.getEstimatedFrameRate(t, 8); });
        for (unsigned long long time : {0ull, 1ull, 1000ull, 90000ull}) {
            guarded([&] {
                int sample = 0, duration = 0;
                unsigned count = 0;
                unsigned long long at = 0;
                long long offset = 0;
                unsigned long bytes = 0, lead = 0;
                // Both sample queries share one guard: if this one throws, the unaligned query is
                // skipped for this time value.
                reader.getMediaSamples(t, time, 4, &sample, &count, &at, &duration, buffer.data(), buffer.size(),
                                       &offset, &bytes);
                reader.getUnalignedMediaSamples(t, time, 2, &sample, &count, &at, &duration, buffer.data(),
                                                buffer.size(), &offset, &bytes, &lead);
            });
        }
        for (unsigned s : {1u, 2u, 7u}) {
            guarded([&] { reader.getMediaSampleKeyframe(t, s); });
            guarded([&] { reader.getMediaSamplePresentationOffset(t, s); });
            guarded([&] { reader.getMediaSampleDuration(t, s); });
            guarded([&] { reader.getMediaSampleMediaTime(t, s); });
            guarded([&] {
                unsigned i = 0, n = 0;
                reader.getMediaSampleChunkNumber(t, s, &i, &n);
            });
        }
        guarded([&] { reader.getMediaTimeFirstSample(t); });
        guarded([&] {
            auto it = reader.getTrackExtensionIterator(t);
            // The cap of 64 steps bounds the walk even if the input makes a very long list of
            // extensions.
            for (int i = 0; i < 64 && !it.atEnd(); ++i) {
                it.getByteVector();
                it.getChildIterator().find(VynQTMovie::FCC("enda"));
                it.next();
            }
            bool interlaced = false;
            unsigned ordering = 0;
            VynQTMovie::GetTrackFieldOrder(reader, t, &interlaced, &ordering);
        });
    }
    guarded([&] {
        auto it = reader.getMetadataIterator();
        char key[64];
        uint8_t value[64];
        for (int i = 0; i < 64 && !it.atEnd(); ++i) {
            it.getKey(key, sizeof key);
            it.getData(value, sizeof value);
            it.next();
        }
    });
    return 0;
}

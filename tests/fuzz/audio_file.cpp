// Arbitrary bytes as an audio file behind a memory file descriptor: loaded through
// AudioLoadSave (libsndfile, or the FFmpeg decoder for what libsndfile cannot open), through the
// platform decoder directly, and checked as a metadata block against a small audio object.
#include "AudioLoadNative.h"
#include "AudioLoadSave.h"
#include "IUnknownImpl.h"

#include <QtGlobal>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Writes the input to an anonymous memory file and has two loaders read it by path, then checks
// the raw input as a metadata block. Pool and Audio are the least the load path needs: the loader
// asks the pool for an audio object and fills the bytes that object owns. Metadata is verified
// twice, once as the loader returned it and once as arbitrary bytes.
class Audio : public IUnknownImpl<IVynSwitcherAudio> {
public:
    explicit Audio(uint32_t size) : m_bytes(size) {}
    uint32_t STDMETHODCALLTYPE GetSize() override { return uint32_t(m_bytes.size()); }
    HRESULT STDMETHODCALLTYPE GetBytes(void** out) override
    {
        *out = m_bytes.data();
        return 0;
    }

private:
    // Sized once in the constructor and not resized afterwards, so the pointer from GetBytes holds
    // for the object's lifetime.
    std::vector<uint8_t> m_bytes;
};

// Only CreateAudio is used.
class Pool : public IUnknownImpl<IVynSwitcherMediaPool> {
public:
    HRESULT STDMETHODCALLTYPE GetStills(IVynSwitcherStills**) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE GetClip(uint32_t, IVynSwitcherClip**) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE GetClipCount(uint32_t*) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE CreateFrame(uint32_t, uint32_t, uint32_t, IVynSwitcherFrame**) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE CreateAudio(uint32_t size, IVynSwitcherAudio** audio) override
    {
        *audio = new Audio(size);
        return 0;
    }
    HRESULT STDMETHODCALLTYPE GetFrameTotalForClips(uint32_t*) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE GetClipMaxFrameCounts(uint32_t, uint32_t*) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE SetClipMaxFrameCounts(uint32_t, const uint32_t*) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE Clear() override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE DoesVideoModeChangeClearMediaPool(uint32_t, bool*) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMediaPoolCallback*) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMediaPoolCallback*) override { return E_FAIL; }
};

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One pool serves every input and is not freed; the same initializer silences Qt's messages
    // before the first load.
    static Pool* pool = [] {
        qInstallMessageHandler(quiet);
        return new Pool;
    }();
    const int fd = memfd_create("fuzz-audio", 0);
    if (fd < 0)
        return 0;
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop resumes at done. On an error the run goes
    // on with the shorter file.
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    // Opening this name starts at offset 0 whatever fd's own position, so no rewind is needed. It
    // resolves only while fd is open, hence the close after both loads.
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);

    COMPtr<IVynSwitcherAudio> audio;
    QByteArray meta;
    // Ranges from 0.5 to 7.5: a first byte of 0x0B gives 3 + 0.5 = 3.5. Empty input has no byte to
    // read and uses 1.0.
    const double seconds = size ? 0.5 + (data[0] & 7) : 1.0;
    if (AudioLoadSave::loadWithMeta(path, pool, seconds, audio, meta))
        AudioLoadSave::verifyMeta(audio, SwitcherHash(), meta);

    uint64_t frames = 0;
    double rate = 0;
    std::vector<int32_t> samples;
    std::string error;
    Vyn::Platform::AudioLoadNative::instance().load(path.toStdString(), seconds, 10.0, frames, rate, samples, error);
    close(fd);

    COMPtr<IVynSwitcherAudio> small;
    pool->CreateAudio(24, small.out());
    AudioLoadSave::verifyMeta(small, SwitcherHash(), QByteArray(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}

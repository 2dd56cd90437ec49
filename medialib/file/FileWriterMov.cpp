/*
 * Writes QuickTime and MP4 movies through a VynQTMovie writer; FileWriterISOBaseMedia holds the
 * movie and the two Imp classes tie it to the FileWriter calls. open checks the format, then
 * creates the file and its tracks. writePacket wraps each item in a WrappedPacket, shifts its
 * times to the movie's origin and passes it to the recv method of its kind, after which the movie
 * writer holds the packet until it reports it released. Write failures stay in mLatched and stop
 * further packets, but close still tries to finish the movie, lets the caller add XMP and then
 * removes the journal.
 */
#include "FileWriterMov.h"

#include "MediaLog.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "PlatformFiles.h"
#include "VynText.h"
#include "VynTimeCodeFormat.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/operations.hpp>
#include <exempi/xmp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace MediaLib {

using VynQTMovie::FCC;

namespace {

// 40 MiB, shared by all writers of the process. It is atomic because the static setter may run
// while another thread opens a movie; addVideo reads it once for each movie, so a change leaves
// open movies alone.
std::atomic<unsigned long long> gPreallocation{0x2800000};
// How much sound waits for the movie's first picture.
constexpr int64_t kMaxHeldAudioMs = 10000;

// 0 means the type is none of the four PCM layouts; open uses that to refuse sound that is neither
// PCM nor AAC.
uint32_t pcmBits(uint32_t type)
{
    switch (type) {
    case AudioFormat::pcm16bit: return 16;
    case AudioFormat::pcm8bit: return 8;
    case AudioFormat::pcm32bit: return 32;
    case AudioFormat::pcm24bit: return 24;
    default: return 0;
    }
}

// writePacket passes over pictures that fail this test, since the track was described once for a
// single type and size. Other members of the format are not compared.
bool sameImage(const ImageFormat& a, const ImageFormat& b)
{
    return a.type == b.type && a.width == b.width && a.height == b.height;
}

bool sameAudio(const AudioFormat& a, const AudioFormat& b)
{
    return a.type == b.type && a.channels == b.channels && a.sampleRate == b.sampleRate;
}

// Second ';'-separated decimal field of the encoding text, 0 when absent.
unsigned bitRateFromEncoding(const std::string& text)
{
    // "1;192;5" gives 192, while "x;192" gives 0, because a character that is neither digit nor
    // separator ends the scan in any field. The value is held to 4294967 at each digit, so that a
    // thousand times it still fits 32 bits.
    unsigned field = 0;
    unsigned long long value = 0;
    for (char c : text) {
        if (c == ';') {
            if (field == 1)
                break;
            ++field;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        if (field == 1)
            value = std::min<unsigned long long>(value * 10 + unsigned(c - '0'), 0xFFFFFFFFull / 1000);
    }
    return unsigned(value);
}

// The product is taken in 128 bits, so long recordings at fine timescales do not overflow. The
// fraction is cut towards zero: 3003 at 30000 becomes 4804 at 48000 (4804.8). A zero source
// timescale returns the value unchanged.
int64_t rescale(int64_t value, int64_t from, int64_t to)
{
    if (from == to || from == 0)
        return value;
    return int64_t((__int128)value * to / from);
}

// The file's top-level atoms end where it ends, its 'moov' among them: a movie whose header is whole.
bool atomsTileFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool moov = false, whole = ::fstat(fd, &st) == 0;
    const uint64_t length = whole ? uint64_t(st.st_size) : 0;
    uint64_t at = 0;
    // Steps from atom to atom by their sizes. Atoms of 20, 1000 and 500 bytes tile a file of 1520;
    // if it was cut at 1400, the last size exceeds the 380 bytes left and the file is not whole.
    while (whole && at < length) {
        uint8_t h[16];
        // An atom header takes at least 8 bytes. 16 are asked for, to have a 64-bit size at hand,
        // and the read may give fewer near the end of the file.
        if (length - at < 8 || ::pread(fd, h, 16, off_t(at)) < 8) {
            whole = false;
            break;
        }
        uint64_t size = VynQTMovie::getBE32(h);
        // Size 1 means the real size follows in 64 bits, and size 0 means the atom runs to the end
        // of the file. A 64-bit size with no room for it becomes 0, which the test below refuses.
        if (size == 1)
            size = length - at >= 16 ? VynQTMovie::getBE64(h + 8) : 0;
        else if (size == 0)
            size = length - at;
        moov = moov || VynQTMovie::getBE32(h + 4) == VynQTMovie::FCC("moov");
        // The lower bound also guarantees progress: a size of 0 would keep the loop at the same
        // place for ever.
        whole = size >= 8 && size <= length - at;
        at += size;
    }
    ::close(fd);
    return whole && moov && at == length;
}

// Every leaf of meta is in the packet the file now holds, with its value.
bool packetHolds(const std::string& path, XmpPtr meta)
{
    XmpFilePtr f = xmp_files_new();
    if (!f)
        return false;
    bool holds = false;
    XmpPtr there = xmp_new_empty();
    // Opened for the packet alone, so that values the toolkit would derive from other parts of the
    // movie cannot pass for values in the packet.
    if (there && xmp_files_open(f, path.c_str(), XmpOpenFileOptions(XMP_OPEN_READ | XMP_OPEN_ONLYXMP))) {
        holds = xmp_files_get_xmp(f, there);
        xmp_files_close(f, XMP_CLOSE_NOOPTION);
    }
    XmpIteratorPtr it = holds ? xmp_iterator_new(meta, nullptr, nullptr, XMP_ITER_JUSTLEAFNODES) : nullptr;
    XmpStringPtr schema = xmp_string_new(), name = xmp_string_new(), value = xmp_string_new(),
                 found = xmp_string_new();
    // If reading failed, the iterator is null and the answer is false; the cleanup below copes
    // with whatever was made by then.
    holds = it && schema && name && value && found;
    uint32_t options = 0;
    while (holds && xmp_iterator_next(it, schema, name, value, &options)) {
        // An empty leaf may be left out of the file's packet.
        if (options & (XMP_PROP_COMPOSITE_MASK | XMP_PROP_IS_QUALIFIER) || !*xmp_string_cstr(name)
            || !*xmp_string_cstr(value))
            continue;
        // The first leaf that is absent or differs ends the loop. Values the file holds beyond
        // those in meta do not matter.
        holds = xmp_get_property(there, xmp_string_cstr(schema), xmp_string_cstr(name), found, nullptr)
                && std::strcmp(xmp_string_cstr(found), xmp_string_cstr(value)) == 0;
    }
    for (XmpStringPtr p : {schema, name, value, found})
        if (p)
            xmp_string_free(p);
    if (it)
        xmp_iterator_free(it);
    if (there)
        xmp_free(there);
    xmp_files_free(f);
    return holds;
}

// Puts meta into the file, after what the file holds; false when it was not put.
bool putXmpInto(const std::string& path, XmpPtr meta)
{
    XmpFilePtr f = xmp_files_new();
    if (!f)
        return false;
    bool put = false;
    if (xmp_files_open(f, path.c_str(), XMP_OPEN_FORUPDATE)) {
        // The handler reads what the file holds first; it updates only what it has read.
        XmpPtr existing = xmp_new_empty();
        if (existing) {
            xmp_files_get_xmp(f, existing);
            xmp_free(existing);
        }
        // The put only hands the packet to the toolkit; the file itself is rewritten by the close
        // below, so success is not known until then.
        put = xmp_files_can_put_xmp(f, meta) && xmp_files_put_xmp(f, meta);
        if (!put)
            logLine("FileWriterISOBaseMedia: no XMP packet was put into %s (error %d)", path.c_str(), xmp_get_error());
        if (!xmp_files_close(f, XMP_CLOSE_NOOPTION)) {
            logLine("FileWriterISOBaseMedia: %s could not be updated with its XMP (error %d)", path.c_str(),
                    xmp_get_error());
            // A write that failed late (the last padding on a full disk) may leave the packet in and
            // the movie whole: what the file holds tells.
            put = put && atomsTileFile(path) && packetHolds(path, meta);
            if (put)
                logLine("FileWriterISOBaseMedia: %s holds its XMP packet whole all the same", path.c_str());
        }
        // The packet reaches the disk before anything that counts on it (the journal's removal).
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // A new descriptor serves for the sync, as the toolkit has closed its own. If the sync
        // fails, the packet counts as not put, even though it may be readable now.
        if (fd < 0 || ::fsync(fd) != 0)
            put = false;
        if (fd >= 0)
            ::close(fd);
    } else {
        logLine("FileWriterISOBaseMedia: %s cannot be opened for its XMP (error %d)", path.c_str(), xmp_get_error());
    }
    xmp_files_free(f);
    return put;
}

void putXmp(const std::string& path, const MetaDataStore& store)
{
    // Failures here are logged and not returned: the movie is already finished and stays valid
    // without the packet.
    if (!init_xmp())
        return;
    XmpPtr meta = xmp_new_empty();
    if (meta && store.getAsXMP(meta))
        putXmpInto(path, meta);
    else
        logLine("FileWriterISOBaseMedia: no XMP packet was put into %s (error %d)", path.c_str(), xmp_get_error());
    if (meta)
        xmp_free(meta);
}

// The store's XMP as serialised RDF; empty when it cannot be made.
std::string xmpPacketOf(const MetaDataStore& store)
{
    std::string out;
    if (!init_xmp())
        return out;
    XmpPtr meta = xmp_new_empty();
    XmpStringPtr text = xmp_string_new();
    // The wrapper is left out because this text is not embedded as it stands: it goes to the
    // journal, and putXmpPacket can parse such text again.
    if (meta && text && store.getAsXMP(meta) && xmp_serialize(meta, text, XMP_SERIAL_OMITPACKETWRAPPER, 0))
        out = xmp_string_cstr(text);
    if (text)
        xmp_string_free(text);
    if (meta)
        xmp_free(meta);
    return out;
}

} // namespace

// One sample on its way into the movie. The shared buffer keeps the item's data alive until the
// sample is written, so the data is not copied here. In flags, 1 marks video, 2 audio, and 16 is
// added for a picture that is not a key frame. The timecode track has no buffer and keeps its four
// sample bytes in lengthPrefix.
struct FileWriterISOBaseMedia::WrappedPacket {
    uint32_t flags = 0;
    MediaTime decode;
    MediaTime display;
    MediaTime duration;
    std::shared_ptr<IBuffer> buffer;
    uint8_t lengthPrefix[4] = {};

    uint8_t* data() const { return buffer ? buffer->data : nullptr; }
    // 0 when there is no buffer or it has no data, so one size test in writePacket covers both.
    uint32_t size() const { return buffer && buffer->data ? buffer->size : 0; }
};

class FileWriterISOBaseMedia::WriterDelegate final : public VynQTMovie::QTMovieWriterDelegate {
public:
    void* allocateHeaderBuffer(size_t size, size_t* actual) override
    {
        void* p = std::malloc(size);
        if (!p)
            throw std::bad_alloc();
        *actual = size;
        return p;
    }
    void reallocateHeaderBuffer(size_t newSize, void*& buffer, size_t& capacity) override
    {
        // The result goes into a local first: when realloc fails, the old block is still valid and
        // buffer still points to it, so it can be freed later.
        void* p = std::realloc(buffer, newSize);
        if (!p)
            throw std::bad_alloc();
        buffer = p;
        capacity = newSize;
    }
    void freeHeaderBuffer(void* buffer) override { std::free(buffer); }
    void mediaSampleReleased(unsigned long context, VynQTMovie::TrackRecord*) override
    {
        // The end of a packet's life. The context is the pointer the append calls passed as a
        // number, so a context that is not a WrappedPacket made with new must never be given to
        // this movie.
        delete reinterpret_cast<WrappedPacket*>(context);
    }
};

class FileWriterISOBaseMedia::CustomAllocator final : public VynQTMovie::QTAtomAllocator {
public:
    void* allocateAtomBuffer(VynQTMovie::QTAtomRecord*, size_t size, size_t* actual) override
    {
        // At least 1 MiB, so that an atom growing sample by sample seldom has to be moved. The
        // writer learns the larger capacity through actual; a request of 2000 bytes reports
        // 1048576.
        size_t n = size <= 1048576 ? 1048576 : size;
        void* p = std::malloc(n);
        if (!p)
            throw std::bad_alloc();
        *actual = n;
        return p;
    }
    void reallocateAtomBuffer(VynQTMovie::QTAtomRecord*, size_t newSize, void*& buffer, size_t& capacity) override
    {
        void* p = std::realloc(buffer, newSize);
        if (!p)
            throw std::bad_alloc();
        buffer = p;
        capacity = newSize;
    }
    void freeAtomBuffer(VynQTMovie::QTAtomRecord*, void* buffer) override { std::free(buffer); }
};

bool FileWriterISOBaseMedia::isWholeMovie(const std::string& path) { return atomsTileFile(path); }

int FileWriterISOBaseMedia::movieDescriptor() const { return mMovie ? mMovie->getPlatformFileHandle() : -1; }

bool FileWriterISOBaseMedia::hasXmpPacket(const std::string& path)
{
    // False covers both a file without a packet and one that could not be read, so it does not
    // prove that the packet is absent.
    if (!init_xmp())
        return false;
    XmpFilePtr f = xmp_files_new();
    if (!f)
        return false;
    bool has = false;
    // The packet itself, not what the handler reconciles from the movie's other metadata.
    if (xmp_files_open(f, path.c_str(), XmpOpenFileOptions(XMP_OPEN_READ | XMP_OPEN_ONLYXMP))) {
        XmpStringPtr packet = xmp_string_new();
        if (packet) {
            has = xmp_files_get_xmp_xmpstring(f, packet, nullptr) && std::strlen(xmp_string_cstr(packet)) > 0;
            xmp_string_free(packet);
        }
        xmp_files_close(f, XMP_CLOSE_NOOPTION);
    }
    xmp_files_free(f);
    return has;
}

bool FileWriterISOBaseMedia::putXmpPacket(const std::string& path, const std::string& packet)
{
    if (!init_xmp())
        return false;
    // Parses serialised XMP, such as the text open gives the journal, so a packet can be put in
    // without the clip's metadata store.
    XmpPtr meta = xmp_new(packet.data(), packet.size());
    if (!meta)
        return false;
    const bool put = putXmpInto(path, meta);
    xmp_free(meta);
    return put;
}

void FileWriterISOBaseMedia::setPreallocationSize(unsigned long long bytes)
{
    // 0 restores the default. The size takes effect for movies opened afterwards.
    gPreallocation = bytes ? bytes : 0x2800000;
}

FileWriterISOBaseMedia::FileWriterISOBaseMedia()
    : mDelegate(new WriterDelegate()), mVideoAllocator(new CustomAllocator()), mAudioAllocator(new CustomAllocator())
{
}

// Finishes a movie that is still open. The error code is lost here, so a caller who wants it has
// to call close first.
FileWriterISOBaseMedia::~FileWriterISOBaseMedia() { close(); }

// Ends the movie in a fixed order: held sound, final header, the caller's callback, journal, then
// memory. Calling it with no movie open is harmless, and open does so to reset the object. The
// result is the first write error, or FileNotFinished when the final header could not be written,
// and mLatched is cleared for the next movie.
Errors::Error FileWriterISOBaseMedia::close(const std::function<void(const std::string&)>& finished)
{
    // A take that never got a picture starts with its sound.
    if (mMovie && !mHeldAudio.empty()) {
        // -1 means no origin was set, so the first held sound becomes time 0. Its write errors
        // land in mLatched, which is why e is read only after this.
        if (mOrigin.value == -1)
            mOrigin = mHeldAudio.front()->display;
        appendHeldAudio();
    }
    mHeldAudio.clear();
    // The final flush is tried even after an error: an older header may still be replaced.
    // A movie that cannot be finished says so whatever came before: it holds only what its last
    // header describes.
    Errors::Error e = mLatched;
    if (mMovie) {
        bool done = false;
        try {
            mMovie->finish();
            done = true;
        } catch (const std::system_error& x) {
            appendFailed(x, true, x.code().value());
            e = Errors::FileNotFinished;
        } catch (const std::exception& x) {
            appendFailed(x, true, EIO);
            e = Errors::FileNotFinished;
        }
        // The journal goes once the take is whole, its XMP in; a take not finished keeps it. The
        // XMP goes through the file the writer holds: a take moved while it was written is
        // finished where it went.
        if (done) {
            // Called while the movie still holds its descriptor, because the path is derived from
            // it. It is skipped after an earlier write error, although the movie itself was
            // finished.
            if (finished && !e)
                finished(Platform::descriptorPath(mMovie->getPlatformFileHandle()));
            mMovie->removeJournal();
        }
    }
    // The writer goes first; the descriptor and the extension bytes it was given are released only
    // after it.
    mMovie.reset();
    if (mAacSetUp) {
        VynQTMovie::ReleaseAACAudioTrackDescriptor(&mAudio);
        mAacSetUp = false;
    }
    delete[] mMdcv;
    mMdcv = nullptr;
    mVideoTrack = mAudioTrack = mTimecodeTrack = nullptr;
    mLatched = Errors::NoError;
    return e;
}

// Runs every check on path, format and codec data before addVideo, the step that removes an old
// file and creates the new one, so a refused format leaves the disk untouched. The stream must
// already carry metadata with the target path. The audio and timecode tracks need the movie made
// by addVideo and therefore follow it.
Errors::Error FileWriterISOBaseMedia::open(ClipFormat& format, std::shared_ptr<MediaStream>& stream,
                                           const unsigned char* aacConfig, unsigned aacConfigSize, bool mp4,
                                           bool overwrite)
{
    close();
    if (!stream || !stream->getMetaData())
        return Errors::NotRecognised;
    std::shared_ptr<MetaDataStore> store = stream->getMetaData();
    try {
        mFilePath = store->getFilePath().string();
    } catch (const std::exception&) {
        return Errors::NotRecognised;
    }
    if (!boost::algorithm::iends_with(mFilePath, ".mov") && !boost::algorithm::iends_with(mFilePath, ".mp4")) {
        logLine("FileWriterISOBaseMedia: %s is no movie file name", mFilePath.c_str());
        return Errors::NotRecognised;
    }
    // The movie is created after any file of its name is removed: only with overwrite asked.
    boost::system::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as an existing file. So does
    // a name whose status cannot be read: only a clear "not found" lets the recording go on.
    if (!overwrite && boost::filesystem::symlink_status(mFilePath, ec).type() != boost::filesystem::file_not_found) {
        logLine("FileWriterISOBaseMedia: %s exists and is kept", mFilePath.c_str());
        return Errors::CannotOpen;
    }
    // -1 stands for "not known yet" in all three: the origin is set by the first picture or by
    // held sound, each lead by its track's first sample.
    mOrigin = MediaTime(-1, 30000);
    mVideoLead = mAudioLead = -1;
    mAacSetUp = false;
    mLatched = Errors::NoError;
    const uint32_t codec = QTCodecFCCForClipFormat(format);
    if (!codec)
        return Errors::NotRecognised;
    const bool hasAudio = format.audio.type != AudioFormat::NoAudio && format.audio.channels;
    if (hasAudio && format.audio.type != AudioFormat::AAC && !pcmBits(format.audio.type)) {
        logLine("FileWriterISOBaseMedia: audio format %u cannot be written", format.audio.type);
        return Errors::NotRecognised;
    }
    if (hasAudio && (format.audio.sampleRate == 0 || format.audio.channels > 0xFFFF))
        return Errors::NotRecognised;
    // The AAC track cannot be described without the codec configuration; the Imp classes supply
    // one for stereo at a listed rate only.
    if (hasAudio && format.audio.type == AudioFormat::AAC && (!aacConfig || aacConfigSize == 0))
        return Errors::GeneralFailure;
    // Kept as the reference for later packets. It retains the height the caller gave, so DVCPRO
    // items of 486 lines still match although the mode below says 480.
    mMovieFormat = format;
    mMode.width = format.image.width;
    mMode.height = format.image.height;
    if (format.image.type == ImageFormat::DVCPRO && format.image.width == 720 && format.image.height == 486)
        mMode.height = 480;
    mMode.timeScale = format.frameDurationScale;
    mMode.frameDuration = format.frameDuration;
    // 0 stands for progressive; addVideo treats any other value as interlaced.
    mMode.scan = format.image.fieldOrder == 2 ? 1 : format.image.fieldOrder == 3 ? 2 : 0;
    // Both values are cast to 32-bit unsigned numbers later, and a zero timescale or frame
    // duration would give the movie no usable clock.
    if (mMode.timeScale <= 0 || mMode.timeScale > 0xFFFFFFFFll || mMode.frameDuration <= 0
        || mMode.frameDuration > 0xFFFFFFFFll)
        return Errors::NotRecognised;

    const unsigned char* config = nullptr;
    unsigned configSize = 0;
    if (codec == FCC("avc1") || codec == FCC("hvc1")) {
        GenericCodecDescriptor d;
        if (!stream->getCodecParameters(format.image.type, d) || !d.data || !d.data->data || !d.data->size)
            return Errors::GeneralFailure;
        // Copied into a member, so that config stays valid after d has gone out of scope.
        mVideoConfig.assign(d.data->data, d.data->data + d.data->size);
        config = mVideoConfig.data();
        configSize = unsigned(mVideoConfig.size());
    }
    // Set by addVideo when the name was taken at the moment of creation. It separates CannotOpen
    // from NotRecognised, which stands for any other failure there.
    mNameTaken = false;
    mOverwrite = overwrite;
    if (!addVideo(codec, mMovieFormat.image, mMode, config, configSize, false)) {
        close();
        return mNameTaken ? Errors::CannotOpen : Errors::NotRecognised;
    }
    if (hasAudio) {
        try {
            if (format.audio.type == AudioFormat::AAC) {
                VynQTMovie::SetupAACAudioTrackDescriptor(&mAudio, format.audio.channels, format.audio.sampleRate,
                                                         bitRateFromEncoding(format.audio.encodingParameters),
                                                         aacConfig, std::min(aacConfigSize, 2u));
                // Set only once the setup has returned, so close releases exactly the descriptors
                // that were made.
                mAacSetUp = true;
            } else {
                VynQTMovie::SetupLPCMAudioTrackDescriptor(
                    &mAudio, FCC("lpcm"), format.audio.bigEndian ? VynQTMovie::BigEndian : VynQTMovie::LittleEndian,
                    pcmBits(format.audio.type), format.audio.channels, format.audio.sampleRate, mAudioExtensions, 1);
            }
        } catch (const std::exception& e) {
            logLine("FileWriterISOBaseMedia: the audio track cannot be described: %s", e.what());
            close();
            return Errors::NotRecognised;
        }
        if (!addAudio()) {
            close();
            return Errors::NotRecognised;
        }
    }
    (void)mp4;
    // The track starts at the clip's in point as a frame number, or at 0 when the clip has no
    // timecode. The results of this call and of the metadata calls are not looked at: a movie
    // without them is still recorded.
    const Vyn::Util::CTimeCode in = store->getInTimeCodeAsTc();
    if (in.format != Vyn::Util::tcfNone)
        addTimecode(in.ToFrame(in.format, false), Vyn::Util::tcfIsDrop(in.format), nullptr);
    else
        addTimecode(0, false, nullptr);
    auto u = [](const std::wstring& w) { return Vyn::Util::Text::wide_to_utf8(w.c_str(), w.size()); };
    addMetadata("com.apple.proapps.logNote", u(store->getNotes()).c_str());
    addMetadata("com.apple.proapps.reel", u(store->getReelName()).c_str());
    addMetadata("com.apple.proapps.scene", u(store->getScene()).c_str());
    addMetadata("com.apple.proapps.shot", u(store->getTake()).c_str());
    addMetadata("com.apple.proapps.angle", u(store->getAngle()).c_str());
    // A take finished from its journal gets the packet a normal finish puts in.
    const std::string xmp = xmpPacketOf(*store);
    if (!xmp.empty())
        mMovie->setJournalXmp(xmp);
    return Errors::NoError;
}

// Describes the picture completely before it touches the disk: an unknown codec or a failing
// descriptor leaves before the old file is removed. Exceptions end here as false, and the caller
// then runs close to drop what was made.
bool FileWriterISOBaseMedia::addVideo(uint32_t codec, ImageFormat& image, VideoMode& mode,
                                      const unsigned char* config, unsigned configSize, bool lengthPrefixConversion)
{
    mLengthPrefix = lengthPrefixConversion;
    try {
        mMovie.reset(new VynQTMovie::QTMovieWriter(mDelegate.get(), 4096, 0));
        mMovie->setPreferredFileIoSize(0x20000);
        mMovie->setFilePreallocationSize(gPreallocation.load());

        // An unset colour space is taken from the width: 720 means Rec. 601, anything else Rec.
        // 709.
        uint32_t space = image.colourspace;
        if (space == ImageFormat::ColourspaceUnset)
            space = image.width == 720 ? ImageFormat::Rec601 : ImageFormat::Rec709;
        unsigned primaries = 1, transfer = 1;
        if (space == ImageFormat::Rec601) {
            // Rec. 601 has two sets of primaries, 5 for 576 lines and 6 for the rest. With Rec.
            // 2020, an eotf of 2 selects transfer 16 (PQ) and 3 selects 18 (HLG).
            primaries = image.height == 576 ? 5 : 6;
            transfer = 6;
        } else if (space == ImageFormat::Rec2020) {
            primaries = 9;
            transfer = image.eotf == 2 ? 16 : image.eotf == 3 ? 18 : 1;
        }
        mColour = VynQTMovie::ColorParameters::create(0, primaries, transfer, 2);

        const bool interlaced = mode.scan != 0;
        const unsigned ts = unsigned(mode.timeScale);
        // 4 MiB for pictures of 720 lines or more and 2 MiB below that; the uncompressed codecs
        // set it to 0 further down.
        size_t chunk = mode.height > 719 ? 0x400000 : 0x200000;
        unsigned flags = 0;
        bool colr = false;
        bool uncompressed = false;
        VynQTMovie::VideoDescriptor v;
        switch (codec) {
        case FCC("apch"):
        case FCC("apcn"):
        case FCC("apco"):
        case FCC("apcs"):
        case FCC("ap4h"):
        case FCC("ap4x"):
            VynQTMovie::SetupProResVideoTrackDescriptor(&v, codec, mode.width, mode.height, interlaced, ts,
                                                        mVideoExtensions, 9, false);
            colr = true;
            break;
        case FCC("avc1"):
            VynQTMovie::SetupH264VideoTrackDescriptor(&v, mode.width, mode.height, ts, interlaced, config, configSize,
                                                      mVideoExtensions, 9, true);
            flags = 3;
            break;
        case FCC("hvc1"):
            VynQTMovie::SetupH265VideoTrackDescriptor(&v, codec, mode.width, mode.height, ts, interlaced, config,
                                                      configSize, mVideoExtensions, 9, true);
            flags = 1;
            break;
        case FCC("dv5n"):
        case FCC("dv5p"):
        case FCC("dvh2"):
        case FCC("dvh3"):
        case FCC("dvh5"):
        case FCC("dvh6"):
        case FCC("dvhp"):
        case FCC("dvhq"):
            VynQTMovie::SetupDVCProVideoTrackDescriptor(&v, codec, ts, mVideoExtensions, 9);
            break;
        case FCC("2vuy"):
        case FCC("v210"):
        case FCC("r210"): {
            const char* name = "";
            switch (image.type) {
            case ImageFormat::YUV8Bit: name = "Uncompressed 8-Bit YUV"; break;
            case ImageFormat::YUV10Bit: name = "Uncompressed 10-Bit YUV"; break;
            case ImageFormat::BGRA8Bit: name = "Uncompressed 32-Bit RGB"; break;
            case ImageFormat::RGB10Bit: name = "Uncompressed 10-Bit RGB"; break;
            default: break;
            }
            VynQTMovie::SetupUncompressedVideoTrackDescriptor(&v, codec, mode.width, mode.height, interlaced, ts, 0,
                                                              name, mVideoExtensions, 9, false);
            colr = true;
            uncompressed = true;
            chunk = 0;
            break;
        }
        default:
            return false;
        }
        if (uncompressed
            && (image.type == ImageFormat::YUV8Bit || image.type == ImageFormat::YUV10Bit
                || image.type == ImageFormat::YV12 || image.type == ImageFormat::YUV420)) {
            bool present = false;
            // A clean aperture already among the extensions is kept, so the description never
            // holds two.
            for (unsigned i = 0; i < v.extensionCount; ++i)
                present = present || mVideoExtensions[i].type == FCC("clap");
            if (!present) {
                static uint8_t clap[32];
                // Four fractions: width, height, and the horizontal and vertical offset. 1920 x
                // 1080 becomes 1920/1, 1080/1, 0/1, 0/1. With 480 or 486 lines the width is
                // 7040/10 = 704 and the height 480; with 576 lines the width is 41472/59, about
                // 702.9.
                uint32_t vals[8] = {mode.width, 1, mode.height, 1, 0, 1, 0, 1};
                if (mode.height == 480 || mode.height == 486) {
                    vals[0] = 7040;
                    vals[1] = 10;
                    vals[2] = 480;
                } else if (mode.height == 576) {
                    vals[0] = 41472;
                    vals[1] = 59;
                }
                // A member holds the bytes, so the pointer given to addExtension stays valid after
                // this method returns.
                uint8_t* own = mClapStore;
                for (int i = 0; i < 8; ++i)
                    VynQTMovie::putBE32(own + 4 * i, vals[i]);
                (void)clap;
                VynQTMovie::addExtension(&v, mVideoExtensions, 9, FCC("clap"), own, 32);
            }
        }
        if (colr) {
            mColour.addExtension(&v, mVideoExtensions, 9);
            // Only PQ pictures carry light levels: two big-endian 16-bit values, then the
            // mastering display's colour volume. That array comes from the heap and belongs to
            // this object, so an earlier one is deleted first and close deletes the last.
            if (image.eotf == 2) {
                VynQTMovie::putBE16(mClli, mMovieFormat.image.maxCLL);
                VynQTMovie::putBE16(mClli + 2, mMovieFormat.image.maxFALL);
                VynQTMovie::addExtension(&v, mVideoExtensions, 9, FCC("clli"), mClli, 4);
                delete[] mMdcv;
                mMdcv = mMovieFormat.image.colourVolume.toMOVAtomData(&mMdcvSize);
                if (mMdcv)
                    VynQTMovie::addExtension(&v, mVideoExtensions, 9, FCC("mdcv"), mMdcv, mMdcvSize);
            }
        }
        // Made only where no file has the name (another program's take of the same name is never
        // removed); one of that name goes first only where overwriting was asked for.
        if (mOverwrite) {
            boost::system::error_code ec;
            boost::filesystem::remove(mFilePath, ec);
        }
        // Set before the file is created, so that the journal covers the movie from its start.
        mMovie->setJournal(VynQTMovie::TakeJournalPath(mFilePath),
                           boost::filesystem::path(mFilePath).filename().string());
        mMovie->createFile(mFilePath.c_str(), ts, flags);
        mVideoTrack = mMovie->insertTrack(&v, mVideoAllocator.get());
        mMovie->setPreferredChunkSize(mVideoTrack, chunk);
        mMode = mode;
        return true;
    } catch (const std::system_error& e) {
        // The take's file or its journal has a name another file took.
        mNameTaken = e.code().value() == EEXIST;
        logLine("FileWriterISOBaseMedia: the video track cannot be set up: %s", e.what());
        return false;
    } catch (const std::exception& e) {
        logLine("FileWriterISOBaseMedia: the video track cannot be set up: %s", e.what());
        return false;
    }
}

bool FileWriterISOBaseMedia::addAudio()
{
    if (!mMovie)
        return false;
    try {
        // Needs mAudio filled in by open beforehand.
        mAudioTrack = mMovie->insertTrack(&mAudio, mAudioAllocator.get());
        mMovie->setPreferredChunkSize(mAudioTrack, 4096);
        return true;
    } catch (const std::exception& e) {
        logLine("FileWriterISOBaseMedia: the audio track cannot be set up: %s", e.what());
        return false;
    }
}

bool FileWriterISOBaseMedia::addTimecode(unsigned value, bool dropFrame, const char*)
{
    if (!mMovie || !mVideoTrack)
        return false;
    WrappedPacket* p = nullptr;
    try {
        VynQTMovie::TimecodeDescriptor d;
        VynQTMovie::setupTimecodeTrackDescriptor(&d, mMode.width, unsigned(mMode.timeScale),
                                                 unsigned(mMode.frameDuration), dropFrame);
        mTimecodeTrack = mMovie->insertTrack(&d, nullptr);
        p = new WrappedPacket();
        // The sample is the start frame as a big-endian 32-bit number: frame 108000 is stored as
        // 00 01 A5 E0. It lies inside the packet because the bytes must last until the writer has
        // written them.
        VynQTMovie::putBE32(p->lengthPrefix, value);
        WrappedPacket* q = p;
        // Ownership passes to the movie here. Were p still set when the append throws, the handler
        // below could delete a packet the writer also releases.
        p = nullptr;
        mMovie->appendTrackMediaSample(mTimecodeTrack, q->lengthPrefix, 4, 0u, 0u, unsigned(mMode.timeScale), 0,
                                       reinterpret_cast<unsigned long>(q));
        return true;
    } catch (const std::exception& e) {
        delete p;
        logLine("FileWriterISOBaseMedia: the timecode track cannot be set up: %s", e.what());
        return false;
    }
}

bool FileWriterISOBaseMedia::addMetadata(const char* key, const char* text)
{
    if (!mMovie)
        return false;
    try {
        mMovie->addMetadata(key, VynQTMovie::MetadataUTF8, text, std::strlen(text));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Tells two kinds of failure apart. An I/O failure is latched, and the first one stays the answer
// for all later packets, with a full disk kept distinct. A refused sample costs only that packet,
// and the next one is tried as usual.
Errors::Error FileWriterISOBaseMedia::appendFailed(const std::exception& e, bool io, int code)
{
    if (io) {
        if (!mLatched)
            mLatched = code == ENOSPC ? Errors::DiskFull : Errors::FileWriteFailed;
        logLine("FileWriterISOBaseMedia: writing %s failed: %s", mFilePath.c_str(), e.what());
        return mLatched;
    }
    logLine("FileWriterISOBaseMedia: a sample of %s was refused: %s", mFilePath.c_str(), e.what());
    return Errors::NotRecognised;
}

Errors::Error FileWriterISOBaseMedia::writePacket(MediaData& item)
{
    if (!mMovie)
        return Errors::FileAccess;
    if (mLatched)
        return mLatched;
    // Items that do not match the opened format are skipped without an error, as is sound when the
    // movie has no audio track.
    const bool video = item.isVideo() && sameImage(item.format.image, mMovieFormat.image);
    const bool audio = item.isAudio() && mAudioTrack && sameAudio(item.format.audio, mMovieFormat.audio);
    if (!video && !audio)
        return Errors::NoError;
    std::unique_ptr<WrappedPacket> p(new WrappedPacket());
    p->flags = video ? (item.isIFrame() ? 1u : 1u | 16u) : 2u;
    p->decode = item.time;
    // The first of the item's gop times is its presentation time; without any, the picture is
    // shown at its decode time.
    p->display = item.gopInfo.times.empty() ? item.time : item.gopInfo.times.front();
    p->duration = MediaTime(item.sampleLength, item.time.timescale);
    p->buffer = item.getData(0);
    if (!p->size())
        return Errors::NotRecognised;
    if (p->decode.timescale <= 0 || p->display.timescale <= 0)
        return Errors::NotRecognised;
    // The movie starts at the first picture's presentation time; sound before it waits.
    if (mOrigin.value == -1) {
        if (!video) {
            const MediaTime first = mHeldAudio.empty() ? p->decode : mHeldAudio.front()->decode;
            // Measured in milliseconds from the first held packet, as packets may differ in
            // timescale. The packet that passes 10000 ms is queued as well, so it is written with
            // the others in order.
            const int64_t heldMs = rescale(p->decode.value, p->decode.timescale, 1000)
                                   - rescale(first.value, first.timescale, 1000);
            mHeldAudio.push_back(std::move(p));
            if (heldMs <= kMaxHeldAudioMs)
                return Errors::NoError;
            // No picture came: the sound starts the movie.
            mOrigin = mHeldAudio.front()->display;
            return appendHeldAudio();
        }
        // Sound held from before this point gets negative times. With the picture at 3003 / 30000,
        // sound from time 0 at 48000 lands at -4804, which trackLead turns into media the edit
        // skips.
        mOrigin = p->display;
        const Errors::Error e = appendPacket(std::move(p), true);
        const Errors::Error held = appendHeldAudio();
        // Both are attempted, and the picture's error is reported first.
        return e ? e : held;
    }
    return appendPacket(std::move(p), video);
}

Errors::Error FileWriterISOBaseMedia::appendPacket(std::unique_ptr<WrappedPacket> p, bool video)
{
    if (mLatched)
        return mLatched;
    // The origin is converted to the packet's own timescale, and decode and display are shifted
    // separately because theirs may differ.
    p->decode.value -= rescale(mOrigin.value, mOrigin.timescale, p->decode.timescale);
    p->display.value -= rescale(mOrigin.value, mOrigin.timescale, p->display.timescale);
    try {
        // release hands the packet over; each recv method puts it straight back under a
        // unique_ptr, so a refusal there still frees it.
        if (video)
            recvVideo(p.release());
        else if (mMovieFormat.audio.type == AudioFormat::AAC)
            recvMPEG4Audio(p.release());
        else
            recvLPCMAudio(p.release());
    } catch (const std::system_error& e) {
        // The order of the handlers matters, as std::system_error is itself a std::exception.
        // Running out of memory is latched like a write error, while any other exception refuses
        // just this sample.
        return appendFailed(e, true, e.code().value());
    } catch (const std::bad_alloc& e) {
        return appendFailed(e, true, ENOMEM);
    } catch (const std::exception& e) {
        return appendFailed(e, false, 0);
    }
    return Errors::NoError;
}

Errors::Error FileWriterISOBaseMedia::appendHeldAudio()
{
    std::vector<std::unique_ptr<WrappedPacket>> held;
    // Taken out of the member first, so the queue is empty whatever happens below. A refused
    // packet does not stop the rest; the first error is returned.
    held.swap(mHeldAudio);
    Errors::Error first = Errors::NoError;
    for (auto& p : held) {
        const Errors::Error e = appendPacket(std::move(p), false);
        if (e && !first)
            first = e;
    }
    return first;
}

namespace {
// Sample times are handed to the movie as 32-bit unsigned numbers. Without this test a negative or
// very large time would wrap around silently.
void checkTime(int64_t v)
{
    if (v < 0 || v > int64_t(0xFFFFFFFFu))
        throw std::invalid_argument("Sample time outside the movie's time range");
}

// A track whose first sample decodes before the movie's start (AAC priming, B-frame delay) keeps
// that media and starts its edit past it; the lead is added to all its sample times.
int64_t trackLead(VynQTMovie::QTMovieWriter& movie, VynQTMovie::TrackRecord* track, int64_t& lead, int64_t decode)
{
    if (lead < 0) {
        // Only a track's first sample decides: a decode time of -2002 gives a lead of 2002, one of
        // 0 or more gives 0. The lead is stored after the skip has succeeded, so a throw leaves it
        // undecided for the next sample.
        const int64_t skip = decode < 0 ? -decode : 0;
        if (skip > int64_t(0xFFFFFFFFu))
            throw std::invalid_argument("Sample time outside the movie's time range");
        if (skip)
            movie.skipTrackMediaStart(track, unsigned(skip));
        lead = skip;
    }
    return lead;
}
} // namespace

// Works in the track's timescale. For a first picture shown at 2002 but decoded at 0, the shifted
// decode time is -2002 and the display time 0; the lead of 2002 makes them 0 and 2002, so both
// pass the range check and their distance is kept.
void FileWriterISOBaseMedia::recvVideo(WrappedPacket* p)
{
    std::unique_ptr<WrappedPacket> hold(p);
    const int64_t scale = int64_t(mVideoTrack->mediaTimeScale);
    int64_t decode = rescale(p->decode.value, p->decode.timescale, scale);
    int64_t display = rescale(p->display.value, p->display.timescale, scale);
    const int64_t duration = rescale(p->duration.value, p->duration.timescale, scale);
    const int64_t lead = trackLead(*mMovie, mVideoTrack, mVideoLead, decode);
    decode += lead;
    display += lead;
    checkTime(decode);
    checkTime(display);
    if (duration <= 0 || duration > int64_t(0xFFFFFFFFu))
        throw std::invalid_argument("Sample duration cannot be 0");
    iovec v{p->data(), p->size()};
    const unsigned flags = (p->flags & 16) ? 0u : 1u;
    // From the append on, the movie releases the packet through the delegate, so hold has to let
    // go before the call; everything that can refuse the sample comes earlier.
    hold.release();
    mMovie->appendTrackMediaSampleV(mVideoTrack, &v, 1, unsigned(decode), unsigned(display), unsigned(duration),
                                    flags, reinterpret_cast<unsigned long>(p));
}

void FileWriterISOBaseMedia::recvMPEG4Audio(WrappedPacket* p)
{
    std::unique_ptr<WrappedPacket> hold(p);
    uint8_t* data = p->data();
    size_t size = p->size();
    // An ADTS header in front of the AAC data is dropped, as the movie's description already
    // carries that information. The lowest bit of the second byte tells its length: FF F1 means 7
    // bytes, FF F0 means 9 with a checksum.
    if (size >= 7 && data[0] == 0xFF && data[1] >= 0xF0) {
        const size_t header = (data[1] & 1) ? 7 : 9;
        if (size <= header)
            throw std::invalid_argument("AAC packet holds only its header");
        data += header;
        size -= header;
    }
    const int64_t scale = int64_t(mAudioTrack->mediaTimeScale);
    const int64_t duration = rescale(p->duration.value, p->duration.timescale, scale);
    int64_t decode = rescale(p->decode.value, p->decode.timescale, scale);
    // The lead is fixed by the first packet and added to every later one, which keeps encoder
    // priming at the front of the track without negative times.
    decode += trackLead(*mMovie, mAudioTrack, mAudioLead, decode);
    checkTime(decode);
    if (duration <= 0 || duration > int64_t(0xFFFFFFFFu))
        throw std::invalid_argument("Sample duration cannot be 0");
    hold.release();
    mMovie->appendTrackMediaSample(mAudioTrack, data, size, unsigned(decode), unsigned(duration), 0,
                                   reinterpret_cast<unsigned long>(p));
}

void FileWriterISOBaseMedia::recvLPCMAudio(WrappedPacket* p)
{
    std::unique_ptr<WrappedPacket> hold(p);
    // Bytes of one sample across the channels: 24-bit stereo takes 6, so 4800 bytes are 800 sample
    // frames and 4801 are refused.
    const uint32_t frame = AudioFormat::bytesPerSample(mMovieFormat.audio.type) * mMovieFormat.audio.channels;
    if (!frame || p->size() % frame)
        throw std::invalid_argument("Audio data is not a whole number of sample frames");
    const unsigned count = p->size() / frame;
    // Sound from before the first picture is kept, and the track's edit starts past it.
    const int64_t scale = int64_t(mAudioTrack->mediaTimeScale);
    // The packet's time serves only to set the lead on the first call. After that the samples
    // simply follow one another, and later packet times have no effect.
    trackLead(*mMovie, mAudioTrack, mAudioLead, rescale(p->decode.value, p->decode.timescale, scale));
    hold.release();
    iovec v{p->data(), size_t(count) * frame};
    // Each sample frame is one sample of duration 1: the constant size is the frame's bytes.
    mMovie->appendTrackMediaSamplesV(mAudioTrack, &v, 1, count, 1, reinterpret_cast<unsigned long>(p));
}

// MOV and MP4 writers.

static const ImageFormat::Formats kMovFormats[] = {
    ImageFormat::YUV8Bit,    ImageFormat::YUV10Bit,    ImageFormat::RGB10Bit,       ImageFormat::MJPEG,
    ImageFormat::DVCPRO,     ImageFormat::PRORES422,   ImageFormat::PRORES422HQ,    ImageFormat::PRORES422LT,
    ImageFormat::PRORES422PROXY, ImageFormat::PRORES4444, ImageFormat::BGRA8Bit};
static const ImageFormat::Formats kMp4Formats[] = {ImageFormat::MJPEG, ImageFormat::H264, ImageFormat::HEVC};

Errors::Error FileWriterMov::create(const ClipFormat& format, std::shared_ptr<FileWriter>& writer,
                                    std::shared_ptr<BufferPool>)
{
    // init needs the shared pointer, so it comes after make_shared. The buffer pool argument is
    // not used here.
    std::shared_ptr<FileWriter> w = std::make_shared<FileWriterMovImp>(format);
    w->init(w);
    writer = w;
    return Errors::NoError;
}

Errors::Error FileWriterMp4::create(const ClipFormat& format, std::shared_ptr<FileWriter>& writer,
                                    std::shared_ptr<BufferPool>)
{
    std::shared_ptr<FileWriter> w = std::make_shared<FileWriterMp4Imp>(format);
    w->init(w);
    writer = w;
    return Errors::NoError;
}

void FileWriterMov::registerWriters()
{
    // The registered function takes the pool before the writer, while create takes the writer
    // before the pool; the lambdas swap them.
    FileWriter::registerWriter(ClipFormat::MOV,
                               [](const ClipFormat& f, std::shared_ptr<BufferPool> pool, std::shared_ptr<FileWriter>& w) {
                                   return FileWriterMov::create(f, w, pool);
                               });
    FileWriter::registerWriter(ClipFormat::MP4,
                               [](const ClipFormat& f, std::shared_ptr<BufferPool> pool, std::shared_ptr<FileWriter>& w) {
                                   return FileWriterMp4::create(f, w, pool);
                               });
}

namespace {
// Every entry has just its type set; the other members keep the defaults of ImageFormat.
std::vector<ImageFormat> formatList(const ImageFormat::Formats* list, size_t n)
{
    std::vector<ImageFormat> out;
    for (size_t i = 0; i < n; ++i) {
        ImageFormat f;
        f.type = list[i];
        out.push_back(f);
    }
    return out;
}
} // namespace

FileWriterMovImp::~FileWriterMovImp() = default;
FileWriterMp4Imp::~FileWriterMp4Imp() = default;

std::vector<ImageFormat> FileWriterMovImp::getImageFormats()
{
    return formatList(kMovFormats, sizeof(kMovFormats) / sizeof(kMovFormats[0]));
}

std::vector<ImageFormat> FileWriterMp4Imp::getImageFormats()
{
    return formatList(kMp4Formats, sizeof(kMp4Formats) / sizeof(kMp4Formats[0]));
}

namespace {
// The AudioSpecificConfig of AAC LC in stereo at one of the MPEG-4 sampling rates, as the AAC
// encoder makes it for such a target; false for any other format.
bool stereoAacConfig(const ClipFormat& format, unsigned char config[2])
{
    // The position in this table is the MPEG-4 sampling frequency index written below, so the
    // order must not change.
    static const unsigned rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    if (format.audio.type != AudioFormat::AAC || format.audio.channels != 2)
        return false;
    for (unsigned i = 0; i < 13; ++i)
        if (rates[i] == format.audio.sampleRate) {
            // Packs object type 2 (5 bits), the rate index (4 bits) and 2 channels (4 bits). 48000
            // Hz has index 3 and gives 11 90; 44100 Hz has index 4 and gives 12 10.
            config[0] = uint8_t(0x10 | (i >> 1));
            config[1] = uint8_t(((i & 1) << 7) | 0x10);
            return true;
        }
    return false;
}
} // namespace

Errors::Error FileWriterMovImp::onOpen()
{
    unsigned char config[2];
    // For sound other than stereo AAC, c is null. PCM does not need it, while open refuses AAC
    // without it.
    const unsigned char* c = stereoAacConfig(FileWriter::mFormat, config) ? config : nullptr;
    Errors::Error e = FileWriterISOBaseMedia::open(FileWriter::mFormat, mStream, c, c ? 2 : 0, false, getOverwrite());
    if (e)
        return e;
    mStream->getMetaData()->noteMadeFile(MetaDataStore::kMadeMedia, movieDescriptor());
    mOpened = true;
    // Reset for each file, since onClose uses it to tell an empty take from a recorded one.
    mDataWritten = false;
    return Errors::NoError;
}

Errors::Error FileWriterMp4Imp::onOpen()
{
    unsigned char config[2];
    const unsigned char* c = stereoAacConfig(FileWriter::mFormat, config) ? config : nullptr;
    Errors::Error e = FileWriterISOBaseMedia::open(FileWriter::mFormat, mStream, c, c ? 2 : 0, true, getOverwrite());
    if (e)
        return e;
    mStream->getMetaData()->noteMadeFile(MetaDataStore::kMadeMedia, movieDescriptor());
    mOpened = true;
    mDataWritten = false;
    return Errors::NoError;
}

// Shared by both classes, as each has its own mOpened and mDataWritten. Failed or unwanted items
// return without an error and do not count as data. Sound still held for the first picture does
// count, because close writes it at the latest.
#define WRITE_PACKET_BODY                                                                                          \
    if (!mOpened)                                                                                                  \
        return Errors::FileAccess;                                                                                 \
    if (data.isFailed())                                                                                           \
        return Errors::NoError;                                                                                    \
    const bool wanted = (data.isVideo() && FileWriter::mFormat.image.type != ImageFormat::NoImage)                            \
                        || (data.isAudio() && FileWriter::mFormat.audio.type != AudioFormat::NoAudio);                         \
    if (!wanted)                                                                                                   \
        return Errors::NoError;                                                                                    \
    Errors::Error e = FileWriterISOBaseMedia::writePacket(data);                                                   \
    if (!e)                                                                                                        \
        mDataWritten = true;                                                                                       \
    return e;

Errors::Error FileWriterMovImp::writePacket(MediaData& data) { WRITE_PACKET_BODY }
Errors::Error FileWriterMp4Imp::writePacket(MediaData& data) { WRITE_PACKET_BODY }

Errors::Error FileWriterMovImp::onClose()
{
    std::shared_ptr<MetaDataStore> store = mStream ? mStream->getMetaData() : nullptr;
    // The callback runs inside close, after the final header is written and before the journal is
    // removed, and only if no error came before. The store is fetched beforehand and captured by
    // reference, which is fine as the callback is not kept after the call.
    Errors::Error e = FileWriterISOBaseMedia::close([&](const std::string& path) {
        if (mDataWritten && store)
            putXmp(path, *store);
    });
    mOpened = false;
    // A write error takes precedence over NothingRecorded, so a take that failed is not reported
    // as merely empty.
    if (e)
        return e;
    if (!mDataWritten)
        return Errors::NothingRecorded;
    return Errors::NoError;
}

Errors::Error FileWriterMp4Imp::onClose()
{
    std::shared_ptr<MetaDataStore> store = mStream ? mStream->getMetaData() : nullptr;
    // The path comes from the open descriptor, not from the clip, so the XMP reaches the file even
    // if it was renamed during the recording.
    Errors::Error e = FileWriterISOBaseMedia::close([&](const std::string& path) {
        if (mDataWritten && store)
            putXmp(path, *store);
    });
    mOpened = false;
    if (e)
        return e;
    // The movie was still finished and its file remains; the code just tells the caller that no
    // item went in.
    if (!mDataWritten)
        return Errors::NothingRecorded;
    return Errors::NoError;
}

} // namespace MediaLib

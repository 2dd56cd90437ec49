/*
 * Ties a stream's metadata to the parser and file behind it. The metadata names the path,
 * refreshFileParser makes a parser for it, parsing fills the metadata, and the clip format is
 * refreshed from the result. openFile also empties the codec slots and may keep a file handle;
 * after that, offset and time queries go to the parser. The file lock is recursive because the
 * public methods call one another while holding it.
 */
#include "MediaStream.h"

#include "MediaClip.h"
#include "MediaLog.h"
#include "VynText.h"

#include <boost/filesystem/operations.hpp>
#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <cstdio>

namespace MediaLib {

namespace fs = boost::filesystem;

namespace {

// Type 100 maps to slot 0 and 111 to slot 11, which fills the kCodecSlots entries exactly. The
// bounds must change together with that constant. On false, slot is left as it was.
bool codecSlot(ImageFormat::Formats type, unsigned& slot)
{
    if (type < 100 || type > 111)
        return false;
    slot = unsigned(type) - 100;
    return true;
}

} // namespace

MediaStream::MediaStream(Errors::Error error) : mError(error), mMetaData(std::make_shared<MetaDataStore>()) {}

// A null store is replaced by a new one, so mMetaData is never null; the other methods use it
// without a check.
MediaStream::MediaStream(std::shared_ptr<MetaDataStore> store)
    : mError(Errors::NoError), mMetaData(store ? std::move(store) : std::make_shared<MetaDataStore>())
{
}

MediaStream::~MediaStream() { closeFile(true); }

Errors::Error MediaStream::Status()
{
    // An error set on the stream wins and is returned before the file lock is taken, so this
    // answer does not wait for a thread that is opening or parsing.
    if (mError != Errors::NoError)
        return mError;
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    if (!mParser)
        return Errors::NoError;
    const Errors::Error e = mParser->getStatus();
    return e == Errors::Offline ? Errors::NoError : e;
}

bool MediaStream::isOnline() const
{
    try {
        // The error code keeps is_directory from throwing; the catch deals with exceptions from
        // the other calls, and the media then counts as off line.
        boost::system::error_code ec;
        if (mMetaData->isImageSequence())
            return fs::is_directory(mMetaData->getFilePath(), ec);
        return File::exists(mMetaData->getFilePath());
    } catch (const std::exception& e) {
        logLine("MediaStream: cannot tell whether the media is on line: %s", e.what());
        return false;
    }
}

bool MediaStream::isOpenedAndParsed()
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    if (!mParser)
        return false;
    if (mFile)
        return true;
    try {
        // The flag alone is not enough: the metadata must still describe an image sequence. A
        // metadata read that throws counts as not opened.
        return mSequenceOpened && mMetaData->isImageSequence();
    } catch (const std::exception&) {
        return false;
    }
}

void MediaStream::adoptMetaData(const MetaDataStore& from)
{
    if (&from == mMetaData.get())
        return;
    // Values are gathered in a separate store and assigned at the end into the existing one, so
    // pointers handed out by getMetaData stay valid and show the new values.
    MetaDataStore copy;
    for (const auto& kv : from.values()) {
        if (!MetaDataStore::acceptsImportedValue(kv.first, kv.second)) {
            logLine("MediaStream: metadata value of %s is malformed, read as its default",
                    Vyn::Util::Text::wide_to_utf8(kv.first).c_str());
            continue;
        }
        copy.setValue<std::wstring>(kv.first, kv.second);
    }
    *mMetaData = copy;
}

void MediaStream::getPath(std::wstring& path) const
{
    const fs::path p = mMetaData->getFilePath();
    path = p.empty() ? std::wstring() : pathWide(p);
}

void MediaStream::changePath(const std::wstring& folder)
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    mMetaData->setValue<std::wstring>(L"MediaLib:clipPath", folder);
    // Forced, because the time stamp in the metadata may stem from the file read before and could
    // make the new file look already parsed.
    updateMetaDataFromFile(true);
}

void MediaStream::changeName(const std::wstring& name)
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    mMetaData->setValue<std::wstring>(L"MediaLib:clipName", name);
    updateMetaDataFromFile(true);
}

bool MediaStream::isSame(const std::shared_ptr<Clip>& clip) const
{
    std::shared_ptr<MediaStream> main = clip ? clip->getMainStream() : nullptr;
    if (!main)
        return false;
    return main->getMetaData()->getClipName() == mMetaData->getClipName();
}

void MediaStream::setFrameLength(const MediaTimeBase<long long>& length)
{
    // Written to both the format and the metadata, because copyMetaDataToClipFormat later refills
    // the format from the metadata.
    mFormat.frameDuration = length.value;
    mFormat.frameDurationScale = length.timescale;
    mMetaData->setValue<unsigned long long>(L"MediaLib:videoFrameDuration", (unsigned long long)length.value);
    mMetaData->setValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", (unsigned long long)length.timescale);
}

void MediaStream::updateFileSize()
{
    if (!isOnline())
        return;
    // A failure while reading the size is swallowed, and the clip size already in the metadata
    // stays.
    try {
        unsigned long long size = 0;
        if (mMetaData->isImageSequence()) {
            const long long frames = std::max(0LL, mMetaData->getClipFrameCount());
            // An estimate that takes all images to be as large as the first: 8000000 bytes and 250
            // frames give 2000000000. A negative frame count was raised to 0 above.
            size = fs::file_size(mMetaData->getFilePath(0)) * (unsigned long long)frames;
        } else {
            size = fs::file_size(mMetaData->getFilePath());
        }
        mMetaData->setValue<unsigned long long>(L"MediaLib:clipSize", size);
    } catch (const std::exception&) {
    }
}

void MediaStream::setFormat(const ClipFormat& format)
{
    mMetaData->setFormat(format);
    copyMetaDataToClipFormat();
}

void MediaStream::copyMetaDataToClipFormat()
{
    try {
        // Metadata without a format leaves mFormat unchanged, as does one whose values do not
        // convert.
        if (mMetaData->hasFormat())
            mFormat = mMetaData->getFormat();
    } catch (const boost::bad_lexical_cast&) {
        logLine("MediaStream: the metadata's format does not read, format kept");
    }
}

void MediaStream::setColourspace(ImageFormat::Colourspace colourspace)
{
    mFormat.image.colourspace = colourspace;
    mMetaData->setFormat(mFormat);
}

Errors::Error MediaStream::getDataOffset(const void* data, unsigned& offset, unsigned& size)
{
    // The lock is held for the whole parser call, here and in the methods below, so that another
    // thread cannot drop or replace the parser in the middle of it.
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    return mParser ? mParser->getDataOffset(data, offset, size) : Errors::GeneralFailure;
}

void MediaStream::getVideoOffset(MediaTimeBase<long long> time, ClipOffset& offset, bool wholeGroup)
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    if (mParser)
        mParser->getVideoOffset(time, offset, wholeGroup);
    else
        offset.error = Errors::GeneralFailure;
}

void MediaStream::getAudioOffset(MediaTimeBase<long long> time, ClipOffset& offset)
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    if (mParser)
        mParser->getAudioOffset(time, offset);
    else
        offset.error = Errors::GeneralFailure;
}

Errors::Error MediaStream::getVideoDisplayTime(const MediaTimeBase<long long>& media, MediaTimeBase<long long>& display)
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    return mParser ? mParser->getVideoDisplayTime(media, display) : Errors::GeneralFailure;
}

Errors::Error MediaStream::clipTimeToMediaTime(const MediaTimeBase<long long>& clip, MediaTimeBase<long long>& media)
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    return mParser ? mParser->clipTimeToMediaTime(clip, media) : Errors::GeneralFailure;
}

void MediaStream::findAdditionalFiles(std::vector<fs::path>& files)
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    if (mParser)
        mParser->findAdditionalFiles(files);
}

unsigned short MediaStream::audioMapping()
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    unsigned short mask = 0;
    if (mParser)
        mParser->audioMapping(mask);
    return mask;
}

std::shared_ptr<FileParser> MediaStream::getParser()
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    // The shared pointer keeps the parser alive after the stream has dropped it, but calls made
    // through it do not hold the file lock.
    return mParser;
}

void MediaStream::refreshFileParser()
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    if (mParser && !mParser->isOutdated() && mParser->getStatus() == Errors::NoError
        && mParser->getPath() == mMetaData->getFilePath())
        return;
    const fs::path path = mMetaData->isImageSequence() ? mMetaData->getFilePath(0) : mMetaData->getFilePath();
    // The old parser is released first, so an exception from create cannot leave it in place.
    mParser.reset();
    FileParser::create(path, mParser);
}

void MediaStream::updateMetaDataFromFile(bool force)
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    try {
        // With the media off line, both metadata and format keep their last values.
        if (!isOnline())
            return;
        refreshFileParser();
        if (mParser->getStatus() != Errors::NoError)
            return;
        bool parse = true;
        if (!force) {
            const time_t stamp = mMetaData->getMetaDataTimeStampTime();
            long modified = 0;
            if (!mParser->getModifiedTime(modified))
                modified = 0;
            // Parsing is skipped only when both times are known and the stamp is not older than
            // the file. Stamp 500 against file time 400 skips, 400 against 500 parses, equal times
            // skip, and a 0 on either side parses.
            if (stamp != 0 && modified != 0 && stamp >= modified)
                parse = false;
        }
        if (parse) {
            mParser->parseMetaData(mMetaData);
            updateFileSize();
            // After a failed parse the stream's format is not refreshed, although the metadata may
            // already have changed.
            if (mParser->getStatus() != Errors::NoError)
                return;
        }
        // Reached also when parsing was skipped, so the format follows the stored metadata either
        // way.
        copyMetaDataToClipFormat();
    } catch (const fs::filesystem_error& e) {
        std::printf("file system exception: %s\n", e.what());
    } catch (const boost::bad_lexical_cast& e) {
        logLine("MediaStream: metadata does not read: %s", e.what());
    }
}

void MediaStream::openFile()
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    if (isOpenedAndParsed())
        return;
    if (!mParser || mParser->getStatus() != Errors::NoError)
        refreshFileParser();
    if (mParser->getStatus() != Errors::NoError)
        return;
    updateFileSize();
    {
        std::lock_guard<std::mutex> c(mCodecMutex);
        // Records from an earlier opening are dropped, so that later requests ask the current
        // parser instead of getting set-up data of a former file.
        mMp4aParameters.reset();
        for (GenericCodecDescriptor& d : mCodecParameters)
            d = GenericCodecDescriptor();
    }
    // The parser starts from the stream's format and its result is taken back after parsing,
    // before the status is checked.
    mParser->format() = mFormat;
    mParser->parseMetaData(mMetaData);
    mFormat = mParser->format();
    if (mParser->getStatus() != Errors::NoError)
        return;
    // A handle is held only for parsers that ask for it; otherwise mFile stays empty.
    if (mParser->getFlags() & FileParser::KeepFileOpen)
        mFile = File::open(mParser->getPath(), true);
    if (!mFile || mFile->getStatus() == Errors::NoError)
        mSequenceOpened = (mParser->getFlags() & FileParser::ImageSequence) != 0;
}

void MediaStream::closeFile(bool dropParser)
{
    // Done before the file lock is taken, so that the cache lock and the file lock are never held
    // together.
    cacheClear();
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    if (mFile) {
        mFile->close();
        mFile.reset();
    }
    // With the parser kept, offset and time queries still get answers after the file is closed.
    if (dropParser)
        mParser.reset();
}

void MediaStream::attachFile(std::shared_ptr<File> file, std::shared_ptr<FileParser> parser)
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    mFile = std::move(file);
    mParser = std::move(parser);
}

bool MediaStream::cacheGet(const GopInfo& gop, std::vector<std::shared_ptr<IBuffer>>& out)
{
    std::lock_guard<std::recursive_mutex> g(mCacheMutex);
    // Only the start of the group decides a hit. On a miss, out is untouched; on a hit it receives
    // pointers to the cached buffers, which are shared and must not be overwritten.
    if (mCachedGop.start != gop.start)
        return false;
    out = mCachedBuffers;
    return true;
}

void MediaStream::cacheAdd(const GopInfo& gop, std::vector<std::shared_ptr<IBuffer>>& buffers)
{
    std::lock_guard<std::recursive_mutex> g(mCacheMutex);
    if (gop.start == mCachedGop.start)
        return;
    // Only a complete group is stored: size 12 with 12 buffers is kept, while 11 buffers empty the
    // cache, including the group held before. The sign check comes first because a negative size
    // would turn into a huge count in the cast.
    if (gop.size >= 0 && buffers.size() == size_t(gop.size)) {
        mCachedGop = gop;
        mCachedBuffers = buffers;
    } else {
        // cacheClear takes the cache lock again, which works only because that mutex is recursive.
        cacheClear();
    }
}

void MediaStream::cacheClear()
{
    std::lock_guard<std::recursive_mutex> g(mCacheMutex);
    mCachedBuffers.clear();
    mCachedGop = GopInfo();
}

bool MediaStream::setCodecParameters(ImageFormat::Formats type, const GenericCodecDescriptor& descriptor)
{
    unsigned slot = 0;
    if (!codecSlot(type, slot))
        return false;
    std::lock_guard<std::mutex> c(mCodecMutex);
    mCodecParameters[slot] = descriptor;
    return true;
}

bool MediaStream::getCodecParameters(ImageFormat::Formats type, GenericCodecDescriptor& out)
{
    unsigned slot = 0;
    if (!codecSlot(type, slot))
        return false;
    // The file lock is needed only if the parser is asked, but it must come before the codec lock
    // to keep the lock order.
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    std::lock_guard<std::mutex> c(mCodecMutex);
    // A reference into the slot: the parser writes its answer straight into it, and the next
    // request is served without the parser once data is set.
    GenericCodecDescriptor& held = mCodecParameters[slot];
    if (!held.data && (!mParser || !mParser->getCodecParameters(type, held)))
        return false;
    out = held;
    return true;
}

void MediaStream::setCodecParameters(const Mp4aDecoderParameters& parameters)
{
    std::lock_guard<std::mutex> c(mCodecMutex);
    mMp4aParameters = std::make_shared<Mp4aDecoderParameters>(parameters);
}

bool MediaStream::getCodecParameters(Mp4aDecoderParameters& out)
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    {
        std::lock_guard<std::mutex> c(mCodecMutex);
        // A record that was set wins over the parser until openFile clears it. The parser's own
        // answer below is passed on without being stored, unlike those for image types.
        if (mMp4aParameters) {
            out = *mMp4aParameters;
            return true;
        }
    }
    return mParser && mParser->getCodecParameters(out);
}

bool MediaStream::getCodecParameters(MovDecoderParameters& out)
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    // These parameters have no slot here, so each call goes to the parser.
    return mParser && mParser->getCodecParameters(out);
}

std::shared_ptr<File> MediaStream::getFile()
{
    std::lock_guard<std::recursive_mutex> g(mFileMutex);
    // The caller's pointer keeps the File object alive, but closeFile still closes it, so a reader
    // must expect its file to be closed under it.
    return mFile;
}

} // namespace MediaLib

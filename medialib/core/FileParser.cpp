#include "FileParser.h"

#include "MediaFile.h"
#include "VynText.h"

#include <boost/algorithm/string/predicate.hpp>

#include <sys/stat.h>

#include <map>
#include <mutex>

namespace MediaLib {

namespace {

const wchar_t* const kExtensions[] = {L".avi", L".dpx", L".cin", L".mov", L".mp4", L".wav", L".mxf", L".aif"};

std::mutex& makersLock()
{
    static std::mutex m;
    return m;
}
std::map<std::wstring, FileParser::Maker>& makers()
{
    static std::map<std::wstring, FileParser::Maker> m;
    return m;
}

} // namespace

FileParser::FileParser(const boost::filesystem::path& path)
    : mStatus(path.empty() ? Errors::Offline : Errors::Unsupported), mPath(path)
{
}

FileParser::~FileParser() = default;

bool FileParser::registerParser(const std::wstring& extension, Maker maker)
{
    for (const wchar_t* ext : kExtensions) {
        if (extension == ext) {
            std::lock_guard<std::mutex> lock(makersLock());
            if (maker)
                makers()[ext] = std::move(maker);
            else
                makers().erase(ext);
            return true;
        }
    }
    return false;
}

Errors::Error FileParser::create(const boost::filesystem::path& path, std::shared_ptr<FileParser>& out)
{
    const std::wstring ext = pathWide(path.extension());
    Errors::Error result = Errors::Unsupported;
    out.reset();
    for (const wchar_t* known : kExtensions) {
        if (!boost::algorithm::iequals(ext, std::wstring(known)))
            continue;
        Maker maker;
        {
            std::lock_guard<std::mutex> lock(makersLock());
            auto it = makers().find(known);
            if (it != makers().end())
                maker = it->second;
        }
        if (maker) {
            std::shared_ptr<FileParser> made;
            result = maker(path, made);
            if (made)
                out = made;
            else if (result == Errors::NoError)
                result = Errors::OutOfMemory;
        }
        break;
    }
    if (!out) {
        out = std::make_shared<FileParser>(path);
        if (result == Errors::NoError || result == Errors::Unsupported)
            result = out->mStatus;
    }
    if (result == Errors::NoError)
        out->init(out);
    out->mStatus = result;
    return result;
}

void FileParser::init(std::shared_ptr<FileParser> self)
{
    if (!mSelf.owner_before(self) && !self.owner_before(mSelf) && !mSelf.expired())
        return;
    mSelf = self;
}

bool FileParser::isOutdated() const
{
    long t = 0;
    return !getModifiedTime(t) || t != mModifiedTime;
}

void FileParser::parseMetaData(std::shared_ptr<MetaDataStore> store)
{
    long t = 0;
    if (!getModifiedTime(t)) {
        mStatus = Errors::Offline;
        return;
    }
    mModifiedTime = t;
    const uint32_t fieldOrder = mFormat.image.fieldOrder;
    const int64_t duration = mFormat.frameDuration;
    const int64_t scale = mFormat.frameDurationScale;
    parseMetaDataImp(store);
    if (mStatus != Errors::NoError)
        return;
    if (mFormat.image.fieldOrder == 0)
        mFormat.image.fieldOrder = fieldOrder;
    if (mFormat.frameDuration == 0 || mFormat.frameDurationScale == 0) {
        mFormat.frameDuration = duration;
        mFormat.frameDurationScale = scale;
    }
    if (store)
        store->setFormat(mFormat);
}

void FileParser::parseMetaDataImp(std::shared_ptr<MetaDataStore>) { mStatus = Errors::Unsupported; }

void FileParser::getVideoOffset(MediaTimeBase<long long>, ClipOffset& offset, bool) { offset.error = Errors::GeneralFailure; }

void FileParser::getAudioOffset(MediaTimeBase<long long>, ClipOffset& offset) { offset.error = Errors::GeneralFailure; }

Errors::Error FileParser::getDataOffset(const void*, unsigned&, unsigned&) { return Errors::GeneralFailure; }

Errors::Error FileParser::getClipLength(MediaTimeBase<long long>&) { return Errors::GeneralFailure; }

Errors::Error FileParser::clipTimeToMediaTime(const MediaTimeBase<long long>& clip, MediaTimeBase<long long>& media)
{
    media = clip;
    return Errors::NoError;
}

Errors::Error FileParser::getVideoDisplayTime(const MediaTimeBase<long long>& media, MediaTimeBase<long long>& display)
{
    display = media;
    return Errors::NoError;
}

bool FileParser::getModifiedTime(long& seconds) const
{
    if (!isOnline())
        return false;
    struct stat st;
    if (::stat(mPath.string().c_str(), &st) != 0)
        return false;
    seconds = st.st_mtime < 0 ? 0 : static_cast<long>(st.st_mtime);
    return true;
}

bool FileParser::isOnline() const { return File::exists(mPath); }

void FileParser::findAdditionalFiles(std::vector<boost::filesystem::path>&) {}

void FileParser::audioMapping(unsigned short& mask)
{
    const unsigned n = mFormat.audio.channels;
    if (n == 0)
        mask = 0;
    else if (n >= 16)
        mask = 0xFFFF;
    else
        mask = static_cast<unsigned short>((1u << n) - 1);
}

} // namespace MediaLib

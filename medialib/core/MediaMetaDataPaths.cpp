// File paths and image-sequence naming of the clip metadata store.
#include "MediaMetaData.h"

#include <boost/algorithm/string/predicate.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace MediaLib {

namespace {

struct Extension {
    const char* suffix; // as setFilePath matches it, any letter case
    uint32_t container;
};

// The suffixes are distinct, so the order of the rows does not matter. A container added here
// needs its case in getExtension too, which otherwise names its files "bit".
const Extension kExtensions[] = {
    {".avi", ClipFormat::AVI}, {".dpx", ClipFormat::DPX}, {".cin", ClipFormat::CINEON},
    {".tga", ClipFormat::TGA}, {".mov", ClipFormat::MOV}, {".mp4", ClipFormat::MP4},
    {".mxf", ClipFormat::MXF}, {".wav", ClipFormat::WAV}, {".aif", ClipFormat::AIF},
};

// A range test: it holds as long as DPX, CINEON and TGA stay together in ClipFormat, and any other
// value placed between them would count as a sequence as well.
bool isSequenceContainer(uint32_t c) { return c >= ClipFormat::DPX && c <= ClipFormat::TGA; }

// "device:inode:birth seconds.nanoseconds", the birth "-" where the file system gives none; empty
// when the file cannot be examined.
std::wstring identityText(int at, const char* path, int flags)
{
    struct statx x {};
    if (::statx(at, path, flags, STATX_INO | STATX_BTIME, &x) != 0 || !(x.stx_mask & STATX_INO))
        return std::wstring();
    const unsigned long long device = (static_cast<unsigned long long>(x.stx_dev_major) << 32) | x.stx_dev_minor;
    std::wstring text = std::to_wstring(device) + L":" + std::to_wstring(static_cast<unsigned long long>(x.stx_ino)) + L":";
    // An inode number can be used again once its file is gone; the birth time tells the two files
    // apart.
    if (x.stx_mask & STATX_BTIME)
        text += std::to_wstring(static_cast<long long>(x.stx_btime.tv_sec)) + L"." + std::to_wstring(x.stx_btime.tv_nsec);
    else
        text += L"-";
    return text;
}

// Every "%" doubled, so the formatter prints it as it stands.
std::wstring escapePercent(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        out += c;
        if (c == L'%')
            out += L'%';
    }
    return out;
}

// Longest digit run taken as a sequence number: ten digits no longer fit 32 bits.
constexpr int kMaxSequenceDigits = 9;

} // namespace

Errors::Error MetaDataStore::setFilePath(const boost::filesystem::path& path)
{
    const std::string ext = path.extension().string();
    uint32_t container = 0;
    for (const Extension& e : kExtensions) {
        if (boost::algorithm::iequals(ext, e.suffix)) {
            container = e.container;
            break;
        }
    }
    if (!container)
        return Errors::Unsupported;
    setValue<unsigned>(L"MediaLib:videoContainer", container);
    if (!isSequenceContainer(container)) {
        setValue<std::wstring>(L"MediaLib:clipPath", pathWide(path.parent_path()));
        setValue<std::wstring>(L"MediaLib:clipName", pathWide(path.stem()));
        setValue<std::wstring>(L"MediaLib:sequencePrefix", L"");
        // The double colon belongs to the key: typedKeys and getFilePath(index) spell it the same
        // way, and a change in one place would lose the value.
        setValue<unsigned>(L"MediaLib::sequenceStart", 0);
        setValue<unsigned>(L"MediaLib::sequenceDigits", 0);
        return Errors::NoError;
    }
    unsigned start = 0;
    int digits = 0;
    std::wstring clipPath, clipName, prefix;
    Errors::Error e = parseImageSequencePath(path, start, digits, clipPath, clipName, prefix);
    if (e)
        return e;
    setValue<std::wstring>(L"MediaLib:clipName", clipName);
    setValue<std::wstring>(L"MediaLib:clipPath", clipPath);
    setValue<std::wstring>(L"MediaLib:sequencePrefix", prefix);
    setValue<unsigned>(L"MediaLib::sequenceStart", start);
    setValue<unsigned>(L"MediaLib::sequenceDigits", unsigned(digits));
    return Errors::NoError;
}

// Takes the folder as the clip and the trailing digits as the first number:
// /show/shot1/img_0100.dpx gives clipPath "/show", clipName "shot1", prefix "img_", start 100 and
// digits 4. The outputs are written once all checks have passed.
Errors::Error MetaDataStore::parseImageSequencePath(const boost::filesystem::path& path, unsigned int& start,
                                                    int& digits, std::wstring& clipPath, std::wstring& clipName,
                                                    std::wstring& prefix)
{
    const boost::filesystem::path folder = path.parent_path();
    // The folder's own name becomes the clip name, so it needs a parent: "shot1/img_0100.dpx" is
    // refused.
    if (folder.empty() || !folder.has_parent_path())
        return Errors::NoSample;
    const std::string stem = path.stem().string();
    unsigned value = 0;
    int count = 0;
    unsigned scale = 1;
    // Reads from the right with a growing scale: "0100" adds 0, 0, then 1 * 100, then 0. Leading
    // zeros count as digits, which keeps the width for rebuilding the name.
    for (size_t i = stem.size(); i > 0 && stem[i - 1] >= '0' && stem[i - 1] <= '9'; --i) {
        if (count == kMaxSequenceDigits)
            return Errors::NoSample; // not a sequence number: part of the name
        value += unsigned(stem[i - 1] - '0') * scale;
        scale *= 10;
        ++count;
    }
    if (count == 0)
        return Errors::NoSample;
    clipName = pathWide(folder.filename());
    clipPath = pathWide(folder.parent_path());
    start = value;
    digits = count;
    prefix = pathWide(boost::filesystem::path(stem.substr(0, stem.size() - size_t(count))));
    return Errors::NoError;
}

const wchar_t* MetaDataStore::getExtension() const
{
    switch (getVideoContainer()) {
    case ClipFormat::DPX:
        return L"dpx";
    case ClipFormat::CINEON:
        return L"cin";
    case ClipFormat::TGA:
        return L"tga";
    case ClipFormat::AVI:
        return L"avi";
    case ClipFormat::MOV:
        return L"mov";
    case ClipFormat::MP4:
        return L"mp4";
    case ClipFormat::MXF:
        return L"mxf";
    case ClipFormat::WAV:
        return L"wav";
    case ClipFormat::AIF:
        return L"aif";
    default:
        return L"bit";
    }
}

bool MetaDataStore::isImageSequence() const { return isSequenceContainer(getVideoContainer()); }

// For a sequence this is the folder of its images, /show/shot1 in the example of
// parseImageSequencePath; for other clips it is the file itself. Without a clip path the result is
// empty, and importFile then reads nothing.
boost::filesystem::path MetaDataStore::getFilePath() const
{
    boost::filesystem::path p = widePath(getClipPath());
    if (p.empty())
        return p;
    if (!isImageSequence()) {
        p /= widePath(getClipName() + L"." + getExtension());
    } else {
        const std::wstring name = getClipName();
        if (!name.empty())
            p /= widePath(name);
    }
    return p;
}

const wchar_t* const MetaDataStore::kMadeMedia = L"MediaLib:madeMedia";
const wchar_t* const MetaDataStore::kMadeSound = L"MediaLib:madeSound";

// An empty name with AT_EMPTY_PATH examines the open descriptor itself, so the note is right even
// if the file's name leads to another file by now.
void MetaDataStore::noteMadeFile(const std::wstring& key, int fd)
{
    // Noted empty where the file cannot be examined: nothing is then taken for it.
    setValue<std::wstring>(key, fd >= 0 ? identityText(fd, "", AT_EMPTY_PATH) : std::wstring());
}

// Compares without following a link in the last place, so a symbolic link to the made file is not
// taken for it.
bool MetaDataStore::namesMadeFile(const std::wstring& key, const boost::filesystem::path& path) const
{
    const auto it = mValues.find(key);
    // An empty note has to stop here: identityText is empty too for a path it cannot examine, and
    // the two would compare equal.
    if (it == mValues.end() || it->second.empty())
        return false;
    return identityText(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW) == it->second;
}

void MetaDataStore::getFilePatterns(boost::wformat& namePattern, boost::wformat& pathPattern) const
{
    const std::wstring prefix = escapePercent(getSequencePrefix());
    const unsigned digits = getSequenceDigits();
    // The first pass writes the format text itself: prefix "img_", 4 digits and "dpx" give
    // "img_%04llu.dpx". Inserted arguments are not parsed, but the second pass parses the result,
    // so a "%" in a name must arrive doubled.
    namePattern = boost::wformat(L"%s%%0%sllu.%s") % prefix % digits % getExtension();
    const std::wstring nameText = namePattern.str();
    namePattern = boost::wformat(nameText);
    boost::filesystem::path p = widePath(escapePercent(getClipPath()));
    const std::wstring name = escapePercent(getClipName());
    if (!name.empty())
        p /= widePath(name);
    if (!nameText.empty())
        p /= widePath(nameText);
    pathPattern = boost::wformat(pathWide(p));
}

boost::filesystem::path MetaDataStore::getFilePath(unsigned int index) const
{
    boost::wformat name, path;
    getFilePatterns(name, path);
    // The index counts from the start of the sequence: start 100 and index 5 give 105, in the
    // example /show/shot1/img_0105.dpx.
    const unsigned number = index + getValue<unsigned>(L"MediaLib::sequenceStart", 0);
    return widePath((path % number).str());
}

} // namespace MediaLib

// The clip metadata store: an ordered map of wide-string keys to wide-string values ("MediaLib:"
// private keys and XMP property paths as the XMP toolkit spells them), with typed access through
// Boost's lexical casts, whose conversion rules are part of the contract: getValue throws
// boost::bad_lexical_cast on a text that does not convert. An empty text counts as absent.
// Beyond the map: the clip format's keys, the file path and image-sequence naming keys, the
// timecodes, lengths and time stamp, and the XMP form (export to an XMP object, import from the
// clip's file through exempi). Text crossing to files, exempi and the OS is UTF-8.
// No lock: the holder serialises calls. Held through std::shared_ptr.
#pragma once

#include "MediaErrors.h"
#include "MediaFormats.h"
#include "VynCTimeCode.h"

#include <boost/filesystem/path.hpp>
#include <boost/format.hpp>

#include <ctime>
#include <map>
#include <string>

typedef struct _Xmp* XmpPtr;

namespace MediaLib {

// The store's wide text converted to a path (UTF-8 on this system) and back.
boost::filesystem::path widePath(const std::wstring& text);
std::wstring pathWide(const boost::filesystem::path& path);

class MetaDataStore {
public:
    // For T of bool, unsigned short, unsigned int, long long, unsigned long long, std::wstring.
    template <typename T>
    void setValue(const std::wstring& key, const T& value);
    // For T of bool, unsigned short, unsigned int, long long, unsigned long long.
    template <typename T>
    T getValue(const std::wstring& key, const T& defaultValue) const;

    bool hasKey(const std::wstring& key) const { return mValues.count(key) != 0; }
    const std::map<std::wstring, std::wstring>& values() const { return mValues; }

    // Format keys.
    void setFormat(const ClipFormat& format);
    void getFormat(ClipFormat& format) const;
    ClipFormat getFormat() const;
    bool hasFormat() const;
    // Derives "xmpDM:timeFormat" from the frame rate when it is missing.
    void updateTimeCodeFormat();

    // Identity: a fresh "<n>D" resource id from the process-wide counter.
    void setDummyResourceId();
    bool hasStreamRole() const { return hasKey(L"MediaLib:streamRole"); }

    // Text accessors: the stored text when present and not empty, else the default.
    std::wstring getNotes() const { return text(L"dc:description[1]", L"None"); }
    std::wstring getScene() const { return text(L"xmpDM:scene", L""); }
    std::wstring getTake() const { return text(L"xmpDM:shotName", L""); }
    std::wstring getAngle() const { return text(L"xmpDM:shotNumber", L""); }
    std::wstring getIsGood() const { return text(L"xmpDM:isGood", L"FALSE"); }
    std::wstring getReelName() const { return text(L"xmpDM:tapeName", L"None"); }
    std::wstring getReelNameSTR() const { return text(L"xmpDM:tapeName", L""); }
    std::wstring getImageWidthSTR() const { return text(L"MediaLib:imageWidth", L""); }
    std::wstring getImageHeightSTR() const { return text(L"MediaLib:imageHeight", L""); }
    std::wstring getVideoFrameDurationSTR() const { return text(L"MediaLib:videoFrameDuration", L""); }
    std::wstring getVideoFrameDurationScaleSTR() const { return text(L"MediaLib:videoFrameDurationScale", L""); }
    std::wstring getImageEncodingParameters() const { return text(L"MediaLib:imageEncodingParameters", L""); }
    std::wstring getAudioEncodingParameters() const { return text(L"MediaLib:audioEncodingParameters", L""); }
    std::wstring getImageColourspace() const { return text(L"xmpDM:videoColorSpace", L""); }
    std::wstring getFieldOrder() const { return text(L"xmpDM:videoFieldOrder", L"Unknown field order"); }
    std::wstring getFieldOrderSTR() const { return text(L"xmpDM:videoFieldOrder", L""); }
    std::wstring getClipPath() const { return text(L"MediaLib:clipPath", L""); }
    std::wstring getClipName() const { return text(L"MediaLib:clipName", L""); }
    std::wstring getSequencePrefix() const { return text(L"MediaLib:sequencePrefix", L""); }
    std::wstring getTimeCodeFormat() const { return text(L"xmpDM:timeFormat", L""); }
    std::wstring getInTimeCode() const { return text(L"xmpDM:startTimecode/xmpDM:timeValue", L"00:00:00:00"); }
    std::wstring getInTimeCodeSTR() const { return text(L"xmpDM:startTimecode/xmpDM:timeValue", L""); }
    std::wstring getMetadataTimeStamp() const { return text(L"xmp:ModifyDate", L""); }
    std::wstring getResourceId() const { return text(L"MediaLib:resourceId", L""); }
    bool getIsDropFrame() const { return getValue<bool>(L"MediaLib:isDropFrame", false); }
    unsigned getVideoContainer() const { return getValue<unsigned>(L"MediaLib:videoContainer", 0); }
    unsigned getStreamRole() const { return getValue<unsigned>(L"MediaLib:streamRole", 0); }
    unsigned getSequenceDigits() const { return getValue<unsigned>(L"MediaLib::sequenceDigits", 8); }
    long long getClipFrameCount() const { return getValue<long long>(L"MediaLib:clipFrameCount", 0); }
    void setAudioSampleCount(const unsigned long long& count) { setValue(L"MediaLib:audioSampleCount", count); }

    // Paths and image sequences.
    Errors::Error setFilePath(const boost::filesystem::path& path);
    static Errors::Error parseImageSequencePath(const boost::filesystem::path& path, unsigned int& start,
                                                int& digits, std::wstring& clipPath, std::wstring& clipName,
                                                std::wstring& prefix);
    const wchar_t* getExtension() const;
    bool isImageSequence() const;
    // The clip's file, or an image sequence's folder.
    boost::filesystem::path getFilePath() const;
    // The image-sequence file index places after the first.
    boost::filesystem::path getFilePath(unsigned int index) const;
    void getFilePatterns(boost::wformat& namePattern, boost::wformat& pathPattern) const;
    // What a writer made, kept under key (kMadeMedia: the clip's file or a sequence's folder;
    // kMadeSound: a sequence's WAV): the identity of the file or folder at fd that no other file
    // shares (its device, inode and birth time where the file system gives one). A take removed for
    // getting no frame loses only that (nothing, where fd is -1 or cannot be examined).
    static const wchar_t* const kMadeMedia;
    static const wchar_t* const kMadeSound;
    void noteMadeFile(const std::wstring& key, int fd);
    // The key is noted and names what is at path now (a link is not followed).
    bool namesMadeFile(const std::wstring& key, const boost::filesystem::path& path) const;

    // Timecodes, lengths and the time stamp.
    static Vyn::Util::TimeCodeFormat tcfStrToTcf(const std::wstring& text);
    static std::wstring tcfToTCFormat(Vyn::Util::TimeCodeFormat format);
    Vyn::Util::CTimeCode getInTimeCodeAsTc() const;
    Vyn::Util::CTimeCode getDurationTimeCodeAsTc() const;
    Vyn::Util::CTimeCode getOutTimeCodeAsTc() const;
    void setInTimeCodeWithTc(const Vyn::Util::CTimeCode& tc);
    MediaTimeBase<long long> getClipLength() const;
    long long getFrameCount() const;
    std::wstring getVideoFrameRateSTR() const;
    // "xmp:ModifyDate" = now, UTC with the offset "+00:00".
    void updateTimeStamp();
    // The stored stamp as seconds since 1970 UTC (offset ignored); 0 when it does not read.
    time_t getMetaDataTimeStampTime() const;

    // XMP. Export sets the clip's properties on meta; exempi errors come back as false (read with
    // xmp_get_error). Import never throws: toolkit errors, bad packets and malformed store numbers
    // end it quietly, keeping what was read; values that would not read back typed are skipped.
    bool getAsXMP(XmpPtr meta) const;
    void updateFromXMPInFile();
    // Copies every leaf of the standard namespaces of meta into the store (what the file import
    // does once it has the packet); returns the number of leaves stored.
    size_t updateFromXMP(XmpPtr meta);
    // Parses one packet (size and nesting checked first) and imports it.
    size_t updateFromXMPPacket(const char* data, size_t size);
    // False for a value that a typed read of that key could not convert (imports skip it).
    static bool acceptsImportedValue(const std::wstring& key, const std::wstring& value);

private:
    std::wstring text(const wchar_t* key, const wchar_t* fallback) const;
    Vyn::Util::TimeCodeFormat effectiveTimeCodeFormat() const;
    long long framesFromAudio() const;
    size_t importPacket(const char* data, size_t size);
    void importFile();
    // Year, month, day, hour, minute, second of a stamp; false when it does not match, and
    // boost::bad_lexical_cast for a field beyond int.
    static bool splitTimeStamp(const std::wstring& stamp, int fields[6]);

    std::map<std::wstring, std::wstring> mValues;
};

// Text is stored as it is, without a conversion.
template <>
void MetaDataStore::setValue<std::wstring>(const std::wstring& key, const std::wstring& value);

// Start of exempi; later calls do nothing. False when the toolkit failed (xmp_get_error).
bool init_xmp();

// Time format texts by timecode format (ordered by code) and the colour-space texts.
extern const std::map<Vyn::Util::TimeCodeFormat, std::wstring> kTCFToWStringName;
extern const wchar_t* const kXMPDMRec601;
extern const wchar_t* const kXMPDMRec709;
extern const wchar_t* const kXMPDMRec2020_VynFudge;

// The standard namespaces that the import walks, in the toolkit's order, as prefix and URI.
struct XmpNamespace {
    const char* prefix;
    const char* uri;
};
extern const XmpNamespace xmp_namespaces[];
extern const int xmp_namespaces_count;

// Limits of one import.
constexpr size_t kXmpImportMaxLeaves = 65536;
constexpr size_t kXmpImportMaxText = 16u << 20;
constexpr size_t kXmpMaxPacket = 64u << 20;
constexpr int kXmpMaxDepth = 128;

} // namespace MediaLib

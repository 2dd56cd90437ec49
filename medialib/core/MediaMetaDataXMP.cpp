// XMP form of the clip metadata store, through exempi: export onto an XMP object, import of every
// leaf of the standard namespaces from the clip's file or from a packet, and toolkit start-up.
#include "MediaMetaData.h"

#include "MediaLog.h"
#include "VynText.h"
#include "XmpPacketCheck.h"

#include <exempi/xmp.h>

#include <boost/lexical_cast.hpp>

#include <sys/stat.h>

#include <memory>
#include <mutex>

namespace MediaLib {

// The toolkit's standard namespaces in its own order (xmpT, xmpTPg and xmpGImg twice).
const XmpNamespace xmp_namespaces[] = {
    {"xmp", "http://ns.adobe.com/xap/1.0/"},
    {"xmpRights", "http://ns.adobe.com/xap/1.0/rights/"},
    {"xmpMM", "http://ns.adobe.com/xap/1.0/mm/"},
    {"xmpBJ", "http://ns.adobe.com/xap/1.0/bj/"},
    {"pdf", "http://ns.adobe.com/pdf/1.3/"},
    {"photoshop", "http://ns.adobe.com/photoshop/1.0/"},
    {"album", "http://ns.adobe.com/album/1.0/"},
    {"exif", "http://ns.adobe.com/exif/1.0/"},
    {"aux", "http://ns.adobe.com/exif/1.0/aux/"},
    {"tiff", "http://ns.adobe.com/tiff/1.0/"},
    {"png", "http://ns.adobe.com/png/1.0/"},
    {"swf", "http://ns.adobe.com/swf/1.0/"},
    {"jpeg", "http://ns.adobe.com/jpeg/1.0/"},
    {"jp2k", "http://ns.adobe.com/jp2k/1.0/"},
    {"crs", "http://ns.adobe.com/camera-raw-settings/1.0/"},
    {"xmpDM", "http://ns.adobe.com/xmp/1.0/DynamicMedia/"},
    {"asf", "http://ns.adobe.com/asf/1.0/"},
    {"wav", "http://ns.adobe.com/xmp/wav/1.0/"},
    {"xmpNote", "http://ns.adobe.com/xmp/note/"},
    {"bmsp", "http://ns.adobe.com/StockPhoto/1.0/"},
    {"creatorAtom", "http://ns.adobe.com/creatorAtom/1.0/"},
    {"xmpidq", "http://ns.adobe.com/xmp/Identifier/qual/1.0/"},
    {"stDim", "http://ns.adobe.com/xap/1.0/sType/Dimensions#"},
    {"xmpT", "http://ns.adobe.com/xap/1.0/t/"},
    {"xmpTPg", "http://ns.adobe.com/xap/1.0/t/pg/"},
    {"xmpG", "http://ns.adobe.com/xap/1.0/g/"},
    {"xmpGImg", "http://ns.adobe.com/xap/1.0/g/img/"},
    {"stFnt", "http://ns.adobe.com/xap/1.0/sType/Font#"},
    {"stEvt", "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#"},
    {"stRef", "http://ns.adobe.com/xap/1.0/sType/ResourceRef#"},
    {"stVer", "http://ns.adobe.com/xap/1.0/sType/Version#"},
    {"stJob", "http://ns.adobe.com/xap/1.0/sType/Job#"},
    {"stMfs", "http://ns.adobe.com/xap/1.0/sType/ManifestItem#"},
    {"xmpT", "http://ns.adobe.com/xap/1.0/t/"},
    {"xmpTPg", "http://ns.adobe.com/xap/1.0/t/pg/"},
    {"xmpGImg", "http://ns.adobe.com/xap/1.0/g/img/"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"Iptc4xmpCore", "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/"},
    {"DICOM", "http://ns.adobe.com/DICOM/"},
    {"pdfaSchema", "http://www.aiim.org/pdfa/ns/schema#"},
    {"pdfaProperty", "http://www.aiim.org/pdfa/ns/property#"},
    {"pdfaType", "http://www.aiim.org/pdfa/ns/type#"},
    {"pdfaField", "http://www.aiim.org/pdfa/ns/field#"},
    {"pdfaid", "http://www.aiim.org/pdfa/ns/id/"},
    {"pdfaExtension", "http://www.aiim.org/pdfa/ns/extension/"},
    {"pdfx", "http://ns.adobe.com/pdfx/1.3/"},
    {"pdfxid", "http://www.npes.org/pdfx/ns/id/"},
    {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
    {"xml", "http://www.w3.org/XML/1998/namespace"},
};
// The three prefixes listed twice are also walked twice by updateFromXMP: their leaves land on the
// same keys again and count twice towards its limits.
const int xmp_namespaces_count = int(sizeof xmp_namespaces / sizeof xmp_namespaces[0]);

namespace {

const char* const kNsXmpDM = "http://ns.adobe.com/xmp/1.0/DynamicMedia/";
const char* const kNsDC = "http://purl.org/dc/elements/1.1/";

struct XmpStringDeleter {
    void operator()(_XmpString* s) const { xmp_string_free(s); }
};
using XmpString = std::unique_ptr<_XmpString, XmpStringDeleter>;

struct XmpDeleter {
    void operator()(_Xmp* x) const { xmp_free(x); }
};
using XmpHolder = std::unique_ptr<_Xmp, XmpDeleter>;

struct XmpIteratorDeleter {
    void operator()(_XmpIterator* i) const { xmp_iterator_free(i); }
};

// For files that did open: closing comes first because it needs the object that xmp_files_free
// gives back. importFile frees an object that opened nothing without this closer.
struct XmpFileCloser {
    void operator()(_XmpFile* f) const
    {
        xmp_files_close(f, XMP_CLOSE_NOOPTION);
        xmp_files_free(f);
    }
};

// How a stored text is read back. The number kinds carry the width of that read, which decides
// what is out of range.
enum class ValueKind { Bool, U16, U32, I64, U64, Stamp };

// Keys that the store reads typed, with the type of that read.
const std::map<std::wstring, ValueKind>& typedKeys()
{
    // Built once, on the first call. A key that gains a typed read elsewhere has to be added, as
    // acceptsImportedValue lets the text of unlisted keys pass unchecked.
    static const std::map<std::wstring, ValueKind> keys = [] {
        std::map<std::wstring, ValueKind> k;
        for (const wchar_t* u32 :
             {L"MediaLib:imageCodec", L"MediaLib:imageFourCC", L"MediaLib:imageWidth", L"MediaLib:imageHeight",
              L"MediaLib:imageRowSize", L"MediaLib:imageOrientation", L"MediaLib:imageFlags", L"MediaLib:EOTF",
              L"MediaLib:MaxCLL", L"MediaLib:MaxFALL", L"MediaLib:videoContainer", L"MediaLib:videoFlags",
              L"MediaLib:videoStereoMode", L"MediaLib:audioCodec", L"MediaLib:audioChannelCount",
              L"MediaLib:audioSampleRate", L"MediaLib::sequenceStart", L"MediaLib::sequenceDigits",
              L"MediaLib:constBitsPerChannel", L"MediaLib:streamRole", L"MediaLib:MaxDisplayMasteringLuminance",
              L"MediaLib:MinDisplayMasteringLuminance"})
            k[u32] = ValueKind::U32;
        // Read as 16 bits, so an imported 70000 is refused where a 32-bit key would take it.
        for (const wchar_t* u16 :
             {L"MediaLib:DisplayPrimaryGreenX", L"MediaLib:DisplayPrimaryGreenY", L"MediaLib:DisplayPrimaryBlueX",
              L"MediaLib:DisplayPrimaryBlueY", L"MediaLib:DisplayPrimaryRedX", L"MediaLib:DisplayPrimaryRedY",
              L"MediaLib:DisplayWhitePointX", L"MediaLib:DisplayWhitePointY"})
            k[u16] = ValueKind::U16;
        for (const wchar_t* u64 : {L"MediaLib:videoFrameDuration", L"MediaLib:videoFrameDurationScale",
                                   L"MediaLib:audioSampleCount", L"MediaLib:clipSize"})
            k[u64] = ValueKind::U64;
        k[L"MediaLib:clipFrameCount"] = ValueKind::I64;
        k[L"MediaLib:audioBigEndian"] = ValueKind::Bool;
        k[L"MediaLib:isDropFrame"] = ValueKind::Bool;
        k[L"xmp:ModifyDate"] = ValueKind::Stamp;
        return k;
    }();
    return keys;
}

// The whole text must convert: "12" passes as a number, "12abc" does not. try_lexical_convert
// reports this by its result instead of throwing.
template <typename T>
bool converts(const std::wstring& v)
{
    T out;
    return boost::conversion::try_lexical_convert(v, out);
}

} // namespace

// Starts the toolkit at most once per process, whichever thread comes first; others wait in
// call_once for the outcome. A failed start is remembered and not tried again, and each later call
// logs it and returns false.
bool init_xmp()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        ok = xmp_init();
        if (!ok)
            return;
        // Namespaces of the table that this toolkit build does not register itself.
        XmpString prefix(xmp_string_new());
        // A prefix that is already known keeps the namespace it has, which also passes over the
        // second copy of a repeated row. If no string could be allocated, the loop registers
        // nothing and the start still counts as good.
        for (int i = 0; i < xmp_namespaces_count && prefix; ++i)
            if (!xmp_prefix_namespace_uri(xmp_namespaces[i].prefix, nullptr))
                xmp_register_namespace(xmp_namespaces[i].uri, xmp_namespaces[i].prefix, prefix.get());
    });
    if (!ok)
        logLine("MetaDataStore: the XMP toolkit did not start (error %d)", xmp_get_error());
    return ok;
}

// Checks a value before the import stores it, so that a later typed read of the same key finds
// text it can convert. Untyped keys and empty texts pass.
bool MetaDataStore::acceptsImportedValue(const std::wstring& key, const std::wstring& value)
{
    auto it = typedKeys().find(key);
    if (it == typedKeys().end() || value.empty())
        return true;
    switch (it->second) {
    // Takes the digits 0 and 1; the word "True" is refused.
    case ValueKind::Bool:
        return converts<bool>(value);
    case ValueKind::U16:
        return converts<unsigned short>(value);
    case ValueKind::U32:
        return converts<unsigned int>(value);
    case ValueKind::I64:
        return converts<long long>(value);
    case ValueKind::U64:
        return converts<unsigned long long>(value);
    // A text can match the stamp pattern and still have a field too long for an int, so the
    // exception of splitTimeStamp counts as a refusal here.
    case ValueKind::Stamp:
        try {
            int fields[6];
            return splitTimeStamp(value, fields);
        } catch (const boost::bad_lexical_cast&) {
            return false;
        }
    }
    return true;
}

// Sets the rows in turn on the caller's object and stops at the first that fails; those set before
// it stay there. Empty values are set as well.
bool MetaDataStore::getAsXMP(XmpPtr meta) const
{
    if (!meta)
        return false;
    // Text and format name are both taken from the one parsed timecode, so the two exported values
    // belong together even where the format was derived from the frame rate.
    const Vyn::Util::CTimeCode in = getInTimeCodeAsTc();
    const std::string timecode = in.ToString(false);
    const std::string format = Vyn::Util::Text::wide_to_utf8(tcfToTCFormat(in.format));
    auto u = [](const std::wstring& w) { return Vyn::Util::Text::wide_to_utf8(w); };
    // Each row owns its UTF-8 text, as the conversions return temporaries and c_str has to stay
    // valid up to the call below.
    const struct {
        const char* ns;
        const char* path;
        std::string value;
    } rows[] = {
        {kNsXmpDM, "xmpDM:startTimecode/xmpDM:timeValue", timecode},
        {kNsXmpDM, "xmpDM:altTimecode/xmpDM:timeValue", timecode},
        {kNsXmpDM, "xmpDM:timeFormat", format},
        {kNsXmpDM, "xmpDM:tapeName", u(getReelNameSTR())},
        {kNsXmpDM, "xmpDM:altTapeName", u(getReelNameSTR())},
        {kNsXmpDM, "xmpDM:videoFieldOrder", u(getFieldOrderSTR())},
        {kNsDC, "description", u(getNotes())},
        {kNsXmpDM, "xmpDM:scene", u(getScene())},
        {kNsXmpDM, "xmpDM:shotName", u(getTake())},
        {kNsXmpDM, "xmpDM:shotNumber", u(getAngle())},
        {kNsXmpDM, "xmpDM:isGood", u(getIsGood())},
        {kNsXmpDM, "videoFrameSize/stDim:w", u(getImageWidthSTR())},
        {kNsXmpDM, "videoFrameSize/stDim:h", u(getImageHeightSTR())},
        {kNsXmpDM, "startTimeScale", u(getVideoFrameDurationScaleSTR())},
        {kNsXmpDM, "startTimeSampleSize", u(getVideoFrameDurationSTR())},
    };
    for (const auto& r : rows) {
        if (!xmp_set_property(meta, r.ns, r.path, r.value.c_str(), 0)) {
            logLine("MetaDataStore: XMP property %s not set (error %d)", r.path, xmp_get_error());
            return false;
        }
    }
    return true;
}

// Merges the leaves into the store: a key that the XMP holds is overwritten, the others keep their
// value. Returns the number of leaves stored, which a limit can cut short.
size_t MetaDataStore::updateFromXMP(XmpPtr meta)
{
    if (!meta)
        return 0;
    XmpString ns(xmp_string_new()), path(xmp_string_new()), value(xmp_string_new());
    if (!ns || !path || !value)
        return 0;
    size_t leaves = 0, bytes = 0;
    bool skippedLogged = false;
    for (int i = 0; i < xmp_namespaces_count; ++i) {
        // Leaf nodes alone carry values; a structure shows up through the full paths of its
        // leaves, such as xmpDM:startTimecode/xmpDM:timeValue, the key that setInTimeCodeWithTc
        // uses.
        std::unique_ptr<_XmpIterator, XmpIteratorDeleter> it(
            xmp_iterator_new(meta, xmp_namespaces[i].uri, nullptr, XMP_ITER_JUSTLEAFNODES));
        if (!it)
            continue;
        uint32_t options = 0;
        while (xmp_iterator_next(it.get(), ns.get(), path.get(), value.get(), &options)) {
            const size_t keyLen = xmp_string_len(path.get());
            const size_t valueLen = xmp_string_len(value.get());
            if (keyLen == 0)
                continue;
            // Tested before the leaf is taken, so neither limit is passed. What was stored up to
            // here stays. Text is counted in UTF-8 bytes of path and value.
            if (leaves >= kXmpImportMaxLeaves || bytes + keyLen + valueLen > kXmpImportMaxText) {
                logLine("MetaDataStore: XMP import stopped at %zu properties (%zu bytes)", leaves, bytes);
                return leaves;
            }
            // Counted before the checks below, so refused values use up the text limit too.
            bytes += keyLen + valueLen;
            // Copied out now, because the next step of the iterator writes into the same three
            // strings.
            std::wstring key = Vyn::Util::Text::utf8_to_wide(xmp_string_cstr(path.get()));
            std::wstring text = Vyn::Util::Text::utf8_to_wide(xmp_string_cstr(value.get()));
            if (key.empty())
                continue;
            if (!acceptsImportedValue(key, text)) {
                // One line per import is enough: a packet with many bad values would fill the log.
                if (!skippedLogged)
                    logLine("MetaDataStore: XMP value of %s does not read back, not stored",
                            xmp_string_cstr(path.get()));
                skippedLogged = true;
                continue;
            }
            mValues[key] = text;
            ++leaves;
        }
    }
    return leaves;
}

// Exceptions derived from std::exception end here, so callers get a count and not a throw. Leaves
// stored before the throw stay in the store although the result is 0.
size_t MetaDataStore::updateFromXMPPacket(const char* data, size_t size)
{
    try {
        return importPacket(data, size);
    } catch (const std::exception& e) {
        logLine("MetaDataStore: XMP import ended: %s", e.what());
        return 0;
    }
}

// The order matters: size first, then nesting, and the toolkit is started and given the packet
// once both limits are kept.
size_t MetaDataStore::importPacket(const char* data, size_t size)
{
    if (!data || size == 0)
        return 0;
    if (size > kXmpMaxPacket) {
        logLine("MetaDataStore: XMP packet of %zu bytes not read", size);
        return 0;
    }
    if (xmlNestingDepth(data, size, kXmpMaxDepth) > kXmpMaxDepth) {
        logLine("MetaDataStore: XMP packet nested too deeply, not read");
        return 0;
    }
    if (!init_xmp())
        return 0;
    XmpHolder meta(xmp_new_empty());
    if (!meta)
        return 0;
    if (!xmp_parse(meta.get(), data, size))
        return 0;
    return updateFromXMP(meta.get());
}

void MetaDataStore::updateFromXMPInFile()
{
    try {
        importFile();
    } catch (const std::exception& e) {
        logLine("MetaDataStore: XMP import ended: %s", e.what());
    }
}

void MetaDataStore::importFile()
{
    std::string path;
    try {
        // getFilePath depends on the stored container, and a value that does not convert means
        // there is no file to look for.
        path = getFilePath().string();
    } catch (const boost::bad_lexical_cast&) {
        return;
    }
    struct stat st {};
    // Regular files only. The path of an image sequence is its folder, so for a sequence the
    // import ends here.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    if (!init_xmp())
        return;
    // Smart handler first, packet scanning second, each after the packets it would parse passed
    // the size and nesting checks. xmp_files_open_new hands out an object even when nothing
    // opened, so the open's own answer decides.
    const uint32_t container = getVideoContainer();
    const XmpPacketKind smartKind = container == ClipFormat::MOV || container == ClipFormat::MP4 ? XmpPacketKind::Boxes
                                    : container == ClipFormat::AVI                               ? XmpPacketKind::Chunks
                                                                                                 : XmpPacketKind::Scan;
    std::unique_ptr<_XmpFile, XmpFileCloser> file;
    for (int how : {XMP_OPEN_USESMARTHANDLER, XMP_OPEN_USEPACKETSCANNING}) {
        const XmpPacketKind kind = how == XMP_OPEN_USESMARTHANDLER ? smartKind : XmpPacketKind::Scan;
        // A refusal ends the import for good: packet scanning is not tried on a file that failed
        // the check for the smart handler.
        if (!xmpPacketsWithinLimits(path, kind, kXmpMaxPacket, kXmpMaxDepth)) {
            logLine("MetaDataStore: the XMP of %s is too large or nested too deeply, not read", path.c_str());
            return;
        }
        std::unique_ptr<_XmpFile, XmpFileCloser> f(xmp_files_new());
        if (f && xmp_files_open(f.get(), path.c_str(), XmpOpenFileOptions(XMP_OPEN_READ | how))) {
            file = std::move(f);
            break;
        }
        // Released first, so that XmpFileCloser does not close a file that never opened.
        if (f)
            xmp_files_free(f.release());
    }
    if (!file)
        return;
    XmpString packet(xmp_string_new());
    if (!packet || !xmp_files_get_xmp_xmpstring(file.get(), packet.get(), nullptr))
        return;
    // The text the toolkit hands out goes through the size and nesting checks once more, since
    // importPacket applies them to every packet.
    updateFromXMPPacket(xmp_string_cstr(packet.get()), xmp_string_len(packet.get()));
}

} // namespace MediaLib

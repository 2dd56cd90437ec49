/*
 * Stores clip metadata as wide text in one map and converts it to and from typed values and
 * ClipFormat. setFormat spreads a format over its keys and finishes by deriving the time format
 * from the rate it has just stored; getFormat rebuilds the format from the same keys, with
 * defaults for what is absent. Both rest on setValue and getValue, so a stored text that does not
 * convert makes getFormat throw. Resource ids come from an atomic counter that all stores share.
 */
#include "MediaMetaData.h"

#include "VynText.h"

#include <boost/lexical_cast.hpp>

#include <atomic>

namespace MediaLib {

// Rates with drop-frame counting have two entries, one for each way of counting. The map is built
// during static initialisation, so static initialisers in other source files must not rely on it
// being filled.
const std::map<Vyn::Util::TimeCodeFormat, std::wstring> kTCFToWStringName = {
    {Vyn::Util::tcf23_976, L"23976Timecode"},
    {Vyn::Util::tcf24, L"24Timecode"},
    {Vyn::Util::tcf25, L"25Timecode"},
    {Vyn::Util::tcf29_97, L"2997NonDropTimecode"},
    {Vyn::Util::tcf30, L"30Timecode"},
    {Vyn::Util::tcf47_95, L"4795Timecode"},
    {Vyn::Util::tcf48, L"48Timecode"},
    {Vyn::Util::tcf50, L"50Timecode"},
    {Vyn::Util::tcf59_94, L"5994NonDropTimecode"},
    {Vyn::Util::tcf60, L"60Timecode"},
    {Vyn::Util::tcf95_9, L"9590Timecode"},
    {Vyn::Util::tcf96, L"96Timecode"},
    {Vyn::Util::tcf100, L"100Timecode"},
    {Vyn::Util::tcf119_88, L"11988NonDropTimecode"},
    {Vyn::Util::tcf120, L"120Timecode"},
    {Vyn::Util::tcf29_97DF, L"2997DropTimecode"},
    {Vyn::Util::tcf59_94DF, L"5994DropTimecode"},
    {Vyn::Util::tcf119_88DF, L"11988DropTimecode"},
};

// getFormat compares the stored text with these exactly, so a changed spelling would no longer
// recognise colour spaces stored before.
const wchar_t* const kXMPDMRec601 = L"CCIR-601";
const wchar_t* const kXMPDMRec709 = L"CCIR-709";
const wchar_t* const kXMPDMRec2020_VynFudge = L"BT-2020";

namespace {
std::atomic<int32_t> gDummyResourceId{1};
}

boost::filesystem::path widePath(const std::wstring& text)
{
    return boost::filesystem::path(Vyn::Util::Text::wide_to_utf8(text));
}

std::wstring pathWide(const boost::filesystem::path& path)
{
    return Vyn::Util::Text::utf8_to_wide(path.string().c_str());
}

// Replaces any earlier value of the key. A bool is stored as "1" or "0", the form that
// getValue<bool> reads back.
template <typename T>
void MetaDataStore::setValue(const std::wstring& key, const T& value)
{
    mValues[key] = boost::lexical_cast<std::wstring>(value);
}

template <>
void MetaDataStore::setValue<std::wstring>(const std::wstring& key, const std::wstring& value)
{
    mValues[key] = value;
}

// The default covers a missing key and an empty text, but not a malformed one: for a bool, "1"
// converts while "TRUE" throws.
template <typename T>
T MetaDataStore::getValue(const std::wstring& key, const T& defaultValue) const
{
    auto it = mValues.find(key);
    if (it == mValues.end() || it->second.empty())
        return defaultValue;
    return boost::lexical_cast<T>(it->second);
}

// The template bodies are visible in this source file alone, so other files can link just the
// types instantiated here. A new value type needs its own line in this list.
template void MetaDataStore::setValue<bool>(const std::wstring&, const bool&);
template void MetaDataStore::setValue<unsigned short>(const std::wstring&, const unsigned short&);
template void MetaDataStore::setValue<unsigned int>(const std::wstring&, const unsigned int&);
template void MetaDataStore::setValue<long long>(const std::wstring&, const long long&);
template void MetaDataStore::setValue<unsigned long long>(const std::wstring&, const unsigned long long&);
template bool MetaDataStore::getValue<bool>(const std::wstring&, const bool&) const;
template unsigned short MetaDataStore::getValue<unsigned short>(const std::wstring&, const unsigned short&) const;
template unsigned int MetaDataStore::getValue<unsigned int>(const std::wstring&, const unsigned int&) const;
template long long MetaDataStore::getValue<long long>(const std::wstring&, const long long&) const;
template unsigned long long MetaDataStore::getValue<unsigned long long>(const std::wstring&,
                                                                        const unsigned long long&) const;

// Never converts, so unlike getValue it cannot throw boost::bad_lexical_cast.
std::wstring MetaDataStore::text(const wchar_t* key, const wchar_t* fallback) const
{
    auto it = mValues.find(key);
    if (it == mValues.end() || it->second.empty())
        return fallback;
    return it->second;
}

void MetaDataStore::setFormat(const ClipFormat& f)
{
    using Vyn::Util::Text::utf8_to_wide;
    const ImageFormat& im = f.image;
    setValue<unsigned>(L"MediaLib:imageCodec", im.type);
    setValue<unsigned>(L"MediaLib:imageFourCC", im.fourCC);
    setValue<unsigned>(L"MediaLib:imageWidth", im.width);
    setValue<unsigned>(L"MediaLib:imageHeight", im.height);
    // A row size of 0 means the natural one for the codec and width. The computed size is stored,
    // so getFormat returns that number and not the 0 that was passed in.
    uint32_t rowBytes = im.rowSize ? im.rowSize : ImageFormat::naturalRowSize(im.type, im.width);
    setValue<unsigned>(L"MediaLib:imageRowSize", rowBytes);
    setValue<unsigned>(L"MediaLib:imageOrientation", im.orientation);
    setValue<unsigned>(L"MediaLib:imageFlags", im.flags);
    setValue<std::wstring>(L"MediaLib:imageEncodingParameters", utf8_to_wide(im.encodingParameters.c_str()));
    setValue<unsigned>(L"MediaLib:EOTF", im.eotf);
    setValue<unsigned>(L"MediaLib:MaxCLL", im.maxCLL);
    setValue<unsigned>(L"MediaLib:MaxFALL", im.maxFALL);
    im.colourVolume.toMetaStore(this);
    // The cast selects the instantiated unsigned long long form. getFormat casts back to int64_t,
    // so the value survives the round trip.
    setValue<unsigned long long>(L"MediaLib:videoFrameDuration", (unsigned long long)f.frameDuration);
    setValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", (unsigned long long)f.frameDurationScale);
    setValue<unsigned>(L"MediaLib:videoContainer", f.container);
    setValue<unsigned>(L"MediaLib:videoFlags", f.videoFlags);
    setValue<unsigned>(L"MediaLib:videoStereoMode", uint32_t(f.stereoMode));
    setValue<unsigned>(L"MediaLib:audioCodec", f.audio.type);
    setValue<unsigned>(L"MediaLib:audioChannelCount", f.audio.channels);
    setValue<unsigned>(L"MediaLib:audioSampleRate", f.audio.sampleRate);
    setValue<bool>(L"MediaLib:audioBigEndian", f.audio.bigEndian);
    setValue<std::wstring>(L"MediaLib:audioEncodingParameters", utf8_to_wide(f.audio.encodingParameters.c_str()));
    switch (im.colourspace) {
    case ImageFormat::Rec601:
        setValue<std::wstring>(L"xmpDM:videoColorSpace", kXMPDMRec601);
        break;
    case ImageFormat::Rec709:
        setValue<std::wstring>(L"xmpDM:videoColorSpace", kXMPDMRec709);
        break;
    case ImageFormat::Rec2020:
        setValue<std::wstring>(L"xmpDM:videoColorSpace", kXMPDMRec2020_VynFudge);
        break;
    default:
        break;
    }
    // Orders 1 and 4 share one text, and getFormat reads it as 1, so 4 does not come back as 4.
    // Values outside 1 to 4 store the unknown text, which reads back as 0.
    const wchar_t* order = L"Unknown field order";
    switch (im.fieldOrder) {
    case 1:
    case 4:
        order = L"Progressive";
        break;
    case 2:
        order = L"Upper";
        break;
    case 3:
        order = L"Lower";
        break;
    default:
        break;
    }
    setValue<std::wstring>(L"xmpDM:videoFieldOrder", order);
    // Must follow the frame duration and scale above, because it reads both from the map and not
    // from f.
    updateTimeCodeFormat();
}

// Fills the caller's format field by field. When a stored text does not convert, the exception
// leaves f partly filled, so callers that catch it should not use f.
void MetaDataStore::getFormat(ClipFormat& f) const
{
    using Vyn::Util::Text::wide_to_utf8;
    ImageFormat& im = f.image;
    im.type = ImageFormat::Formats(getValue<unsigned>(L"MediaLib:imageCodec", 0));
    im.fourCC = getValue<unsigned>(L"MediaLib:imageFourCC", 0);
    im.width = getValue<unsigned>(L"MediaLib:imageWidth", 0);
    im.height = getValue<unsigned>(L"MediaLib:imageHeight", 0);
    im.rowSize = getValue<unsigned>(L"MediaLib:imageRowSize", 0);
    im.orientation = uint8_t(getValue<unsigned>(L"MediaLib:imageOrientation", 0));
    im.flags = getValue<unsigned>(L"MediaLib:imageFlags", 0);
    im.encodingParameters = wide_to_utf8(getImageEncodingParameters());
    f.frameDuration = (int64_t)getValue<unsigned long long>(L"MediaLib:videoFrameDuration", 0);
    // The scale defaults to 1, not 0, so that it can still serve as a divisor when the key is
    // missing.
    f.frameDurationScale = (int64_t)getValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", 1);
    f.container = getValue<unsigned>(L"MediaLib:videoContainer", 0);
    f.videoFlags = getValue<unsigned>(L"MediaLib:videoFlags", 0);
    f.stereoMode = int32_t(getValue<unsigned>(L"MediaLib:videoStereoMode", 0));
    f.audio.type = getValue<unsigned>(L"MediaLib:audioCodec", 0);
    f.audio.channels = getValue<unsigned>(L"MediaLib:audioChannelCount", 0);
    f.audio.sampleRate = getValue<unsigned>(L"MediaLib:audioSampleRate", 0);
    f.audio.bigEndian = getValue<bool>(L"MediaLib:audioBigEndian", false);
    f.audio.encodingParameters = wide_to_utf8(getAudioEncodingParameters());
    // An absent or unrecognised text matches no branch and leaves im.colourspace as the caller had
    // it; the other format fields read here directly fall back to fixed defaults.
    const std::wstring cs = getImageColourspace();
    if (cs == kXMPDMRec601)
        im.colourspace = ImageFormat::Rec601;
    else if (cs == kXMPDMRec709)
        im.colourspace = ImageFormat::Rec709;
    else if (cs == kXMPDMRec2020_VynFudge)
        im.colourspace = ImageFormat::Rec2020;
    im.eotf = getValue<unsigned>(L"MediaLib:EOTF", 0);
    // The defaults 1000 and 50 apply when the keys are missing; a stored 0 is kept as 0. The cast
    // keeps the low 16 bits.
    im.maxCLL = uint16_t(getValue<unsigned>(L"MediaLib:MaxCLL", 1000));
    im.maxFALL = uint16_t(getValue<unsigned>(L"MediaLib:MaxFALL", 50));
    im.colourVolume.fromMetaStore(this);
    const std::wstring order = getFieldOrder();
    if (order == L"Upper")
        im.fieldOrder = 2;
    else if (order == L"Lower")
        im.fieldOrder = 3;
    else if (order == L"Progressive")
        im.fieldOrder = 1;
    else
        im.fieldOrder = 0;
}

// Starts from a freshly constructed ClipFormat, so a colour space that is not recognised keeps
// that type's initial value.
ClipFormat MetaDataStore::getFormat() const
{
    ClipFormat f;
    getFormat(f);
    return f;
}

// One codec key is enough, so a store that describes just sound or just picture counts. Presence
// alone is tested: a key with the value 0 or an empty text also gives true.
bool MetaDataStore::hasFormat() const
{
    return hasKey(L"MediaLib:imageCodec") || hasKey(L"MediaLib:audioCodec");
}

void MetaDataStore::updateTimeCodeFormat()
{
    unsigned long long duration = getValue<unsigned long long>(L"MediaLib:videoFrameDuration", 0);
    unsigned long long scale = getValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", 1);
    // Without a usable rate nothing is derived; a duration of 0 would also divide by zero below.
    if (duration == 0 || scale == 0)
        return;
    // A time format already stored wins, even when the frame rate has changed since.
    if (!getTimeCodeFormat().empty())
        return;
    // Read at this moment, so "MediaLib:isDropFrame" has to be stored before setFormat to
    // influence the result.
    bool drop = getIsDropFrame();
    // Frames per second is scale over duration: 30000 / 1001 gives about 29.97. That rate exists
    // with and without drop-frame counting, so the flag is passed along with it.
    Vyn::Util::TimeCodeFormat tcf = Vyn::Util::tcfFromFps(double(scale) / double(duration), drop);
    setValue<std::wstring>(L"xmpDM:timeFormat", tcfToTCFormat(tcf));
}

void MetaDataStore::setDummyResourceId()
{
    // fetch_add returns the old value, so the first call in a process sees 1 and stores "2D", the
    // next "3D". The atomic step gives concurrent callers different numbers, but counting restarts
    // with the process, so ids from separate runs can coincide.
    int32_t id = gDummyResourceId.fetch_add(1) + 1;
    setValue<std::wstring>(L"MediaLib:resourceId", boost::lexical_cast<std::wstring>((long long)id) + L"D");
}

} // namespace MediaLib

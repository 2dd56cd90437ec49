// The streaming input's encoding modes: reading the encoding-parameter text, selecting a preset,
// turning a preset into a clip format, the preset list and the bitrate ranges.
#include "StreamingDevice.h"

#include "ComString.h"

#include <cstdint>
#include <limits>

namespace MediaLib {

namespace {

// The array parameter holds four characters and the terminator, so a code of any other length does
// not compile.
constexpr uint32_t fcc(const char (&c)[5]) { return fourCC(c); }

constexpr unsigned kUnknownMode = vynStreamingDisplayModeUnknown;

// Duration over scale is the length of one frame in seconds: 1001 over 30000 means 29.97 frames a
// second. Interlaced rows count whole frames, not fields, so e59i has the same pair as e29p and
// differs only in the flag.
struct RateRow {
    uint32_t code;
    int64_t duration;
    int64_t scale;
    bool interlaced;
};

const RateRow kRates[] = {
    {fcc("e23p"), 1001, 24000, false}, {fcc("e24p"), 1000, 24000, false}, {fcc("e25p"), 1000, 25000, false},
    {fcc("e29p"), 1001, 30000, false}, {fcc("e30p"), 1000, 30000, false}, {fcc("e50p"), 1000, 50000, false},
    {fcc("e59p"), 1001, 60000, false}, {fcc("e60p"), 1000, 60000, false}, {fcc("e50i"), 1000, 25000, true},
    {fcc("e59i"), 1001, 30000, true},  {fcc("e60i"), 1000, 30000, true},
};

// Keyed by the detected display mode; hd picks the class minimum, 2000 when set and 1000 when not.
// A display mode without a row makes the bitrate query fail.
struct BaseRateRow {
    uint32_t displayMode;
    unsigned base;
    bool hd;
};

const BaseRateRow kBaseRates[] = {
    {fcc("Hp25"), 8500, true},  {fcc("Hp29"), 8500, true},  {fcc("Hp30"), 8500, true},  {fcc("23ps"), 8500, true},
    {fcc("24ps"), 8500, true},  {fcc("Hi50"), 8500, true},  {fcc("Hi59"), 8500, true},  {fcc("Hi60"), 8500, true},
    {fcc("Hp50"), 10000, true}, {fcc("Hp59"), 10000, true}, {fcc("Hp60"), 10000, true}, {fcc("hp50"), 5500, true},
    {fcc("hp59"), 5500, true},  {fcc("hp60"), 5500, true},  {fcc("ntsc"), 3500, false}, {fcc("pal "), 3500, false},
    {fcc("ntsp"), 4500, false}, {fcc("palp"), 4500, false},
};

// 0 in a column stands for the base rate (current) or the class minimum (minimum).
struct PresetRateRow {
    unsigned current;
    unsigned minimum;
    unsigned maximum;
};

// Indexed directly by preset id, so the order of the rows matters, and the id limit of 6 in the
// bitrate query has to change together with their number.
const PresetRateRow kPresetRates[] = {
    {0, 0, 20000}, {0, 0, 20000}, {4000, 0, 5000}, {5000, 0, 10000}, {1200, 1000, 1500}, {5000, 0, 8000}, {6000, 0, 20000},
};

// Clears the value first, so a caller that ignores the result works with 0 if the driver fails
// without writing. The clip format conversion relies on this: a frame rate left at 0 matches no
// row and is refused.
bool readInt(IVynStreamingVideoEncodingMode* mode, uint32_t code, int64_t& value)
{
    value = 0;
    return mode->GetInt(code, &value) == S_OK;
}

} // namespace

// Counts semicolons to know which field a digit belongs to: "1;3;5500" gives 1, 3 and 5500, and an
// empty text succeeds with three zeros. The output is written only on success, so callers must
// test the result before they look at the fields.
bool readStreamingEncodingParameters(const std::string& text, uint32_t fields[3])
{
    uint64_t values[3] = {0, 0, 0};
    size_t index = 0;
    for (char c : text) {
        if (c == ';') {
            ++index;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        if (index == 3)
            return false;
        if (index > 3)
            continue;
        values[index] = values[index] * 10 + uint64_t(c - '0');
        // Testing after each digit keeps the 64-bit value from wrapping, however long the text is:
        // at most 4294967295 is ever carried into the next multiplication by ten.
        if (values[index] > std::numeric_limits<uint32_t>::max())
            return false;
    }
    for (int i = 0; i < 3; ++i)
        fields[i] = uint32_t(values[i]);
    return true;
}

// An empty text selects the first preset offered for the display mode; any other text must have
// version 1 and name a preset id in that mode's list. The result is either the driver's preset or
// a mutable copy with the requested bitrate, and the caller releases it in both cases. Null covers
// an unbound input, bad text, an unknown preset and driver failures alike.
IVynStreamingVideoEncodingMode* StreamingDeviceInput::getEncodingModeForParameters(const std::string& text,
                                                                                    bool applyToEncoder)
{
    if (!mDriverInput)
        return nullptr;
    IVynStreamingVideoEncodingModePresetIterator* it = nullptr;
    if (text.empty()) {
        unsigned display = detectedModeLocked();
        // Without an input signal the default choice still works, because the default display mode
        // stands in. The path for a non-empty text below gives up instead.
        if (display == kUnknownMode)
            display = kStreamingDefaultDisplayMode;
        if (mDriverInput->GetVideoEncodingModePresetIterator(display, &it) != S_OK || !it)
            return nullptr;
        IVynStreamingVideoEncodingMode* first = nullptr;
        if (it->Next(&first) != S_OK)
            first = nullptr;
        it->Release();
        return first;
    }
    uint32_t fields[3];
    // The version is looked at only after a successful read, since the array is otherwise
    // uninitialised.
    if (!readStreamingEncodingParameters(text, fields) || fields[0] != 1)
        return nullptr;
    const unsigned display = detectedModeLocked();
    if (display == kUnknownMode)
        return nullptr;
    if (mDriverInput->GetVideoEncodingModePresetIterator(display, &it) != S_OK || !it)
        return nullptr;
    IVynStreamingVideoEncodingMode* preset = nullptr;
    for (;;) {
        IVynStreamingVideoEncodingMode* next = nullptr;
        if (it->Next(&next) != S_OK || !next)
            break;
        if (uint64_t(next->GetPresetID()) == fields[1]) {
            // Leaving the loop here keeps the reference that Next handed out; presets that do not
            // match give theirs back before the next step.
            preset = next;
            break;
        }
        next->Release();
    }
    it->Release();
    if (!preset)
        return nullptr;
    int64_t bitrate = 0;
    // A preset that already has the requested bitrate needs no copy, and its reference passes
    // straight to the caller.
    if (readInt(preset, vynStreamingEncodingVideoBitRate, bitrate) && bitrate == int64_t(fields[2]))
        return preset;
    if (applyToEncoder && mDriverInput->SetVideoEncodingMode(preset) != S_OK) {
        preset->Release();
        return nullptr;
    }
    // The bitrate is changed on a copy, not on the driver's preset: with a preset at 5500 and the
    // text "1;3;6000", the copy of preset 3 carries 6000. The preset can be released before the
    // result is tested because the copy has its own reference.
    IVynStreamingMutableVideoEncodingMode* copy = nullptr;
    const bool made = preset->CreateMutableVideoEncodingMode(&copy) == S_OK && copy;
    preset->Release();
    if (!made)
        return nullptr;
    copy->SetInt(vynStreamingEncodingVideoBitRate, int64_t(fields[2]));
    return copy;
}

// Borrows the mode and leaves its reference with the caller. A false result for an unlisted frame
// rate comes after the image type and size have been written, so the format must not be used then.
bool StreamingDeviceInput::convertEncodingModeToClipFormat(IVynStreamingVideoEncodingMode* mode, ClipFormat& format)
{
    if (!mode)
        return false;
    format.stereoMode = 0;
    format.image.type = ImageFormat::H264;
    format.image.width = uint32_t(mode->GetDestWidth());
    format.image.height = uint32_t(mode->GetDestHeight());
    int64_t rate = 0;
    readInt(mode, vynStreamingEncodingFrameRate, rate);
    const RateRow* row = nullptr;
    for (const RateRow& r : kRates)
        if (int64_t(r.code) == rate)
            row = &r;
    if (!row)
        return false;
    format.frameDuration = row->duration;
    format.frameDurationScale = row->scale;
    // Progressive modes get 1. The guess takes no arguments and has only the format to go by, so
    // size and frame rate are filled in before it.
    format.image.fieldOrder = row->interlaced ? format.guessFieldDominance() : 1;
    int64_t bitrate = 0;
    readInt(mode, vynStreamingEncodingVideoBitRate, bitrate);
    format.image.encodingParameters =
        ImageFormat::createEncodingParameters(unsigned(mode->GetPresetID()), unsigned(bitrate));
    int64_t codec = 0;
    readInt(mode, vynStreamingEncodingAudioCodec, codec);
    if (codec == int64_t(vynStreamingAudioCodecAAC)) {
        int64_t sampleRate = 0, channels = 0, audioBitrate = 0;
        readInt(mode, vynStreamingEncodingAudioSampleRate, sampleRate);
        readInt(mode, vynStreamingEncodingAudioChannelCount, channels);
        readInt(mode, vynStreamingEncodingAudioBitRate, audioBitrate);
        format.audio.type = AudioFormat::AAC;
        format.audio.sampleRate = uint32_t(sampleRate);
        format.audio.channels = uint32_t(channels);
        format.audio.encodingParameters = AudioFormat::createEncodingParameters(unsigned(audioBitrate));
    } else {
        // Resets the audio fields so that a format used before does not keep the sound settings of
        // an earlier mode.
        format.audio.type = AudioFormat::NoAudio;
        format.audio.channels = 0;
        format.audio.sampleRate = 0;
        format.audio.bigEndian = false;
        format.audio.encodingParameters.clear();
    }
    return true;
}

// Lists the presets of the default display mode, whatever signal is detected. The list is emptied
// before the first check, so a failure leaves no old entries behind.
Errors::Error StreamingDeviceInput::getVideoModesImp(StreamingVideoMode::List& list)
{
    list.clear();
    if (!mDriverInput)
        return Errors::GeneralFailure;
    IVynStreamingVideoEncodingModePresetIterator* it = nullptr;
    if (mDriverInput->GetVideoEncodingModePresetIterator(kStreamingDefaultDisplayMode, &it) != S_OK || !it)
        return Errors::DeviceNoAnswer;
    IVynStreamingVideoEncodingMode* mode = nullptr;
    while (it->Next(&mode) == S_OK && mode) {
        StreamingVideoMode entry;
        entry.presetId = uint32_t(mode->GetPresetID());
        Com::String name;
        if (mode->GetName(name.out()) == S_OK)
            entry.name = name.toUtf8();
        int64_t bitrate = 0;
        // A bitrate that is negative or too big for 32 bits leaves the entry's 0 in place instead
        // of being cut to a wrong number.
        if (readInt(mode, vynStreamingEncodingVideoBitRate, bitrate) && bitrate >= 0
            && bitrate <= int64_t(std::numeric_limits<uint32_t>::max()))
            entry.bitrate = uint32_t(bitrate);
        list.push_back(entry);
        mode->Release();
        // Clearing the released pointer lets the loop condition stop on a Next that succeeds
        // without delivering a mode.
        mode = nullptr;
    }
    it->Release();
    return Errors::NoError;
}

// Copies the stored list without asking the driver, so it succeeds even when the list is empty.
Errors::Error StreamingDeviceInput::streamingGetVideoModes(std::vector<StreamingVideoMode>& modes)
{
    std::lock_guard<std::mutex> g(mLock);
    modes.assign(mPresets.begin(), mPresets.end());
    return Errors::NoError;
}

Errors::Error StreamingDeviceInput::streamingGetDefaultEncodingParameters(std::string& parameters)
{
    std::lock_guard<std::mutex> g(mLock);
    if (!mDriverInput)
        return Errors::GeneralFailure;
    // The empty text asks for the first preset. That path returns before anything is applied to
    // the encoder, and the lock it requires is already held.
    IVynStreamingVideoEncodingMode* mode = getEncodingModeForParameters(std::string(), false);
    if (!mode)
        return Errors::DeviceNoAnswer;
    int64_t bitrate = 0;
    const bool read = readInt(mode, vynStreamingEncodingVideoBitRate, bitrate);
    if (read)
        parameters = ImageFormat::createEncodingParameters(unsigned(mode->GetPresetID()), unsigned(bitrate));
    mode->Release();
    return read ? Errors::NoError : Errors::DeviceNoAnswer;
}

// Reports what the encoder is set to now, whereas the variant with parameters works out what a
// given text would select.
Errors::Error StreamingDeviceInput::streamingGetCurrentMode(ClipFormat& format)
{
    std::lock_guard<std::mutex> g(mLock);
    if (!mDriverInput)
        return Errors::GeneralFailure;
    IVynStreamingVideoEncodingMode* mode = nullptr;
    if (mDriverInput->GetCurrentVideoEncodingMode(&mode) != S_OK || !mode)
        return Errors::DeviceNoAnswer;
    const bool converted = convertEncodingModeToClipFormat(mode, format);
    mode->Release();
    return converted ? Errors::NoError : Errors::DeviceNoAnswer;
}

Errors::Error StreamingDeviceInput::streamingGetCurrentModeForParameters(const std::string& parameters,
                                                                          ClipFormat& format)
{
    std::lock_guard<std::mutex> g(mLock);
    if (!mDriverInput)
        return Errors::GeneralFailure;
    IVynStreamingVideoEncodingMode* mode = getEncodingModeForParameters(parameters, false);
    // Passing false above keeps this a pure query: the encoder's current mode is not changed.
    if (!mode)
        return Errors::DeviceNoAnswer;
    const bool converted = convertEncodingModeToClipFormat(mode, format);
    mode->Release();
    if (!converted)
        return Errors::DeviceNoAnswer;
    // Replaces the text built by the conversion with the caller's own, so the two compare equal
    // even if the caller's has extra fields that the built one lacks.
    format.image.encodingParameters = parameters;
    return Errors::NoError;
}

// The figures come from the constant tables, chosen by display mode and preset id; the bitrate in
// the text plays no part. For 'hp50', preset 2 gives 4000, 2000 and 5000, while preset 0 gives
// 5500, 2000 and 20000.
Errors::Error StreamingDeviceInput::streamingGetCurrentBitrateInfoForParameters(const std::string& parameters,
                                                                                 unsigned& current, unsigned& minimum,
                                                                                 unsigned& maximum)
{
    const unsigned display = getCurrentDetectedVideoInputMode();
    if (display == kUnknownMode)
        return Errors::DeviceNoAnswer;
    uint32_t fields[3];
    if (!readStreamingEncodingParameters(parameters, fields) || fields[0] != 1)
        return Errors::DeviceNoAnswer;
    minimum = 0;
    const BaseRateRow* base = nullptr;
    for (const BaseRateRow& r : kBaseRates)
        if (r.displayMode == display)
            base = &r;
    // Guards the array access below, as the preset id comes unchecked from the text. On this
    // failure minimum is already 0, while current and maximum are untouched.
    if (!base || fields[1] > 6)
        return Errors::DeviceNoAnswer;
    const PresetRateRow& row = kPresetRates[fields[1]];
    current = row.current ? row.current : base->base;
    minimum = row.minimum ? row.minimum : (base->hd ? 2000 : 1000);
    maximum = row.maximum;
    return Errors::NoError;
}

} // namespace MediaLib

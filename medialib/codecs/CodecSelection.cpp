/*
 * Picks a codec by looking up the source format in a switch whose rows list target groups in order
 * of preference. walk takes the first group with a target in the accepted list and calls that
 * group's make function, so the caller gets a ready-made object, sometimes two codecs joined by
 * combined. The getImageCodec overloads stop there, while getImageCodecForConvert also runs Init,
 * checks the resulting format and falls back to a route through an intermediate format. The audio
 * side has no table: it searches the accepted list for a partner format and leaves creation to the
 * AudioToolbox classes. No state survives a call.
 */
#include "CodecSelection.h"

#include "AVFoundationCodec.h"
#include "AudioToolboxCodecs.h"
#include "InterFrameDecoder.h"
#include "IntraFrameCodecs.h"
#include "MJPGDecoder.h"

#include <algorithm>
#include <initializer_list>

namespace MediaLib {
namespace Transcoding {

namespace {

using F = ImageFormat::Formats;

bool holds(const TFormatList<ImageFormat>& list, uint32_t code)
{
    return std::any_of(list.begin(), list.end(), [code](const ImageFormat& f) { return f.type == code; });
}

// The first target of the row that the list holds; 0 when none.
uint32_t firstHeld(std::initializer_list<uint32_t> row, const TFormatList<ImageFormat>& list)
{
    // The row decides, not the list: for the row BGRA8Bit, YUV10Bit and a list holding YUV10Bit,
    // BGRA8Bit the result is BGRA8Bit.
    for (uint32_t t : row)
        if (holds(list, t))
            return t;
    // Zero doubles as "none", which walk relies on, so a row must not name a format whose code is
    // 0.
    return 0;
}

CodecPtr conversion(uint32_t from, uint32_t to, bool clamp = false)
{
    return std::make_shared<VynPixelConversionCodec>(from, to, clamp);
}

CodecPtr combined(CodecPtr a, CodecPtr b) { return std::make_shared<CombinedCodec>(std::move(a), std::move(b)); }

bool isOneOf(uint32_t code, std::initializer_list<uint32_t> set)
{
    return std::find(set.begin(), set.end(), code) != set.end();
}

// Walks one row: each entry is a group of targets sharing a recipe; groups in row order.
struct Group {
    // Refers to an array that lives just until the end of the full expression, so rows are written
    // inside the walk call and must not be stored.
    std::initializer_list<uint32_t> targets;
    // A plain function pointer that receives source and target alone; whatever else a recipe needs
    // has to be fixed in the function itself.
    CodecPtr (*make)(uint32_t source, uint32_t target);
};

CodecPtr walk(uint32_t source, std::initializer_list<Group> row, const TFormatList<ImageFormat>& list)
{
    // An earlier group beats a later one even if both match. From YUV8Bit with DVCPRO and R10B
    // accepted, the conversion to R10B is made and no encoder.
    for (const Group& g : row) {
        uint32_t t = firstHeld(g.targets, list);
        if (t != 0)
            return g.make(source, t);
    }
    return nullptr;
}

CodecPtr makeConversion(uint32_t s, uint32_t t) { return conversion(s, t); }
CodecPtr makeClamped(uint32_t s, uint32_t t) { return conversion(s, t, true); }
CodecPtr makeVTEncoder(uint32_t s, uint32_t t) { return std::make_shared<VideoToolboxEncoder>(s, t); }
CodecPtr makeVTDecoder(uint32_t s, uint32_t t) { return std::make_shared<VideoToolboxDecoder>(s, t); }
CodecPtr makeMJPEG(uint32_t, uint32_t t) { return std::make_shared<MJPGDecoder>(F(t)); }
// Ignores both codes because its row has a single source and a single target; a second target
// there would need a recipe that looks at its argument.
CodecPtr makeAVFoundation(uint32_t, uint32_t)
{
    return std::make_shared<AVFoundationDecoder>(ImageFormat::DVCPRO, ImageFormat::YUV8Bit);
}
// Goes through YUV8Bit: the pixels are converted first and the encoder is built for YUV8Bit input,
// not for BGRA8Bit.
CodecPtr makeBGRAToDV(uint32_t, uint32_t t)
{
    return combined(conversion(F::BGRA8Bit, F::YUV8Bit), makeVTEncoder(F::YUV8Bit, t));
}
CodecPtr makeRGB10ToVT(uint32_t, uint32_t t)
{
    return combined(conversion(F::RGB10Bit, F::R10B), makeVTEncoder(F::R10B, t));
}
// The decoder is asked for R10B and a conversion makes RGB10Bit of it. The target argument is
// unused since the group lists RGB10Bit alone.
CodecPtr makeVTDecoderTo19(uint32_t s, uint32_t)
{
    return combined(makeVTDecoder(s, F::R10B), conversion(F::R10B, F::RGB10Bit));
}

CodecPtr lookup(uint32_t source, const TFormatList<ImageFormat>& list)
{
    switch (source) {
    case F::YUV8Bit:
        return walk(source,
                    {{{F::BGRA8Bit, F::YUV10Bit, F::R10b, F::R10B}, makeConversion},
                     {{F::DVCPRO, F::PRORES422, F::PRORES422HQ, F::PRORES422LT, F::PRORES422PROXY, F::PRORES4444,
                       F::PRORES4444XQ},
                      makeVTEncoder}},
                    list);
    case F::YUV10Bit:
        return walk(source,
                    {{{F::BGRA8Bit, F::R10b, F::R10B, F::R10l, F::R10L, F::RGB10Bit, F::YUV8Bit}, makeConversion},
                     {{F::PRORES422, F::PRORES422HQ, F::PRORES422LT, F::PRORES422PROXY, F::PRORES4444,
                       F::PRORES4444XQ},
                      makeVTEncoder}},
                    list);
    case F::BGRA8Bit:
        return walk(source,
                    {{{F::YUV8Bit, F::YUV10Bit, F::RGB10Bit, F::R10b, F::R10B, F::R10l, F::R10L}, makeConversion},
                     {{F::DVCPRO}, makeBGRAToDV}},
                    list);
    case F::RGB10Bit:
        return walk(source,
                    {{{F::R10b, F::R10B, F::BGRA8Bit}, makeConversion},
                     {{F::YUV10Bit, F::YUV8Bit}, makeClamped},
                     {{F::PRORES4444, F::PRORES4444XQ}, makeRGB10ToVT}},
                    list);
    case F::R10l:
    case F::R10L:
    case F::R10b:
    case F::R10B:
        return walk(source, {{{F::RGB10Bit, F::BGRA8Bit, F::YUV10Bit, F::YUV8Bit}, makeConversion}}, list);
    case F::MJPEG:
        return walk(source, {{{F::BGRA8Bit, F::YUV8Bit}, makeMJPEG}}, list);
    case F::DVCPRO:
        return walk(source, {{{F::YUV8Bit}, makeAVFoundation}}, list);
    case F::PRORES422:
    case F::PRORES422HQ:
    case F::PRORES422LT:
    case F::PRORES422PROXY:
        return walk(source, {{{F::YUV10Bit, F::YUV8Bit}, makeVTDecoder}}, list);
    // RGB10Bit stands in its own group ahead of the YUV targets, so it wins whenever it is
    // accepted, although it costs a second codec.
    case F::PRORES4444:
    case F::PRORES4444XQ:
        return walk(source, {{{F::RGB10Bit}, makeVTDecoderTo19}, {{F::YUV10Bit, F::YUV8Bit}, makeVTDecoder}}, list);
    // The accepted list is not consulted here. A caller that needs an exact output format must
    // compare ToImage after Init, as getImageCodecForConvert does.
    case F::H264:
    case F::HEVC:
        if (InterFrameDecoder::SupportsFormat(source))
            return std::make_shared<InterFrameDecoder>(F(source));
        return nullptr;
    default:
        return nullptr;
    }
}

// Just the type is filled in, which is enough because holds compares nothing else.
TFormatList<ImageFormat> oneImage(uint32_t code)
{
    ImageFormat f;
    f.type = F(code);
    return {f};
}

} // namespace

bool getImageCodec(uint32_t source, const TFormatList<ImageFormat>& accepted, CodecPtr& codec)
{
    // Made in a local first, so a failed lookup leaves the caller's codec alone. If that codec was
    // already set, the result is still true; pass an empty pointer to learn whether one was made.
    CodecPtr made = lookup(source, accepted);
    if (made)
        codec = std::move(made);
    return bool(codec);
}

bool getImageCodec(uint32_t source, uint32_t target, CodecPtr& codec)
{
    return getImageCodec(source, oneImage(target), codec);
}

bool getImageCodecForConvert(uint32_t source, uint32_t target, CodecPtr& codec, int32_t streamId,
                             ICodecParameters* parameters)
{
    CodecPtr direct;
    if (getImageCodec(source, target, direct)) {
        // A table hit is not enough: Init may fail, or the codec may settle on another output. In
        // both cases it is dropped and the two-step route starts with a new codec.
        if (direct->Init(streamId, parameters, 1) && direct->ToImage() == target) {
            codec = direct;
            return true;
        }
    }
    // Intermediate formats for the two-step route. MJPEG to YUV10Bit has no direct entry, so MJPEG
    // is decoded to BGRA8Bit, the first match in its row, and then converted to YUV10Bit.
    TFormatList<ImageFormat> middle;
    for (uint32_t c : {F::YUV8Bit, F::YUV10Bit, F::YV12, F::YUV420, F::NV12, F::BGRA8Bit})
        middle.push_back(oneImage(c).front());
    CodecPtr first;
    if (!getImageCodec(source, middle, first) || !first->Init(streamId, parameters, 1))
        return false;
    CodecPtr second;
    // The second step starts from what the first codec reports after its Init, which may differ
    // from the format asked for.
    if (!getImageCodec(first->ToImage(), target, second) || !second->Init(streamId, parameters, 1))
        return false;
    codec = combined(first, second);
    return true;
}

bool getAudioCodec(const AudioFormat& source, const TFormatList<AudioFormat>& accepted, CodecPtr& codec)
{
    // Returns a pointer into accepted, valid as long as that list. The whole entry, not just its
    // type, is passed on to Create.
    auto find = [&accepted](uint32_t type) -> const AudioFormat* {
        for (const AudioFormat& f : accepted)
            if (f.type == type)
                return &f;
        return nullptr;
    };
    CodecPtr made;
    if (isOneOf(source.type,
                {AudioFormat::pcm16bit, AudioFormat::pcm8bit, AudioFormat::pcm32bit, AudioFormat::pcm24bit})) {
        if (const AudioFormat* aac = find(AudioFormat::AAC))
            made = AudioToolboxEncoder::Create(source, *aac);
    } else if (source.type == AudioFormat::AAC) {
        // Tried in this order, 32 bit before 24, 16 and 8, whatever the order of the accepted
        // list. The search ends at the first one accepted, even if Create then returns nothing.
        for (uint32_t t : {AudioFormat::pcm32bit, AudioFormat::pcm24bit, AudioFormat::pcm16bit, AudioFormat::pcm8bit})
            if (const AudioFormat* pcm = find(t)) {
                made = AudioToolboxDecoder::Create(source, *pcm);
                break;
            }
    }
    if (made)
        codec = std::move(made);
    return bool(codec);
}

bool getAudioCodec(const AudioFormat& source, const AudioFormat& target, CodecPtr& codec)
{
    return getAudioCodec(source, TFormatList<AudioFormat>{target}, codec);
}

} // namespace Transcoding
} // namespace MediaLib

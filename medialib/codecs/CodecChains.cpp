/*
 * Builds the chains of nodes between a clip, its consumer and a file writer. Both builders start
 * from an empty first and last pair and grow it at the tail through AppendNodes, pictures before
 * sound, with most nodes wrapping a codec picked by getImageCodec or getAudioCodec. A node made on
 * trial belongs to no chain, so it has to be torn down separately: Spare does this for the
 * decoder's trials, direct tearDown calls do it for the encoder's. Failures after nodes were
 * appended go through fail, which takes down the chain so far. A start-up step registers both
 * builders with the pipeline.
 */
#include "CodecChains.h"

#include "AudioChannelMixer.h"
#include "CodecNodes.h"
#include "CodecSelection.h"
#include "FileWriter.h"
#include "IntraFrameCodecs.h"
#include "MediaClip.h"
#include "MediaLibEntry.h"
#include "MediaStream.h"
#include "Transcoding.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace MediaLib {
namespace Transcoding {

namespace {

using F = ImageFormat::Formats;

bool holdsImage(const TFormatList<ImageFormat>& list, uint32_t code)
{
    return std::any_of(list.begin(), list.end(), [code](const ImageFormat& f) { return f.type == code; });
}

TFormatList<ImageFormat> imageList(std::initializer_list<uint32_t> codes)
{
    TFormatList<ImageFormat> list;
    for (uint32_t c : codes) {
        ImageFormat f;
        f.type = F(c);
        list.push_back(f);
    }
    return list;
}

void tearDown(const MediaNodePtr& node)
{
    if (node)
        node->destroyHub();
}

// Nodes made but not (yet) part of the chain, torn down unless kept.
class Spare {
public:
    // Runs when buildDecoderChain returns, on success as well as on failure, so rejected trial
    // decoders do not linger. Nodes that joined the chain must have been passed to keep before
    // that, or the finished chain would lose them here.
    ~Spare()
    {
        for (const MediaNodePtr& n : mNodes)
            tearDown(n);
    }
    void add(const MediaNodePtr& n)
    {
        if (n)
            mNodes.push_back(n);
    }
    void keep(const MediaNodePtr& n) { mNodes.erase(std::remove(mNodes.begin(), mNodes.end(), n), mNodes.end()); }

private:
    std::vector<MediaNodePtr> mNodes;
};

// Tears down from the head, so first must still be set when tearDown runs and is cleared only
// afterwards. An empty chain is fine, because tearDown skips null.
Errors::Error fail(MediaNodePtr& first, MediaNodePtr& last)
{
    last.reset();
    tearDown(first);
    first.reset();
    return Errors::GeneralFailure;
}

// Without a codec the answer is 0 and node stays as it was, so callers pass in an empty node and
// test it afterwards.
uint32_t decoderNode(const CodecPtr& codec, const std::shared_ptr<Clip>& clip, uint32_t threads, MediaNodePtr& node)
{
    if (!codec)
        return 0;
    node = MediaNode::create<DecoderBase>(codec, clip, threads);
    return codec->ToImage();
}

bool isH26x(uint32_t code) { return code == F::H264 || code == F::HEVC; }

bool isEightBitRgb(uint32_t code) { return code == F::RGB8Bit || code == F::RGBA8Bit; }

// The order of codes sets the preference, not the order of the list: with BGRA8Bit named first, a
// list of YUV8Bit and BGRA8Bit gives BGRA8Bit.
uint32_t firstHeldImage(std::initializer_list<uint32_t> codes, const TFormatList<ImageFormat>& list)
{
    for (uint32_t c : codes)
        if (holdsImage(list, c))
            return c;
    return 0;
}

int64_t heightDifference(const ClipFormat& a, const ClipFormat& b)
{
    return std::llabs(int64_t(a.image.height) - int64_t(b.image.height));
}

// Heights agree when they are equal or differ by exactly the source's allowance, in either
// direction. With an allowance of 8, 1080 and 1088 agree but 1080 and 1084 do not. The target's
// own allowance is not consulted.
bool heightsAgree(const ClipFormat& source, const ClipFormat& target)
{
    int64_t d = heightDifference(source, target);
    return d == 0 || d == int64_t(source.image.heightAllowance);
}

uint32_t packing(const ImageFormat& f) { return f.flags & ImageFormat::PackingMask; }

} // namespace

// Only the joint to the existing chain is made here. When newFirst and newLast are different
// nodes, the caller must already have linked them to each other; for a single node the same
// pointer is passed twice.
void AppendNodes(MediaNodePtr& first, MediaNodePtr& last, const MediaNodePtr& newFirst, const MediaNodePtr& newLast)
{
    if (last)
        last->setOutputNode(newFirst);
    else
        first = newFirst;
    last = newLast;
}

// The node gets no clip, so DecoderBase never calls the codec's Init. This suits stages that need
// no stream parameters, such as the conversion behind an H.264 decoder.
uint32_t getImageDecoder(uint32_t source, const TFormatList<ImageFormat>& accepted, MediaNodePtr& node,
                         uint32_t threads)
{
    CodecPtr codec;
    getImageCodec(source, accepted, codec);
    return decoderNode(codec, nullptr, threads, node);
}

uint32_t getImageDecoder(uint32_t source, uint32_t target, MediaNodePtr& node, uint32_t threads)
{
    return getImageDecoder(source, imageList({target}), node, threads);
}

uint32_t getImageDecoder(const std::shared_ptr<Clip>& clip, const TFormatList<ImageFormat>& accepted,
                         MediaNodePtr& node, uint32_t threads)
{
    if (!clip)
        return 0;
    CodecPtr codec;
    getImageCodec(clip->getFormat().image.type, accepted, codec);
    return decoderNode(codec, clip, threads, node);
}

uint32_t getAudioDecoder(const std::shared_ptr<Clip>& clip, const TFormatList<AudioFormat>& accepted,
                         MediaNodePtr& node)
{
    if (!clip)
        return 0;
    CodecPtr codec;
    if (!getAudioCodec(clip->getFormat().audio, accepted, codec))
        return 0;
    node = MediaNode::create<DecoderBase>(codec, clip, 1);
    return codec->ToAudio();
}

uint32_t getAudioDecoder(const AudioFormat& source, const TFormatList<AudioFormat>& accepted, MediaNodePtr& node)
{
    CodecPtr codec;
    if (!getAudioCodec(source, accepted, codec))
        return 0;
    node = MediaNode::create<DecoderBase>(codec, nullptr, 1);
    return codec->ToAudio();
}

uint32_t getAudioDecoder(const AudioFormat& source, const AudioFormat& target, MediaNodePtr& node)
{
    return getAudioDecoder(source, TFormatList<AudioFormat>{target}, node);
}

bool getImageEncoder(uint32_t source, uint32_t target, MediaNodePtr& node, uint32_t padding, uint32_t leadingPadding)
{
    CodecPtr codec;
    if (!getImageCodec(source, target, codec))
        return false;
    node = MediaNode::create<NewEncoderBase>(codec, padding, leadingPadding);
    return true;
}

bool getAudioEncoder(const AudioFormat& source, const AudioFormat& target, MediaNodePtr& node)
{
    // The mixer is a node of its own rather than a codec, and it is asked first: a pair it
    // supports never reaches the codec selection.
    if (AudioChannelMixer::supportsConversion(source, target)) {
        node = MediaNode::create<AudioChannelMixer>(target);
        return true;
    }
    CodecPtr codec;
    if (!getAudioCodec(source, target, codec))
        return false;
    node = MediaNode::create<NewEncoderBase>(codec, 0u, 0u);
    return true;
}

// Picture and sound nodes share one chain, which works because a DecoderBase passes over the kind
// of data its codec does not take. Throughout, code stays the clip's own picture format while
// current follows the format at the chain's tail.
Errors::Error buildDecoderChain(const std::shared_ptr<Clip>& clip, const TFormatList<ImageFormat>& images,
                                const TFormatList<AudioFormat>& audios, MediaNodePtr& first, MediaNodePtr& last)
{
    first.reset();
    last.reset();
    if (!clip)
        return fail(first, last);
    const ClipFormat format = clip->getFormat();
    const uint32_t code = format.image.type;
    uint32_t current = code;
    Spare spare;

    // A clip without pictures, a consumer that lists no picture formats and a format that is
    // already accepted all skip this block, leaving current equal to code.
    if (code != F::NoImage && !images.empty() && !holdsImage(images, code)) {
        if (isEightBitRgb(code)) {
            // 8-bit RGB pictures (8-bit DPX sequences) have no row in the selection: the chain
            // converts them itself, into the first of these that the consumer takes.
            const uint32_t target = firstHeldImage({F::BGRA8Bit, F::YUV10Bit, F::YUV8Bit}, images);
            if (target == 0)
                return fail(first, last);
            MediaNodePtr node;
            current = decoderNode(std::make_shared<VynPixelConversionCodec>(code, target, false), clip, 2, node);
            AppendNodes(first, last, node, node);
        } else if (!isH26x(code)) {
            MediaNodePtr node;
            uint32_t out = getImageDecoder(clip, images, node, code >= 100 && code <= 112 ? 0 : 2);
            if (!node)
                return fail(first, last);
            AppendNodes(first, last, node, node);
            current = out;
        } else {
            std::shared_ptr<MediaStream> main = clip->getMainStream();
            GenericCodecDescriptor parameters;
            // Without a main stream or its codec parameters no decoder is added and the build
            // still goes on. Setting current to BGRA8Bit also keeps the closing step below from
            // adding a node.
            if (!main || !main->getCodecParameters(F(code), parameters)) {
                current = F::BGRA8Bit;
            } else {
                MediaNodePtr decoder;
                // The first try passes an empty list, so the selection is not told what the
                // consumer takes. The decoder is used only if its output happens to be in images;
                // otherwise it stays in spare and is torn down on return.
                uint32_t out = getImageDecoder(clip, TFormatList<ImageFormat>(), decoder, 0);
                spare.add(decoder);
                bool done = false;
                if (decoder && holdsImage(images, out)) {
                    spare.keep(decoder);
                    AppendNodes(first, last, decoder, decoder);
                    current = out;
                    done = true;
                }
                if (!done) {
                    MediaNodePtr fresh;
                    // The second try decodes to a 4:2:0 format and adds a conversion from there to
                    // something the consumer takes. Both halves are needed: if the conversion
                    // cannot be made, the fresh decoder is left to spare as well.
                    out = getImageDecoder(clip, imageList({F::YV12, F::NV12, F::YUV420}), fresh, 2);
                    spare.add(fresh);
                    if (fresh && out != 0) {
                        MediaNodePtr conversion;
                        uint32_t converted = getImageDecoder(out, images, conversion, 2);
                        spare.add(conversion);
                        if (conversion && converted != 0) {
                            // The pair is linked before it is appended, since AppendNodes joins
                            // only its head to the chain.
                            fresh->setOutputNode(conversion);
                            spare.keep(fresh);
                            spare.keep(conversion);
                            AppendNodes(first, last, fresh, conversion);
                            current = converted;
                            done = true;
                        }
                    }
                }
                // Last resort: a placeholder codec takes the decoder's place, so an undecodable
                // H.264 or HEVC stream does not make the whole chain fail and the clip's sound can
                // still be handled.
                if (!done) {
                    CodecPtr placeholder = std::make_shared<PlaceholderImageCodec>(
                        code == F::HEVC ? PlaceholderHEVC : PlaceholderH264);
                    MediaNodePtr node = MediaNode::create<DecoderBase>(placeholder, clip, 1);
                    AppendNodes(first, last, node, node);
                    current = F::BGRA8Bit;
                }
            }
        }
    }

    // Optional stage from BGRA8Bit to the chain's current format, added even when the clip's
    // format was accepted as it is. If the selection has no such codec the chain simply stays as
    // built; this is not a failure.
    if (!images.empty() && current != F::NoImage && current != F::BGRA8Bit && code != F::BGRA8Bit) {
        MediaNodePtr closing;
        getImageDecoder(F::BGRA8Bit, current, closing, 2);
        if (closing)
            AppendNodes(first, last, closing, closing);
    }

    // Only the first accepted format is compared. A clip without packing bits is refused when that
    // format has some, and the picture nodes appended above are torn down with the chain.
    if (!images.empty() && packing(format.image) == 0 && packing(images.front()) != 0)
        return fail(first, last);

    if (format.audio.type != AudioFormat::NoAudio && !audios.empty()) {
        // Three cases in order: the same type needs no node, 16-bit sound may be widened, and
        // anything else needs a decoder. The first entry found decides, and the first two cases
        // also demand equal sample rates because no resampler is added: a 44100 clip fails against
        // a 48000 entry of its type.
        auto it = std::find_if(audios.begin(), audios.end(),
                               [&](const AudioFormat& a) { return a.type == format.audio.type; });
        auto wider = std::find_if(audios.begin(), audios.end(),
                                  [&](const AudioFormat& a) { return Pcm16To32Codec::converts(format.audio, a); });
        if (it != audios.end()) {
            if (it->sampleRate != format.audio.sampleRate)
                return fail(first, last);
        } else if (wider != audios.end()) {
            // 16-bit sound for a consumer of 32-bit sound: widened, channels as they are.
            if (wider->sampleRate != format.audio.sampleRate)
                return fail(first, last);
            MediaNodePtr node = MediaNode::create<DecoderBase>(std::make_shared<Pcm16To32Codec>(), clip, 1);
            AppendNodes(first, last, node, node);
        } else {
            MediaNodePtr node;
            getAudioDecoder(clip, audios, node);
            if (!node)
                return fail(first, last);
            AppendNodes(first, last, node, node);
        }
    }

    // The merger ends every decoding chain, even when nothing had to be converted, so on success
    // first and last are both set.
    MediaNodePtr merger = MediaNode::create<AudioDataMerger>();
    AppendNodes(first, last, merger, merger);
    return Errors::NoError;
}

namespace {
// Only the writer's interface is used here: the writer library is not linked, and the sanitizer's
// type check of the call would need the writer's type information.
__attribute__((noinline, no_sanitize("vptr"))) void writerPadding(FileWriter& writer, unsigned& padding,
                                                                   unsigned& leading)
{
    writer.getBufferPadding(padding, leading);
}
} // namespace

Errors::Error buildEncoderChain(const std::shared_ptr<FileWriter>& writer, const ClipFormat& source,
                                const ClipFormat& target, MediaNodePtr& first, MediaNodePtr& last)
{
    first.reset();
    last.reset();
    const ImageFormat& si = source.image;
    const ImageFormat& ti = target.image;
    const AudioFormat& sa = source.audio;
    const AudioFormat& ta = target.audio;
    const bool imageSame = si.type == ti.type && packing(si) == packing(ti) && si.width == ti.width
                           && heightsAgree(source, target);
    const bool audioSame = sa.type == ta.type && sa.channels == ta.channels && sa.sampleRate == ta.sampleRate
                           && sa.bigEndian == ta.bigEndian;
    if (imageSame && audioSame)
        return Errors::NoError;

    if (si.type != F::NoImage && ti.type != F::NoImage && !imageSame) {
        // The writer's padding travels through the encoder node into
        // NewEncoderBase::BufferAllocator, which reserves the room around each output buffer.
        // Without a writer both values stay 0 and buffers are allocated plainly.
        unsigned padding = 0, leading = 0;
        if (writer)
            writerPadding(*writer, padding, leading);
        MediaNodePtr node;
        if (getImageEncoder(si.type, ti.type, node, padding, leading)) {
            AppendNodes(first, last, node, node);
        } else {
            bool made = false;
            // With no direct codec, two encoders are joined through a middle format. The 10-bit
            // format goes first, so the 8-bit one is used only when either half of the 10-bit
            // route is unavailable.
            for (uint32_t middle : {F::YUV10Bit, F::YUV8Bit}) {
                MediaNodePtr a, b;
                if (getImageEncoder(si.type, middle, a, padding, leading)
                    && getImageEncoder(middle, ti.type, b, padding, leading)) {
                    a->setOutputNode(b);
                    AppendNodes(first, last, a, b);
                    made = true;
                    break;
                }
                // The first half may exist although the second could not be made. Neither is in
                // the chain yet, so fail would not reach them.
                tearDown(a);
                tearDown(b);
            }
            if (!made)
                return fail(first, last);
        }
    }

    if ((sa.type == ta.type && sa.channels == ta.channels && sa.sampleRate == ta.sampleRate)
        || sa.type == AudioFormat::NoAudio || ta.type == AudioFormat::NoAudio)
        return Errors::NoError;
    // Sample rates are never converted here. Picture nodes may already be in the chain at this
    // point, so the refusal goes through fail to release them.
    if (sa.sampleRate != ta.sampleRate)
        return fail(first, last);
    if (sa.type == ta.type)
        return Errors::NoError;
    MediaNodePtr node;
    if (getAudioEncoder(sa, ta, node)) {
        AppendNodes(first, last, node, node);
        return Errors::NoError;
    }
    // The detour through 16-bit PCM takes the source's rate and the target's channel count, so the
    // first half settles the channels and the second changes only the type. Six-channel sound for
    // a stereo target becomes stereo pcm16bit first.
    AudioFormat middle = sa;
    middle.type = AudioFormat::pcm16bit;
    middle.channels = ta.channels;
    MediaNodePtr a, b;
    if (getAudioEncoder(sa, middle, a) && getAudioEncoder(middle, ta, b)) {
        a->setOutputNode(b);
        AppendNodes(first, last, a, b);
        return Errors::NoError;
    }
    // If the first half failed, the second was never tried and b is null, which tearDown accepts.
    tearDown(a);
    tearDown(b);
    return fail(first, last);
}

void installCodecChains()
{
    setDecoderBuilder(buildDecoderChain);
    setEncoderBuilder(buildEncoderChain);
}

} // namespace Transcoding
} // namespace MediaLib

namespace MediaLib {
namespace {
// Initialising this constant is what registers the step; its value is not used here.
const bool kChainsInstalled = addStartupStep(&Transcoding::installCodecChains);
} // namespace
} // namespace MediaLib

// Named in the library's link options, so that the start-up step above is linked into every
// program that links the codecs.
extern "C" {
// A const at namespace scope has internal linkage by default. This extern declaration makes the
// symbol visible to the linker, so it must stay ahead of the definition.
extern const int ixor_medialib_codec_chains;
const int ixor_medialib_codec_chains = 1;
}

#include "MediaFormats.h"

#include <limits>
#include <locale>
#include <sstream>

namespace MediaLib {

namespace {

float rateOf(int64_t scale, int64_t duration)
{
    return duration == 0 ? 0.0f : float(scale) / float(duration);
}

} // namespace

const char* ImageFormat::formatToString(Formats type)
{
    switch (type) {
    case NoImage: return "NoImage";
    case Anything: return "Anything";
    case RGB8Bit: return "RGB8Bit";
    case BGR8Bit: return "BGR8Bit";
    case RGBA8Bit: return "RGBA8Bit";
    case ARGB8Bit: return "ARGB8Bit";
    case ABGR8Bit: return "ABGR8Bit";
    case YUV8Bit: return "YUV8Bit";
    case YUV10Bit: return "YUV10Bit";
    case BGRA8Bit: return "BGRA8Bit";
    case RGB10Bit: return "RGB10Bit";
    case R10l: return "R10l";
    case R10L: return "R10L";
    case R10b: return "R10b";
    case R10B: return "R10B";
    case NV12: return "NV12";
    case YV12: return "YV12";
    case YUV420: return "YUV420";
    case RAW_End: return "RAW_End";
    case MJPEG: return "MJPEG";
    case DVCPRO: return "DVCPRO";
    case PRORES422: return "PRORES422";
    case PRORES422HQ: return "PRORES422HQ";
    case PRORES422LT: return "PRORES422LT";
    case PRORES4444: return "PRORES4444";
    case PRORES4444XQ: return "PRORES4444XQ";
    case DNxHD: return "DNxHD";
    case H264: return "H264";
    case HEVC: return "HEVC";
    case PRORES422PROXY: return "PRORES422PROXY";
    }
    return "?";
}

std::string AudioFormat::createEncodingParameters(unsigned int bitrate) { return "1;" + std::to_string(bitrate); }

std::string ImageFormat::createEncodingParameters(unsigned int first, unsigned int second)
{
    return "1;" + std::to_string(first) + ";" + std::to_string(second);
}

uint32_t ImageFormat::naturalRowSize(uint32_t type, uint32_t w)
{
    switch (type) {
    case RGB8Bit:
    case BGR8Bit:
        return 3 * w;
    case RGBA8Bit:
    case ARGB8Bit:
    case ABGR8Bit:
    case BGRA8Bit:
        return 4 * w;
    case YUV8Bit:
    case NV12:
    case YV12:
    case YUV420:
        return 2 * w;
    case YUV10Bit:
        return (w + 47) / 48 * 128;
    case RGB10Bit:
    case R10l:
    case R10L:
    case R10b:
    case R10B:
        return (4 * w + 252) & ~255u;
    default:
        return 0;
    }
}

bool ImageFormat::flipStereoMode()
{
    bool sbs = flags & SideBySide;
    bool li = flags & LineInterleaved;
    if (sbs == li)
        return false;
    if (rowSize != 0) {
        if (type < RGB8Bit || type > YUV420 || rowSize != naturalRowSize(type, width))
            return false;
        rowSize = 0;
    }
    if (sbs) {
        width >>= 1;
        height *= 2;
        flags = (flags & ~uint32_t(SideBySide)) | LineInterleaved;
    } else {
        width *= 2;
        height >>= 1;
        flags = (flags & ~uint32_t(LineInterleaved)) | SideBySide;
    }
    return true;
}

std::string ImageFormat::colorspaceStr() const
{
    std::string s;
    switch (colourspace) {
    case Rec601: s = "Rec601"; break;
    case Rec709: s = "Rec709"; break;
    case Rec2020: s = "Rec2020"; break;
    default: s = "Unknown"; break;
    }
    switch (eotf) {
    case 0: s += "!SDR"; break;
    case 2: s += "!PQ"; break;
    case 3: s += "!HLG"; break;
    default: break;
    }
    return s;
}

const char* AudioFormat::typeToString(uint32_t type)
{
    switch (type) {
    case NoAudio: return "NoAudio";
    case pcm16bit: return "pcm16bit";
    case pcm8bit: return "pcm8bit";
    case pcm32bit: return "pcm32bit";
    case pcm24bit: return "pcm24bit";
    case AAC: return "AAC";
    default: return "?";
    }
}

uint32_t AudioFormat::bytesPerSample(uint32_t type)
{
    switch (type) {
    case pcm16bit: return 2;
    case pcm8bit: return 1;
    case pcm32bit: return 4;
    case pcm24bit: return 3;
    default: return 0;
    }
}

const char* ClipFormat::containerToString(uint32_t c)
{
    switch (c) {
    case NoContainer: return "NoContainer";
    case DPX: return "DPX";
    case CINEON: return "CINEON";
    case TGA: return "TGA";
    case AVI: return "AVI";
    case MOV: return "MOV";
    case MP4: return "MP4";
    case MXF: return "MXF";
    case WAV: return "WAV";
    case AIF: return "AIF";
    default: return "?";
    }
}

bool ClipFormat::operator==(const ClipFormat& o) const
{
    if (container != o.container)
        return false;
    if ((stereoMode != 0) != (o.stereoMode != 0))
        return false;
    if (videoFlags != o.videoFlags)
        return false;
    float mine = rateOf(frameDurationScale, frameDuration);
    float theirs = rateOf(o.frameDurationScale, o.frameDuration);
    if (!(theirs > mine - 0.01f && theirs < mine + 0.01f))
        return false;
    if (image.type != o.image.type)
        return false;
    if ((image.flags & ImageFormat::PackingMask) != (o.image.flags & ImageFormat::PackingMask))
        return false;
    if (image.width != o.image.width)
        return false;
    int64_t h = image.height, oh = o.image.height, allow = o.image.heightAllowance;
    if (!(h == oh || h == oh - allow || h == oh + allow))
        return false;
    return audio.type == o.audio.type && audio.channels == o.audio.channels
           && audio.sampleRate == o.audio.sampleRate && audio.bigEndian == o.audio.bigEndian;
}

std::string ClipFormat::toString() const
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << "cfmt{" << image.width << "x" << image.height;
    switch (image.fieldOrder) {
    case 2:
    case 3: s << "i"; break;
    case 1: s << "p"; break;
    case 4: s << "PsF"; break;
    default: s << "u"; break;
    }
    float rate = frameDuration == 0 ? std::numeric_limits<float>::infinity()
                                    : float(frameDurationScale) / float(frameDuration);
    s << rate;
    if (stereoMode != 0)
        s << "3D";
    s << "/" << image.colorspaceStr() << "." << ImageFormat::formatToString(image.type) << ":"
      << containerToString(container) << ",a:" << AudioFormat::typeToString(audio.type) << "." << audio.channels;
    if (!image.encodingParameters.empty())
        s << ",enc:[" << image.encodingParameters << "],";
    s << "}";
    return s.str();
}

std::string GopInfo::toString() const
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << "GopInfo{start:" << start << ",size:" << size << "}";
    return s.str();
}

uint32_t QTCodecFCCForClipFormat(const ClipFormat& f)
{
    switch (f.image.type) {
    case ImageFormat::YUV8Bit: return fourCC("2vuy");
    case ImageFormat::YUV10Bit: return fourCC("v210");
    case ImageFormat::BGRA8Bit: return fourCC("BGRA");
    case ImageFormat::RGB10Bit: return fourCC("r210");
    case ImageFormat::R10B: return fourCC("R10k");
    case ImageFormat::MJPEG: return fourCC("jpeg");
    case ImageFormat::PRORES422: return fourCC("apcn");
    case ImageFormat::PRORES422HQ: return fourCC("apch");
    case ImageFormat::PRORES422LT: return fourCC("apcs");
    case ImageFormat::PRORES4444: return fourCC("ap4h");
    case ImageFormat::PRORES4444XQ: return fourCC("ap4x");
    case ImageFormat::H264: return fourCC("avc1");
    case ImageFormat::HEVC: return fourCC("hvc1");
    case ImageFormat::PRORES422PROXY: return fourCC("apco");
    case ImageFormat::DVCPRO: {
        int64_t r = f.frameDuration ? f.frameDurationScale / f.frameDuration : 0;
        switch (f.image.height) {
        case 480:
        case 486: return fourCC("dv5n");
        case 576: return fourCC("dv5p");
        case 720: return r > 50 ? fourCC("dvhp") : fourCC("dvhq");
        case 1080:
            if (f.image.fieldOrder == 2 || f.image.fieldOrder == 3)
                return r > 25 ? fourCC("dvh6") : fourCC("dvh5");
            return r > 25 ? fourCC("dvh3") : fourCC("dvh2");
        default: return 0;
        }
    }
    default:
        return 0;
    }
}

namespace {

bool interlaced(uint32_t fieldOrder) { return fieldOrder == 2 || fieldOrder == 3; }

bool rgbType(uint32_t t) { return (t >= 11 && t <= 15) || (t >= 18 && t <= 23); }

bool yuvType(uint32_t t) { return t == 16 || t == 17 || t == 25 || t == 26; }

bool ntscPair(const ImageFormat& a, const ImageFormat& b)
{
    return a.width == 720 && b.width == 720 && ((a.height == 486 && b.height == 480) || (a.height == 480 && b.height == 486));
}

bool ratesClose(float a, float b) { return a > b - 0.01f && a < b + 0.01f; }

} // namespace

float ClipFormat::frameRateF() const
{
    return frameDuration == 0 ? 0.0f : float(frameDurationScale) / float(frameDuration);
}

uint32_t ClipFormat::guessFieldDominance() const
{
    const float r = frameRateF();
    auto near = [r](float x) { return r - 0.01f < x && r + 0.01f > x; };
    const uint32_t w = image.width, h = image.height;
    if (w == 1920 && h == 1080)
        return near(25.0f) || near(29.97f) || near(30.0f) ? 2 : 1;
    if (w == 720 && (h == 480 || h == 486)) {
        if (near(29.97f))
            return 3;
        if (near(23.976f) || near(59.94f))
            return 1;
        return 3;
    }
    if (w == 720 && h == 576) {
        if (near(25.0f))
            return 2;
        return near(50.0f) ? 1 : 2;
    }
    return 1;
}

bool ClipFormat::isSameMode(const ClipFormat& other, unsigned flags) const
{
    if (flags & 0x4) {
        if (audio.type != other.audio.type || audio.channels != other.audio.channels
            || audio.sampleRate != other.audio.sampleRate || audio.bigEndian != other.audio.bigEndian)
            return false;
    }
    if (flags & 0x400) {
        if (other.image.eotf == 3 && !(image.flags & ImageFormat::ModeHLG))
            return false;
        if (other.image.eotf == 2 && !(image.flags & ImageFormat::ModePQ))
            return false;
        if (other.image.colourspace == ImageFormat::Rec2020 && !(image.flags & ImageFormat::ModeRec2020))
            return false;
    }
    if (!(flags & 0x100)) {
        if (flags & 0x20) {
            if (stereoMode != other.stereoMode)
                return false;
        } else if ((stereoMode == 0) != (other.stereoMode == 0)) {
            return false;
        }
    }
    return (flags & 0x1) ? isSameCaptureMode(other, flags) : isSamePlaybackMode(other, flags);
}

bool ClipFormat::isSameCaptureMode(const ClipFormat& other, unsigned flags) const
{
    if (!(flags & 0x2) && !ratesClose(frameRateF(), other.frameRateF()))
        return false;
    if (!(flags & 0x8)) {
        const uint32_t a = image.fieldOrder, b = other.image.fieldOrder;
        if (flags & 0x200) {
            if ((interlaced(a) || interlaced(b)) && a != b)
                return false;
        } else {
            if (interlaced(a) != interlaced(b))
                return false;
            if (!interlaced(a) && a != b)
                return false;
        }
    }
    if ((flags & 0x40) && image.encodingParameters != other.image.encodingParameters)
        return false;
    if ((flags & 0x10) && image.type != other.image.type)
        return false;
    if (flags & 0x80) {
        if (image.type > 100 || other.image.type > 100)
            return false;
        if (rgbType(image.type) != rgbType(other.image.type) || yuvType(image.type) != yuvType(other.image.type))
            return false;
    }
    return (image.width == other.image.width && image.height == other.image.height) || ntscPair(image, other.image);
}

bool ClipFormat::isSamePlaybackMode(const ClipFormat& other, unsigned flags) const
{
    if (!(flags & 0x2) && !ratesClose(frameRateF(), other.frameRateF()))
        return false;
    if (!(flags & 0x8)) {
        const uint32_t a = image.fieldOrder, b = other.image.fieldOrder;
        if (interlaced(a) != interlaced(b))
            return false;
        if (!interlaced(a) && a != b)
            return false;
    }
    if ((flags & 0x10) && image.type != other.image.type)
        return false;
    if (ntscPair(image, other.image))
        return true;
    if ((flags & 0x20) && (image.width != other.image.width || image.height != other.image.height))
        return false;
    const auto w = [](const ImageFormat& f) { return f.width >> (f.flags & 0x1); };
    const auto h = [](const ImageFormat& f) { return f.height >> ((f.flags >> 2) & 0x1); };
    return w(image) == w(other.image) && h(image) == h(other.image);
}

} // namespace MediaLib

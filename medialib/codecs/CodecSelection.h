// Which codec turns media of one format into a format a consumer accepts. Images: a fixed table
// of ordered targets per source format, each with the codec (or pair) that reaches it; the order
// of the accepted list never matters. Audio: PCM pairs with AAC both ways. Stateless; every codec
// handed out is new and shared with nobody.
#pragma once

#include "CodecBase.h"
#include "MediaFormats.h"
#include "MediaNode.h"

#include <cstdint>

namespace MediaLib {
namespace Transcoding {

// True when codec holds a codec afterwards; codec is replaced only when one is made.
bool getImageCodec(uint32_t source, const TFormatList<ImageFormat>& accepted, CodecPtr& codec);
bool getImageCodec(uint32_t source, uint32_t target, CodecPtr& codec);
// A codec (or two combined) whose output after Init is exactly target, initialised with the
// stream id, the parameters and one thread. On false, ignore codec.
bool getImageCodecForConvert(uint32_t source, uint32_t target, CodecPtr& codec, int32_t streamId,
                             ICodecParameters* parameters);
bool getAudioCodec(const AudioFormat& source, const TFormatList<AudioFormat>& accepted, CodecPtr& codec);
bool getAudioCodec(const AudioFormat& source, const AudioFormat& target, CodecPtr& codec);

} // namespace Transcoding
} // namespace MediaLib

// Chains of pipeline nodes built from the codec selection: the decoding chain that brings a
// clip's streams into what the next node accepts, and the encoding chain that turns a source clip
// format into a file writer's format. A chain is handed back as its first and last node (both
// empty for no chain); on failure every node made is torn down with its hub and both are empty.
#pragma once

#include "CodecBase.h"
#include "MediaErrors.h"
#include "MediaFormats.h"
#include "MediaNode.h"

#include <cstdint>
#include <memory>

namespace MediaLib {

class Clip;
class FileWriter;

namespace Transcoding {

// Links the chain's last node to newFirst (or makes newFirst the chain's first); newLast ends it.
void AppendNodes(MediaNodePtr& first, MediaNodePtr& last, const MediaNodePtr& newFirst, const MediaNodePtr& newLast);

// Each answers the made codec's output format (ToImage / ToAudio), 0 when nothing was made.
uint32_t getImageDecoder(uint32_t source, const TFormatList<ImageFormat>& accepted, MediaNodePtr& node,
                         uint32_t threads);
uint32_t getImageDecoder(uint32_t source, uint32_t target, MediaNodePtr& node, uint32_t threads);
uint32_t getImageDecoder(const std::shared_ptr<Clip>& clip, const TFormatList<ImageFormat>& accepted,
                         MediaNodePtr& node, uint32_t threads);
uint32_t getAudioDecoder(const std::shared_ptr<Clip>& clip, const TFormatList<AudioFormat>& accepted,
                         MediaNodePtr& node);
uint32_t getAudioDecoder(const AudioFormat& source, const TFormatList<AudioFormat>& accepted, MediaNodePtr& node);
uint32_t getAudioDecoder(const AudioFormat& source, const AudioFormat& target, MediaNodePtr& node);
bool getImageEncoder(uint32_t source, uint32_t target, MediaNodePtr& node, uint32_t padding,
                     uint32_t leadingPadding);
bool getAudioEncoder(const AudioFormat& source, const AudioFormat& target, MediaNodePtr& node);

// 0 on success (also an empty chain when nothing needs converting), 1 on failure.
Errors::Error buildDecoderChain(const std::shared_ptr<Clip>& clip, const TFormatList<ImageFormat>& imageFormats,
                                const TFormatList<AudioFormat>& audioFormats, MediaNodePtr& first,
                                MediaNodePtr& last);
Errors::Error buildEncoderChain(const std::shared_ptr<FileWriter>& writer, const ClipFormat& source,
                                const ClipFormat& target, MediaNodePtr& first, MediaNodePtr& last);

// Makes the pipeline's createDecoder and createEncoder build these chains.
void installCodecChains();

} // namespace Transcoding
} // namespace MediaLib

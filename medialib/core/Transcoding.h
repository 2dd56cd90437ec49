// What the pipeline asks of the codec layer: the encoder chain towards a file writer and the
// decoder chain for a clip. Both are replaceable: the codec layer installs its builders when it is
// linked in, and tests install fakes. Until a builder is installed (before initialize) no chain
// can be built: both answer 1, so no packet is ever written unconverted. The writer's target
// format is asked through a query of its own (none answers a default ClipFormat).
#pragma once

#include "MediaErrors.h"
#include "MediaFormats.h"
#include "MediaNode.h"

#include <functional>
#include <memory>

namespace MediaLib {

class Clip;
class FileWriter;

namespace Transcoding {

using EncoderBuilder = std::function<Errors::Error(const std::shared_ptr<FileWriter>& writer, const ClipFormat& source,
                                                   const ClipFormat& target, MediaNodePtr& first, MediaNodePtr& last)>;
using DecoderBuilder = std::function<Errors::Error(const std::shared_ptr<Clip>& clip,
                                                   const TFormatList<ImageFormat>& imageFormats,
                                                   const TFormatList<AudioFormat>& audioFormats, MediaNodePtr& first,
                                                   MediaNodePtr& last)>;
using WriterFormatQuery = std::function<ClipFormat(const std::shared_ptr<FileWriter>& writer)>;

// Resets both references, then builds the chain that turns source into target, first to last.
// 0 with both empty: nothing to convert; non-zero (1 without a builder): no chain, both empty.
Errors::Error createEncoder(const std::shared_ptr<FileWriter>& writer, const ClipFormat& source,
                            const ClipFormat& target, MediaNodePtr& first, MediaNodePtr& last);
Errors::Error createDecoder(const std::shared_ptr<Clip>& clip, const TFormatList<ImageFormat>& imageFormats,
                            const TFormatList<AudioFormat>& audioFormats, MediaNodePtr& first, MediaNodePtr& last);
// The format a writer stores.
ClipFormat writerFormat(const std::shared_ptr<FileWriter>& writer);

// Each returns the builder it replaces; an empty function restores the default.
EncoderBuilder setEncoderBuilder(EncoderBuilder builder);
DecoderBuilder setDecoderBuilder(DecoderBuilder builder);
WriterFormatQuery setWriterFormatQuery(WriterFormatQuery query);

} // namespace Transcoding
} // namespace MediaLib

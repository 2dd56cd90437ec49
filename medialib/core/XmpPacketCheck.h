// Checks the XMP packets of a media file before the XMP toolkit parses them: the toolkit's
// parser recurses once per element level and overflows the stack on packets nested a few
// hundred thousand levels deep. MOV and MP4 files are walked box by box (moov/udta/XMP_ and the
// top-level XMP uuid box), AVI files chunk by chunk (_PMX in each RIFF list); any other file is
// scanned for wrapped packets ("<?xpacket begin" to "<?xpacket end"), as the toolkit's packet
// scanner finds them. Box and chunk sizes are checked against the file before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace MediaLib {

// Deepest element nesting of an XML text counted from its tags (comments, declarations and
// processing instructions ignored); counting stops once it passes limit.
int xmlNestingDepth(const char* text, size_t size, int limit);

enum class XmpPacketKind { Boxes, Chunks, Scan };

// True when every packet found is at most maxSize bytes and nested at most maxDepth levels
// (a file without packets passes); false also when the file cannot be read.
bool xmpPacketsWithinLimits(const std::string& path, XmpPacketKind kind, size_t maxSize, int maxDepth);

} // namespace MediaLib

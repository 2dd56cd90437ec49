// Reads a JPEG stream through to its end with libjpeg and tells whether the library reports the
// picture damaged: the file ends before the picture does, a data segment ends early, or a code or
// restart marker is wrong. The toolkit's reader fills such a gap with grey and only logs it; this
// read makes it the caller's to refuse. It decodes at an eighth of the size, one row at a time, so
// it costs the stream's entropy decoding and little memory beyond what any decode of the stream
// takes (a progressive picture's coefficients). Warnings that leave every pixel as coded (extra
// bytes between segments, an unknown JFIF revision) are not damage. Any thread.
#pragma once

#include <QString>

#include <cstdint>

class QIODevice;

// Empty when the stream from the device's current position reads whole; otherwise the library's
// message ("Premature end of JPEG file", "Corrupt JPEG data: premature end of data segment", or
// the error that stopped the read). A frame header of more than `maxPixels` pixels ends the read
// before any decoding ("the picture is larger than its header says").
QString JpegDamage(QIODevice& device, uint64_t maxPixels);

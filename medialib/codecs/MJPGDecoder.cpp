/*
 * Turns a Motion JPEG item into BGRA or 8-bit YUV using a single output buffer. Convert checks the
 * item and allocates room for BGRA rows, decodeMJPEG decodes into that room and, where needed,
 * converts the picture in place, and only then does Convert change the item's format and data.
 * Failures are set on the item, while Convert itself returns NoError.
 */
#include "MJPGDecoder.h"

#include "ConversionLookup.h"
#include "JpegBGRA.h"
#include "PixelFormat.h"

#include <algorithm>

namespace MediaLib {

namespace PC = Vyn::PixelConversion;

namespace {

// Fewer rows than the conversion library splits into bands.
constexpr uint32_t kInPlaceRows = 8;

// An output other than these two gets 'unkn', and Convert fails its items before anything is
// decoded.
uint32_t fourCCOf(ImageFormat::Formats output)
{
    if (output == ImageFormat::BGRA8Bit)
        return PC::kPixelFormat_BGRA;
    if (output == ImageFormat::YUV8Bit)
        return PC::kPixelFormat_2vuy;
    return PC::FourCC("unkn");
}

} // namespace

MJPGDecoder::MJPGDecoder(ImageFormat::Formats output) : outputFormat(output), outputFourCC(fourCCOf(output)) {}

// The width test comes first, so a 720-wide Rec. 2020 picture is still described as Rec. 601.
ImageFormat::Colourspace MJPGDecoder::outputColourspace(const ImageFormat& format)
{
    if (format.width == 720)
        return ImageFormat::Rec601;
    if (format.colourspace == ImageFormat::Rec601 || format.colourspace == ImageFormat::ColourspaceUnset)
        return ImageFormat::Rec709;
    return format.colourspace;
}

// The width and height of format are upper limits for the JPEG; the conversion below runs over the
// size actually decoded.
bool MJPGDecoder::decodeMJPEG(const char* data, unsigned size, unsigned char* destination, const ImageFormat& format)
{
    const uint32_t bgraRow = Vyn::PixelFormat::Stride(PC::kPixelFormat_BGRA, format.width);
    const int matrix = format.matrix <= 2 ? int(format.matrix) : 0;
    JpegBGRA::Result result;
    if (!JpegBGRA::DecodeFrame(reinterpret_cast<const uint8_t*>(data), size, destination, bgraRow, format.width,
                               format.height, matrix, &result))
        return false;
    // A truncated or damaged JPEG decodes with rows made up: not a usable picture.
    if (result.warnings)
        return false;
    uint32_t target = PC::kColorspace_Unspecified;
    if (format.width == 720)
        target = PC::kColorspace_Rec601;
    else if (format.colourspace <= ImageFormat::ColourspaceUnset)
        target = format.colourspace == ImageFormat::Rec2020 ? PC::kColorspace_Rec2020 : PC::kColorspace_Rec709;
    // A BGRA picture whose matrix already matches the target is left as decoded. The comparison
    // relies on matrix selectors and the library's colour space codes sharing one numbering.
    if (uint32_t(matrix) != target || outputFourCC != PC::kPixelFormat_BGRA) {
        const PC::ConversionFunction convert =
            PC::GetConversionFunction(PC::kPixelFormat_BGRA, outputFourCC, uint32_t(matrix), target);
        // Rows of the target layout, as the item reports them; never longer than the BGRA rows.
        const uint32_t row = ImageFormat::naturalRowSize(outputFormat, format.width);
        // With equal row lengths each output row covers exactly its own source row, so one call
        // can do the whole picture.
        if (convert && row == bgraRow) {
            convert(result.width, result.height, destination, row, destination, bgraRow);
        } else if (convert && row && row < bgraRow) {
            // Shorter rows overwrite rows still to be read when bands run side by side: a few
            // rows at a time, top to bottom, stay on this thread.
            for (uint32_t y = 0; y < result.height; y += kInPlaceRows) {
                // Say source rows have 7680 bytes and target rows 3840: the block at y = 8 reads
                // from byte 61440 and writes bytes 30720 to 61439, so it never reaches rows still
                // waiting. The last block may be shorter.
                const uint32_t n = std::min(kInPlaceRows, result.height - y);
                convert(result.width, n, destination + uint64_t(y) * row, row, destination + uint64_t(y) * bgraRow,
                        bgraRow);
            }
        }
    }
    return true;
}

Errors::Error MJPGDecoder::Convert(MediaData& item, CodecAllocator allocator)
{
    // Held until return, so the item's state, format and data are read and replaced under one
    // lock.
    std::shared_ptr<ExternalLock> lock = item.lockState();
    std::shared_ptr<IBuffer> in = item.front();
    // Items that have already failed or carry no buffer pass through untouched, as do items of
    // another type below.
    if (item.isFailed() || !in)
        return Errors::NoError;
    if (item.format.image.type != ImageFormat::MJPEG)
        return Errors::NoError;
    if (outputFormat != ImageFormat::BGRA8Bit && outputFormat != ImageFormat::YUV8Bit) {
        item.setError(Errors::CodecFailed, true);
        return Errors::NoError;
    }
    const ImageFormat format = item.format.image;
    const uint64_t size = uint64_t(Vyn::PixelFormat::Stride(PC::kPixelFormat_BGRA, format.width)) * format.height;
    // An empty picture, or one whose size does not fit 32 bits, never reaches the allocator and
    // ends as OutOfMemory.
    std::shared_ptr<IBuffer> out = size && size <= UINT32_MAX ? allocator(item, uint32_t(size)) : nullptr;
    if (!out || !out->data || out->size < size) {
        item.setError(Errors::OutOfMemory, true);
        return Errors::NoError;
    }
    if (!in->data || !decodeMJPEG(reinterpret_cast<const char*>(in->data), in->size, out->data, format)) {
        item.setError(Errors::CodecFailed, true);
        return Errors::NoError;
    }
    // Changed only after a successful decode, so a failed item still describes its MJPEG data.
    item.format.image.type = outputFormat;
    item.format.image.rowSize = ImageFormat::naturalRowSize(outputFormat, format.width);
    item.format.image.fourCC = 0;
    item.setData(out);
    return Errors::NoError;
}

} // namespace MediaLib

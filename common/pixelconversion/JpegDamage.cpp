/*
 * Decodes a JPEG with libjpeg only to learn whether its data is whole, and throws the pixels away.
 * JpegDamage sets up one Reader on its stack that holds the error manager, the data source, the
 * jump target and the message. FillInput and SkipInput feed the decoder from the device, while
 * ErrorExit and EmitMessage turn a fatal error or a damage warning into Stop. Stop formats the
 * message and jumps back into JpegDamage, which destroys the decoder and returns the text.
 */
#include "JpegDamage.h"

#include <QIODevice>

#include <csetjmp>
#include <cstdio>

// jpeglib.h first: its configuration decides which messages jerror.h has.
extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

namespace {

constexpr size_t kChunkBytes = 64 * 1024;

// The error manager comes first, so the library's error pointer is the whole reader.
struct Reader {
    jpeg_error_mgr errors;
    jpeg_source_mgr source;
    std::jmp_buf jump;
    QIODevice* device;
    JOCTET* buffer;
    char message[JMSG_LENGTH_MAX];
};

Reader* ReaderOf(j_common_ptr cinfo) { return reinterpret_cast<Reader*>(cinfo->err); }

bool IsDamage(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION: return true;
    default: return false;
    }
}

[[noreturn]] void Stop(j_common_ptr cinfo)
{
    // The text is formatted before the jump, while the decoder's message parameters still exist;
    // JpegDamage destroys the decoder afterwards.
    Reader* r = ReaderOf(cinfo);
    cinfo->err->format_message(cinfo, r->message);
    std::longjmp(r->jump, 1);
}

void ErrorExit(j_common_ptr cinfo) { Stop(cinfo); }

// Warnings have a negative level; the first one that means damage ends the read.
void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && IsDamage(cinfo->err->msg_code))
        Stop(cinfo);
}

void OutputMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}

void TermSource(j_decompress_ptr) {}

// At the end of the file: the warning, then an end-of-image marker as the library's own sources do.
boolean FillInput(j_decompress_ptr cinfo)
{
    Reader* r = ReaderOf(reinterpret_cast<j_common_ptr>(cinfo));
    qint64 n = r->device->read(reinterpret_cast<char*>(r->buffer), qint64(kChunkBytes));
    if (n <= 0) {
        // This warning reaches EmitMessage, which counts the code as damage, so a device that
        // gives nothing or fails ends the read here with the library's message.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        r->buffer[0] = JOCTET(0xFF);
        r->buffer[1] = JOCTET(JPEG_EOI);
        n = 2;
    }
    cinfo->src->next_input_byte = r->buffer;
    cinfo->src->bytes_in_buffer = size_t(n);
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    // A skip may span several buffers: with 100 bytes to skip and 30 held, 70 remain after the
    // first refill.
    while (size_t(count) > src->bytes_in_buffer) {
        count -= long(src->bytes_in_buffer);
        FillInput(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

} // namespace

QString JpegDamage(QIODevice& device, uint64_t maxPixels)
{
    Reader r;
    jpeg_decompress_struct cinfo;
    // The error manager is in place and the jump target set before the decoder is created, because
    // creation and the allocation of the buffer can already report errors.
    cinfo.err = jpeg_std_error(&r.errors);
    r.errors.error_exit = ErrorExit;
    r.errors.emit_message = EmitMessage;
    r.errors.output_message = OutputMessage;
    r.device = &device;
    r.buffer = nullptr;
    r.message[0] = 0;
    if (setjmp(r.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return QString::fromLatin1(r.message);
    }
    jpeg_create_decompress(&cinfo);
    r.buffer = static_cast<JOCTET*>(
        cinfo.mem->alloc_small(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT, kChunkBytes));
    r.source.init_source = InitSource;
    r.source.fill_input_buffer = FillInput;
    r.source.skip_input_data = SkipInput;
    r.source.resync_to_restart = jpeg_resync_to_restart;
    r.source.term_source = TermSource;
    r.source.next_input_byte = nullptr;
    // Zero bytes held makes the decoder's first demand for data call FillInput.
    r.source.bytes_in_buffer = 0;
    cinfo.src = &r.source;

    jpeg_read_header(&cinfo, TRUE);
    if (uint64_t(cinfo.image_width) * cinfo.image_height > maxPixels) {
        jpeg_destroy_decompress(&cinfo);
        return QStringLiteral("the picture is larger than its header says");
    }
    // Every coefficient is still decoded; only the smallest picture is made of them.
    cinfo.scale_num = 1;
    // A 4000 x 3000 picture comes out as 500 x 375.
    cinfo.scale_denom = 8;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.do_block_smoothing = FALSE;
    // For YCbCr, grey output is the luma plane alone, which saves the colour conversion.
    if (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_GRAYSCALE)
        cinfo.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&cinfo);
    JSAMPARRAY row = cinfo.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                             cinfo.output_width * JDIMENSION(cinfo.output_components), 1);
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, row, 1);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return QString();
}

/*
 * Decodes one JPEG, or two interlaced fields stored one after the other, into BGRA rows owned by
 * the caller. DecodeFrame checks its arguments, looks through the markers and prepares tables and
 * a scratch row for matrix 1 or 2, then passes a Job to decodeJob. That runs libjpeg's header,
 * start, read and finish steps once per field, with chooseOutput and readField between them. Fatal
 * library errors come back by longjmp into decodeJob, so the scratch memory belongs to
 * DecodeFrame, outside the jump. The outcome is reported through Result.
 */
#include "JpegBGRA.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace MediaLib {
namespace JpegBGRA {

namespace {

// All four values are stored positive; BuildTables negates the two green ones, since green falls
// as Cr or Cb rises.
struct Coefficients {
    long crR, cbB, crG, cbG;
};

// FIX(c) = c x 65536 rounded, from Kr and Kb of each standard.
const Coefficients kCoefficients[3] = {
    {91881, 116130, 46802, 22553}, // BT.601
    {103206, 121609, 30679, 12276}, // BT.709
    {96639, 123299, 37444, 10784}, // BT.2020
};

// pub must stay the first member: libjpeg only knows a jpeg_error_mgr pointer, and errorExit casts
// it back to reach jump.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// libjpeg requires that error_exit does not return. The jump lands in the setjmp branch of
// decodeJob, which reads the message and frees the decoder.
void errorExit(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Nothing is printed; corrupt-data warnings are counted.
void quiet(j_common_ptr cinfo, int level)
{
    // libjpeg passes -1 for a corrupt-data warning and 0 or more for trace messages, which are
    // dropped.
    if (level < 0)
        cinfo->err->num_warnings++;
}

// Part numbering of the library's failures this decoder reports by number.
int codeOfLibraryError(int msgCode)
{
    if (msgCode == JERR_BAD_J_COLORSPACE)
        return kBadColourspace;
    if (msgCode == JERR_CONVERSION_NOTIMPL)
        return kConversionNotImplemented;
    return kCorrupt;
}

// The first APP0 segment alone decides: the bytes "AVI1" followed by 1 give polarity 1, while a
// JFIF segment in first place gives the fallback. The marker list is filled only because decodeJob
// asks for APP0 to be saved.
int polarityOf(j_decompress_ptr cinfo, int otherwise)
{
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0)
            continue;
        if (m->data_length >= 5 && std::memcmp(m->data, "AVI1", 4) == 0)
            return m->data[4];
        return otherwise;
    }
    return otherwise;
}

// libjpeg 9's colour transform travels in an LSE (0xFFF8) segment with id 0x0D before the scan.
bool needsColourTransform(const uint8_t* p, size_t n)
{
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    size_t at = 2;
    while (at + 4 <= n) {
        if (p[at] != 0xFF)
            return false;
        const uint8_t marker = p[at + 1];
        // Markers may be preceded by any number of 0xFF fill bytes, so step one byte and look
        // again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // Start of scan or end of image stops the search; entropy-coded data after a scan header
        // is not made of length-prefixed segments.
        if (marker == 0xDA || marker == 0xD9)
            return false;
        // The big-endian length counts its own two bytes but not the marker. A segment at offset 2
        // with length 16 therefore puts the next marker at 2 + 2 + 16 = 20.
        const size_t length = (size_t(p[at + 2]) << 8) | p[at + 3];
        if (length < 2 || at + 2 + length > n)
            return false;
        if (marker == 0xF8 && length >= 3 && p[at + 4] == 0x0D)
            return true;
        at += 2 + length;
    }
    return false;
}

// Holds plain pointers and numbers only, so a longjmp past its users skips no destructor.
// chooseOutput may clear tables for a field that the library converts itself.
struct Job {
    const uint8_t* data;
    size_t size;
    uint8_t* dest;
    size_t rowBytes;
    unsigned width, height;
    int matrix;
    const Tables* tables; // null for BT.601
    JSAMPLE* scratch; // one YCbCr row for the table path
    Result* result;
};

inline uint8_t limit(long v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

void yccRowToBGRA(const Tables& t, const JSAMPLE* in, uint8_t* out, unsigned width)
{
    for (unsigned x = 0; x < width; ++x, in += 3, out += 4) {
        const int y = in[0], cb = in[1], cr = in[2];
        out[2] = limit(y + t.crR[cr]);
        out[1] = limit(y + long((t.cbG[cb] + t.crG[cr]) >> 16));
        out[0] = limit(y + t.cbB[cb]);
        out[3] = 255;
    }
}

// Reads one field's rows; false with the code set when it does not fit.
bool readField(j_decompress_ptr cinfo, Job* job, int polarity, bool second)
{
    const unsigned w = cinfo->output_width;
    const unsigned h = cinfo->output_height;
    // A field fills every other row, so a 240-row field needs 480 rows of picture.
    const uint64_t filled = polarity ? uint64_t(h) * 2 : h;
    if (w > job->width || filled > job->height || uint64_t(w) * 4 > job->rowBytes) {
        job->result->code = kDoesNotFit;
        return false;
    }
    job->result->width = w;
    // The second field leaves the height set by the first, which already counts both fields.
    if (!second)
        job->result->height = unsigned(filled);
    while (cinfo->output_scanline < h) {
        const uint64_t r = cinfo->output_scanline;
        // Polarity 1 writes rows 0, 2, 4 and so on, polarity 2 rows 1, 3, 5, and a progressive
        // picture every row.
        const uint64_t row = polarity == 2 ? 2 * r + 1 : (polarity == 1 ? 2 * r : r);
        uint8_t* out = job->dest + row * job->rowBytes;
        if (job->tables) {
            JSAMPROW rows[1] = {job->scratch};
            if (jpeg_read_scanlines(cinfo, rows, 1) != 1)
                break;
            yccRowToBGRA(*job->tables, job->scratch, out, w);
        } else {
            JSAMPROW rows[1] = {out};
            if (jpeg_read_scanlines(cinfo, rows, 1) != 1)
                break;
        }
    }
    return true;
}

// Chooses the library's output for the JPEG's colour space; false with code 28 when none fits.
// A field larger than the picture stops here, before the library sizes its buffers for it.
bool chooseOutput(j_decompress_ptr cinfo, Job* job, int polarity)
{
    // The header alone supplies these sizes; readField checks again with the output sizes, and
    // also checks the row length.
    const uint64_t rows = polarity ? uint64_t(cinfo->image_height) * 2 : cinfo->image_height;
    if (cinfo->image_width > job->width || rows > job->height) {
        job->result->code = kDoesNotFit;
        return false;
    }
    switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
        cinfo->out_color_space = J_COLOR_SPACE(LibraryColourSpace(kBGRA));
        // With no tables, readField lets the library write BGRA straight into the destination.
        job->tables = nullptr;
        return true;
    case JCS_RGB:
        cinfo->out_color_space = J_COLOR_SPACE(LibraryColourSpace(kBGRA));
        job->tables = nullptr;
        return true;
    case JCS_YCbCr:
        if (job->matrix == 1 || job->matrix == 2) {
            // Same space in and out, so the library skips colour conversion and yccRowToBGRA
            // applies the chosen matrix to each row.
            cinfo->out_color_space = JCS_YCbCr;
        } else {
            cinfo->out_color_space = J_COLOR_SPACE(LibraryColourSpace(kBGRA));
            job->tables = nullptr;
        }
        return true;
    default:
        job->result->code = kConversionNotImplemented;
        job->result->message = "Unsupported color conversion request";
        return false;
    }
}

// Everything with a destructor stays outside this frame: errors come back through longjmp.
bool decodeJob(Job* job)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = quiet;
    jpeg_create_decompress(&cinfo);
    // Kept aside because chooseOutput can clear job->tables; it is put back before each field so
    // the second is judged afresh.
    const Tables* tables = job->tables;
    // Returns 0 at first and 1 after errorExit. Locals changed since the call, such as ok and
    // polarity, are indeterminate after the jump, so this branch must not read them.
    if (setjmp(err.jump)) {
        char text[JMSG_LENGTH_MAX];
        (*cinfo.err->format_message)(reinterpret_cast<j_common_ptr>(&cinfo), text);
        job->result->code = codeOfLibraryError(cinfo.err->msg_code);
        job->result->message = text;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Must come before the header is read, or marker_list stays empty and every frame looks
    // progressive.
    jpeg_save_markers(&cinfo, JPEG_APP0, 0xFFFF);
    jpeg_mem_src(&cinfo, job->data, static_cast<unsigned long>(job->size));
    bool ok = false;
    int polarity = 0;
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        job->result->code = kNotAnImage;
    } else {
        polarity = polarityOf(&cinfo, 0);
        job->result->polarity = polarity;
        job->tables = tables;
        ok = chooseOutput(&cinfo, job, polarity);
        if (ok) {
            jpeg_start_decompress(&cinfo);
            ok = readField(&cinfo, job, polarity, false);
            if (ok) {
                // Finishing reads on to the end-of-image marker, which leaves the memory source
                // positioned at the second field.
                jpeg_finish_decompress(&cinfo);
                // Reading the next header resets the library's warning count, so each field's
                // count is added here before that.
                job->result->warnings += int(cinfo.err->num_warnings);
            }
        }
        if (ok && polarity) {
            if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
                job->result->code = kMissingField;
                ok = false;
            } else {
                // A second field without an APP0 polarity of its own takes that of the first.
                polarity = polarityOf(&cinfo, polarity);
                job->tables = tables;
                ok = chooseOutput(&cinfo, job, polarity);
                if (ok) {
                    jpeg_start_decompress(&cinfo);
                    ok = readField(&cinfo, job, polarity, true);
                    if (ok) {
                        jpeg_finish_decompress(&cinfo);
                        job->result->warnings += int(cinfo.err->num_warnings);
                    }
                }
            }
        }
    }
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

} // namespace

// The numbers cannot simply be cast: 8 is kBGRA here, but in libjpeg-turbo it is the three-byte
// JCS_EXT_BGR.
int LibraryColourSpace(int outputSpace)
{
    switch (outputSpace) {
    case kGray: return JCS_GRAYSCALE;
    case kRGB: return JCS_RGB;
    case kYCbCr: return JCS_YCbCr;
    case kCMYK: return JCS_CMYK;
    case kYCCK: return JCS_YCCK;
    case kBGRA: return JCS_EXT_BGRA;
    default: return -1;
    }
}

void BuildTables(int matrix, Tables* t)
{
    const Coefficients& c = kCoefficients[(matrix == 1 || matrix == 2) ? matrix : 0];
    for (int i = 0; i < 256; ++i) {
        const long x = i - 128;
        // Adding 32768, one half in 16 fraction bits, rounds the shifted value. For BT.601 and i =
        // 255, (91881 x 127 + 32768) >> 16 is 178.
        t->crR[i] = int((c.crR * x + 32768) >> 16);
        t->cbB[i] = int((c.cbB * x + 32768) >> 16);
        t->crG[i] = -int64_t(c.crG) * x;
        // The green entries keep their fraction bits, and the half for rounding sits in cbG only,
        // so that a sum of two entries contains it once.
        t->cbG[i] = -int64_t(c.cbG) * x + 32768;
    }
}

bool DecodeFrame(const uint8_t* data, size_t size, uint8_t* dest, size_t rowBytes, unsigned width, unsigned height,
                 int matrix, Result* result)
{
    Result local;
    Result* r = result ? result : &local;
    *r = Result();
    // The upper size limit keeps the cast for jpeg_mem_src exact where unsigned long has 32 bits.
    if (!data || !size || !dest || !width || !height || size > 0xFFFFFFFFu) {
        r->code = kCorrupt;
        r->message = "no data";
        return false;
    }
    if (needsColourTransform(data, size)) {
        r->code = kConversionNotImplemented;
        r->message = "Unsupported color conversion request";
        return false;
    }
    Tables tables;
    const bool ownTables = matrix == 1 || matrix == 2;
    if (ownTables)
        BuildTables(matrix, &tables);
    Job job{data, size, dest, rowBytes, width, height, matrix, ownTables ? &tables : nullptr, nullptr, r};
    if (ownTables) {
        // Three samples per pixel plus some spare. The row is long enough for any JPEG because
        // chooseOutput refuses one wider than width before rows are read.
        job.scratch = static_cast<JSAMPLE*>(std::malloc(size_t(width) * 3 + 64));
        if (!job.scratch) {
            r->code = kCorrupt;
            r->message = "no memory";
            return false;
        }
    }
    const bool ok = decodeJob(&job);
    // Reached after success and after a library error alike, since decodeJob catches the jump
    // itself; free accepts the null of the BT.601 path.
    std::free(job.scratch);
    // Library errors have left their own text; only failures found by this code still need one.
    if (!ok && r->message.empty())
        r->message = r->code == kDoesNotFit     ? "field larger than the picture"
                     : r->code == kMissingField ? "second field missing"
                                                : "not a JPEG image";
    return ok;
}

} // namespace JpegBGRA
} // namespace MediaLib

/*
 * Each writer or parser is entered with its factory in one function, which a constant's
 * initialiser hands to the library as a start-up step. Nothing here opens a file; the entries are
 * only makers that the factories call later.
 */
#include "FileFormats.h"

#include "MediaLibEntry.h"

#include "EdlParser.h"
#include "EdlWriter.h"
#include "FileParserAiff.h"
#include "FileParserAvi.h"
#include "FileParserDpx.h"
#include "FileParserMXF.h"
#include "FileParserQT.h"
#include "FileParserWav.h"
#include "FileWriterAvi.h"
#include "FileWriterDpx.h"
#include "FileWriterMov.h"
#include "FileWriterSeq.h"
#include "Transcoding.h"

namespace MediaLib {

void registerFileFormats()
{
    // The makers take a buffer pool because the factory's signature has one; this writer is
    // created without it.
    FileWriter::registerWriter(ClipFormat::TGA, [](const ClipFormat& f, std::shared_ptr<BufferPool>,
                                                   std::shared_ptr<FileWriter>& out) { return FileWriterTGA::create(f, out); });
    // Both codes lead to the same writer, which gets the requested format passed on.
    for (uint32_t c : {uint32_t(ClipFormat::DPX), uint32_t(ClipFormat::CINEON)})
        FileWriter::registerWriter(c, [](const ClipFormat& f, std::shared_ptr<BufferPool>, std::shared_ptr<FileWriter>& out) {
            return FileWriterDpx::create(f, out);
        });
    FileWriter::registerWriter(ClipFormat::AVI, [](const ClipFormat& f, std::shared_ptr<BufferPool>, std::shared_ptr<FileWriter>& out) {
        return FileWriterAvi::create(f, out);
    });
    FileWriterMov::registerWriters();
    registerWavParser();
    registerDpxParser();
    registerAviParser();
    registerAiffParser();
    registerMxfParser();
    registerQTParser();
    EDL::registerEdlWriter();
    EDL::registerEdlParser();
    // A null writer is answered with a default format, so the callback does not dereference it.
    Transcoding::setWriterFormatQuery(
        [](const std::shared_ptr<FileWriter>& writer) { return writer ? writer->getFormat() : ClipFormat(); });
}

namespace {
// Only the side effect counts: initialising this constant adds the step while static objects are
// being set up.
const bool kStartupStepAdded = addStartupStep(&registerFileFormats);
} // namespace

} // namespace MediaLib

// Named in the library's link options, so that this file (and its start-up step) is linked into
// every program that links the file formats.
extern "C" {
// A const at namespace scope has internal linkage in C++. This declaration makes the name visible
// to the linker, and C linkage keeps it unmangled.
extern const int ixor_medialib_file_formats;
const int ixor_medialib_file_formats = 1;
}

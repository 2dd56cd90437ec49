#include "FileFormats.h"

#include "FileParserWav.h"
#include "FileWriterSeq.h"

namespace MediaLib {

void registerFileFormats()
{
    FileWriter::registerWriter(ClipFormat::TGA, [](const ClipFormat& f, std::shared_ptr<BufferPool>,
                                                   std::shared_ptr<FileWriter>& out) { return FileWriterTGA::create(f, out); });
    registerWavParser();
}

} // namespace MediaLib

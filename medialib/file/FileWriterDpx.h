// DPX (version 2.0) and Cineon (version 4.5) image sequences of 10-bit RGB in big-endian 32-bit
// words: the 2048-byte header in front of each frame. Naming, numbering, audio and writing come
// from the sequence writer.
#pragma once

#include "FileWriterSeq.h"

namespace MediaLib {

class FileWriterDpx : public FileWriterSeq {
public:
    static constexpr unsigned kHeaderSize = 2048;

    static Errors::Error create(const ClipFormat& format, std::shared_ptr<FileWriter>& out);

    std::vector<ImageFormat> getImageFormats() override;
    void getBufferPadding(unsigned& header, unsigned& second) override { header = second = kHeaderSize; }

    // The two layouts into the first 2048 bytes of the frame's first buffer; 6 for a frame
    // other than R10B or R10b (the header then partly written).
    Errors::Error fillHeaderDPX(MediaData& frame, const std::wstring& name, unsigned);
    Errors::Error fillHeaderCIN(MediaData& frame, const std::wstring& name, unsigned);

protected:
    explicit FileWriterDpx(const ClipFormat& format) : FileWriterSeq(format) {}
    Errors::Error fillHeader(MediaData& frame, const std::wstring& name, unsigned frameTimecode) override;
};

} // namespace MediaLib

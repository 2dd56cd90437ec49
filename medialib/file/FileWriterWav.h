// The WAV writer node: the audio of a recording into a plain WAVE file beside (or, for DPX and
// Cineon sequences, inside) the clip's files. Takes no video. An existing WAV file is kept
// unless overwrite was asked for. The writer holds a lock over its file (fcntl F_OFD_SETLK) while
// it writes, which a mend honours; a file found changed under it at close (another file under its
// name, or shorter than written) gets 37. The finished file is synced before close returns.
#pragma once

#include "FileWriter.h"
#include "WAVFile.h"

#include <memory>

namespace MediaLib {

class FileWriterWav : public FileWriter {
public:
    static Errors::Error create(const ClipFormat& format, std::shared_ptr<FileWriter>& out);
    // The WAV file of a clip path: kept when it ends in .wav; the folder's own name inside a
    // DPX or Cineon sequence folder; else the clip path with the extension .wav.
    static boost::filesystem::path wavPathFor(const boost::filesystem::path& clipPath, uint32_t container);

    Errors::Error writePacket(MediaData& data) override;
    std::vector<ImageFormat> getImageFormats() override { return {}; }
    // The path written, empty before onOpen.
    const boost::filesystem::path& getWavPath() const { return mPath; }

protected:
    explicit FileWriterWav(const ClipFormat& format) : FileWriter(format) {}

    Errors::Error onOpen() override;
    Errors::Error onClose() override;
    bool isOpened() override { return mFile && mFile->opened(); }

private:
    // The file under its name is the one written, no shorter than written.
    bool fileIsIntact();

    std::unique_ptr<WAVFile> mFile;
    boost::filesystem::path mPath;
    Errors::Error mWriteError = Errors::NoError;
};

} // namespace MediaLib

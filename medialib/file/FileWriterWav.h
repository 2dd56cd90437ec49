// The WAV writer node: the audio of a recording into a plain WAVE file beside (or, for DPX and
// Cineon sequences, inside) the clip's files. Takes no video. An existing WAV file is kept
// unless overwrite was asked for. The writer holds a lock over its file (fcntl F_OFD_SETLK) while
// it writes, which a mend honours; a file found changed under it at close (another file under its
// name, or in its folder held, or shorter than written) gets 37. The finished file is synced before close returns.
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
    // The file is made in, and known by its name in, this open folder (the caller holds it while
    // the file is written) when it lies in it: moved with the folder on its volume, it is
    // finished where it went. -1 for none.
    void holdIn(int folder) { mHeldFolder = folder; }
    // The open file's descriptor, -1 when none.
    int descriptor() const { return mFile ? mFile->fd() : -1; }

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
    int mHeldFolder = -1;
    std::string mHeldName; // its name in the held folder, empty when made by its path
    Errors::Error mWriteError = Errors::NoError;
};

} // namespace MediaLib

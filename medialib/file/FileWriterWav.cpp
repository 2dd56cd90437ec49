#include "FileWriterWav.h"

#include "MediaLog.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "PlatformFiles.h"
#include "QTTakeJournal.h"

#include <boost/algorithm/string/predicate.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include <cstring>

namespace MediaLib {

Errors::Error FileWriterWav::create(const ClipFormat& format, std::shared_ptr<FileWriter>& out)
{
    std::shared_ptr<FileWriter> w(new FileWriterWav(format));
    w->init(w);
    out = w;
    return Errors::NoError;
}

boost::filesystem::path FileWriterWav::wavPathFor(const boost::filesystem::path& clipPath, uint32_t container)
{
    if (boost::algorithm::iequals(clipPath.extension().string(), std::string(".wav")))
        return clipPath;
    boost::filesystem::path p = clipPath;
    if (container == ClipFormat::DPX || container == ClipFormat::CINEON) {
        boost::filesystem::path folder = p;
        if (folder.filename() == ".")
            folder = folder.parent_path();
        p = folder / folder.filename();
        // The folder's name is kept whole (a dot in it is no extension).
        return boost::filesystem::path(p.string() + ".wav");
    }
    return p.replace_extension(L".wav");
}

Errors::Error FileWriterWav::onOpen()
{
    mWriteError = Errors::NoError;
    mPath = wavPathFor(getClipPath(), mFormat.container);
    if (Errors::Error e = prepareTarget(mPath))
        return e;
    const uint32_t c = mFormat.audio.channels;
    const uint32_t r = mFormat.audio.sampleRate;
    uint16_t bits = 8;
    switch (mFormat.audio.type) {
    case AudioFormat::pcm16bit: bits = 16; break;
    case AudioFormat::pcm8bit: bits = 8; break;
    case AudioFormat::pcm32bit: bits = 32; break;
    case AudioFormat::pcm24bit: bits = 24; break;
    default: break;
    }
    WAVEFORMATEXTENSIBLE fmt;
    std::memset(&fmt, 0, sizeof fmt);
    fmt.Format.nChannels = uint16_t(c);
    fmt.Format.nSamplesPerSec = r;
    fmt.Format.wBitsPerSample = bits;
    fmt.Format.nBlockAlign = uint16_t(c * bits / 8);
    fmt.Format.nAvgBytesPerSec = r * fmt.Format.nBlockAlign;
    if (mFormat.audio.type == AudioFormat::pcm32bit || mFormat.audio.type == AudioFormat::pcm24bit) {
        fmt.Format.wFormatTag = kWaveFormatExtensible;
        fmt.Format.cbSize = 22;
        fmt.wValidBitsPerSample = bits;
        std::memcpy(fmt.SubFormat, kSubtypePcm, 16);
    } else {
        fmt.Format.wFormatTag = kWaveFormatPcm;
    }
    mFile.reset(new WAVFile());
    mHeldName.clear();
    int made = -1;
    struct stat before {}, madeStat {};
    const bool existed = ::lstat(mPath.string().c_str(), &before) == 0;
    if (mHeldFolder >= 0 && mPath.has_parent_path()) {
        struct stat folder {}, held {};
        if (::stat(mPath.parent_path().string().c_str(), &folder) == 0 && ::fstat(mHeldFolder, &held) == 0
            && folder.st_dev == held.st_dev && folder.st_ino == held.st_ino) {
            mHeldName = mPath.filename().string();
            made = ::openat(mHeldFolder, mHeldName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
        }
    }
    const bool known = made >= 0 && ::fstat(made, &madeStat) == 0;
    FILE* f = made >= 0 ? ::fdopen(made, "wb") : nullptr;
    if (made >= 0 && !f)
        ::close(made);
    if (mHeldName.empty() ? mFile->open(pathWide(mPath).c_str(), &fmt.Format) != 0 : mFile->open(f, &fmt.Format) != 0) {
        logLine("FileWriterWav: %s cannot be created", mPath.string().c_str());
        // A file this open made goes again: the one it made in the held folder, or a file at the
        // path that was not there before and holds no more than a header.
        struct stat now {};
        if (!existed && mHeldName.empty() && ::lstat(mPath.string().c_str(), &now) == 0 && S_ISREG(now.st_mode)
            && now.st_size <= 68)
            ::unlink(mPath.string().c_str());
        else if (known && ::fstatat(mHeldFolder, mHeldName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0
                 && now.st_dev == madeStat.st_dev && now.st_ino == madeStat.st_ino)
            ::unlinkat(mHeldFolder, mHeldName.c_str(), 0);
        mFile.reset();
        return Errors::CannotOpen;
    }
    // Held while the file is written: a mend leaves it to its writer.
    VynQTMovie::LockWholeFile(mFile->fd(), true);
    // The clip's own file (a sequence's writer notes the sound it holds).
    std::shared_ptr<MetaDataStore> store = mStream->getMetaData();
    if (!store->isImageSequence() && store->getFilePath() == mPath)
        store->noteMadeFile(MetaDataStore::kMadeMedia, mFile->fd());
    return Errors::NoError;
}

bool FileWriterWav::fileIsIntact()
{
    struct stat own {}, there {};
    // Made in a held folder: its own name there, wherever the folder went on its volume.
    const bool named = mHeldName.empty()
                           ? Platform::namesDescriptor(mPath.string().c_str(), mFile->fd(), &own)
                           : ::fstat(mFile->fd(), &own) == 0
                                 && ::fstatat(mHeldFolder, mHeldName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0
                                 && there.st_dev == own.st_dev && there.st_ino == own.st_ino;
    return named && uint64_t(own.st_size) >= mFile->writtenOut();
}

Errors::Error FileWriterWav::writePacket(MediaData& data)
{
    if (!isOpened() || data.isFailed() || !data.isAudio())
        return Errors::NoError;
    if (mWriteError)
        return mWriteError;
    std::shared_ptr<IBuffer> b = data.getData(0);
    if (!b || !b->data || !b->size)
        return Errors::NoError;
    if (mFile->write_sample(b->data, b->size) != 0) {
        // A full RIFF size or a failed write: the file so far stays valid; nothing more goes in.
        logLine("FileWriterWav: write to %s failed after %u bytes", mPath.string().c_str(), mFile->dataLength());
        mWriteError = Errors::FileWriteFailed;
    }
    return mWriteError;
}

Errors::Error FileWriterWav::onClose()
{
    Errors::Error result = mWriteError;
    if (mFile && mFile->opened()) {
        // A file changed under its writer is not reported finished.
        const bool intact = fileIsIntact();
        if (!intact)
            logLine("FileWriterWav: %s was changed while it was written", mPath.string().c_str());
        if (mFile->close() != 0 && !result)
            result = Errors::FileWriteFailed;
        if (!intact)
            result = Errors::FileNotFinished;
    }
    mFile.reset();
    mWriteError = Errors::NoError;
    return result;
}

} // namespace MediaLib

// Read-only handle on one media file: positioned reads at absolute offsets with the page cache
// dropped behind them, and notice of the file being deleted or renamed while it is held (an
// inotify watch polled without waiting before each read, plus the link count). No lock: the
// owner serialises calls. Held through std::shared_ptr.
#pragma once

#include "MediaErrors.h"

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <cstdint>
#include <memory>

namespace MediaLib {

class File {
public:
    virtual ~File() = default;

    // True when stat of the path succeeds.
    static bool exists(const boost::filesystem::path& path);
    // Always returns a handle; its status tells: 0 opened, 4 cannot be opened, 5 cannot be examined.
    static std::shared_ptr<File> open(const boost::filesystem::path& path, bool watch);

    // Reads size bytes at offset. Bytes past the end of the file come back zeroed and the read
    // still succeeds; 2 with no file open or a failed read; 4 on the first read after the
    // watched file was deleted or renamed (the file is closed then).
    virtual Errors::Error read(void* buffer, unsigned size, unsigned long long offset) = 0;
    virtual Errors::Error reOpen() = 0;
    virtual void close() = 0;
    // The offset rounded down to a multiple of 4096.
    virtual unsigned long long getAlignedOffset(unsigned long long offset) = 0;

    const boost::filesystem::path& getPath() const { return mPath; }
    uint64_t getSize() const { return mSize; }
    Errors::Error getStatus() const { return mStatus.load(); }

protected:
    explicit File(const boost::filesystem::path& path) : mPath(path) {}

    boost::filesystem::path mPath;
    uint64_t mSize = 0;
    std::atomic<Errors::Error> mStatus{Errors::NoError}; // reads of one file run on several workers
};

class FileImp final : public File {
public:
    FileImp(const boost::filesystem::path& path, bool watch);
    ~FileImp() override;

    Errors::Error read(void* buffer, unsigned size, unsigned long long offset) override;
    Errors::Error reOpen() override;
    void close() override;
    unsigned long long getAlignedOffset(unsigned long long offset) override;

    Errors::Error doOpen();

private:
    // True when the watch or the link count says the file is gone or moved.
    bool fileWentAway();

    int mDescriptor = -1;
    int mWatchQueue = -1;
    bool mWatch = false;
};

} // namespace MediaLib

// Opening by name only regular files: a FIFO without a writer, a device or a folder is refused at
// once in every mode, a truncating open never truncates what it refuses, and regular files open
// as fopen and open would open them.
#include "ScratchFolder.h"

#include "PlatformFiles.h"

#include "FifoRelease.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of the test's own under TMPDIR, removed with what it holds.
struct TempDir {
    testsupport::ScratchFolder folder{"ixor-files"};
    const std::string path = folder.path();
};

void writeText(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

} // namespace

TEST(PlatformFiles, OnlyRegularFilesOpenInEveryMode)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string fifo = dir.path + "/fifo.wav", folder = dir.path + "/folder", link = dir.path + "/zero";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::symlink("/dev/zero", link.c_str()), 0);
    const int modes[] = {O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, O_RDWR, O_WRONLY | O_APPEND};
    for (const std::string& path : {fifo, folder, link, std::string("/dev/null")}) {
        for (int flags : modes) {
            SCOPED_TRACE(path + " flags " + std::to_string(flags));
            testsupport::FifoRelease guard(fifo);
            const auto start = std::chrono::steady_clock::now();
            std::string error;
            const int fd = Platform::openRegularFile(path.c_str(), flags, &error);
            EXPECT_FALSE(guard.release()) << "the open waited for the FIFO's other end";
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
            EXPECT_EQ(fd, -1);
            if (fd >= 0)
                ::close(fd);
            EXPECT_FALSE(error.empty());
        }
        testsupport::FifoRelease guard(fifo);
        EXPECT_EQ(Platform::fopenRegular(path.c_str(), "rb"), nullptr);
        EXPECT_EQ(Platform::fopenRegular(path.c_str(), "wb"), nullptr);
        EXPECT_FALSE(guard.release());
    }
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "a refused entry stays as it was";

    // Regular files: read, truncated, appended, created, made exclusively.
    const std::string file = dir.path + "/file";
    writeText(file, "hello");
    FILE* f = Platform::fopenRegular(file.c_str(), "rb");
    ASSERT_TRUE(f);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 5u);
    // Blocking again once open: a read waits for data as a plain open's would.
    EXPECT_EQ(::fcntl(fileno(f), F_GETFL) & O_NONBLOCK, 0);
    std::fclose(f);
    f = Platform::fopenRegular(file.c_str(), "ab");
    ASSERT_TRUE(f);
    std::fputs("!", f);
    std::fclose(f);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 6);
    f = Platform::fopenRegular(file.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fclose(f);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(Platform::fopenRegular(file.c_str(), "wbx"), nullptr);
    f = Platform::fopenRegular((dir.path + "/new").c_str(), "wbx");
    ASSERT_TRUE(f);
    std::fclose(f);
    std::string error;
    EXPECT_EQ(Platform::openRegularFile((dir.path + "/missing").c_str(), O_RDONLY, &error), -1);
    EXPECT_FALSE(error.empty());
}

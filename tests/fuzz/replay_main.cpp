// Driver for fuzz targets in builds without libFuzzer: feeds every file of the given folders or
// files to LLVMFuzzerTestOneInput, each mapped from the file rather than read into a copy. Random
// inputs are the libFuzzer build's work; a replay is the corpus only, and quick.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static bool runFile(const std::filesystem::path& p)
{
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(p.c_str());
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        std::perror(p.c_str());
        ::close(fd);
        return false;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    if (size == 0) {
        ::close(fd);
        static const uint8_t empty = 0;
        LLVMFuzzerTestOneInput(&empty, 0);
        return true;
    }
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
        std::perror(p.c_str());
        return false;
    }
    LLVMFuzzerTestOneInput(static_cast<const uint8_t*>(map), size);
    ::munmap(map, size);
    return true;
}

int main(int argc, char** argv)
{
    size_t files = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(p)) {
                if (e.is_regular_file()) {
                    ok = runFile(e.path()) && ok;
                    ++files;
                }
            }
        } else if (std::filesystem::is_regular_file(p)) {
            ok = runFile(p) && ok;
            ++files;
        } else {
            std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            ok = false;
        }
    }
    std::printf("replayed %zu files\n", files);
    return ok ? 0 : 1;
}

// Fuzz targets whose reader takes a file: a folder of the process's own under TMPDIR (else /tmp),
// made at the first input and removed with all it holds when the process exits, and the inputs
// written into it. A folder or file that cannot be made ends the process with status 1, naming
// its path and why: a replay that wrote no file has checked nothing. Header-only, without gtest.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fuzzscratch {

[[noreturn]] inline void fail(const std::string& what, const std::string& path, int error)
{
    std::fprintf(stderr, "no %s %s: %s\n", what.c_str(), path.c_str(), std::strerror(error));
    std::exit(1);
}

// The process's folder.
inline const std::string& folder()
{
    static const struct Folder {
        std::string path;
        Folder()
        {
            const char* tmp = std::getenv("TMPDIR");
            path = std::string(tmp && *tmp ? tmp : "/tmp") + "/ixor-fuzz-XXXXXX";
            if (!::mkdtemp(&path[0]))
                fail("folder", path, errno);
        }
        ~Folder()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } made;
    return made.path;
}

// `name` in the process's folder.
inline std::string path(const std::string& name) { return folder() + "/" + name; }

// A folder `name` made in the process's folder (once), its path.
inline std::string subfolder(const std::string& name)
{
    const std::string p = path(name);
    std::error_code ec;
    if (!std::filesystem::create_directories(p, ec) && ec)
        fail("folder", p, ec.value());
    return p;
}

// Writes `size` bytes at `data` (nothing for none) as the file at `path`.
inline void write(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        fail("file", path, errno);
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    const int error = errno;
    if (std::fclose(f) != 0 || !written)
        fail("file", path, written ? errno : error);
}

} // namespace fuzzscratch

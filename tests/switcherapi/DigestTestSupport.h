// Bytes as hex text and a file's digest as the md5sum tool gives it, for checks of what the
// simulated switcher keeps; a scratch file under TMPDIR to hold what is read back.
#pragma once

#include "DigestLine.h"
#include "SpawnedTool.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace switchertest {

// Lower-case hex, two digits a byte, no separators.
inline std::string Hex(const uint8_t* b, size_t n)
{
    std::string s;
    char t[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(t, sizeof t, "%02x", b[i]);
        s += t;
    }
    return s;
}

// md5sum's digest of a file (32 hex digits), or "" with a failure that says how the tool's run
// ended. The path goes to the tool as one argument, never through a shell.
inline std::string Md5sum(const std::string& path)
{
    const spawnedtool::Result r = spawnedtool::run({"md5sum", "--", path});
    if (!r) {
        ADD_FAILURE() << r.why;
        return "";
    }
    std::string why = "printed no digest";
    const size_t end = r.out.find('\n');
    const std::string digest =
        end == std::string::npos ? std::string() : digestline::of(r.out.substr(0, end), path, &why);
    if (digest.size() != 32) {
        ADD_FAILURE() << spawnedtool::commandLine({"md5sum", "--", path}) << " exited with status 0 but "
                      << (digest.empty() ? why : "printed no md5 digest") << ": \"" << r.out.substr(0, 200) << '"';
        return "";
    }
    return digest;
}

// A file of the test's own under TMPDIR, removed with it.
class ScratchFile {
public:
    explicit ScratchFile(const char* stem)
    {
        const char* tmp = std::getenv("TMPDIR");
        m_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
        const int fd = ::mkstemp(&m_path[0]);
        if (fd < 0) {
            ADD_FAILURE() << "no scratch file " << m_path << ": " << std::strerror(errno);
            m_path.clear();
            return;
        }
        ::close(fd);
    }
    ~ScratchFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const char* path() const { return m_path.c_str(); }
    bool ok() const { return !m_path.empty(); }

private:
    std::string m_path;
};

} // namespace switchertest

// Tests without Qt: a folder of the test's own under TMPDIR (else /tmp), removed with all it holds
// when it goes, however the test ends where a clean-up runs (a failed assertion included).
// Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace testsupport {

class ScratchFolder {
public:
    explicit ScratchFolder(const char* stem = "ixor-test")
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
        if (::mkdtemp(&name[0]))
            m_path = name;
        else
            ADD_FAILURE() << "no folder " << name << ": " << std::strerror(errno);
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return m_path; }
    bool ok() const { return !m_path.empty(); }

private:
    std::string m_path;
};

} // namespace testsupport

// Tests: what the process writes to its standard error (file descriptor 2, from every library and
// thread) while this lives, up to take(). The text goes into a file under TMPDIR that has no name
// from the start; where none can be made the test fails, naming the folder and why. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

class StderrCapture {
public:
    StderrCapture()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/ixor-stderr-XXXXXX";
        m_file = ::mkostemp(&path[0], O_CLOEXEC);
        if (m_file < 0) {
            ADD_FAILURE() << "no file " << path << " for the standard error: " << std::strerror(errno);
            return;
        }
        ::unlink(path.c_str());
        std::cerr.flush();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        if (m_saved >= 0)
            ::dup2(m_file, STDERR_FILENO);
    }
    ~StderrCapture() { take(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    bool ok() const { return m_file >= 0 && m_saved >= 0; }

    // Gives the standard error back and what was written meanwhile (the same text when called again).
    std::string take()
    {
        if (m_saved >= 0) {
            std::cerr.flush();
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
            char buf[4096];
            ssize_t n = 0;
            for (off_t at = 0; (n = ::pread(m_file, buf, sizeof buf, at)) > 0; at += n)
                m_text.append(buf, size_t(n));
        }
        if (m_file >= 0) {
            ::close(m_file);
            m_file = -1;
        }
        return m_text;
    }

private:
    int m_file = -1;
    int m_saved = -1;
    std::string m_text;
};

} // namespace testsupport

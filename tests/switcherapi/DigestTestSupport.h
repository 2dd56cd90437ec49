// Bytes as hex text and a file's digest as the md5sum tool gives it, for checks of what the
// simulated switcher keeps.
#pragma once

#include "SpawnedTool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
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
    return r.out.substr(0, 32);
}

} // namespace switchertest

// Compares a device's memory with its source image the way a user would: both dumped to files
// and read back by cmp. The files go into a folder of the call's own, so runs of the same test
// beside each other (another tree, another whole run) never read each other's dumps.
#pragma once

#include "SimControlDevice.h"

#include <cstdlib>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace legacytest {

inline bool SameDumps(const sim::Bytes& want, const sim::Bytes& got)
{
    char folder[] = "/tmp/ixor-dumps-XXXXXX";
    if (!mkdtemp(folder))
        return false;
    const std::string dir = folder, pa = dir + "/want.bin", pb = dir + "/got.bin";
    const bool written = sim::WriteDump(pa, want) && sim::WriteDump(pb, got);
    const bool same = written && std::system(("cmp -s '" + pa + "' '" + pb + "'").c_str()) == 0;
    std::remove(pa.c_str());
    std::remove(pb.c_str());
    rmdir(folder);
    return same;
}

} // namespace legacytest

// Compares a device's memory with its source image the way a user would: both dumped to files
// and read back by cmp. The files go into a folder of the call's own, so runs of the same test
// beside each other (another tree, another whole run) never read each other's dumps.
#pragma once

#include "OutsideTool.h"
#include "SimControlDevice.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace legacytest {

// A difference fails with cmp's answer (the first byte that differs).
inline ::testing::AssertionResult SameDumps(const sim::Bytes& want, const sim::Bytes& got)
{
    char folder[] = "/tmp/ixor-dumps-XXXXXX";
    if (!mkdtemp(folder))
        return ::testing::AssertionFailure() << "no folder for the dumps";
    const std::string dir = folder, pa = dir + "/want.bin", pb = dir + "/got.bin";
    const bool written = sim::WriteDump(pa, want) && sim::WriteDump(pb, got);
    const outsidetool::Result cmp =
        written ? outsidetool::run("cmp", {QString::fromStdString(pa), QString::fromStdString(pb)})
                : outsidetool::Result();
    std::remove(pa.c_str());
    std::remove(pb.c_str());
    rmdir(folder);
    if (!written)
        return ::testing::AssertionFailure() << "the dumps were not written";
    return outsidetool::ran(cmp);
}

} // namespace legacytest

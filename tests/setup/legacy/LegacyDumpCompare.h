// Compares a device's memory with its source image the way a user would: both dumped to files
// and read back by cmp. The files go into a folder of the call's own, so runs of the same test
// beside each other (another tree, another whole run) never read each other's dumps.
#pragma once

#include "OutsideTool.h"
#include "SimControlDevice.h"

#include <QDir>
#include <QTemporaryDir>

#include <string>

namespace legacytest {

// A difference fails with cmp's answer (the first byte that differs).
inline ::testing::AssertionResult SameDumps(const sim::Bytes& want, const sim::Bytes& got)
{
    const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/ixor-dumps-XXXXXX"));
    if (!folder.isValid())
        return ::testing::AssertionFailure() << "no folder for the dumps under " << QDir::tempPath().toStdString()
                                             << ": " << folder.errorString().toStdString();
    const std::string dir = folder.path().toStdString(), pa = dir + "/want.bin", pb = dir + "/got.bin";
    if (!sim::WriteDump(pa, want) || !sim::WriteDump(pb, got))
        return ::testing::AssertionFailure() << "the dumps were not written into " << dir;
    return outsidetool::ran(outsidetool::run("cmp", {QString::fromStdString(pa), QString::fromStdString(pb)}));
}

} // namespace legacytest

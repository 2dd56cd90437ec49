// What the record benches share: a node that notes the end of a take, and ffmpeg's copy of the
// same raw frames into a MOV as the reference they compare with.
#pragma once

#include "MediaNode.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

// Notes the end of a take (RecordFinished) for a benchmark to wait on.
class RecordEndNode : public MediaLib::MediaNode {
public:
    RecordEndNode() : MediaNode(3) {}
    bool checkStatus(Status) override { return true; }
    bool processMessage(MediaLib::Messaging::MessagePtr m) override
    {
        if (m && m->type == MediaLib::Messaging::MessageType::RecordFinished) {
            std::lock_guard<std::mutex> g(lock);
            finished = true;
            signal.notify_all();
        }
        return false;
    }
    // True once the take has finished, false after two minutes without.
    bool waitFinished()
    {
        std::unique_lock<std::mutex> l(lock);
        return signal.wait_for(l, std::chrono::minutes(2), [&] { return finished; });
    }

private:
    std::mutex lock;
    std::condition_variable signal;
    bool finished = false;
};

// Runs ffmpeg once per iteration copying the frames (raw video of the given input options) into a
// MOV; adds the bytes copied and answers the seconds taken, or skips the benchmark on a failure.
inline double timeFfmpegCopy(benchmark::State& state, const std::vector<std::vector<uint8_t>>& frames,
                             const QStringList& rawFormat, uint64_t& bytes)
{
    QTemporaryDir dir;
    const std::string raw = dir.path().toStdString() + "/frames.raw";
    {
        std::ofstream out(raw, std::ios::binary);
        for (const auto& fr : frames)
            out.write(reinterpret_cast<const char*>(fr.data()), std::streamsize(fr.size()));
    }
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QProcess p;
        p.start("ffmpeg", QStringList{"-v", "error", "-y", "-f", "rawvideo"} + rawFormat
                              + QStringList{"-i", QString::fromStdString(raw), "-c", "copy", dir.path() + "/copy.mov"});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        bytes += frames.size() * frames[0].size();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

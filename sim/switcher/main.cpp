// ixor-sim-switcher: a simulated switcher on a loopback UDP port, until SIGINT or SIGTERM.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include "AllAnswers.h"
#include "InitialState.h"
#include "MediaAnswers.h"
#include "CatalogueAtoms.h"
#include "RecordStreamAnswers.h"
#include "SimSwitcher.h"

namespace {

// The console reader is never joined (it may wait in fgets until the process ends): it handles
// each line under this lock and none once the simulator is being torn down. Trivially destroyed,
// so both are there until the process has ended.
std::mutex gConsoleLock;
bool gConsoleClosed = false;

void Usage()
{
    std::fprintf(stderr, "usage: ixor-sim-switcher [--port N] [--bind ADDRESS] [--inputs N] [--topology "
                         "studio|small|large|recording|uneven-keys|classic-audio|\n"
                         "                         veltrix-audio|multiview|quadrant-multiview|fixed-multiview|\n"
                         "                         veltrix-settings|veltrix-split-pages|veltrix-aux-mix-minus|\n"
                         "                         classic-settings]\n"
                         "                         [--fly-keys full|fixed] [--fast-tick]\n"
                         "  studio: a two-M/E production switcher with every page's content (scripts/run's default)\n"
                         "  uneven-keys: two M/Es, one keyer on M/E 1 and two on M/E 2\n"
                         "  multiview, quadrant-multiview: two multiviews (ten-window or quadrant) and six recorders\n"
                         "  fixed-multiview: a model whose multiview windows are fixed\n"
                         "  veltrix-settings, veltrix-split-pages: the Veltrix audio settings (8 or 40 cameras)\n"
                         "  veltrix-aux-mix-minus: Veltrix mix-minus outputs on auxiliary outputs\n"
                         "  classic-settings: the classic audio settings with RCA-to-XLR, talkback and mix minus\n"
                         "  fixed: fly keys that can neither rotate nor scale up beyond full size\n"
                         "  --fast-tick: transitions and clip playback on the tests' fast tick and constant audio\n"
                         "    levels, instead of one step per frame of the video mode and levels that follow a\n"
                         "    generated signal\n"
                         "  --report-sessions: print \"ixor-sim-switcher: session connected\" each time a client's\n"
                         "    session is established\n"
                         "  --commands: read recorder and streamer changes from standard input, one a line:\n"
                         "    record on|off|stopping|nodisk|unformatted|dropping [SECONDS]\n"
                         "    stream idle|connecting|streaming|stopping\n"
                         "    stats BITRATE CACHE_PERCENT\n"
                         "    disk add|idle|unformatted|remove ID [SECONDS]\n"
                         "    capture on|off\n"
                         "    videomode NUMBER (the \"VidM\" number of a mode of \"_VMC\", 6 and 7 by default)\n");
}

bool ParseNumber(const char* s, long lo, long hi, long& out)
{
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (errno != 0 || end == s || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    long port = 9910, inputs = 4;
    std::string bind = "127.0.0.1";
    std::string topology = "small";
    bool fixedFlyKeys = false;
    bool commands = false;
    bool fastTick = false;
    bool reportSessions = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        }
        if (a == "--commands") {
            commands = true;
            continue;
        }
        if (a == "--fast-tick") {
            fastTick = true;
            continue;
        }
        if (a == "--report-sessions") {
            reportSessions = true;
            continue;
        }
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        const char* v = argv[++i];
        if (a == "--port") {
            if (!ParseNumber(v, 0, 65535, port)) {
                std::fprintf(stderr, "ixor-sim-switcher: bad port: %s\n", v);
                return 2;
            }
        } else if (a == "--topology") {
            topology = v;
            if (topology != "studio" && topology != "small" && topology != "large" && topology != "recording" &&
                topology != "uneven-keys" && topology != "classic-audio" && topology != "veltrix-audio" &&
                topology != "multiview" && topology != "quadrant-multiview" && topology != "fixed-multiview" &&
                topology != "veltrix-settings" && topology != "veltrix-split-pages" &&
                topology != "veltrix-aux-mix-minus" && topology != "classic-settings") {
                std::fprintf(stderr, "ixor-sim-switcher: unknown topology: %s\n", v);
                return 2;
            }
        } else if (a == "--fly-keys") {
            const std::string keys = v;
            if (keys != "full" && keys != "fixed") {
                std::fprintf(stderr, "ixor-sim-switcher: unknown fly keys: %s\n", v);
                return 2;
            }
            fixedFlyKeys = keys == "fixed";
        } else if (a == "--bind") {
            bind = v;
        } else if (a == "--inputs") {
            if (!ParseNumber(v, 0, 255, inputs)) {
                std::fprintf(stderr, "ixor-sim-switcher: bad input count: %s\n", v);
                return 2;
            }
        } else {
            Usage();
            return 2;
        }
    }

    // Block the signals before the simulator thread starts, so only sigwait sees them.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    sim::SimOptions options;
    options.record = false; // runs for hours: keep nothing
    options.frameRatePacing = !fastTick;
    options.generatedAudio = !fastTick;
    options.configurationsReformSources = true;
    sim::Topology t = topology == "studio"          ? sim::Topology::Studio()
                      : topology == "small"         ? sim::Topology::Small(int(inputs))
                      : topology == "classic-audio" ? sim::Topology::ClassicAudioPage()
                      : topology == "veltrix-audio" ? sim::Topology::VeltrixAudioPage()
                      : topology == "uneven-keys" ? sim::Topology::UnevenKeyers()
                      : topology == "multiview" ? sim::Topology::MultiViews(false)
                      : topology == "quadrant-multiview" ? sim::Topology::MultiViews(true)
                      : topology == "fixed-multiview" ? sim::Topology::FixedWindows()
                      : topology == "veltrix-settings" ? sim::Topology::VeltrixAudioSettings()
                      : topology == "veltrix-split-pages" ? sim::Topology::VeltrixAudioSettings(40)
                      : topology == "veltrix-aux-mix-minus" ? sim::Topology::VeltrixAuxMixMinus()
                      : topology == "classic-settings" ? sim::Topology::ClassicAudioSettings()
                                                  : sim::Topology::Large(topology == "recording");
    if (fixedFlyKeys)
        t.flyKeysRotate = t.flyKeysScaleUp = false;
    sim::SimSwitcher sw(t, options);
    auto answers = std::make_unique<sim::SimAllAnswers>(sw, t);
    if (!sw.Start(uint16_t(port), bind)) {
        std::fprintf(stderr, "ixor-sim-switcher: %s\n", sw.error().c_str());
        return 1;
    }
    std::printf("ixor-sim-switcher listening on %s:%u\n", bind.c_str(), unsigned(sw.port()));
    std::fflush(stdout);
    // Recorder and streamer changes typed in: this object replaces the set's own answers of them.
    std::unique_ptr<sim::SimRecordStreamAnswers> recordStream;
    if (commands) {
        recordStream = std::make_unique<sim::SimRecordStreamAnswers>(sw, t);
        sim::SimRecordStreamAnswers* rs = recordStream.get();
        std::thread([rs, &sw] {
            char line[256];
            uint32_t seconds = 10800;
            while (std::fgets(line, sizeof line, stdin)) {
                std::unique_lock<std::mutex> console(gConsoleLock);
                if (gConsoleClosed)
                    return;
                char what[32] = {0}, arg[32] = {0};
                unsigned long n1 = 0, n2 = 0;
                const int got = std::sscanf(line, "%31s %31s %lu", what, arg, &n1);
                if (got < 2)
                    continue;
                const std::string w = what, v = arg;
                if (w == "record") {
                    if (got == 3)
                        seconds = uint32_t(n1);
                    const uint16_t flags = v == "on"            ? 0x0003
                                           : v == "stopping"    ? 0x0082
                                           : v == "nodisk"      ? 0x0000
                                           : v == "unformatted" ? 0x0012
                                           : v == "dropping"    ? 0x0023
                                                                : 0x0002;
                    rs->SetRecorderStatus(flags, seconds);
                } else if (w == "stream") {
                    const uint16_t flags = v == "connecting" ? 0x0002
                                           : v == "streaming" ? 0x0004
                                           : v == "stopping"  ? 0x0020
                                                              : 0x0001;
                    rs->SetStreamStatus(flags);
                } else if (w == "stats" && std::sscanf(line, "%*s %lu %lu", &n1, &n2) == 2) {
                    rs->ReportStatistics(uint32_t(n1), uint16_t(n2));
                } else if (w == "disk" && std::sscanf(line, "%*s %*s %lu %lu", &n1, &n2) >= 1 && n1 <= 0xFFFF) {
                    if (v == "remove") {
                        const sim::SimRecordStreamAnswers::Removal r = rs->RemoveDisk(uint32_t(n1));
                        if (r.wasRecorded && r.movedTo)
                            std::printf("ixor-sim-switcher: recording goes on on disk %u\n", unsigned(r.movedTo));
                        else if (r.wasRecorded)
                            std::printf("ixor-sim-switcher: recording stopped: no ready disk\n");
                    } else {
                        sim::SimRecordDisk d;
                        d.id = uint32_t(n1);
                        d.volume = v == "unformatted" ? "" : "Disk " + std::to_string(n1);
                        d.secondsAvailable = uint32_t(n2);
                        d.status = v == "unformatted" ? 0x0002 : v == "idle" ? 0x0001 : 0x0004;
                        rs->AddDisk(d);
                    }
                } else if (w == "videomode" && std::sscanf(line, "%*s %lu", &n1) == 1 && n1 <= 0xFF) {
                    sim::ChangeSimVideoMode(sw, sim::BuildCoreVideoMode(uint8_t(n1)));
                } else if (w == "capture") {
                    sw.SendAtom(sim::BuildCatalogueAtom("CapA", {{"available", v == "on" ? 1u : 0u}}));
                } else {
                    continue;
                }
                console.unlock(); // a reader that does not take the echo holds up no teardown
                std::printf("ixor-sim-switcher: %s", line);
                std::fflush(stdout);
            }
        }).detach();
    }
    std::atomic<bool> stopping{false};
    std::thread sessions;
    if (reportSessions) {
        sessions = std::thread([&sw, &stopping] {
            int reported = 0;
            while (!stopping) {
                const auto more = [&] { return stopping || sw.stats().sessionsConnected > reported; };
                if (!sw.WaitUntil(more, std::chrono::milliseconds(200)) || stopping)
                    continue;
                for (const int connected = sw.stats().sessionsConnected; reported < connected; ++reported)
                    std::printf("ixor-sim-switcher: session connected\n");
                std::fflush(stdout);
            }
        });
    }
    int sig = 0;
    sigwait(&set, &sig);
    stopping = true;
    if (sessions.joinable())
        sessions.join();
    {
        std::lock_guard<std::mutex> console(gConsoleLock);
        gConsoleClosed = true; // a line being handled has been
    }
    recordStream.reset();
    answers.reset();
    sw.Stop();
    return 0;
}

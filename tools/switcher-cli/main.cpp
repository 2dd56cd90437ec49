// ixor-switcher-cli ADDRESS [--seconds N]: connects to a switcher and prints the code and size
// of every message it receives, until Ctrl-C, the time is up, or the switcher goes away.
#include "TyvAtom.h"
#include "TyvClientDelegate.h"
#include "VynSwitcherConnection.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace {

std::mutex gOutput;

void PrintAtom(const char* kind, const uint8_t* codeBytes, unsigned size)
{
    char code[5];
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = codeBytes[i];
        code[i] = (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    code[4] = 0;
    std::lock_guard<std::mutex> lock(gOutput);
    if (kind)
        std::printf("%s %s %u\n", code, kind, size);
    else
        std::printf("%s %u\n", code, size);
    std::fflush(stdout);
}

void PrintHostAtom(uint32_t code, unsigned size)
{
    const uint8_t bytes[4] = {uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8), uint8_t(code)};
    PrintAtom(nullptr, bytes, size);
}

// Every handler of the client delegate prints its message; the list follows the catalogue.
class Printer : public TyvClientDelegate, public VynSwitcherConnectionDelegate {
public:
#define CLI_PRINT(N) \
    void HandleAtom##N(void*, TyvAtom##N* atom) override { PrintHostAtom(atom->GetCode(), atom->GetSize()); }
#define CLI_PRINT_FromSwitcher(N) CLI_PRINT(N)
#define CLI_PRINT_ToSwitcher(N)
#define CLI_PRINT_Both(N) CLI_PRINT(N)
#define TYV_E_ATOM(N, code, dir, kind, size, round, ...) CLI_PRINT_##dir(N)
#define TYV_E_STRUCT(N, size, ...)
#define TYV_F_INT(o, t, n)
#define TYV_F_MASK(o, t, n)
#define TYV_F_TEXT(o, w, n)
#define TYV_F_BYTES(o, w, n)
#define TYV_F_RESERVED(o, w)
#define TYV_F_ARRAY(co, ct, n, et, al)
#define TYV_F_SARRAY(co, ct, n, s, al)
#include "TyvAtomAreas.def"
#undef TYV_E_ATOM
#undef TYV_E_STRUCT
#undef TYV_F_INT
#undef TYV_F_MASK
#undef TYV_F_TEXT
#undef TYV_F_BYTES
#undef TYV_F_RESERVED
#undef TYV_F_ARRAY
#undef TYV_F_SARRAY

    void HandleUnknownAtom(void*, uint16_t length, void* atom) override
    {
        PrintAtom("unknown", static_cast<const uint8_t*>(atom) + 4, length);
    }
    void HandleCorruptAtom(void*, uint16_t length, void* atom) override
    {
        // Only the size field is known to be there.
        (void)atom;
        std::lock_guard<std::mutex> lock(gOutput);
        std::printf("corrupt message of %u bytes\n", length);
        std::fflush(stdout);
    }
    void Disconnected() override { disconnected = true; }

    std::atomic<bool> disconnected{false};
};

void Usage()
{
    std::fprintf(stderr, "usage: ixor-switcher-cli ADDRESS [--seconds N]\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::string address;
    long seconds = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        }
        if (arg == "--seconds") {
            if (i + 1 >= argc) {
                Usage();
                return 2;
            }
            char* end = nullptr;
            errno = 0;
            seconds = std::strtol(argv[++i], &end, 10);
            if (errno != 0 || end == argv[i] || *end != '\0' || seconds < 0) {
                std::fprintf(stderr, "ixor-switcher-cli: bad number of seconds: %s\n", argv[i]);
                return 2;
            }
        } else if (address.empty() && !arg.empty() && arg[0] != '-') {
            address = arg;
        } else {
            Usage();
            return 2;
        }
    }
    if (address.empty()) {
        Usage();
        return 2;
    }

    // Block the stop signals before any thread starts, so only sigtimedwait below sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    Printer printer;
    VynSwitcherConnection* connection = nullptr;
    try {
        connection = new VynSwitcherConnection(&printer, &printer, nullptr);
    } catch (const std::exception&) {
        std::fprintf(stderr, "ixor-switcher-cli: cannot create the connection\n");
        return 1;
    }
    if (!connection->Start(address.c_str())) {
        std::fprintf(stderr, "ixor-switcher-cli: cannot connect to %s\n", address.c_str());
        delete connection;
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    bool announced = false;
    int result = 0;
    for (;;) {
        if (!announced && connection->GetState() == 2) {
            std::fprintf(stderr, "ixor-switcher-cli: connected to %s\n", address.c_str());
            announced = true;
        }
        if (printer.disconnected) {
            std::fprintf(stderr, announced ? "ixor-switcher-cli: the switcher went away\n"
                                           : "No response from switcher.\n");
            result = 1;
            break;
        }
        if (seconds >= 0 && Clock::now() - started >= std::chrono::seconds(seconds))
            break;
        timespec slice{0, 100 * 1000 * 1000};
        if (sigtimedwait(&signals, nullptr, &slice) > 0)
            break;
    }
    connection->Stop();
    delete connection;
    return result;
}

// ixor-switcher-cli [--bundle PATH] [--seconds N] ADDRESS: loads the switcher API library at run
// time, connects to a switcher, prints its state and then every notification of the root, until
// Ctrl-C, the time is up, or the switcher goes away.
//
// The library comes from --bundle, else IXOR_API_BUNDLE, else the platform's place for it.
#include "PlatformPaths.h"
#include "SwitcherAddress.h"
#include "VynSwitcherAPI.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <mutex>
#include <string>

namespace {

// Held for a whole line in Notify and for the whole block in PrintState, so output from different
// threads does not mix.
std::mutex gOutput;

std::string CodeText(uint32_t code)
{
    std::string s(4, '?');
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = static_cast<unsigned char>(code >> (24 - 8 * i));
        if (c >= 0x20 && c < 0x7F)
            s[i] = static_cast<char>(c);
    }
    return s;
}

// Prints each notification of the root; remembers the disconnect.
class Subscriber : public IVynSwitcherCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        if (std::memcmp(&iid, &IID_IVynSwitcherCallback, sizeof iid) == 0) {
            *out = static_cast<IVynSwitcherCallback*>(this);
            // The caller receives a counted reference and has to release it.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
    // Reaching zero deletes nothing: the object is a local of main, which takes it off the root
    // before it goes out of scope.
    ULONG STDMETHODCALLTYPE Release() override { return --mRefs; }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event, uint32_t) override
    {
        {
            std::lock_guard<std::mutex> lock(gOutput);
            std::printf("event %s\n", CodeText(event).c_str());
            std::fflush(stdout);
        }
        // Set after the event line is out. The loop in main polls the flag, possibly from another
        // thread, hence the atomic.
        if (event == kVynSwitcherEventDisconnected)
            disconnected = true;
        return S_OK;
    }
    std::atomic<bool> disconnected{false};

private:
    std::atomic<ULONG> mRefs{1};
};

// Number of elements a root iterator walks; -1 when the root offers no such iterator.
template <class Iterator, class Element>
int Count(IVynSwitcher* root, REFIID iid)
{
    Iterator* it = nullptr;
    // -1 keeps a missing iterator apart from an empty one, which gives 0.
    if (root->CreateIterator(iid, reinterpret_cast<LPVOID*>(&it)) != S_OK || !it)
        return -1;
    int n = 0;
    Element* e = nullptr;
    // Next hands over a reference with each element, released at once since the number is what
    // counts. e is cleared so that a call that succeeds without setting it ends the loop.
    while (it->Next(&e) == S_OK && e) {
        reinterpret_cast<IUnknown*>(e)->Release();
        e = nullptr;
        ++n;
    }
    it->Release();
    return n;
}

void PrintState(IVynSwitcher* root)
{
    std::lock_guard<std::mutex> lock(gOutput);
    CFStringRef name = nullptr;
    if (root->GetProductName(&name) == S_OK && name) {
        char buffer[256] = {};
        // The buffer holds 255 bytes and the terminator. CFStringGetCString fails for a longer
        // name, and the line is then left out; the string is released either way.
        if (CFStringGetCString(name, buffer, sizeof buffer, kCFStringEncodingUTF8))
            std::printf("product name: %s\n", buffer);
        CFRelease(name);
    }
    uint32_t mode = 0;
    if (root->GetVideoMode(&mode) == S_OK)
        std::printf("video mode: %s\n", CodeText(mode).c_str());
    uint32_t power = 0;
    if (root->GetPowerStatus(&power) == S_OK)
        std::printf("power status: 0x%x\n", power);
    std::printf("inputs: %d\n", Count<IVynSwitcherInputIterator, IVynSwitcherInput>(root, IID_IVynSwitcherInputIterator));
    std::printf("mix-effect blocks: %d\n",
                Count<IVynSwitcherMixEffectBlockIterator, IVynSwitcherMixEffectBlock>(
                    root, IID_IVynSwitcherMixEffectBlockIterator));
    std::printf("downstream keyers: %d\n",
                Count<IVynSwitcherDownstreamKeyIterator, IVynSwitcherDownstreamKey>(
                    root, IID_IVynSwitcherDownstreamKeyIterator));
    std::printf("media players: %d\n", Count<IVynSwitcherMediaPlayerIterator, IVynSwitcherMediaPlayer>(
                                            root, IID_IVynSwitcherMediaPlayerIterator));
    std::printf("multiviews: %d\n",
                Count<IVynSwitcherMultiViewIterator, IVynSwitcherMultiView>(root, IID_IVynSwitcherMultiViewIterator));
    std::fflush(stdout);
}

void Usage()
{
    std::fprintf(stderr, "usage: ixor-switcher-cli [--bundle PATH] [--seconds N] ADDRESS\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::string address;
    std::string bundle;
    long seconds = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        }
        if (arg == "--seconds" || arg == "--bundle") {
            if (i + 1 >= argc) {
                Usage();
                return 2;
            }
            const char* value = argv[++i];
            if (arg == "--bundle") {
                bundle = value;
                continue;
            }
            char* end = nullptr;
            errno = 0;
            seconds = std::strtol(value, &end, 10);
            // end == value catches text without digits, *end a tail as in 10s, and errno an
            // overflow. 0 is accepted and means leave after the state is printed; -1, the initial
            // value, means no limit.
            if (errno != 0 || end == value || *end != '\0' || seconds < 0) {
                std::fprintf(stderr, "ixor-switcher-cli: bad number of seconds: %s\n", value);
                return 2;
            }
        } else if (address.empty() && !arg.empty() && arg[0] != '-') {
            address = arg;
        } else {
            // Reached by an unknown option, an empty argument or a second address.
            Usage();
            return 2;
        }
    }
    if (address.empty()) {
        Usage();
        return 2;
    }
    // Nothing is loaded or sent for an address that cannot be reached.
    const std::string problem = SwitcherAddressProblem(address);
    if (!problem.empty()) {
        std::fprintf(stderr, "ixor-switcher-cli: %s is not a valid address: %s\n", address.c_str(), problem.c_str());
        return 2;
    }
    if (bundle.empty()) {
        const char* env = std::getenv("IXOR_API_BUNDLE");
        // An IXOR_API_BUNDLE that is set but empty counts as unset.
        bundle = env && *env ? env : Vyn::Platform::path(Vyn::Platform::Location::ApiBundle);
    }
    if (bundle.empty()) {
        std::fprintf(stderr, "ixor-switcher-cli: the switcher API library was not found\n");
        return 1;
    }

    // RTLD_NOW resolves the library's functions here, so a missing one is reported through dlerror
    // instead of failing at its first call.
    void* library = dlopen(bundle.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "ixor-switcher-cli: cannot load %s: %s\n", bundle.c_str(), dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<VynSwitcherDiscoveryInstanceFunc>(dlsym(library, kVynSwitcherDiscoveryEntryPoint));
    // A missing symbol and an entry point that returns null both end in the message below.
    IVynSwitcherDiscovery* discovery = entry ? entry() : nullptr;
    if (!discovery) {
        std::fprintf(stderr, "ixor-switcher-cli: %s has no usable discovery entry point\n", bundle.c_str());
        return 1;
    }

    // Block the stop signals before any thread starts, so only sigtimedwait below sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    CFStringRef text = CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8);
    if (!text) {
        std::fprintf(stderr, "ixor-switcher-cli: the address is not valid UTF-8\n");
        discovery->Release();
        return 2;
    }
    IVynSwitcher* root = nullptr;
    uint32_t reason = 0;
    const HRESULT connected = discovery->ConnectTo(text, &root, &reason);
    CFRelease(text);
    discovery->Release();
    if (connected != S_OK || !root) {
        // The library has written its one-line reason to stderr.
        std::fprintf(stderr, "ixor-switcher-cli: cannot connect to %s (%s)\n", address.c_str(),
                     CodeText(reason).c_str());
        return 1;
    }
    std::fprintf(stderr, "ixor-switcher-cli: connected to %s\n", address.c_str());
    // Comes before the callback is added, so the state stands ahead of the event lines on stdout.
    PrintState(root);

    Subscriber subscriber;
    root->AddCallback(&subscriber);
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    int result = 0;
    for (;;) {
        // Tested before the time limit, so a disconnect seen in the same pass gives exit status 1
        // rather than 0.
        if (subscriber.disconnected) {
            std::fprintf(stderr, "ixor-switcher-cli: the switcher went away\n");
            result = 1;
            break;
        }
        if (seconds >= 0 && Clock::now() - started >= std::chrono::seconds(seconds))
            break;
        timespec slice{0, 100 * 1000 * 1000};
        // Doubles as the loop's pause: it returns the signal's number, or -1 after 100 ms without
        // one, and the two tests above then run again.
        if (sigtimedwait(&signals, nullptr, &slice) > 0)
            break;
    }
    // Has to happen while subscriber still exists, since the root was given its address.
    root->RemoveCallback(&subscriber);
    root->Release();
    // The library stays loaded: its delete-later thread may still be finishing the root.
    return result;
}

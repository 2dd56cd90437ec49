/*
 * Prepares the library for use and holds its process-wide state. initialize sets feature bits,
 * starts XMP and the block allocator and then runs the registered start-up steps, so the codec
 * query and the steps have to be installed before it. The device manager is made by the installed
 * factory on first request and kept until a caller takes it.
 */
#include "MediaLibEntry.h"

#include "MediaFormats.h"

#include <exempi/xmp.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace MediaLib {

namespace {

std::atomic<uint32_t> gFeatures{0};

struct EntryState {
    std::mutex lock; // the once region and the seams
    std::shared_ptr<DeviceManager> deviceManagerInstance;
    bool deviceManagerInstanceInitialized = false;
    DeviceManagerFactory deviceManagerFactory;
    VideoCodecQuery videoCodecQuery;
};

EntryState& entry()
{
    static EntryState s;
    return s;
}

// Apart from the entry state: steps are added during static initialisation.
std::mutex& startupLock()
{
    // Built on first use, so addStartupStep works from other files' static initialisers in
    // whatever order they run.
    static std::mutex m;
    return m;
}
std::vector<StartupStep>& startupSteps()
{
    static std::vector<StartupStep> s;
    return s;
}

} // namespace

void initialize(BlockAllocFunc allocate, BlockFreeFunc free)
{
    gFeatures.fetch_or(FeatureMovieRecording);
    VideoCodecQuery query;
    {
        std::lock_guard<std::mutex> g(entry().lock);
        query = entry().videoCodecQuery;
    }
    if (query && query(fourCC("dvhp"), true))
        gFeatures.fetch_or(FeatureDvcProHdEncoder);
    (void)xmp_init();
    initializeBlockAllocator(allocate, free);
    std::vector<StartupStep> steps;
    {
        std::lock_guard<std::mutex> g(startupLock());
        // The steps run from a copy, so one may call addStartupStep without deadlock; what it adds
        // waits for the next initialize.
        steps = startupSteps();
    }
    for (StartupStep step : steps)
        step();
}

bool addStartupStep(StartupStep step)
{
    if (step) {
        std::lock_guard<std::mutex> g(startupLock());
        startupSteps().push_back(step);
    }
    return true;
}

void release() {}

// One shared bit is enough: features 1 with mask 3 gives true, while mask 0 gives false.
bool checkFeature(uint32_t mask) { return (gFeatures.load() & mask) != 0; }

std::shared_ptr<DeviceManager> getDeviceManager(bool take)
{
    EntryState& s = entry();
    std::lock_guard<std::mutex> g(s.lock);
    // The factory runs with the lock held, so it must not call getDeviceManager or the setters. A
    // null result counts as made too and is returned until a take or a reset.
    if (!s.deviceManagerInstanceInitialized) {
        // A throw leaves the region unmarked: the next call tries again.
        std::shared_ptr<DeviceManager> made = s.deviceManagerFactory ? s.deviceManagerFactory() : nullptr;
        s.deviceManagerInstance = std::move(made);
        s.deviceManagerInstanceInitialized = true;
    }
    if (!take)
        return s.deviceManagerInstance;
    s.deviceManagerInstanceInitialized = false;
    return std::move(s.deviceManagerInstance);
}

DeviceManagerFactory setDeviceManagerFactory(DeviceManagerFactory factory)
{
    std::lock_guard<std::mutex> g(entry().lock);
    return std::exchange(entry().deviceManagerFactory, std::move(factory));
}

VideoCodecQuery setVideoCodecQuery(VideoCodecQuery query)
{
    std::lock_guard<std::mutex> g(entry().lock);
    return std::exchange(entry().videoCodecQuery, std::move(query));
}

namespace detail {

void resetEntryState()
{
    gFeatures.store(0);
    // Declared before the guard, so a manager released here is destroyed after the unlock.
    std::shared_ptr<DeviceManager> old;
    std::lock_guard<std::mutex> g(entry().lock);
    old = std::move(entry().deviceManagerInstance);
    entry().deviceManagerInstanceInitialized = false;
}

} // namespace detail
} // namespace MediaLib

// The media library's entry points: start-up (feature bits, the XMP toolkit, the block allocator
// hooks), shut-down, feature queries, the log hook (MediaLog.h) and the process-wide device
// manager. initialize runs once on the thread that builds the capture bridge, before any node
// exists; the feature bits only gain bits afterwards. The node factories come with their nodes.
//
// The layers above add start-up steps (their factory registrations) that initialize runs.
// Two parts come from later layers and are installed there: the device manager's creation and the
// system's video codec query. Until then no manager is made (getDeviceManager answers empty) and
// feature 2 stays clear.
#pragma once

#include "MediaBuffer.h"
#include "MediaLog.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace MediaLib {

class DeviceManager;

enum Features : uint32_t {
    FeatureMovieRecording = 1, // always set by initialize
    FeatureDvcProHdEncoder = 2, // the system has a video encoder for 'dvhp'
};

// Sets feature 1, feature 2 when the codec query reports an encoder for 'dvhp', starts the XMP
// toolkit (its result ignored) and installs the block allocator hooks (null: the default).
void initialize(BlockAllocFunc allocate, BlockFreeFunc free);
// Does nothing.
void release();
// True when any bit of mask is set.
bool checkFeature(uint32_t mask);

// The process-wide manager, made on the first call (a once region: when creation throws, the
// exception reaches the caller and the next call tries again). With take the caller takes it
// over, and the next call makes a new one.
std::shared_ptr<DeviceManager> getDeviceManager(bool take);

// Start-up steps of the layers above (the file formats register their parsers and writers),
// run by every initialize in the order added. Added from static initialisers; returns true.
using StartupStep = void (*)();
bool addStartupStep(StartupStep step);

// Seams. Each returns what it replaces.
using DeviceManagerFactory = std::function<std::shared_ptr<DeviceManager>()>;
DeviceManagerFactory setDeviceManagerFactory(DeviceManagerFactory factory);
// (four-character codec, encoder wanted) -> the system has such a codec.
using VideoCodecQuery = std::function<bool(uint32_t codec, bool encoder)>;
VideoCodecQuery setVideoCodecQuery(VideoCodecQuery query);

namespace detail {
// Test hook: clears the feature bits and forgets the device manager.
void resetEntryState();
} // namespace detail

} // namespace MediaLib

// The simulated Quillon panel framework: the two factories the program binds, and one extra entry
// point through which tests script it (open the same module and look up
// kSimQuillonPanelControlSymbol). It reports panels of chosen models and identifiers, answers
// connect requests as told, and delivers every notification on a thread of its own, one at a
// time in order. State is process-wide; reset() starts afresh.
#pragma once

#include "QuillonPanelAPI.h"

#include <cstdint>

enum SimQuillonFault : uint32_t {
    kSimQuillonNoFault = 0,
    kSimQuillonNoInformation = 1u << 0,   // the information factory returns null
    kSimQuillonInformationQuery = 1u << 1, // the information object answers no interface
    kSimQuillonVersionRead = 1u << 2,     // GetIntAttribute fails
    kSimQuillonNoListener = 1u << 3,      // the listener factory returns null
    kSimQuillonListenerQuery = 1u << 4,   // the listener object answers no interface
    kSimQuillonDescriptionQuery = 1u << 5, // panel objects answer no description
    kSimQuillonModelRead = 1u << 6,
    kSimQuillonIdRead = 1u << 7,
    kSimQuillonPanelQuery = 1u << 8,      // the connected panel answers no IQuillonPanel
    kSimQuillonControlsQuery = 1u << 9,   // nor IQuillonPanelControls
};

enum class SimQuillonConnectAnswer { Success, Failure, Silence };

class SimQuillonPanelControl {
public:
    virtual void reset() = 0;
    virtual void setVersion(int64_t version) = 0;
    virtual void setFaults(uint32_t faults) = 0;
    virtual void setConnectAnswer(SimQuillonConnectAnswer answer) = 0;
    // Notifications (queued to the framework's thread).
    virtual void arrive(uint32_t model, QuillonPanelId id) = 0;
    // PanelRemoved, then Disconnected when it is the connected panel.
    virtual void remove(QuillonPanelId id) = 0;
    virtual void press(uint32_t controlId, bool pressed) = 0;
    virtual void move1D(uint32_t controlId, int32_t delta) = 0;
    virtual void move3D(uint32_t controlId, int32_t deltaX, int32_t deltaY, int32_t deltaZ) = 0;
    // Waits until every queued notification has been delivered.
    virtual void drain() = 0;
    // What the program did.
    virtual int connectRequests() = 0;
    virtual QuillonPanelId lastConnectRequest() = 0;
    virtual bool connectedPanel(QuillonPanelId* id) = 0;
    virtual int listenerCallbacks() = 0;
    virtual int panelCallbacks() = 0;    // added to the connected panel, not yet removed
    virtual int controlsCallbacks() = 0;

protected:
    ~SimQuillonPanelControl() = default;
};

constexpr const char* kSimQuillonPanelControlSymbol = "SimQuillonPanelControl_0000";
using SimQuillonPanelControlFunc = SimQuillonPanelControl* (*)();

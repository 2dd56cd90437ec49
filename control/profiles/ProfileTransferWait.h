// The bounded waits of the nodes that move data through the switcher (macro transfers, media
// copies and uploads): each node keeps its own QMutex, QWaitCondition, status and done flag; the
// wait loops on the done flag (spurious wake-ups wait again) and also ends when the node is
// cancelled, when the switcher disconnected ("sedi", seen by ProfileDisconnectWatch) or after
// kProfileTransferWaitMs. The caller then reads the status and reports anything but success.
#pragma once

#include "VynSwitcherAPI.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <functional>

class ProfileNode;

// Long enough for the largest clip over a slow link.
constexpr int kProfileTransferWaitMs = 10 * 60 * 1000;

// Registers a callback on the switcher for its lifetime and notes "sedi".
class ProfileDisconnectWatch {
public:
    explicit ProfileDisconnectWatch(IVynSwitcher* switcher);
    ~ProfileDisconnectWatch();
    ProfileDisconnectWatch(const ProfileDisconnectWatch&) = delete;
    ProfileDisconnectWatch& operator=(const ProfileDisconnectWatch&) = delete;

    bool disconnected() const;

private:
    class Sink;
    IVynSwitcher* m_switcher;
    Sink* m_sink;
};

// Waits with `mutex` held until `done()` or until the node is cancelled, the switcher went away or
// the limit passed. True only when `done()` became true.
bool profileWaitUntil(QMutex& mutex, QWaitCondition& condition, const std::function<bool()>& done, ProfileNode* node,
                      const ProfileDisconnectWatch* watch, int ms = kProfileTransferWaitMs);

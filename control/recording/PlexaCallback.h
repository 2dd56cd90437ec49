// The screen-preview callback the capture node installs on the card's input: the driver calls
// DrawFrame on its own thread for every previewed frame, and the callback only emits
// frameFromPlexa (with an empty text), which the controller receives queued as its per-frame
// tick. Reference counted with atomics; Release deletes it at 0. It yields no interface.
#pragma once

#include "PlexaAPI.h"

#include <QObject>
#include <QString>

#include <atomic>

class PlexaCallback : public QObject, public IPlexaScreenPreviewCallback {
    Q_OBJECT
public:
    PlexaCallback();

    HRESULT QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT DrawFrame(IPlexaVideoFrame* frame) override;

signals:
    void frameFromPlexa(QString timecode);

private:
    ~PlexaCallback() override = default;
    std::atomic<int32_t> m_refs{1};
};

// Fixed wrapper of one media player: source, play state, loop, at-beginning and clip frame.
#pragma once

#include "APICallback.h"
#include "VynSwitcherMediaAPI.h"

#include <QObject>

#include <cstdint>

class APIMediaPlayerCallback;

class APIMediaPlayerCallbackPrivate : public IUnknownImpl<IVynSwitcherMediaPlayerCallback> {
public:
    HRESULT STDMETHODCALLTYPE SourceChanged() override;
    HRESULT STDMETHODCALLTYPE PlayingChanged() override;
    HRESULT STDMETHODCALLTYPE LoopChanged() override;
    HRESULT STDMETHODCALLTYPE AtBeginningChanged() override;
    HRESULT STDMETHODCALLTYPE ClipFrameChanged() override;

    APIMediaPlayerCallback* owner = nullptr;
    std::mutex mutex; // held for the whole of each forwarded notification

protected:
    ~APIMediaPlayerCallbackPrivate() override = default;
};

// Bound to one media player for its whole life.
class APIMediaPlayerCallback : public QObject {
    Q_OBJECT
public:
    explicit APIMediaPlayerCallback(IVynSwitcherMediaPlayer* player);
    ~APIMediaPlayerCallback() override;

    IVynSwitcherMediaPlayer* getInterface() const { return interface; }

    void onSourceChanged();
    void onPlayingChanged();
    void onLoopChanged();
    void onAtBeginningChanged();
    void onClipFrameChanged();

public slots:
    void flush();

signals:
    void sourceChanged(VynSwitcherMediaPlayerSourceType type, uint32_t index);
    void playingChanged(bool playing);
    void loopChanged(bool looping);
    void atBeginningChanged(bool atBeginning);
    void clipFrameChanged(int frameIndex);

private:
    APIMediaPlayerCallbackPrivate* sink = nullptr;
    IVynSwitcherMediaPlayer* interface = nullptr;
};

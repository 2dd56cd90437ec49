#include "APIMediaPlayer.h"

#include "APIRows.h"

#define API_PLAYER_FORWARD(method, handler)                                                                   \
    HRESULT APIMediaPlayerCallbackPrivate::method()                                                            \
    {                                                                                                          \
        std::lock_guard<std::mutex> lock(mutex);                                                               \
        if (owner)                                                                                             \
            owner->handler();                                                                                  \
        return 0;                                                                                              \
    }

API_PLAYER_FORWARD(SourceChanged, onSourceChanged)
API_PLAYER_FORWARD(PlayingChanged, onPlayingChanged)
API_PLAYER_FORWARD(LoopChanged, onLoopChanged)
API_PLAYER_FORWARD(AtBeginningChanged, onAtBeginningChanged)
API_PLAYER_FORWARD(ClipFrameChanged, onClipFrameChanged)

#undef API_PLAYER_FORWARD

APIMediaPlayerCallback::APIMediaPlayerCallback(IVynSwitcherMediaPlayer* player) : interface(player)
{
    APIMetaTypes::registerAll();
    apiBindFixed(interface, sink, this);
}

APIMediaPlayerCallback::~APIMediaPlayerCallback() { apiUnbindFixed(interface, sink); }

void APIMediaPlayerCallback::onSourceChanged()
{
    if (!interface)
        return;
    uint32_t type = 0, index = 0;
    if (apiOnSuccess(interface->GetSource(&type, &index)))
        emit sourceChanged(type, index);
}

void APIMediaPlayerCallback::onPlayingChanged()
{
    if (interface)
        API_ROW(apiOnSuccess, bool, interface->GetPlaying, playingChanged);
}

void APIMediaPlayerCallback::onLoopChanged()
{
    if (interface)
        API_ROW(apiOnSuccess, bool, interface->GetLoop, loopChanged);
}

void APIMediaPlayerCallback::onAtBeginningChanged()
{
    if (interface)
        API_ROW(apiOnSuccess, bool, interface->GetAtBeginning, atBeginningChanged);
}

void APIMediaPlayerCallback::onClipFrameChanged()
{
    if (!interface)
        return;
    uint32_t frame = 0;
    if (apiOnSuccess(interface->GetClipFrame(&frame)))
        emit clipFrameChanged(int(frame));
}

void APIMediaPlayerCallback::flush()
{
    onSourceChanged();
    onPlayingChanged();
    onLoopChanged();
    onAtBeginningChanged();
    onClipFrameChanged();
}

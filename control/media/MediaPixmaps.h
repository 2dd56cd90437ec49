// MediaPixmaps: the media pool slots' backgrounds (the base with its loading circle, a still's
// with its slot number, the clip's and the audio's with their icons) and the audio thumbnail shown
// when a clip's audio is in the transfer cache. Each is composed from the built-in images at
// normal and at double resolution (MediaImage). The cached ones are composed on first use; the
// first call must come from the main thread.
#pragma once

#include "MediaImage.h"

class MediaPixmaps {
public:
    static MediaImage baseBackground();
    // Not cached: a new image for every call.
    static MediaImage stillBackground(int index);
    static MediaImage clipBackground();
    static MediaImage audioBackground();
    static MediaImage audioPreview();
};

// One still frame of a switcher: the switcher, a library frame and the frame's content hash.
//
// Moves a picture between an image file (loaded into the switcher's "yuva" still format at the
// current video mode), a QImage for display, and a still image file: a PNG with RGBA pixels, a
// private "ixOR" chunk directly after IHDR that carries the content hash and the save second, and
// a tIME chunk of the same second. validateFile accepts exactly such a file for a given hash.
//
// A value type without shared state: one instance is used by one thread at a time.
#pragma once

#include "COMPtr.h"
#include "SwitcherHash.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherMediaAPI.h"

#include <QImage>
#include <QString>

#include <cstdint>

class Image;

// The 32 data bytes of the "ixOR" chunk, in host order once read.
struct APIFrameChunkRecord {
    uint32_t version = 0;
    uint8_t hash[16] = {};
    int64_t saveTime = 0; // whole seconds since 1970-01-01 00:00:00 UTC
    uint32_t reserved = 0;
};

class APIFrame {
public:
    explicit APIFrame(IVynSwitcher* switcher);
    APIFrame(IVynSwitcher* switcher, IVynSwitcherFrame* frame);
    APIFrame(IVynSwitcher* switcher, IVynSwitcherFrame* frame, VynSwitcherHash hash);
    APIFrame(const APIFrame& other) = default;
    APIFrame& operator=(const APIFrame& other) = default;
    ~APIFrame() = default;

    // A new reference to the frame (empty when there is none).
    COMPtr<IVynSwitcherFrame> frame() const { return m_frame; }
    const SwitcherHash& hash() const { return m_hash; }

    // Replaces the frame with one made from an image file at the current video mode's size. The
    // new pixels have no known content hash, so the hash becomes zero. On failure `error`, when
    // given, says why in the user's words.
    bool fromFile(const QString& path, QString* error = nullptr);
    // Writes the still image file, creating missing folders.
    bool toFile(const QString& path) const;
    // The frame as 32-bit pixels; a null image on every failure.
    QImage toImage() const;

    // True exactly for a still image file written for `hash` whose private chunk and tIME agree.
    static bool validateFile(const QString& path, VynSwitcherHash hash);
    // True for a still image file this program wrote, for whatever hash.
    static bool isStillFile(const QString& path);
    static COMPtr<IVynSwitcherFrame> imageToYUVFrame(Image* image, IVynSwitcher* switcher);
    static bool frameToARGB(COMPtr<IVynSwitcher> switcher, COMPtr<IVynSwitcherFrame> source,
                            COMPtr<IVynSwitcherFrame>& out);
    static bool saveARGBFrameToFile(COMPtr<IVynSwitcherFrame> frame, const QString& path, SwitcherHash hash);
    // Writes the still image file of a "yuva" frame made from the picture file `source` with that
    // file's own pixels (as an upload loads and scales them), when the written file gives exactly
    // the frame's pixels again; false otherwise, the file at `path` then being undefined.
    static bool saveSourceToFile(IVynSwitcher* switcher, const QString& source, const COMPtr<IVynSwitcherFrame>& frame,
                                 const QString& path, SwitcherHash hash);

    // The clock of the save time in milliseconds since the epoch; null restores the system clock.
    // For tests.
    static void setSaveClock(int64_t (*clock)());

private:
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherFrame> m_frame;
    SwitcherHash m_hash;
};

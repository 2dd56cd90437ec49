// The palette items of the fourteen palette kinds. Each holds its own references to the switcher
// objects it needs. Items whose contents have not landed yet show their header and an empty body.
#pragma once

#include "COMPtr.h"
#include "MediaLibController.h"
#include "SidebarModel.h"
#include "SidebarUpstreamKeyContents.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherMediaAPI.h"
#include "VynSwitcherRecordingAPI.h"

#include <QList>
#include <QPointer>

// A palette item that keeps the switcher for its contents; by itself it shows only its header.
class SidebarModelItemHeaderOnly : public SidebarModelItem {
    Q_OBJECT
public:
    // The title and switcher are all this base takes; further interfaces are kept by the derived
    // items in their own fields.
    SidebarModelItemHeaderOnly(const QString& title, IVynSwitcher* switcher);
    // A null result means the kind has no contents, so the palette opens with an empty body. An
    // item that has contents must override this.
    QWidget* createContents() override { return nullptr; }
    IVynSwitcher* switcher() const { return m_switcher.get(); }

protected:
    // Protected so that a derived createContents() can pass the switcher on. The reference lasts
    // as long as the item, because contents may be built long after construction.
    COMPtr<IVynSwitcher> m_switcher;
};

class SidebarModelItemColourGenerators : public SidebarModelItemHeaderOnly {
    Q_OBJECT
public:
    explicit SidebarModelItemColourGenerators(IVynSwitcher* switcher);
    QWidget* createContents() override;
};

class SidebarModelItemMediaPlayers : public SidebarModelItemHeaderOnly {
    Q_OBJECT
public:
    // The class has no field for the count, so it serves only during construction and
    // createContents() cannot read it back.
    SidebarModelItemMediaPlayers(IVynSwitcher* switcher, unsigned mediaPlayerCount);
    QWidget* createContents() override;
};

// Stands for one compositor, which it holds beside the switcher. The item number tells items of
// this kind apart and is fixed at construction.
class SidebarModelItemTessara : public SidebarModelItemHeaderOnly {
    Q_OBJECT
public:
    SidebarModelItemTessara(IVynSwitcher* switcher, IVynSwitcherInputTessara* compositor, int itemNumber);
    QWidget* createContents() override;
    int itemNumber() const { return m_itemNumber; }
    IVynSwitcherInputTessara* compositor() const { return m_compositor.get(); }

private:
    COMPtr<IVynSwitcherInputTessara> m_compositor;
    int m_itemNumber;
};

// Gathers the keys that share one key index across the blocks, so a single palette can serve that
// key in whichever block is chosen. Entry i of m_keys and entry i of m_blocks belong together, so
// both lists must be filled in step.
class SidebarModelItemUpstreamKey : public SidebarModelItemHeaderOnly {
    Q_OBJECT
public:
    SidebarModelItemUpstreamKey(IVynSwitcher* switcher, const QList<UpstreamKeyPaletteContents::BlockKey>& keysOfOneIndex,
                                int keyIndex);
    QWidget* createContents() override;
    int keyIndex() const { return m_keyIndex; }
    // Upper bound for the argument of key() and block(), which is a position in the lists and not
    // a block number. With the key present in blocks 0 and 2, the count is 2 and block(1) returns
    // 2.
    int keyCount() const { return m_keys.size(); }
    // The key of this index in each block that has it, in block order, and that block's number.
    IVynSwitcherKey* key(int i) const { return m_keys.value(i).get(); }
    // Returns -1 for a position outside the list, which cannot be mistaken for a block number
    // counted from 0.
    int block(int i) const { return m_blocks.value(i, -1); }

private:
    int m_keyIndex;
    QList<COMPtr<IVynSwitcherKey>> m_keys;
    QList<int> m_blocks;
};

// Derives from SidebarModelItem directly and keeps a private switcher reference, so it has no
// switcher() accessor as the header-only kinds do.
class SidebarModelItemTransitions : public SidebarModelItem {
    Q_OBJECT
public:
    explicit SidebarModelItemTransitions(IVynSwitcher* switcher);
    QWidget* createContents() override;

private:
    COMPtr<IVynSwitcher> m_switcher;
};

class SidebarModelItemDownstreamKey : public SidebarModelItemHeaderOnly {
    Q_OBJECT
public:
    // As with the media players, the count is not stored and matters only while the item is
    // constructed.
    SidebarModelItemDownstreamKey(IVynSwitcher* switcher, unsigned downstreamKeyCount);
    QWidget* createContents() override;
};

class SidebarModelItemFadeToBlack : public SidebarModelItemHeaderOnly {
    Q_OBJECT
public:
    explicit SidebarModelItemFadeToBlack(IVynSwitcher* switcher);
    QWidget* createContents() override;
};

// Holds only a weak reference to the local capture controller.
class SidebarModelItemCapture : public SidebarModelItem {
    Q_OBJECT
public:
    explicit SidebarModelItemCapture(MediaLibController* controller);
    QWidget* createContents() override;
    // Null once the controller has been destroyed, since QPointer clears itself. Test the result
    // at each use instead of keeping it.
    MediaLibController* controller() const { return m_controller.data(); }

private:
    QPointer<MediaLibController> m_controller;
};

class SidebarModelItemCaptureStill : public SidebarModelItemHeaderOnly {
    Q_OBJECT
public:
    SidebarModelItemCaptureStill(IVynSwitcher* switcher, IVynSwitcherStillCapture* stillCapture);
    // Borrowed pointer: the item holds the reference, so a caller that may outlive the item needs
    // one of its own.
    IVynSwitcherStillCapture* stillCapture() const { return m_capture.get(); }
    QWidget* createContents() override;

private:
    COMPtr<IVynSwitcherStillCapture> m_capture;
};

class SidebarModelItemQuadrels : public SidebarModelItemHeaderOnly {
    Q_OBJECT
public:
    explicit SidebarModelItemQuadrels(IVynSwitcher* switcher);
    QWidget* createContents() override;
};

class SidebarModelItemTimecode : public SidebarModelItemHeaderOnly {
    Q_OBJECT
public:
    explicit SidebarModelItemTimecode(IVynSwitcher* switcher);
    QWidget* createContents() override;
};

class SidebarModelItemRecordAV : public SidebarModelItemHeaderOnly {
    Q_OBJECT
public:
    SidebarModelItemRecordAV(IVynSwitcher* switcher, IVynSwitcherRecordAV* recorder);
    IVynSwitcherRecordAV* recorder() const { return m_recorder.get(); }
    QWidget* createContents() override;

private:
    COMPtr<IVynSwitcherRecordAV> m_recorder;
};

class SidebarModelItemStreamRTMP : public SidebarModelItemHeaderOnly {
    Q_OBJECT
public:
    SidebarModelItemStreamRTMP(IVynSwitcher* switcher, IVynSwitcherStreamRTMP* stream, StreamMenu* menu);
    IVynSwitcherStreamRTMP* stream() const { return m_stream.get(); }
    StreamMenu* menu() const { return m_menu; }
    QWidget* createContents() override;

private:
    COMPtr<IVynSwitcherStreamRTMP> m_stream;
    // A plain pointer, unlike the counted m_stream beside it, so holding it does not keep the menu
    // alive.
    StreamMenu* m_menu;
};

class SidebarModelItemDisplayClock : public SidebarModelItemHeaderOnly {
    Q_OBJECT
public:
    SidebarModelItemDisplayClock(IVynSwitcher* switcher, IVynSwitcherDisplayClock* clock);
    IVynSwitcherDisplayClock* clock() const { return m_clock.get(); }
    QWidget* createContents() override;

private:
    COMPtr<IVynSwitcherDisplayClock> m_clock;
};

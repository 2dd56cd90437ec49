// The right-most column of a mix-effect block: the fade-to-black controls of the block and, on
// block 0, the switcher's downstream keyers (TIE, rate, ON AIR, AUTO each), a page at a time when
// they do not all fit; Shift and Tab page them like the bus rows.
#pragma once

#include "APIMixEffectBlock.h"
#include "APIVideoObjects.h"
#include "COMPtr.h"
#include "Keyboard.h"

#include <QSharedPointer>
#include <QVarLengthArray>
#include <QVector>
#include <QWidget>

#include <cstdint>

class IVynSwitcher;
class QGridLayout;
class SwitcherControlBorder;
class SwitcherControlButton;
class SwitcherControlLabel;
class SwitcherControlRateEdit;

// Controls of a single downstream keyer. It knows nothing of the switcher: slots take in reported
// state, signals send out user actions tagged with the key's index, and DownStreamKeyerView joins
// both to the API.
class DownStreamKey : public QWidget {
    Q_OBJECT
public:
    DownStreamKey(int keyIndex, QWidget* parent);

    int keyIndex() const { return m_keyIndex; }
    SwitcherControlButton* tieButton() const { return m_tie; }
    SwitcherControlButton* onAirButton() const { return m_onAir; }
    SwitcherControlButton* autoButton() const { return m_auto; }
    SwitcherControlRateEdit* rateEdit() const { return m_rate; }

public slots:
    // These slots update the display and send no command themselves.
    void onTieChanged(bool on);
    void onOnAirChanged(bool on);
    void onAutoChanged(bool on);
    void onRateChanged(int frames);

signals:
    void tieButtonPressed(int keyIndex);
    void onAirButtonPressed(int keyIndex);
    void autoButtonPressed(int keyIndex);
    void keyRateChanged(int keyIndex, int rate);

private:
    int m_keyIndex;
    SwitcherControlButton* m_tie = nullptr;
    SwitcherControlRateEdit* m_rate = nullptr;
    SwitcherControlButton* m_onAir = nullptr;
    SwitcherControlButton* m_auto = nullptr;
};

// Needs setSwitcher with a non-null switcher before it has any controls; until then it is an
// empty, painted column.
class DownStreamKeyerView : public QWidget {
    Q_OBJECT
public:
    // Lower limit for the width, not for the number of keys: a single keyer still gets the room of
    // two.
    static constexpr uint16_t kMinNumKeysDisplayed = 2;

    DownStreamKeyerView(int meIndex, QWidget* parent);
    ~DownStreamKeyerView() override;

    void setSwitcher(IVynSwitcher* switcher);
    // Not a plain query: it stores the narrow flag that paging uses.
    uint16_t calculateWidth(bool narrow);
    int meIndex() const { return m_meIndex; }

    // Read-only views for the block and the program's checks.
    const QVector<DownStreamKey*>& keyers() const { return m_keys; }
    // Parallel to keyers(): same length, same index. Binding another switcher deletes the widgets
    // in both, so don't keep the pointers.
    const QVector<SwitcherControlLabel*>& captions() const { return m_captions; }
    // Null before the first binding, and replaced at each later non-null one.
    SwitcherControlButton* ftbButton() const { return m_ftbButton; }
    SwitcherControlRateEdit* ftbRateEdit() const { return m_ftbRate; }
    // Counts the switcher's keyers on any block, even where keyers() is empty.
    uint16_t totalKeyerCount() const { return m_totalKeyers; }
    uint16_t pageCount() const { return m_pageCount; }
    uint16_t tabCount() const { return m_tabCount; }

protected slots:
    void onTieButtonPressed(int index);
    void onOnAirButtonPressed(int index);
    void onAutoButtonPressed(int index);
    void onKeyRateChange(int index, int frames);
    void onFTBButtonPressed();
    void onFTBRateChange(int frames);
    void onGlobalKeyPressed(VynKey key);
    void onGlobalKeyReleased(VynKey key);
    void onFTBRateChanged(int frames);
    void onFTBStateChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void dropAPIObjects();
    void createAPIObjects();
    void populateButtons();
    void connectKeyCallbacks();
    void updateDskLayout(int page);
    int keysPerPage() const;

    int m_meIndex;
    QGridLayout* m_layout = nullptr;
    SwitcherControlButton* m_ftbButton = nullptr;
    SwitcherControlRateEdit* m_ftbRate = nullptr;
    SwitcherControlBorder* m_keyBorder = nullptr;
    SwitcherControlBorder* m_ftbBorder = nullptr;
    // Borrowed pointers; the widgets belong to their parent rows.
    QVector<DownStreamKey*> m_keys;
    QVector<SwitcherControlLabel*> m_captions;
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherMixEffectBlock> m_block;
    QSharedPointer<APIFadeToBlackCallback> m_ftbCallback;
    // Filled on block 0 alone, in the same order as m_dskCallbacks. The 2 is inline capacity;
    // further entries go to the heap.
    QVarLengthArray<COMPtr<IVynSwitcherDownstreamKey>, 2> m_dskInterfaces;
    QVarLengthArray<QSharedPointer<APIDownstreamKeyCallback>, 2> m_dskCallbacks;
    uint16_t m_totalKeyers = 0;
    uint16_t m_pageCount = 0;
    // Tab releases since the last rebuild. The current page is this modulo m_pageCount.
    uint16_t m_tabCount = 0;
    bool m_narrow = false;
    // Stays set across rebinding, as the keyboard connections belong to the view and not to a
    // switcher.
    bool m_keysConnected = false;
};

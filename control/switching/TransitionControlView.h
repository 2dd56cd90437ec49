// The button panel of one mix-effect block between the bus rows and the T-bar: next transition
// (BKGD, KEY 1-4 with ON AIR above each key), transition style (MIX, DIP, WIPE, STING, DVE),
// PREV TRANS, CUT, AUTO and the rate box. Presses act on the switcher directly; every look is
// recomputed from what the switcher reports through the wrappers.
#pragma once

#include "APIKey.h"
#include "APIMixEffectBlock.h"
#include "APITransitionParameters.h"
#include "COMPtr.h"
#include "SwitcherControlButton.h"

#include <QList>
#include <QSharedPointer>
#include <QVector>
#include <QWidget>

class IVynSwitcher;
class QGridLayout;
class QSignalMapper;
class SwitcherControlRateEdit;

class TransitionControlView : public QWidget {
    Q_OBJECT
public:
    TransitionControlView(int meIndex, QWidget* parent);
    ~TransitionControlView() override;

    void setSwitcher(IVynSwitcher* switcher);
    int meIndex() const { return m_meIndex; }

    // The transition selection bit of a key position (positions are clamped to 0..3).
    static VynSwitcherTransitionSelection transitionSelectionForKey(int keyIndex);

    // Read-only views for the block and the program's checks.
    bool isCutLit() const { return m_cutLit; }
    int pendingStyle() const { return m_pendingStyle; }
    SwitcherControlButton* onAirButton(int i) const;
    SwitcherControlButton* keyButton(int i) const;
    SwitcherControlButton* styleButton(VynSwitcherTransitionStyle style) const;
    SwitcherControlButton* bkgdButton() const { return m_bkgd; }
    SwitcherControlButton* prevTransButton() const { return m_prevTrans; }
    SwitcherControlButton* cutButton() const { return m_cut; }
    SwitcherControlButton* autoButton() const { return m_auto; }
    SwitcherControlRateEdit* rateEdit() const { return m_rate; }

public slots:
    void setCutLit(bool lit);

    void onOnAirButtonPressed(int index);
    void onKeyButtonPressed(int index);
    void onTransitionStyleButtonPressed(int style);
    void onBkgdButtonClicked();
    void onBkgdButtonDoubleClicked();
    void onPrevTransButtonPressed();
    void onCutButtonPressed();
    void onAutoButtonPressed();
    void onTransitionRateChange(int frames);

    void onTransitionStylesChange();
    void onTransitionSelectionsChange();
    void onTransitionFramesRemainingChanged(int frames);
    void onInTransitionChanged(bool inTransition);
    void onPreviewTransitionChanged(bool previewTransition);
    void onAirParameterChanged();
    void transitionRateEnableDisable();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void createAPIObjects();
    void destroyAPIObjects();
    void populateButtons();
    void flushAPI();
    void setRateForNextTransitionStyle(int frames);
    void toggleTransitionSelection(VynSwitcherTransitionSelection bits);
    void setButtonOfMapper(QSignalMapper* mapper, int id, bool lit, SwitcherControlButton::Color colour, bool flashing);
    int callbackKeyIndex() const;
    void clearGrid();

    int m_meIndex;
    QSignalMapper* m_onAirMapper = nullptr;
    QSignalMapper* m_keyMapper = nullptr;
    QSignalMapper* m_styleMapper = nullptr;
    QGridLayout* m_layout = nullptr;
    SwitcherControlBorder* m_upperBorder = nullptr;
    SwitcherControlBorder* m_lowerBorder = nullptr;
    SwitcherControlButton* m_prevTrans = nullptr;
    SwitcherControlButton* m_auto = nullptr;
    SwitcherControlButton* m_cut = nullptr;
    SwitcherControlButton* m_bkgd = nullptr;
    SwitcherControlRateEdit* m_rate = nullptr;
    QList<SwitcherControlButton*> m_styleButtons;
    QList<SwitcherControlButton*> m_onAirButtons;
    QList<SwitcherControlButton*> m_keyButtons;
    int m_pendingStyle = 0;
    bool m_cutLit = false;

    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherMixEffectBlock> m_block;
    QVector<COMPtr<IVynSwitcherKey>> m_keys;
    QVector<QSharedPointer<APIKeyCallback>> m_keyCallbacks;
    QSharedPointer<APITransitionCallback> m_transitionCallback;
    COMPtr<IVynSwitcherTransitionParameters> m_params;
    QSharedPointer<APITransitionParametersCallback> m_paramsCallback;
    COMPtr<IVynSwitcherTransitionMixParameters> m_mix;
    COMPtr<IVynSwitcherTransitionDipParameters> m_dip;
    COMPtr<IVynSwitcherTransitionWipeParameters> m_wipe;
    COMPtr<IVynSwitcherTransitionDVEParameters> m_dve;
    COMPtr<IVynSwitcherTransitionStingerParameters> m_stinger;
};

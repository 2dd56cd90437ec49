// The General tab of the settings dialog: the switcher's video standard (with its automatic mode,
// the multiview standard, down-conversion and the 3G-SDI output level), the split of the media
// pool's clip frames, and the auxiliary output the camera page monitors. Nothing waits for the
// dialog's Save: each section sends on its own Set button, or at once, after its warnings;
// cancelChanges() only shows the switcher's state again.
//
// A video-standard change that reconfigures the switcher sends its dependent settings first and
// the core mode only once the switcher has reported each of them (the deferred bits); the target
// is kept apart from the combo, so Done straight after Set still completes it. A change the
// switcher does not confirm within the time limit is dropped with a warning and the page shows
// the switcher's state again. The bits are cleared whenever a switcher (or null) is handed over.
//
// Every box follows the switcher's reports, whoever made the change (this program, another one,
// the switcher itself), except a box the operator has changed and not yet sent: that one keeps the
// operator's choice until Set sends it, a warning is refused, Cancel or Done shows the switcher's
// state again, or the switcher comes to hold the same. Set is lit exactly when a box differs from
// what the switcher holds.
//
// Everything runs on the main thread; the wrappers' signals arrive queued from the library.
#pragma once

#include "APIMediaPool.h"
#include "APIRecordAV.h"
#include "APIStreamRTMP.h"
#include "APISwitcher.h"
#include "SwitcherDialog.h"

#include <QList>
#include <QTimer>

#include <cstdint>

class QAbstractButton;
class QButtonGroup;
class QGridLayout;
class QLabel;
class SliderLineEdit;
class StyledPushButton;
class StyledRadioButton;
class SwitcherAuxInputComboBox;
class SwitcherComboBox;

class SettingsPageGeneral : public TabbedDialogPage {
    Q_OBJECT
public:
    // Deferred-change bits: settings sent before the core video mode, awaiting their report.
    enum DeferredBit : uint32_t {
        DeferredMultiView = 1,
        DeferredDownConvert = 2,
        Deferred3GSDI = 4,
        DeferredAutoMode = 8,
    };
    static constexpr int kDefaultDeferredTimeoutMs = 4000;

    explicit SettingsPageGeneral(QWidget* parent);
    ~SettingsPageGeneral() override;

    void setSwitcher(IVynSwitcher* switcher) override;

    // How long a deferred core-mode change waits for the switcher's confirmations.
    void setDeferredTimeout(int milliseconds);
    uint32_t deferredBits() const { return m_deferred; }
    int downConvertKind() const { return m_downConvertKind; }

    int totalFrames() const { return m_totalFrames; }
    int remainingFrames() const;
    bool isAutoBalanceEnabled() const { return m_autoBalance; }
    bool needsMediaPoolEraseWarning();

    // The controls, for the program's tests.
    SwitcherComboBox* videoStandardCombo() const { return m_videoCombo; }
    SwitcherComboBox* multiViewCombo() const { return m_multiViewCombo; }
    SwitcherComboBox* downConvertCombo() const { return m_downConvertCombo; }
    QLabel* downConvertLabel() const { return m_downConvertLabel; }
    QLabel* multiViewLabel() const { return m_multiViewLabel; }
    QLabel* detectedModeLabel() const { return m_detectedLabel; }
    QLabel* sdi3GLabel() const { return m_sdi3GLabel; }
    StyledRadioButton* levelAButton() const { return m_levelA; }
    StyledRadioButton* levelBButton() const { return m_levelB; }
    StyledPushButton* videoSetButton() const { return m_videoSet; }
    StyledPushButton* mediaSetButton() const { return m_mediaSet; }
    QLabel* mediaPoolMessage() const { return m_mediaMessage; }
    const QList<SliderLineEdit*>& clipSliders() const { return m_sliders; }
    const QList<QLabel*>& clipLabels() const { return m_sliderLabels; }
    SwitcherAuxInputComboBox* auxCombo() const { return m_auxCombo; }
    QLabel* auxUseLabel() const { return m_auxUseLabel; }
    QLabel* auxForLabel() const { return m_auxForLabel; }

public slots:
    void cancelChanges() override;
    void switcherVideoModeChanged(VynSwitcherVideoMode newMode);
    void videoModeIndexActivated(int newIndex);
    void applyVideoModeChange();
    void switcherMethodForDownConvertedSDChanged(VynSwitcherDownConversionMethod newMethod);
    void switcherMultiViewVideoModeChanged(VynSwitcherVideoMode coreMode, VynSwitcherVideoMode newMode);
    void switcherDownConvertedHDVideoModeChanged(VynSwitcherVideoMode coreMode, VynSwitcherVideoMode newMode);
    void switcher3GSDIOutputLevelChanged(VynSwitcher3GSDIOutputLevel level);
    void switcherAutoVideoModeChanged(bool enabled);
    void switcherAutoVideoModeDetectedChanged(bool detected);
    void downConverterModeIndexActivated(int newIndex);
    void multiViewVideoModeIndexActivated(int newIndex);
    void sdi3GOutputLevelRadioButtonClicked(int id);
    void onClipFrameMaxCountsChanged(QList<uint32_t> maxFrameCounts);
    void applyMediaPoolChanges();
    void onAuxComboChanged(int comboIndex);
    void updateCurrentAux();
    void applyCoreVideoMode(int currentCallbackFlag);
    void setTotalFrames(uint32_t total);

private slots:
    void onDeferredTimeout();
    void onSliderValueChanged(int value);

private:
    uint32_t selectedStandard() const; // S: 0 for "Auto Mode" or an empty combo
    // The standard box's value for what the switcher holds: 0 while the automatic mode is on.
    bool switcherStandard(uint32_t& standard);
    // Puts the switcher's standard in the box unless the operator has an unsent choice there.
    void followSwitcherStandard();
    // Refills the multiview and down-convert boxes for the standard shown, keeping an unsent
    // choice made for that same standard.
    void followStandardInDependentBoxes();
    // Drops every unsent choice of the video section and shows what the switcher holds.
    void showSwitcherVideoState();
    void getAutoVideoModeState(bool& supported, bool& on, bool& detected);
    void setVideoStandardCombo(uint32_t mode);
    void populateVideoStandardCombo(IVynSwitcher* switcher);
    void populateMultiViewVideoModeCombo(IVynSwitcher* switcher);
    void populateDownConvertCombo(IVynSwitcher* switcher);
    void populateAuxCombo(IVynSwitcher* switcher);
    void enable3GSDIRadioButtons();
    void enableVideoModeSetButton();
    void revertVideoSection();
    void uncheck3GSDIButtons();

    void recreateSliders(int count);
    SliderLineEdit* createSlider(QWidget* parent);
    void balanceSliders(SliderLineEdit* moved);
    void updateRemainingFrameCount();
    void ensureApplyButtonEnabled();
    bool slidersDiffer() const; // from the lengths the switcher last reported
    void setSlidersMaximumValue(int max);
    void setSlidersToFramesLeft();
    void setMediaPoolMessage();
    void clearMediaPoolMessage();
    void releaseMediaPool();

    APISwitcher* m_api;
    IVynSwitcherMediaPool* m_mediaPool = nullptr;
    APIMediaPoolCallback* m_mediaPoolCallback;
    APIRecordAV* m_record;
    APIStreamRTMP* m_stream;
    unsigned m_generation = 0; // counts switcher hand-overs, so a nested popup sees one
    bool m_hasMultiView = false;
    int m_downConvertKind = 0; // 0 none, 1 SD method, 2 HD mode per core mode
    uint32_t m_deferred = 0;
    uint32_t m_deferredTarget = 0; // the core mode a deferred change sends; kept through Done
    uint32_t m_lastCoreMode = 0;
    // Boxes holding a choice of the operator's that differs from the switcher and is not sent.
    enum Touched : uint32_t {
        TouchedStandard = 1,
        TouchedMultiView = 2,
        TouchedDownConvert = 4,
        TouchedLevel = 8,
    };
    uint32_t m_touched = 0;
    uint32_t m_multiViewCore = 0;   // the core mode the multiview box lists modes for
    uint32_t m_downConvertCore = 0; // the same for the HD down-convert box
    QTimer m_deferredTimer;

    int m_totalFrames = 0;
    QList<uint32_t> m_clipLengths; // as the switcher last reported them
    QList<SliderLineEdit*> m_sliders;
    QList<QLabel*> m_sliderLabels;
    bool m_autoBalance = false;
    bool m_slidersUsable = false; // the switcher has at least two clips
    bool m_fillingSliders = false;
    bool m_splitTouched = false; // the sliders hold a split of the operator's, not yet sent

    SwitcherComboBox* m_videoCombo;
    QLabel* m_detectedLabel;
    StyledPushButton* m_videoSet;
    QLabel* m_multiViewLabel;
    SwitcherComboBox* m_multiViewCombo;
    QLabel* m_downConvertLabel;
    SwitcherComboBox* m_downConvertCombo;
    QLabel* m_sdi3GLabel;
    QButtonGroup* m_sdi3GGroup;
    StyledRadioButton* m_levelA;
    StyledRadioButton* m_levelB;
    QLabel* m_mediaMessage;
    StyledPushButton* m_mediaSet;
    QWidget* m_clipArea;
    QGridLayout* m_clipGrid;
    QLabel* m_auxUseLabel;
    SwitcherAuxInputComboBox* m_auxCombo;
    QLabel* m_auxForLabel;
};

// The stage panels of the dynamics dialog: the dial grid of each stage (VeltrixAudioDynamicsBase
// with its expander, compressor and limiter variants and their range tables) and the panels that
// bind a stage's wrapper, with the enable button (the expander/gate panel a pair of buttons,
// Expander and Gate). The operator's moves are sent to the switcher at once; reports are shown
// with the receiving control's signals blocked, so nothing is sent back. Main thread only.
#pragma once

#include "APIAudioVeltrixEffects.h"
#include "StretchPixmapButton.h"
#include "VeltrixAudioDynamicsDial.h"

#include <QMap>
#include <QVector>
#include <QWidget>

// Abstract, since setActive is left to the variants. Values cross it two ways: the set slots take
// what is reported and the userChanged signals carry what the operator does, so a panel can
// connect both sides to its wrapper.
class VeltrixAudioDynamicsBase : public QWidget {
    Q_OBJECT
public:
    enum DynamicsProcessType { Expander = 0, Compressor = 1, Limiter = 2 };
    // An aggregate, so brace initialisation fills minimum, maximum, default and unit in that
    // order. The unit is a plain pointer that copies share and nothing here frees; it must point
    // to text that outlives them, as a string literal does. A range from -60 to 0 spans 60, which
    // positionsOf raises to 250.
    struct DialRange {
        double minimum;
        double maximum;
        double defaultValue;
        const char* unit;
    };
    using RangeTable = QMap<int, DialRange>;

    // The tables come back by const reference, while rangeOf hands out its entry as a copy. The
    // int key is the kind given to rangeOf.
    static const RangeTable& kExpanderRanges();
    static const RangeTable& kCompressorRanges();
    static const RangeTable& kLimiterRanges();
    // A kind missing from a table reads as 0, 0, 0 and no unit.
    static DialRange rangeOf(const RangeTable& table, int kind);
    // maximum - minimum held between 250 and 400.
    static double positionsOf(const DialRange& range);

    VeltrixAudioDynamicsBase(DynamicsProcessType type, const RangeTable& ranges, QWidget* parent);

    DynamicsProcessType type() const { return m_type; }
    bool isActive() const { return m_active; }
    // The dial pointers start null and are returned unchecked; one that no constructor assigns
    // stays null, so test it before use.
    VeltrixAudioDynamicsDial* thresholdDial() const { return m_threshold; }
    VeltrixAudioDynamicsDial* rangeDial() const { return m_range; }
    VeltrixAudioDynamicsDial* ratioDial() const { return m_ratio; }
    VeltrixAudioDynamicsDial* attackDial() const { return m_attack; }
    VeltrixAudioDynamicsDial* holdDial() const { return m_hold; }
    VeltrixAudioDynamicsDial* releaseDial() const { return m_release; }

public slots:
    // The set slots are the report side. If one let its dial signal, the report would go back out
    // through userChangedThreshold as though the operator had moved it.
    void setThreshold(double threshold);
    void setRange(double range);
    void setRatio(double ratio);
    void setAttack(double attack);
    void setHold(double hold);
    void setRelease(double release);
    // A virtual slot, so a connection made through a base pointer still reaches the variant's own
    // version.
    virtual void setActive(bool active) = 0;

signals:
    void userChangedThreshold(double threshold);
    void userChangedRange(double range);
    void userChangedRatio(double ratio);
    void userChangedAttack(double attack);
    void userChangedHold(double hold);
    void userChangedRelease(double release);

protected:
    void setDialsActive(bool active);

    DynamicsProcessType m_type;
    bool m_active = false;
    VeltrixAudioDynamicsDial* m_threshold = nullptr;
    VeltrixAudioDynamicsDial* m_range = nullptr;
    VeltrixAudioDynamicsDial* m_ratio = nullptr;
    VeltrixAudioDynamicsDial* m_attack = nullptr;
    VeltrixAudioDynamicsDial* m_hold = nullptr;
    VeltrixAudioDynamicsDial* m_release = nullptr;
};

class VeltrixAudioDynamicsExpanderControls : public VeltrixAudioDynamicsBase {
    Q_OBJECT
public:
    explicit VeltrixAudioDynamicsExpanderControls(QWidget* parent = nullptr);
    void setGateMode(bool gateMode);
public slots:
    void setActive(bool active) override;
};

class VeltrixAudioDynamicsCompressorControls : public VeltrixAudioDynamicsBase {
    Q_OBJECT
public:
    explicit VeltrixAudioDynamicsCompressorControls(QWidget* parent = nullptr);
public slots:
    void setActive(bool active) override;
};

class VeltrixAudioDynamicsLimiterControls : public VeltrixAudioDynamicsBase {
    Q_OBJECT
public:
    explicit VeltrixAudioDynamicsLimiterControls(QWidget* parent = nullptr);
public slots:
    void setActive(bool active) override;
};

// m_wrapper is held by value and so is destroyed before ~QWidget deletes the child widgets; a
// child must not reach for the wrapper in its own destructor.
class VeltrixAudioDynamicsCompressor : public QWidget {
    Q_OBJECT
public:
    explicit VeltrixAudioDynamicsCompressor(QWidget* parent = nullptr);
    ~VeltrixAudioDynamicsCompressor() override;

    void setInterface(IVynSwitcherVeltrixAudioCompressor* compressor);
    bool isActive() const { return m_active; }
    StretchPixmapButton* enableButton() const { return m_button; }
    VeltrixAudioDynamicsCompressorControls* controls() const { return m_controls; }
    APIVeltrixAudioCompressor& wrapper() { return m_wrapper; }

public slots:
    // Takes a list of levels while gainReductionLevelChanged carries a single one, so a listener
    // gets one number per signal, not the list.
    void setGainReductionLevels(QVector<double> levels);
    void setActive(bool active);

signals:
    void gainReductionLevelChanged(double level);

private:
    APIVeltrixAudioCompressor m_wrapper;
    bool m_active = false;
    VeltrixAudioDynamicsCompressorControls* m_controls;
    StretchPixmapButton* m_button;
};

// Mirrors the compressor panel member for member with the limiter's types; a change to the binding
// or metering of one may well be needed in the other.
class VeltrixAudioDynamicsLimiter : public QWidget {
    Q_OBJECT
public:
    explicit VeltrixAudioDynamicsLimiter(QWidget* parent = nullptr);
    ~VeltrixAudioDynamicsLimiter() override;

    void setInterface(IVynSwitcherVeltrixAudioLimiter* limiter);
    bool isActive() const { return m_active; }
    StretchPixmapButton* enableButton() const { return m_button; }
    VeltrixAudioDynamicsLimiterControls* controls() const { return m_controls; }
    APIVeltrixAudioLimiter& wrapper() { return m_wrapper; }

public slots:
    void setGainReductionLevels(QVector<double> levels);
    void setActive(bool active);

signals:
    void gainReductionLevelChanged(double level);

private:
    APIVeltrixAudioLimiter m_wrapper;
    bool m_active = false;
    VeltrixAudioDynamicsLimiterControls* m_controls;
    StretchPixmapButton* m_button;
};

// One wrapper serves both modes. Two separate flags hold the state: m_enabled tells whether the
// stage is on, m_gateMode which mode it is in, so the mode alone does not tell that the gate is
// working.
class VeltrixAudioDynamicsExpanderGate : public QWidget {
    Q_OBJECT
public:
    explicit VeltrixAudioDynamicsExpanderGate(QWidget* parent = nullptr);
    ~VeltrixAudioDynamicsExpanderGate() override;

    void setInterface(IVynSwitcherVeltrixAudioExpander* expander);
    // Not the same as QWidget::isEnabled, which tells whether the widget accepts input.
    bool isEnabledStage() const { return m_enabled; }
    bool isGateMode() const { return m_gateMode; }
    StretchPixmapButton* expanderButton() const { return m_expanderButton; }
    StretchPixmapButton* gateButton() const { return m_gateButton; }
    VeltrixAudioDynamicsExpanderControls* controls() const { return m_controls; }
    APIVeltrixAudioExpander& wrapper() { return m_wrapper; }

public slots:
    void setGainReductionLevels(QVector<double> levels);
    void setActive(bool active);
    void onGateModeChanged(bool gateMode);
    void userToggledExpanderButton(bool checked);
    void userToggledGateButton(bool checked);

signals:
    void gainReductionLevelChanged(double level);

private:
    // Takes no arguments, so m_enabled and m_gateMode should hold their new values before it is
    // called.
    void showButtons();

    APIVeltrixAudioExpander m_wrapper;
    bool m_gateMode = false;
    bool m_enabled = false;
    VeltrixAudioDynamicsExpanderControls* m_controls;
    StretchPixmapButton* m_expanderButton;
    StretchPixmapButton* m_gateButton;
};

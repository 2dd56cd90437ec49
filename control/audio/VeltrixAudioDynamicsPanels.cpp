/*
 * Builds the expander/gate, compressor and limiter panels, each joining a group of dials and one
 * or two toggle buttons to its own API wrapper. A dial moved by the user emits a signal that calls
 * a wrapper setter; a change signalled by the wrapper returns through a slot that sets the dial
 * with its signals blocked, so the two directions do not feed each other. Buttons follow the same
 * pattern. The dial groups share one base class, which picks dials, ranges and layout by stage
 * type. setInterface() attaches a panel to a stage, and the destructor detaches it.
 */
#include "VeltrixAudioDynamicsPanels.h"

#include "ColourPalette.h"
#include "SwitcherFont.h"
#include "SwitcherPixmap.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using D = VeltrixAudioDynamicsDial;

SwitcherPixmap pix(const char* name) { return SwitcherPixmap(QString::fromLatin1(name)); }

// Returns an unchecked toggle without pixmaps. The panels add these afterwards, because the end
// pieces depend on whether the button stands alone or adjoins another.
StretchPixmapButton* makeButton(QWidget* parent, const QColor& colour, const QString& text)
{
    auto* b = new StretchPixmapButton(parent, colour, 0);
    b->setText(text);
    b->setCheckable(true);
    b->setFixedWidth(100);
    b->setFont(SwitcherFont(10, 1, false));
    const QSignalBlocker blocker(b);
    b->setChecked(false);
    return b;
}

// For a button standing alone: both ends use outer pieces. The expander and gate buttons touch
// each other and set their own pieces instead.
void setOuterPixmaps(StretchPixmapButton* b)
{
    b->setNormalPixmaps(pix(":/Common_Ixor_Button_Mix_Left_Outer.png"), pix(":/Common_Ixor_Button_Mix_Middle.png"),
                        pix(":/Common_Ixor_Button_Mix_Right_Outer.png"));
    b->setPressedPixmaps(pix(":/Common_Ixor_Button_Mix_Left_Outer_Push.png"),
                         pix(":/Common_Ixor_Button_Mix_Middle_Push.png"),
                         pix(":/Common_Ixor_Button_Mix_Right_Outer_Push.png"));
    b->setCheckedPixmaps(pix(":/Common_Ixor_Button_Mix_Left_Outer_Active.png"),
                         pix(":/Common_Ixor_Button_Mix_Middle_Active.png"),
                         pix(":/Common_Ixor_Button_Mix_Right_Outer_Active.png"));
}

// Shows a state without emitting toggled(). Otherwise displaying a reported state would run the
// handlers for a user's click and write to the wrapper again.
void setChecked(QAbstractButton* b, bool checked)
{
    const QSignalBlocker blocker(b);
    b->setChecked(checked);
}

// Reports outside the dial's range sit at its ends (NaN at its bottom).
void setValueSilently(VeltrixAudioDynamicsDial* dial, double value)
{
    // Not every stage has every dial, so the setters may arrive here with a null pointer.
    if (!dial)
        return;
    // A report of -62 for a threshold dial of -50 to 0 becomes max(-50, -62) = -50, and min(0,
    // -50) leaves it there.
    if (!std::isnan(value))
        value = std::min(dial->getMaximum(), std::max(dial->getMinimum(), value));
    // Blocking the dial keeps its valueChanged from reaching the userChanged signals, which stand
    // for user input only.
    const QSignalBlocker blocker(dial);
    dial->setValue(value);
}

// Panel layout: margins 0, 18, 0, 12, the button holder, 19 pixels, the controls.
void layoutPanel(QWidget* panel, QWidget* holder, Qt::Alignment holderAlignment, QWidget* controls)
{
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 18, 0, 12);
    v->setSpacing(0);
    v->addWidget(holder, 0, holderAlignment);
    v->addSpacing(19);
    v->addWidget(controls);
}

// Puts the buttons side by side without gaps. Adding them to the layout makes the holder their
// parent, so they are deleted with it.
QWidget* holderFor(QWidget* parent, const QList<QWidget*>& buttons, bool sized)
{
    auto* holder = new QWidget(parent);
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    for (QWidget* b : buttons)
        h->addWidget(b);
    // Only right for a single button: the size comes from the first one, which would leave no room
    // for a second.
    if (sized)
        holder->setFixedSize(buttons.first()->size());
    return holder;
}

} // namespace

// ---- Dial grid ------------------------------------------------------------------------------------

const VeltrixAudioDynamicsBase::RangeTable& VeltrixAudioDynamicsBase::kExpanderRanges()
{
    // Each row gives minimum, maximum, default and unit. The table is built on the first call and
    // shared from then on. QT_TRANSLATE_NOOP leaves the text unchanged and only marks it for
    // translation; the tables below use the same units, so marking them once is enough.
    static const RangeTable table{{D::Threshold, {-50.0, 0.0, -35.0, QT_TRANSLATE_NOOP("Unit", "dB")}},
                                  {D::Range, {0.0, 60.0, 18.0, ""}},
                                  {D::ExpanderRatio, {1.1, 3.0, 1.1, ""}},
                                  {D::Attack, {0.5, 100.0, 1.4, QT_TRANSLATE_NOOP("Unit", "ms")}},
                                  {D::Hold, {0.0, 4000.0, 0.0, QT_TRANSLATE_NOOP("Unit", "ms")}},
                                  {D::Release, {50.0, 4000.0, 93.0, QT_TRANSLATE_NOOP("Unit", "ms")}}};
    return table;
}

const VeltrixAudioDynamicsBase::RangeTable& VeltrixAudioDynamicsBase::kCompressorRanges()
{
    // The ratio has a different key from the expander's, because both its range and the dial type
    // passed on differ, although both stages keep the dial in m_ratio.
    static const RangeTable table{{D::Threshold, {-50.0, 0.0, -15.0, "dB"}},
                                  {D::CompressorRatio, {1.2, 20.0, 2.0, ""}},
                                  {D::Attack, {0.7, 100.0, 1.4, "ms"}},
                                  {D::Hold, {0.0, 4000.0, 0.0, "ms"}},
                                  {D::Release, {50.0, 4000.0, 93.0, "ms"}}};
    return table;
}

const VeltrixAudioDynamicsBase::RangeTable& VeltrixAudioDynamicsBase::kLimiterRanges()
{
    // There is no ratio row, in line with the limiter's dial list in the constructor. Its
    // threshold reaches down only to -30 dB and its attack up to 30 ms, both narrower than the
    // compressor's.
    static const RangeTable table{{D::Threshold, {-30.0, 0.0, -15.0, "dB"}},
                                  {D::Attack, {0.7, 30.0, 1.4, "ms"}},
                                  {D::Hold, {0.0, 4000.0, 0.0, "ms"}},
                                  {D::Release, {50.0, 4000.0, 93.0, "ms"}}};
    return table;
}

VeltrixAudioDynamicsBase::DialRange VeltrixAudioDynamicsBase::rangeOf(const RangeTable& table, int kind)
{
    // A kind missing from the table yields an empty range of 0 to 0 instead of failing, so a dial
    // added to the specs needs a row here as well.
    return table.value(kind, DialRange{0, 0, 0, ""});
}

double VeltrixAudioDynamicsBase::positionsOf(const DialRange& range)
{
    // The span is limited to between 250 and 400 positions. A threshold of -50 to 0 spans 50 and
    // gets 250; a hold of 0 to 4000 spans 4000 and gets 400. A ratio of 1.1 to 3 would have under
    // two positions without the lower limit.
    return std::min(400.0, std::max(250.0, range.maximum - range.minimum));
}

// Works in two passes over the stage type: the first lists which dials exist and creates them, the
// second places them in a grid. Both switches must name the same dials, since the second uses the
// members that the first has filled.
VeltrixAudioDynamicsBase::VeltrixAudioDynamicsBase(DynamicsProcessType type, const RangeTable& ranges,
                                                   QWidget* parent)
    : QWidget(parent), m_type(type)
{
    setFixedSize(262, 228);
    // Ties a dial to the member that will hold it and to the signal that announces its changes, so
    // one loop can create the dials of any stage.
    struct DialSpec {
        VeltrixAudioDynamicsDial** dial;
        D::DynamicsDialType kind;
        D::DynamicsDialSize size;
        void (VeltrixAudioDynamicsBase::*signal)(double);
    };
    VeltrixAudioDial::ReadoutColor colour = VeltrixAudioDial::Teal;
    QVector<DialSpec> specs;
    switch (type) {
    case Expander:
        colour = VeltrixAudioDial::Teal;
        specs = {{&m_threshold, D::Threshold, D::Regular, &VeltrixAudioDynamicsBase::userChangedThreshold},
                 {&m_range, D::Range, D::Regular, &VeltrixAudioDynamicsBase::userChangedRange},
                 {&m_ratio, D::ExpanderRatio, D::Regular, &VeltrixAudioDynamicsBase::userChangedRatio},
                 {&m_attack, D::Attack, D::Small, &VeltrixAudioDynamicsBase::userChangedAttack},
                 {&m_hold, D::Hold, D::Small, &VeltrixAudioDynamicsBase::userChangedHold},
                 {&m_release, D::Release, D::Small, &VeltrixAudioDynamicsBase::userChangedRelease}};
        break;
    case Compressor:
        colour = VeltrixAudioDial::SeascapeBlue;
        specs = {{&m_threshold, D::Threshold, D::Regular, &VeltrixAudioDynamicsBase::userChangedThreshold},
                 {&m_ratio, D::CompressorRatio, D::Regular, &VeltrixAudioDynamicsBase::userChangedRatio},
                 {&m_attack, D::Attack, D::Small, &VeltrixAudioDynamicsBase::userChangedAttack},
                 {&m_hold, D::Hold, D::Small, &VeltrixAudioDynamicsBase::userChangedHold},
                 {&m_release, D::Release, D::Small, &VeltrixAudioDynamicsBase::userChangedRelease}};
        break;
    case Limiter:
        colour = VeltrixAudioDial::AzureBlue;
        specs = {{&m_threshold, D::Threshold, D::Regular, &VeltrixAudioDynamicsBase::userChangedThreshold},
                 {&m_attack, D::Attack, D::Small, &VeltrixAudioDynamicsBase::userChangedAttack},
                 {&m_hold, D::Hold, D::Small, &VeltrixAudioDynamicsBase::userChangedHold},
                 {&m_release, D::Release, D::Small, &VeltrixAudioDynamicsBase::userChangedRelease}};
        break;
    }
    for (const DialSpec& s : specs) {
        const DialRange r = rangeOf(ranges, s.kind);
        auto* dial = new VeltrixAudioDynamicsDial(this, s.size, s.kind, colour, r.unit);
        dial->setRange(r.minimum, r.maximum, 0, positionsOf(r), r.defaultValue);
        // Connects signal to signal: the dial's change is passed on directly as the matching
        // userChanged signal, with no slot between.
        connect(dial, &VeltrixAudioDialItem::valueChanged, this, s.signal);
        *s.dial = dial;
    }

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(20);
    const Qt::Alignment centred = Qt::AlignCenter;
    switch (type) {
    case Expander:
        grid->addWidget(m_threshold, 0, 0);
        grid->addWidget(m_range, 0, 1);
        grid->addWidget(m_ratio, 0, 2);
        grid->addWidget(m_attack, 1, 0);
        grid->addWidget(m_hold, 1, 1);
        grid->addWidget(m_release, 1, 2);
        break;
    case Compressor:
        // Six columns let two rows of different counts share the width: two large dials take three
        // columns each, and three small ones take two each.
        grid->addWidget(m_threshold, 0, 0, 1, 3, centred);
        grid->addWidget(m_ratio, 0, 3, 1, 3, centred);
        grid->addWidget(m_attack, 1, 0, 1, 2);
        grid->addWidget(m_hold, 1, 2, 1, 2);
        grid->addWidget(m_release, 1, 4, 1, 2);
        break;
    case Limiter:
        // The single large dial spans all three columns and is centred above the three small ones.
        grid->addWidget(m_threshold, 0, 0, 1, 3, centred);
        grid->addWidget(m_attack, 1, 0);
        grid->addWidget(m_hold, 1, 1);
        grid->addWidget(m_release, 1, 2);
        break;
    }
}

// These setters show reported values. They do nothing when the stage lacks the dial, for example
// setRatio() on a limiter, and they emit no userChanged signal.
void VeltrixAudioDynamicsBase::setThreshold(double v) { setValueSilently(m_threshold, v); }
// Sets the value shown by the Range dial, not the limits of a dial; the constructor sets those
// through the dial's own setRange().
void VeltrixAudioDynamicsBase::setRange(double v) { setValueSilently(m_range, v); }
void VeltrixAudioDynamicsBase::setRatio(double v) { setValueSilently(m_ratio, v); }
void VeltrixAudioDynamicsBase::setAttack(double v) { setValueSilently(m_attack, v); }
void VeltrixAudioDynamicsBase::setHold(double v) { setValueSilently(m_hold, v); }
void VeltrixAudioDynamicsBase::setRelease(double v) { setValueSilently(m_release, v); }

void VeltrixAudioDynamicsBase::setDialsActive(bool active)
{
    m_active = active;
    // The list names all six possible dials, so those the stage did not create must be skipped.
    // This relies on their members being null.
    for (VeltrixAudioDynamicsDial* d : {m_threshold, m_range, m_ratio, m_attack, m_hold, m_release})
        if (d)
            d->setActive(active);
}

VeltrixAudioDynamicsExpanderControls::VeltrixAudioDynamicsExpanderControls(QWidget* parent)
    : VeltrixAudioDynamicsBase(Expander, kExpanderRanges(), parent)
{
}
void VeltrixAudioDynamicsExpanderControls::setActive(bool active) { setDialsActive(active); }
// The ratio dial is disabled in gate mode and enabled again in expander mode. This is separate
// from setActive(), which is applied to all dials of the stage.
void VeltrixAudioDynamicsExpanderControls::setGateMode(bool gateMode) { m_ratio->setEnabled(!gateMode); }

VeltrixAudioDynamicsCompressorControls::VeltrixAudioDynamicsCompressorControls(QWidget* parent)
    : VeltrixAudioDynamicsBase(Compressor, kCompressorRanges(), parent)
{
}
void VeltrixAudioDynamicsCompressorControls::setActive(bool active) { setDialsActive(active); }

VeltrixAudioDynamicsLimiterControls::VeltrixAudioDynamicsLimiterControls(QWidget* parent)
    : VeltrixAudioDynamicsBase(Limiter, kLimiterRanges(), parent)
{
}
// The three subclasses only choose type and table and make setDialsActive() available under a
// common name.
void VeltrixAudioDynamicsLimiterControls::setActive(bool active) { setDialsActive(active); }

// ---- Compressor and limiter panels ----------------------------------------------------------------

namespace {

// The dial connections both ways; the controls' slots block the dial's signals.
template <class Wrapper, class Controls>
void connectDial(Wrapper* w, Controls* c, void (VeltrixAudioDynamicsBase::*user)(double),
                 bool (Wrapper::*set)(double), void (Wrapper::*changed)(double),
                 void (VeltrixAudioDynamicsBase::*show)(double))
{
    // Qt discards the bool returned by the setter in a connection, so nothing here reacts to it.
    QObject::connect(c, user, w, set);
    QObject::connect(w, changed, c, show);
}

void emitNegatedSingle(const QVector<double>& levels, const std::function<void(double)>& emitter)
{
    // Lists that are empty or hold several channels are ignored. A single level changes its sign
    // on the way: -6.5 is passed on as 6.5.
    if (levels.size() == 1)
        emitter(-levels[0]);
}

} // namespace

// Creates the button and the dials and connects both to the wrapper; the stage itself comes later
// through setInterface().
VeltrixAudioDynamicsCompressor::VeltrixAudioDynamicsCompressor(QWidget* parent)
    : QWidget(parent), m_controls(nullptr), m_button(nullptr)
{
    setFixedSize(262, 298);
    m_button = makeButton(this, ColourPalette::kSeascapeBlue,
                          QCoreApplication::translate("VeltrixAudioDynamicsCompressor", "Compressor",
                                                      "Dynamics Controls"));
    setOuterPixmaps(m_button);
    // A click goes straight to the wrapper. The dials do not change until enabledChanged comes
    // back and runs setActive().
    connect(m_button, &QAbstractButton::toggled, &m_wrapper, &APIVeltrixAudioCompressor::setEnabled);
    connect(&m_wrapper, &APIVeltrixAudioCompressorCallback::enabledChanged, this,
            &VeltrixAudioDynamicsCompressor::setActive);
    m_controls = new VeltrixAudioDynamicsCompressorControls(this);
    using W = APIVeltrixAudioCompressor;
    using B = VeltrixAudioDynamicsBase;
    // Naming W and B explicitly switches off template deduction, so the derived controls pointer
    // converts to the base class that declares these signals and slots.
    connectDial<W, B>(&m_wrapper, m_controls, &B::userChangedThreshold, &W::setThreshold, &W::thresholdChanged,
                      &B::setThreshold);
    connectDial<W, B>(&m_wrapper, m_controls, &B::userChangedRatio, &W::setRatio, &W::ratioChanged, &B::setRatio);
    connectDial<W, B>(&m_wrapper, m_controls, &B::userChangedAttack, &W::setAttack, &W::attackChanged, &B::setAttack);
    connectDial<W, B>(&m_wrapper, m_controls, &B::userChangedHold, &W::setHold, &W::holdChanged, &B::setHold);
    connectDial<W, B>(&m_wrapper, m_controls, &B::userChangedRelease, &W::setRelease, &W::releaseChanged,
                      &B::setRelease);
    connect(&m_wrapper, &W::gainReductionLevelNotification, this,
            &VeltrixAudioDynamicsCompressor::setGainReductionLevels);
    // Of the panel's 298 pixels the margins take 18 + 12, the gap 19 and the dials 228, which
    // leaves 21 for the button.
    layoutPanel(this, holderFor(this, {m_button}, true), Qt::AlignHCenter, m_controls);
    // The dials start inactive and stay so until the wrapper signals that the stage is enabled.
    m_controls->setActive(false);
}

// Detaches the stage while the whole panel still exists. The body runs before m_wrapper is
// destroyed, and the child widgets go later still, in the QWidget destructor.
VeltrixAudioDynamicsCompressor::~VeltrixAudioDynamicsCompressor() { m_wrapper.setInterface(nullptr); }

void VeltrixAudioDynamicsCompressor::setInterface(IVynSwitcherVeltrixAudioCompressor* compressor)
{
    // The order matters: flush() has to run on the interface just set, not on the previous one.
    m_wrapper.setInterface(compressor);
    m_wrapper.flush();
}

void VeltrixAudioDynamicsCompressor::setGainReductionLevels(QVector<double> levels)
{
    // The lambda lets the shared helper emit this panel's own signal without knowing the class.
    emitNegatedSingle(levels, [this](double v) { emit gainReductionLevelChanged(v); });
}

void VeltrixAudioDynamicsCompressor::setActive(bool active)
{
    // Runs when the wrapper signals a new state, not directly on a click. The button is set
    // silently, so it follows changes made elsewhere without sending them back.
    m_active = active;
    m_controls->setActive(active);
    setChecked(m_button, active);
}

// Built like the compressor panel, but without a ratio connection, as the limiter has no such
// dial.
VeltrixAudioDynamicsLimiter::VeltrixAudioDynamicsLimiter(QWidget* parent)
    : QWidget(parent), m_controls(nullptr), m_button(nullptr)
{
    setFixedSize(262, 298);
    m_button = makeButton(this, ColourPalette::kAzureBlue,
                          QCoreApplication::translate("VeltrixAudioDynamicsLimiter", "Limiter", "Dynamics Controls"));
    setOuterPixmaps(m_button);
    connect(m_button, &QAbstractButton::toggled, &m_wrapper, &APIVeltrixAudioLimiter::setEnabled);
    connect(&m_wrapper, &APIVeltrixAudioLimiterCallback::enabledChanged, this, &VeltrixAudioDynamicsLimiter::setActive);
    m_controls = new VeltrixAudioDynamicsLimiterControls(this);
    using W = APIVeltrixAudioLimiter;
    using B = VeltrixAudioDynamicsBase;
    connectDial<W, B>(&m_wrapper, m_controls, &B::userChangedThreshold, &W::setThreshold, &W::thresholdChanged,
                      &B::setThreshold);
    connectDial<W, B>(&m_wrapper, m_controls, &B::userChangedAttack, &W::setAttack, &W::attackChanged, &B::setAttack);
    connectDial<W, B>(&m_wrapper, m_controls, &B::userChangedHold, &W::setHold, &W::holdChanged, &B::setHold);
    connectDial<W, B>(&m_wrapper, m_controls, &B::userChangedRelease, &W::setRelease, &W::releaseChanged,
                      &B::setRelease);
    connect(&m_wrapper, &W::gainReductionLevelNotification, this, &VeltrixAudioDynamicsLimiter::setGainReductionLevels);
    layoutPanel(this, holderFor(this, {m_button}, true), Qt::AlignCenter, m_controls);
    m_controls->setActive(false);
}

// As in the compressor panel, the stage is detached before the wrapper member is destroyed.
VeltrixAudioDynamicsLimiter::~VeltrixAudioDynamicsLimiter() { m_wrapper.setInterface(nullptr); }

void VeltrixAudioDynamicsLimiter::setInterface(IVynSwitcherVeltrixAudioLimiter* limiter)
{
    // Attach first, then flush, for the same reason as in the compressor panel.
    m_wrapper.setInterface(limiter);
    m_wrapper.flush();
}

void VeltrixAudioDynamicsLimiter::setGainReductionLevels(QVector<double> levels)
{
    // The same rule applies as for the other stages: one level is negated and emitted, and a list
    // of any other length is dropped.
    emitNegatedSingle(levels, [this](double v) { emit gainReductionLevelChanged(v); });
}

void VeltrixAudioDynamicsLimiter::setActive(bool active)
{
    m_active = active;
    m_controls->setActive(active);
    setChecked(m_button, active);
}

// ---- Expander/gate panel --------------------------------------------------------------------------

VeltrixAudioDynamicsExpanderGate::VeltrixAudioDynamicsExpanderGate(QWidget* parent)
    : QWidget(parent), m_controls(nullptr), m_expanderButton(nullptr), m_gateButton(nullptr)
{
    setFixedSize(262, 298);
    m_expanderButton = makeButton(
        this, ColourPalette::kTeal,
        QCoreApplication::translate("VeltrixAudioDynamicsExpanderGate", "Expander", "Dynamics Controls"));
    // The right end uses the middle piece instead of an outer one, because the gate button joins
    // on there.
    m_expanderButton->setNormalPixmaps(pix(":/Common_Ixor_Button_Mix_Left_Outer.png"),
                                       pix(":/Common_Ixor_Button_Mix_Middle.png"),
                                       pix(":/Common_Ixor_Button_Mix_Middle.png"));
    m_expanderButton->setPressedPixmaps(pix(":/Common_Ixor_Button_Mix_Left_Outer_Push.png"),
                                        pix(":/Common_Ixor_Button_Mix_Middle_Push.png"),
                                        pix(":/Common_Ixor_Button_Mix_Middle_Push.png"));
    m_expanderButton->setCheckedPixmaps(pix(":/Common_Ixor_Button_Mix_Left_Outer_Active.png"),
                                        pix(":/Common_Ixor_Button_Mix_Middle_Active.png"),
                                        pix(":/Common_Ixor_Button_Mix_Middle_Active.png"));
    m_gateButton = makeButton(this, ColourPalette::kTeal,
                              QCoreApplication::translate("VeltrixAudioDynamicsExpanderGate", "Gate",
                                                          "Dynamics Controls"));
    // The counterpart of the expander button: an inner piece on the left, where the two meet, and
    // an outer one on the right.
    m_gateButton->setNormalPixmaps(pix(":/Common_Ixor_Button_Mix_Right_Inner.png"),
                                   pix(":/Common_Ixor_Button_Mix_Middle.png"),
                                   pix(":/Common_Ixor_Button_Mix_Right_Outer.png"));
    m_gateButton->setPressedPixmaps(pix(":/Common_Ixor_Button_Mix_Right_Inner_Push.png"),
                                    pix(":/Common_Ixor_Button_Mix_Middle_Push.png"),
                                    pix(":/Common_Ixor_Button_Mix_Right_Outer_Push.png"));
    m_gateButton->setCheckedPixmaps(pix(":/Common_Ixor_Button_Mix_Right_Inner_Active.png"),
                                    pix(":/Common_Ixor_Button_Mix_Middle_Active.png"),
                                    pix(":/Common_Ixor_Button_Mix_Right_Outer_Active.png"));
    m_gateButton->setObjectName(QStringLiteral("VeltrixGateToggleButton"));
    m_gateButton->setFlat(true);

    using W = APIVeltrixAudioExpander;
    using B = VeltrixAudioDynamicsBase;
    // Enabled state and gate mode arrive as two separate signals. Each handler stores its part and
    // then redraws both buttons from the stored pair.
    connect(&m_wrapper, &APIVeltrixAudioExpanderCallback::enabledChanged, this,
            &VeltrixAudioDynamicsExpanderGate::setActive);
    connect(&m_wrapper, &APIVeltrixAudioExpanderCallback::gateModeChanged, this,
            &VeltrixAudioDynamicsExpanderGate::onGateModeChanged);
    // Unlike in the other panels, clicks pass through slots of this class, since one click has to
    // set both the enabled state and the gate mode.
    connect(m_expanderButton, &QAbstractButton::toggled, this,
            &VeltrixAudioDynamicsExpanderGate::userToggledExpanderButton);
    connect(m_gateButton, &QAbstractButton::toggled, this, &VeltrixAudioDynamicsExpanderGate::userToggledGateButton);
    m_controls = new VeltrixAudioDynamicsExpanderControls(this);
    connectDial<W, B>(&m_wrapper, m_controls, &B::userChangedThreshold, &W::setThreshold, &W::thresholdChanged,
                      &B::setThreshold);
    connectDial<W, B>(&m_wrapper, m_controls, &B::userChangedRange, &W::setRange, &W::rangeChanged, &B::setRange);
    connectDial<W, B>(&m_wrapper, m_controls, &B::userChangedRatio, &W::setRatio, &W::ratioChanged, &B::setRatio);
    connectDial<W, B>(&m_wrapper, m_controls, &B::userChangedAttack, &W::setAttack, &W::attackChanged, &B::setAttack);
    connectDial<W, B>(&m_wrapper, m_controls, &B::userChangedHold, &W::setHold, &W::holdChanged, &B::setHold);
    connectDial<W, B>(&m_wrapper, m_controls, &B::userChangedRelease, &W::setRelease, &W::releaseChanged,
                      &B::setRelease);
    connect(&m_wrapper, &W::gainReductionLevelNotification, this,
            &VeltrixAudioDynamicsExpanderGate::setGainReductionLevels);
    // The holder is not fixed in size here, as it must be wide enough for two buttons.
    layoutPanel(this, holderFor(this, {m_expanderButton, m_gateButton}, false), Qt::AlignCenter, m_controls);
    // Brings buttons and dials in line with the stored start state. It must come last, because it
    // uses both buttons and m_controls.
    setActive(m_enabled);
}

// Detaches the stage before the wrapper and the child widgets are destroyed, as in the other
// panels.
VeltrixAudioDynamicsExpanderGate::~VeltrixAudioDynamicsExpanderGate() { m_wrapper.setInterface(nullptr); }

void VeltrixAudioDynamicsExpanderGate::setInterface(IVynSwitcherVeltrixAudioExpander* expander)
{
    m_wrapper.setInterface(expander);
    m_wrapper.flush();
}

void VeltrixAudioDynamicsExpanderGate::setGainReductionLevels(QVector<double> levels)
{
    emitNegatedSingle(levels, [this](double v) { emit gainReductionLevelChanged(v); });
}

// Derives what is shown from m_gateMode and m_enabled alone, so the result does not depend on
// which of the two signals arrives first. It emits no toggled(), so the click handlers below do
// not run.
void VeltrixAudioDynamicsExpanderGate::showButtons()
{
    setChecked(m_gateButton, m_gateMode);
    // The expander button is lit only for an enabled stage that is not in gate mode. When gate
    // mode is reported while it is lit, it goes out here.
    setChecked(m_expanderButton, m_enabled && !m_gateMode);
    m_controls->setGateMode(m_gateMode);
}

// Stores the state before showButtons(), which reads it. The dials are switched by the enabled
// state alone, whatever the mode.
void VeltrixAudioDynamicsExpanderGate::setActive(bool enabled)
{
    m_enabled = enabled;
    showButtons();
    m_controls->setActive(enabled);
}

void VeltrixAudioDynamicsExpanderGate::onGateModeChanged(bool gateMode)
{
    // Only the mode changes here; m_enabled keeps its last reported value and the dials stay
    // active or inactive as they were.
    m_gateMode = gateMode;
    showButtons();
}

// Clicking Expander selects expander mode in either direction. With the gate on, a click checks
// this button and sends enabled = true and gate mode = false; a second click sends enabled = false
// and leaves the mode at expander.
void VeltrixAudioDynamicsExpanderGate::userToggledExpanderButton(bool)
{
    m_wrapper.setEnabled(m_expanderButton->isChecked());
    m_wrapper.setGateMode(false);
}

// Clicking Gate while the expander is on sends enabled = true and gate mode = true, so the stage
// keeps running and only changes mode. Once the expander button has gone out, another click on
// Gate leaves both unchecked and sends false for both. The argument is unused because the state of
// both buttons is needed.
void VeltrixAudioDynamicsExpanderGate::userToggledGateButton(bool)
{
    m_wrapper.setEnabled(m_expanderButton->isChecked() || m_gateButton->isChecked());
    m_wrapper.setGateMode(m_gateButton->isChecked());
}

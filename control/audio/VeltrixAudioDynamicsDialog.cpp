/*
 * Assembles the dynamics dialog and joins its widgets to the bound processor. A new interface goes
 * to the wrapper first, which is then asked for the expander, compressor and limiter stages that
 * the panels work on. Input and output levels and make-up gain arrive as wrapper signals, while
 * gain reduction travels from each panel to its own meter; make-up edits and reset go back to the
 * wrapper. The mix state switches all five meters together, and one flag shared by show, hide and
 * destruction tracks the level registration.
 */
#include "VeltrixAudioDynamicsDialog.h"

#include "ColourPalette.h"
#include "LineWidgets.h"
#include "SwitcherPainter.h"
#include "VeltrixAudioPan.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

QString VeltrixAudioDynamicsDialog::titleFor(const QString& mixerName)
{
    // The long first string is the translation context and so part of the lookup key: changing its
    // wording loses the existing translations.
    return QCoreApplication::translate("title for the Dynamics, shows as: inputName - dynamics, %1 being the name",
                                       "%1 - Dynamics")
        .arg(mixerName);
}

// Members are created in the order of their declaration in the class, so m_top and m_bottom exist
// before the widgets that take them as parents. Moving those two fields further down would pass on
// uninitialised pointers.
VeltrixAudioDynamicsDialog::VeltrixAudioDynamicsDialog(const QString& mixerName, VeltrixDynamicsGraph* curveSource,
                                                       QWidget* parent)
    : VeltrixAudioDialog(825, 690, titleFor(mixerName), true, parent), m_top(new QWidget(centralWidget())),
      m_bottom(new QWidget(centralWidget())), m_makeUp(new VeltrixAudioDynamicsMakeUpSlider(m_top, 0.0, 20.0, 5)),
      m_graph(new VeltrixAudioDynamicsGraph(curveSource, m_top)), m_expander(new VeltrixAudioDynamicsExpanderGate(m_bottom)),
      m_compressor(new VeltrixAudioDynamicsCompressor(m_bottom)), m_limiter(new VeltrixAudioDynamicsLimiter(m_bottom)),
      m_input(new VeltrixAudioDynamicsVUMeter(m_top, VeltrixAudioDynamicsVUMeter::Stereo, ColourPalette::kProgramRed,
                                              ColourPalette::kYellow, ColourPalette::kGrassGreen)),
      m_output(new VeltrixAudioDynamicsVUMeter(m_top, VeltrixAudioDynamicsVUMeter::Stereo, ColourPalette::kProgramRed,
                                               ColourPalette::kYellow, ColourPalette::kGrassGreen)),
      m_expanderMeter(new VeltrixAudioDynamicsGainReductionMeter(m_top, true, ColourPalette::kTeal, 12,
                                                                 VeltrixAudioMeter::TickLabels,
                                                                 tr("E", "Dynamics Dialog"))),
      m_compressorMeter(new VeltrixAudioDynamicsGainReductionMeter(m_top, true, ColourPalette::kSeascapeBlue, 12,
                                                                   VeltrixAudioMeter::TickMarks,
                                                                   tr("C", "Dynamics Dialog"))),
      m_limiterMeter(new VeltrixAudioDynamicsGainReductionMeter(m_top, true, ColourPalette::kAzureBlue, 12,
                                                                VeltrixAudioMeter::TickMarks,
                                                                tr("L", "Dynamics Dialog")))
{
    auto* v = new QVBoxLayout(centralWidget());
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    m_top->setFixedSize(825, 344);
    for (QWidget* m : std::initializer_list<QWidget*>{m_input, m_output, m_expanderMeter, m_compressorMeter,
                                                      m_limiterMeter})
        m->setFixedHeight(275);
    m_makeUp->setFixedHeight(280);

    const auto w = [](QWidget* x) { return x->width(); };
    // Each position is counted from a widget placed before it, so the order of the moves matters.
    // The input meter is centred on x 67: with a width of 60 it starts at 37.
    m_input->move(67 - w(m_input) / 2, 47);
    m_graph->move(m_input->x() + w(m_input) + 7, 0);
    m_expanderMeter->move(m_graph->x() + w(m_graph) + 32, 47);
    m_compressorMeter->move(m_expanderMeter->x() + w(m_expanderMeter) + 12, 47);
    m_limiterMeter->move(m_compressorMeter->x() + w(m_compressorMeter) + 12, 47);
    // The slider's centre lies 75 pixels right of the limiter meter: a right edge of 600 and a
    // width of 45 give 652.5, cut to 652.
    m_makeUp->move(int(std::trunc(m_limiterMeter->x() + w(m_limiterMeter) + 75 - w(m_makeUp) / 2.0)), 32);
    m_output->move(int(std::trunc(m_makeUp->x() + w(m_makeUp) + 95 - w(m_output) / 2.0)), 47);

    const SwitcherFont captionFont(10, 2, false);
    const QFontMetrics fm(captionFont);
    // The centres are read from the final positions, so this table has to follow the moves. Gain
    // Reduction is centred on the compressor meter, the middle one of the three.
    const struct {
        QString text;
        double centre; // where half the caption's width is taken from
    } captions[] = {
        {tr("Input", "Dynamics Dialog"), double(m_input->x() + w(m_input) - 10)},
        {tr("Gain Reduction", "Dynamics Dialog"), m_compressorMeter->x() + w(m_compressorMeter) / 2.0},
        {tr("Make Up", "Dynamics Dialog"), m_makeUp->x() + w(m_makeUp) / 2.0 + 12},
        {tr("Output", "Dynamics Dialog"), double(m_output->x() + w(m_output) - 10)},
    };
    for (const auto& c : captions) {
        auto* label = new StyledLabelWithFont(captionFont, c.text, m_top);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        QPalette p = label->palette();
        p.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kSquidGrey);
        label->setPalette(p);
        label->adjustSize();
        const int t = fm.horizontalAdvance(c.text);
        label->move(int(std::trunc(c.centre - t / 2.0)), 20);
        m_captions.push_back(label);
    }
    v->addWidget(m_top);

    auto* h = new QHBoxLayout(m_bottom);
    h->setContentsMargins(18, 0, 18, 0);
    h->setSpacing(0);
    h->addWidget(m_expander);
    h->addWidget(new VLineWidget(ColourPalette::kBlack2, m_bottom), 0, Qt::AlignHCenter);
    h->addWidget(m_compressor);
    h->addWidget(new VLineWidget(ColourPalette::kBlack2, m_bottom), 0, Qt::AlignHCenter);
    h->addWidget(m_limiter);
    v->addWidget(m_bottom);

    // Set before the connections are made, so this starting zero cannot reach the wrapper.
    m_makeUp->setMakeUpGain(0);
    connect(&m_wrapper, &APIVeltrixAudioDynamicsCallback::makeUpGainChanged, m_makeUp,
            &VeltrixAudioDynamicsMakeUpSlider::setMakeUpGain);
    connect(m_makeUp, &VeltrixAudioDynamicsMakeUpSlider::makeUpGainChanged, &m_wrapper,
            &APIVeltrixAudioDynamics::setMakeupGain);
    connect(&m_wrapper, &APIVeltrixAudioDynamicsCallback::inputLevelNotification, this,
            &VeltrixAudioDynamicsDialog::setInputMeterLevels);
    connect(&m_wrapper, &APIVeltrixAudioDynamicsCallback::outputLevelNotification, this,
            &VeltrixAudioDynamicsDialog::setOutputMeterLevels);
    connect(m_compressor, &VeltrixAudioDynamicsCompressor::gainReductionLevelChanged, m_compressorMeter,
            &VeltrixAudioMeter::setLevel);
    connect(m_expander, &VeltrixAudioDynamicsExpanderGate::gainReductionLevelChanged, m_expanderMeter,
            &VeltrixAudioMeter::setLevel);
    connect(m_limiter, &VeltrixAudioDynamicsLimiter::gainReductionLevelChanged, m_limiterMeter,
            &VeltrixAudioMeter::setLevel);
    connect(this, &VeltrixAudioDialog::reset, &m_wrapper, &APIVeltrixAudioDynamics::reset);
    setMetersOn(true);
}

VeltrixAudioDynamicsDialog::~VeltrixAudioDynamicsDialog()
{
    // Done while the wrapper and the child widgets both still exist: the wrapper is a member and
    // goes first, the children only in QWidget's destructor.
    setInterface(nullptr);
    // Once this destructor has run, a hide no longer reaches this class's hideEvent, so a dialog
    // destroyed while visible gives up its registration here.
    if (m_registered) {
        m_registered = false;
        VeltrixAudioVULevelNotifications::GetInstance()->Release();
    }
}

void VeltrixAudioDynamicsDialog::setInterface(IVynSwitcherVeltrixAudioDynamicsProcessor* processor)
{
    m_wrapper.setInterface(processor);
    m_makeUp->setActive(true);
    m_wrapper.flush();

    void* stage = nullptr;
    // Result and pointer are both tested, so a success that brings no stage also takes the else
    // branch.
    if (m_wrapper.getProcessor(IID_IVynSwitcherVeltrixAudioExpander, &stage) && stage) {
        auto* expander = static_cast<IVynSwitcherVeltrixAudioExpander*>(stage);
        m_expander->setEnabled(true);
        m_expander->setInterface(expander);
        // Gives back the reference that came with getProcessor, after the panel has been handed
        // the stage.
        expander->Release();
    } else {
        // Without an expander stage the panel is unbound as well as disabled, so it does not stay
        // tied to an earlier processor's stage.
        m_expander->setInterface(nullptr);
        m_expander->setEnabled(false);
    }
    // Cleared so that the released expander pointer cannot pass the next test if the call leaves
    // the variable untouched.
    stage = nullptr;
    if (m_wrapper.getProcessor(IID_IVynSwitcherVeltrixAudioCompressor, &stage) && stage) {
        auto* compressor = static_cast<IVynSwitcherVeltrixAudioCompressor*>(stage);
        m_compressor->setInterface(compressor);
        compressor->Release();
    }
    stage = nullptr;
    if (m_wrapper.getProcessor(IID_IVynSwitcherVeltrixAudioLimiter, &stage) && stage) {
        auto* limiter = static_cast<IVynSwitcherVeltrixAudioLimiter*>(stage);
        m_limiter->setInterface(limiter);
        limiter->Release();
    }
}

void VeltrixAudioDynamicsDialog::setMixerName(const QString& mixerName) { setWindowTitle(titleFor(mixerName)); }

// The second vector, the peak levels, is accepted to match the signal but not used.
void VeltrixAudioDynamicsDialog::setInputMeterLevels(QVector<double> levels, QVector<double>)
{
    m_input->setLevels(levels);
}

void VeltrixAudioDynamicsDialog::setOutputMeterLevels(QVector<double> levels, QVector<double>)
{
    m_output->setLevels(levels);
}

void VeltrixAudioDynamicsDialog::setMetersOn(bool on)
{
    m_input->setOn(on);
    m_output->setOn(on);
    m_expanderMeter->setOn(on);
    m_compressorMeter->setOn(on);
    m_limiterMeter->setOn(on);
}

void VeltrixAudioDynamicsDialog::onMixedInChanged(bool isMixedIn)
{
    m_mixedIn = isMixedIn;
    setMetersOn(isMixedIn);
}

void VeltrixAudioDynamicsDialog::setDynamicsVUMeterMode(bool isStereo)
{
    // Applies to the input and output meters alone. Both are created as Stereo, so a mono strip
    // has to set its mode after creation.
    const auto mode = isStereo ? VeltrixAudioDynamicsVUMeter::Stereo : VeltrixAudioDynamicsVUMeter::Mono;
    m_input->setVuMeterMode(mode);
    m_output->setVuMeterMode(mode);
}

void VeltrixAudioDynamicsDialog::showEvent(QShowEvent* event)
{
    // The flag keeps AddRef and Release paired even if two shows come without a hide between them.
    if (!m_registered) {
        m_registered = true;
        VeltrixAudioVULevelNotifications::GetInstance()->AddRef();
    }
    VeltrixAudioDialog::showEvent(event);
}

void VeltrixAudioDynamicsDialog::hideEvent(QHideEvent* event)
{
    // A hide without a registration must not call Release, which would give up a count this dialog
    // does not hold.
    if (m_registered) {
        m_registered = false;
        VeltrixAudioVULevelNotifications::GetInstance()->Release();
    }
    VeltrixAudioDialog::hideEvent(event);
}

void VeltrixAudioDynamicsDialog::paintFace(QPainter& painter)
{
    VeltrixAudioDialog::paintFace(painter);
    SwitcherPainter sp(&painter);
    sp->setRenderHint(QPainter::Antialiasing);
    sp.setPen(ColourPalette::kBlack2);
    sp.setBrush(ColourPalette::kThunderstormGrey);
    // m_bottom's y is relative to the central widget while painting uses dialog coordinates, so
    // both offsets are added.
    const int y = centralWidget()->y() + m_bottom->y();
    // A QRect made from two points includes both, so the frame is 791 by 299 pixels. Its sides at
    // 17 and 807 lie one pixel outside the panels, whose layout margins of 18 leave them 18 to
    // 806.
    sp.drawRoundedRectHQ(QRect(QPoint(17, y), QPoint(807, y + 298)), 4, 4);
}

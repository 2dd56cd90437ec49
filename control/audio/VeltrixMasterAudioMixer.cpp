/*
 * Builds the master strip and ties it to the switcher's mixer. Fader moves and AFV clicks go to
 * m_mixer, and its reports come back to the fader, its meter and updateFadeToBlackIndicator, which
 * reads the follow state afresh. setInterface swaps all bound objects in one call and is also the
 * way to unbind, so the destructor uses it. m_equaliser, m_dynamics and m_fader come from the base
 * class and are placed and bound here.
 */
#include "VeltrixMasterAudioMixer.h"

#include "ColourPalette.h"
#include "Keyboard.h"
#include "SwitcherFont.h"
#include "VynSwitcherInterfaceIds.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

const QSize VeltrixMasterAudioMixer::kAFVButtonSize(75, 21);

VeltrixMasterAudioMixer::VeltrixMasterAudioMixer(const QString& name, QWidget* parent)
    : VeltrixAudioMixer(name, VeltrixSourceStereo, parent), m_nameLabel(new QLabel(m_name, this)),
      m_indicatorLabel(new QLabel(m_nameLabel)), m_afv(new QPushButton(tr("AFV", "AFV audio push button"), this)),
      m_headphones(new VeltrixAudioHeadphoneOutput(this))
{
    m_indicator = new FadeToBlackIndicator(m_indicatorLabel, this);
    setFixedWidth(98);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setFont(SwitcherFont(7, 1, false));
    m_nameLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_nameLabel->setFixedSize(98, 154);
    QPalette p = m_nameLabel->palette();
    p.setColor(QPalette::WindowText, ColourPalette::kBonesGrey);
    m_nameLabel->setPalette(p);
    m_indicatorLabel->setFixedWidth(98);
    m_indicatorLabel->setAlignment(Qt::AlignHCenter);
    // The indicator label is a child of the name label and stands outside the layout, so it is
    // placed by hand, relative to the name label's corner.
    m_indicatorLabel->move(kFadeToBlackIndicatorPos());
    layout->addWidget(m_nameLabel);
    layout->addWidget(m_equaliser, 0, Qt::AlignHCenter);
    layout->addWidget(m_dynamics, 0, Qt::AlignHCenter);
    layout->addWidget(m_fader, 10, Qt::AlignHCenter);
    m_fader->setActive(true);

    m_afv->setObjectName(QStringLiteral("DefaultAudioToggleButton"));
    m_afv->setCheckable(true);
    m_afv->setFlat(true);
    m_afv->setFixedSize(kAFVButtonSize);
    m_afv->setFont(SwitcherFont(12, 1, false));
    layout->addWidget(m_afv, 0, Qt::AlignHCenter);
    layout->addWidget(m_headphones, 0, Qt::AlignHCenter | Qt::AlignBottom);
    setEnabled(false);

    connect(&m_mixer, &APIVeltrixAudioMixer::masterOutFaderGainChanged, m_fader, &VeltrixAudioFader::setGain);
    connect(m_fader, &VeltrixAudioFader::gainChanged, &m_mixer, &APIVeltrixAudioMixer::setMasterOutFaderGain);
    connect(&m_mixer, &APIVeltrixAudioMixer::followFadeToBlackChanged, this,
            &VeltrixMasterAudioMixer::updateFadeToBlackIndicator);
    connect(&m_mixer, &APIVeltrixAudioMixer::outputLevelNotification, m_fader, &VeltrixAudioFader::setVuLevels);
    // clicked is emitted for the operator's clicks but not for setChecked, so showing the mixer's
    // state on the button sends nothing back.
    connect(m_afv, &QPushButton::clicked, this, &VeltrixMasterAudioMixer::onAFVClicked);
    connect(m_indicator, &FadeToBlackIndicator::changed, this, &VeltrixMasterAudioMixer::updateFadeToBlackIndicator);
}

// Runs while the child widgets still exist, as QWidget deletes them only after this body and the
// members are gone.
VeltrixMasterAudioMixer::~VeltrixMasterAudioMixer() { setInterface(nullptr, nullptr, {}, nullptr); }

void VeltrixMasterAudioMixer::setInterface(IVynSwitcherVeltrixAudioMixer* mixer,
                                           IVynSwitcherVeltrixAudioHeadphoneOutput* headphones,
                                           QVector<COMPtr<IVynSwitcherTalkback>> talkbacks, IVynSwitcher* switcher)
{
    m_indicator->stopFlashing();
    // Goes to the mixer being left, so it must come before m_mixer is bound to the new one.
    if (m_mixer.isBound())
        m_mixer.resetMasterOutPeakLevels();
    {
        const QSignalBlocker blocker(m_afv);
        m_afv->setChecked(false);
    }

    m_mixer.setInterface(mixer);
    m_headphones->setInterface(headphones, talkbacks);

    setEnabled(mixer != nullptr);
    IVynSwitcherVeltrixAudioEqualizer* eq = nullptr;
    IVynSwitcherVeltrixAudioDynamicsProcessor* dyn = nullptr;
    if (mixer) {
        // When an effect can't be fetched its pointer is null, which unbinds the matching button
        // while the rest of the strip is still bound.
        if (mixer->GetMasterOutEffect(IID_IVynSwitcherVeltrixAudioEqualizer, reinterpret_cast<void**>(&eq)) != S_OK)
            eq = nullptr;
        if (mixer->GetMasterOutEffect(IID_IVynSwitcherVeltrixAudioDynamicsProcessor, reinterpret_cast<void**>(&dyn)) !=
            S_OK)
            dyn = nullptr;
    }
    m_equaliser->setInterface(eq);
    m_dynamics->setInterface(dyn);
    // GetMasterOutEffect hands over a counted reference, so each pointer that was obtained is
    // released once, after the button has been given it.
    if (eq)
        eq->Release();
    if (dyn)
        dyn->Release();

    // The block goes before anything new is made.
    m_indicator->setSwitcher(nullptr);
    if (mixer && switcher && !m_indicator->setSwitcher(switcher))
        return;

    m_mixer.flush();
    m_dynamics->setDynamicsVUMeterMode(true);
}

void VeltrixMasterAudioMixer::increaseWindowSizes(bool large)
{
    m_equaliser->setFixedHeight(large ? 37 : 30);
    m_dynamics->setFixedHeight(large ? 77 : 50);
    m_headphones->setGainWidget(large ? VeltrixAudioHeadphoneOutput::Dial : VeltrixAudioHeadphoneOutput::Slider);
    m_fader->increaseFaderSize(large);
}

// Holding Control widens the reset from the master's peaks to all of them.
void VeltrixMasterAudioMixer::resetPeak()
{
    if (Keyboard::instance()->isKeyDown(VynKeyControl))
        m_mixer.resetAllPeakLevels();
    else
        m_mixer.resetMasterOutPeakLevels();
}

void VeltrixMasterAudioMixer::onAFVClicked(bool checked) { m_mixer.setMasterOutFollowFadeToBlack(checked); }

// Runs on a report from the mixer and on a change in the indicator. When the state can't be read,
// the strip shows the master as not following, whatever the failed call left in the variable.
void VeltrixMasterAudioMixer::updateFadeToBlackIndicator()
{
    bool following = false;
    if (!m_mixer.getMasterOutFollowFadeToBlack(following))
        following = false;
    {
        const QSignalBlocker blocker(m_afv);
        m_afv->setChecked(following);
    }
    m_indicator->update(following);
}

void VeltrixMasterAudioMixer::flashFadeToBlackIndicator(bool on) { m_indicator->flash(on); }

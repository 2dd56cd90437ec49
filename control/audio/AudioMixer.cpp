/*
 * Stacks the strip name, the fader and an empty controls area in one column, and routes the
 * fader's peak click to either the strip's own reset or the mixer-wide one. Subclasses fill the
 * controls area, bind the mixer wrapper and supply resetThisPeak.
 */
#include "AudioMixer.h"

#include "ColourPalette.h"
#include "Keyboard.h"
#include "SwitcherFont.h"

#include <QVBoxLayout>

AudioMixer::AudioMixer(const QString& name, QWidget* parent)
    : QWidget(parent), m_mixer(this), m_name(new QLabel(name, this)), m_fader(new AudioFader(this)),
      m_controls(new QWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_name->setTextFormat(Qt::PlainText); // switcher input names are shown as they are
    m_name->setFont(SwitcherFont(7, 1, false));
    m_name->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_name->setFixedHeight(43);
    m_name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QPalette p = m_name->palette();
    p.setColor(QPalette::WindowText, ColourPalette::kBonesGrey);
    m_name->setPalette(p);
    layout->addWidget(m_name);
    layout->addSpacing(10);

    // The fader is the one part that stretches: name, gaps and controls take a fixed 43 + 10 + 7 +
    // 180 = 240 pixels, so the column needs at least 440.
    m_fader->setMinimumHeight(200);
    m_fader->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    layout->addWidget(m_fader, 0, Qt::AlignHCenter);
    layout->addSpacing(7);

    m_controls->setFixedHeight(180);
    m_controls->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_controls);

    connect(m_fader, &AudioFader::resetPeak, this, &AudioMixer::resetPeak);
}

void AudioMixer::resetPeak()
{
    // The key is read at the moment of the click. The mixer-wide reset goes through m_mixer, so it
    // depends on the subclass having bound it.
    if (Keyboard::instance()->isKeyDown(VynKeyControl))
        m_mixer.resetAllLevelNotificationPeaks();
    else
        resetThisPeak();
}

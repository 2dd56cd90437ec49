// Base of the classic mixer's strips: a column with the strip's name, an AudioFader and an area
// at the bottom for the strip's own controls. A click on the fader's peak readout resets the
// strip's own peak, or every peak of the mixer while Control (Command on the Mac) is held, as
// the program's keyboard tracker sees it. The mixer wrapper is bound by the strips.
#pragma once

#include "APIAudio.h"
#include "AudioFader.h"

#include <QLabel>
#include <QWidget>

class AudioMixer : public QWidget {
    Q_OBJECT
public:
    AudioMixer(const QString& name, QWidget* parent = nullptr);

    APIAudioMixer& mixerWrapper() { return m_mixer; }
    QLabel* nameLabel() const { return m_name; }
    AudioFader* fader() const { return m_fader; }
    QWidget* controlsArea() const { return m_controls; }

public slots:
    virtual void resetThisPeak() = 0;
    void resetPeak();

protected:
    APIAudioMixer m_mixer;
    QLabel* m_name;
    AudioFader* m_fader;
    QWidget* m_controls;
};

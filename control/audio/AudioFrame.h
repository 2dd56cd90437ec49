// The audio page of a switcher with the classic mixer: the strips of the embedded inputs, then
// of the media players, in the scrolling row; the external inputs' strips and the master strip in
// the master column. The mixer's level notifications are on exactly while the page is visible.
// Built once by setSwitcher; the holder deletes the page (and every strip with it) on the next
// switcher. Main thread only.
#pragma once

#include "APIAudio.h"
#include "AudioFrameBase.h"

#include <QList>

class InputAudioMixer;
class MasterAudioMixer;

class AudioFrame : public AudioFrameBase {
    Q_OBJECT
public:
    explicit AudioFrame(QWidget* parent = nullptr);
    ~AudioFrame() override;

    void setSwitcher(IVynSwitcher* switcher) override;

    MasterAudioMixer* masterStrip() const { return m_masterStrip; }
    // Every input strip made, in creation order.
    const QList<InputAudioMixer*>& inputStrips() const { return m_strips; }
    APIAudioMixer& mixerWrapper() { return m_mixer; }

    // The name an external input's strip gets on a product with this code and this port type.
    static QString externalName(bool productKnown, uint32_t productId, uint32_t portType);

public slots:
    void setVisible(bool visible) override;

private:
    APIAudioMixer m_mixer;
    MasterAudioMixer* m_masterStrip = nullptr;
    QList<InputAudioMixer*> m_strips;
};

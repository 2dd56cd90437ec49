// The audio page of a switcher with the Veltrix mixer. Every audio input becomes a
// VeltrixAudioInput group: its name above one strip per active source. Embedded, MADI and
// media-player groups fill the scrolling row in that order; external groups sit in the master
// column beside the master strip. Captions of the strips' rows are painted in the left margin, in
// a tall layout while the main window's central widget is over 860 pixels high. While shown, the
// page holds one registration with the level-notification service. A group rebuilds its strips
// when the switcher reports a new configuration for its input. Main thread only.
#pragma once

#include "APIAudioVeltrix.h"
#include "APIInput.h"
#include "AudioFrameBase.h"
#include "VeltrixAudioSourceType.h"

#include <QLabel>
#include <QList>
#include <QPointer>

class QHBoxLayout;
class VeltrixInputAudioMixer;
class VeltrixMasterAudioMixer;

class VeltrixAudioInput : public QWidget {
    Q_OBJECT
public:
    VeltrixAudioInput(const QString& name, uint32_t portType, int index, QWidget* parent = nullptr);
    ~VeltrixAudioInput() override;

    void setInterface(IVynSwitcherInput* input, IVynSwitcherVeltrixAudioInput* audioInput,
                      IVynSwitcherVeltrixAudioSolo* solo);
    void increaseWindowSizes(bool large);
    void setIndexSuffixEnabled(bool enabled);

    QString name() const { return m_name; }
    QString labelText() const { return m_label->text(); }
    uint32_t portType() const { return m_portType; }
    int index() const { return m_index; }
    uint32_t configuration() const { return m_configuration; }
    bool isTall() const { return m_tall; }
    const QList<VeltrixInputAudioMixer*>& strips() const { return m_strips; }
    QLabel* nameLabel() const { return m_label; }

    // The strip kind of a source under a configuration; `first` for the group's first strip.
    static VeltrixAudioSourceType stripKind(uint32_t configuration, uint32_t sourceType, bool first);

signals:
    void configurationChanging();
    void configurationChanged();
    void shortNameChanged(const QString& shortName);
    void resetAllPeakLevels();

public slots:
    void onConfigurationChanged(VynSwitcherVeltrixAudioInputConfiguration inputConf);
    void onShortNameChanged();

private:
    void init();

    QString m_name;
    uint32_t m_portType;
    int m_index;
    uint32_t m_configuration = 1;
    bool m_tall = false;
    APIInput m_input;
    APIVeltrixAudioInput m_audioInput;
    APIVeltrixAudioSolo m_solo;
    QLabel* m_label;
    QWidget* m_sources;
    QHBoxLayout* m_sourceLayout;
    QList<VeltrixInputAudioMixer*> m_strips;
};

class VeltrixAudioFrame : public AudioFrameBase {
    Q_OBJECT
public:
    static constexpr int kTallThreshold = 860;

    explicit VeltrixAudioFrame(QWidget* parent = nullptr);
    ~VeltrixAudioFrame() override;

    void setSwitcher(IVynSwitcher* switcher) override;

    VeltrixMasterAudioMixer* masterStrip() const { return m_masterStrip; }
    const QList<VeltrixAudioInput*>& groups() const { return m_groups; }
    bool isRegistered() const { return m_registered; }
    bool isTall() const { return m_tall; }
    APIVeltrixAudioMixer& mixerWrapper() { return m_mixer; }

    // The captions and their baselines for a page of this height.
    struct Caption {
        QString text;
        int baseline;
    };
    QList<Caption> captions() const;

public slots:
    void onConfigurationChanged();
    void onConfigurationChanging();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateTall();

    APIVeltrixAudioMixer m_mixer;
    VeltrixMasterAudioMixer* m_masterStrip = nullptr;
    QList<VeltrixAudioInput*> m_groups;
    bool m_registered = false;
    bool m_tall = false;
    QPointer<QWidget> m_centralWidget;
};

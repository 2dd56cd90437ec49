// The headphone section of the Veltrix master strip, bound to one headphone output through its
// wrapper: the headphone level on a knob (large layout) or a horizontal slider (compact layout);
// programme, talkback and sidetone levels on three small sliders; the master out and talkback
// mutes on a speaker and a headphone button, or one MUTE button for an output with a mute only.
// The headphone button also sets the microphone of the production talkback where the model can
// mute it. Sliders and buttons are enabled by the output's abilities. Every level control runs
// 0..400 (four per VUFaderConversion position); levels sent are rounded to 0.2 dB. Reports never
// move a held control; each change of the operator goes out as one setter call, and a release after
// a move sends the released control's position once (a click that moved nothing sends nothing).
// Main thread only.
#pragma once

#include "APIAudioMixMinusTalkback.h"
#include "APIAudioVeltrix.h"
#include "COMPtr.h"
#include "Conversions.h"
#include "StyledWidgets.h"
#include "SwitcherFont.h"
#include "VeltrixAudioDial.h"

#include <QMap>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVector>
#include <QWidget>

#include <limits>

class VeltrixHeadphoneGainSlider : public QSlider {
    Q_OBJECT
public:
    VeltrixHeadphoneGainSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

public slots:
    void setGain(int gain);
    void onSliderRelease();

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class VeltrixHeadphoneGainSliderWithHighlight : public VeltrixHeadphoneGainSlider {
    Q_OBJECT
public:
    VeltrixHeadphoneGainSliderWithHighlight(Qt::Orientation orientation, int highlightOffset, QWidget* parent = nullptr);
    // The highlight line's length for the current position.
    int highlightLength() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_highlightOffset;
};

class VeltrixAudioHeadphoneOutput : public QWidget {
    Q_OBJECT
public:
    enum GainWidget { Dial = 0, Slider = 1 };
    struct GainDimensions {
        QSize widgetSize;
        int titleHeight;
        int spacerHeight;
        int minLeft;
        int spaceRightOfMin;
        int maxLeft;
        int maxRightMargin;
        int minMaxTop;
    };
    static const QMap<int, GainDimensions>& kGainDimensionsMap();
    static const QSize kButtonSize;
    static const QSize kHorizontalSliderSize;
    static const QSize kVerticalSliderSize;

    explicit VeltrixAudioHeadphoneOutput(QWidget* parent = nullptr);

    static double roundGain(double gain);
    double levelForPosition(int position) const;
    int positionForLevel(double level) const;

    GainWidget gainWidget() const { return m_gainWidget; }
    bool hasMute() const { return m_hasMute; }
    APIVeltrixAudioHeadphoneOutput& wrapper() { return m_wrapper; }
    QPushButton* speakerButton() const { return m_speakerButton; }
    QPushButton* headphoneButton() const { return m_headphoneButton; }
    QPushButton* microphoneButton() const { return m_microphoneButton; }
    QPushButton* muteButton() const { return m_muteButton; }
    VeltrixAudioDial* gainKnob() const { return m_gainKnob; }
    VeltrixHeadphoneGainSliderWithHighlight* gainSlider() const { return m_gainSlider; }
    VeltrixHeadphoneGainSlider* speakerSlider() const { return m_speakerSlider; }
    VeltrixHeadphoneGainSlider* headphoneSlider() const { return m_headphoneSlider; }
    VeltrixHeadphoneGainSlider* microphoneSlider() const { return m_microphoneSlider; }
    QStackedWidget* stack() const { return m_stack; }
    StyledLabelWithFont* titleLabel() const { return m_title; }
    QWidget* spacer() const { return m_spacer; }
    // The rectangles MIN and MAX are drawn in for the current layout.
    QRect minTextRect() const;
    QRect maxTextRect() const;

public slots:
    void setInterface(IVynSwitcherVeltrixAudioHeadphoneOutput* audioHeadphoneOutput,
                      QVector<COMPtr<IVynSwitcherTalkback>> talkbacks);
    void setGainWidget(VeltrixAudioHeadphoneOutput::GainWidget gainWidget);
    void setGain(double gain);
    void setSpeakerGain(double gain);
    void setHeadphoneGain(double gain);
    void setMicrophoneGain(double gain);
    void onDialMoved(int value);
    void onDialReleased();
    void onSpeakerSliderMoved(int value);
    void onHeadphoneSliderMoved(int value);
    void onMicrophoneSliderMoved(int value);
    void onSpeakerButtonClicked();
    void onHeadphoneButtonClicked();

signals:
    void gainChanged(double gain);
    void speakerGainChanged(double gain);
    void headphoneGainChanged(double gain);
    void microphoneGainChanged(double gain);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setSliderLevel(VeltrixHeadphoneGainSlider* slider, double level);
    void showGainPosition(int position); // on the knob and the gain slider, sending nothing
    void showButtons(bool visible);
    static bool isProductionTalkback(IVynSwitcherTalkback* talkback);

    VUFaderConversion m_conversion;
    double m_reportedGain = std::numeric_limits<double>::quiet_NaN(); // NaN before a report
    int m_positionMin = 0;
    int m_positionMax = 400;
    QPushButton* m_speakerButton;
    QPushButton* m_microphoneButton;
    QPushButton* m_headphoneButton;
    QPushButton* m_muteButton;
    VeltrixAudioDial* m_gainKnob;
    VeltrixHeadphoneGainSliderWithHighlight* m_gainSlider;
    VeltrixHeadphoneGainSlider* m_speakerSlider;
    VeltrixHeadphoneGainSlider* m_headphoneSlider;
    VeltrixHeadphoneGainSlider* m_microphoneSlider;
    SwitcherFont m_font;
    GainWidget m_gainWidget = Slider;
    StyledLabelWithFont* m_title;
    QWidget* m_spacer;
    APIVeltrixAudioHeadphoneOutput m_wrapper;
    bool m_hasMute = false;
    QStackedWidget* m_stack;
    QVector<COMPtr<IVynSwitcherTalkback>> m_talkbacks;
    QVector<APITalkbackCallback*> m_talkbackWrappers;
};

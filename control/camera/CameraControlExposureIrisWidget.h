// The lens and sensor panel of a camera's control unit: a joystick whose vertical position sets
// the iris as a fraction of the coarse ceiling and whose horizontal position sets the black level,
// 24 lights showing the iris, the coarse slider, a spring-loaded zoom rocker (signed square law),
// a focus jog wheel, the auto-focus button and four stepping boxes (ND filter, gain, shutter,
// white balance).
//
// It keeps only what it shows and sends nothing itself: the camera unit wires its signals to the
// lens and colour models and their reports to its slots. Report slots never emit. The stick let go
// sends the iris and black level once more after a move that changed them; a click on the stick
// or the coarse slider that moved nothing sends nothing and shows what was reported while it was
// held. Iris reports are ignored
// while the stick or the coarse slider is held and when they agree with the shown iris at 1/2048;
// NaN iris and black-level reports are ignored, others clamped to 0..1; coarse values below the
// slider's minimum (0.1), and NaN, are raised to it. A reported value that is not in its box's
// list changes nothing, except a shutter duration, which is offered as a temporary entry until
// the next shutter report. Once the camera reports a frame rate, the shutter box offers only
// durations not longer than one frame. Main thread only.
#pragma once

#include "ColourRGBY.h"
#include "SwitcherFont.h"

#include <QGraphicsWidget>
#include <QMap>
#include <QPen>
#include <QString>
#include <QVector>

#include <limits>

class CameraControlJoystickWidget;
class SwitcherGraphicsButton;
class SwitcherGraphicsLights;
class SwitcherGraphicsSlider;
class SwitcherGraphicsSliderWheel;
class SwitcherGraphicsSpinBox;
class SwitcherGraphicsWheel;

class CameraControlExposureIrisWidget : public QGraphicsWidget {
    Q_OBJECT
public:
    static constexpr int kLightCount = 24;
    static constexpr double kCoarseMinimum = 0.1;
    static constexpr double kResolution = 2048;

    explicit CameraControlExposureIrisWidget(QGraphicsItem* parent = nullptr);

    void connectToEventFilter(QObject* filter);
    void setIsHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }

    double iris() const { return m_iris; }
    double coarse() const { return m_coarse; }
    double joystickFactor() const { return m_factor; }
    double blackLevel() const { return m_blackLevel; }
    ColourRGBY blackLevelContext() const { return m_context; }
    int framesPerSecond() const { return m_fps; }
    // The durations the shutter box offers now, the temporary one included.
    const QVector<qreal>& offeredShutterValues() const { return m_shutterOffered; }
    int temporaryShutterIndex() const { return m_shutterTemporary; }

    CameraControlJoystickWidget* joystick() const { return m_joystick; }
    SwitcherGraphicsLights* lights() const { return m_lights; }
    SwitcherGraphicsSlider* coarseSlider() const { return m_coarseSlider; }
    SwitcherGraphicsSliderWheel* zoomRocker() const { return m_zoom; }
    SwitcherGraphicsWheel* focusWheel() const { return m_focus; }
    SwitcherGraphicsButton* autoFocusButton() const { return m_autoFocus; }
    SwitcherGraphicsSpinBox* ndFilterBox() const { return m_ndBox; }
    SwitcherGraphicsSpinBox* gainBox() const { return m_gainBox; }
    SwitcherGraphicsSpinBox* shutterBox() const { return m_shutterBox; }
    SwitcherGraphicsSpinBox* whiteBalanceBox() const { return m_whiteBalanceBox; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

public slots:
    void setIris(double value);
    void setIrisCoarse(double value);
    void setPedistal(double level, ColourRGBY context);
    void setFocus(double focus);
    void setNDFilterValues(QVector<int> values);
    void setDecibelValues(QVector<int> values);
    void setShutterValues(QVector<qreal> values);
    void setWhiteBalanceValues(QVector<int> values);
    void setSensorGain(int dB);
    void setSensorNDFilter(int ndFilter);
    void setShutter(int shutterUsecs);
    void setWhiteBalance(int temperature);
    void setCameraFramesPerSecond(int fps);
    void setOnAir(bool onAir);

signals:
    void irisChanged(double value);
    void irisCoarseChanged(double value);
    void pedistalChanged(double level, ColourRGBY context);
    void zoomSpeedChanged(double speed);
    void gainChanged(int gain);
    void ndFilterChanged(int ndFilter);
    void shutterChanged(int shutterUsecs);
    void whiteBalanceChanged(int temperature);
    void focusChanged(double relativeAdjustment);
    void autoFocusPressed();

protected slots:
    void onNDFilterValueChange(int index);
    void onDecibelValueChange(int index);
    void onShutterValueChange(int index);
    void onWhiteBalanceValueChange(int index);
    void onJoystickPositionChange(double x, double y);
    void onJoystickGrabChange(bool grabbed);
    void onSliderValueChange(double value);
    void onZoomValueChange(double value);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum Box { NDFilter, Gain, Shutter, WhiteBalance };

    void doLayout();
    void updateLights();
    void setSliderSilently(double value);
    void rebuildShutterEntries();
    static QString shutterText(qreal usecs);

    double m_iris = 0.5;
    double m_coarse = 1.0;
    double m_factor = 0.5;
    double m_blackLevel = 0.5;
    ColourRGBY m_context;
    bool m_stickMoved = false;   // the held stick has changed the iris or the black level
    bool m_coarseMoved = false;  // the held coarse slider has changed the iris
    // Reported while the stick or the coarse slider was held.
    double m_heldIris = std::numeric_limits<double>::quiet_NaN();
    double m_heldBlackLevel = std::numeric_limits<double>::quiet_NaN();
    double m_lastFocus = 0;
    QVector<int> m_ndValues;
    QVector<int> m_gainValues;
    QVector<int> m_whiteBalanceValues;
    QVector<qreal> m_shutterValues;  // as last given, longest first
    QVector<qreal> m_shutterOffered; // what the box offers
    int m_fps = 0;
    int m_shutterTemporary = -1; // index in m_shutterOffered
    bool m_highlighted = false;
    QMap<Box, QString> m_boxCaptions;
    QString m_open, m_close, m_coarseCaption, m_zoomCaption, m_wide, m_tele;
    SwitcherFont m_captionFont;
    QPen m_captionPen;
    QPen m_zoomEndPen;

    SwitcherGraphicsLights* m_lights;
    SwitcherGraphicsButton* m_autoFocus;
    SwitcherGraphicsSlider* m_coarseSlider;
    SwitcherGraphicsSliderWheel* m_zoom;
    CameraControlJoystickWidget* m_joystick;
    SwitcherGraphicsSpinBox* m_ndBox;
    SwitcherGraphicsSpinBox* m_gainBox;
    SwitcherGraphicsSpinBox* m_shutterBox;
    SwitcherGraphicsSpinBox* m_whiteBalanceBox;
    SwitcherGraphicsWheel* m_focus;
};

// The T-bar of a mix-effect block: TBarModel turns the block's transition position (0.0..1.0)
// into a fader value (0 top .. 10000 bottom) growing from the end where the handle rests, and
// back; TBarWidget draws the fader and lets the operator drag its handle; TBarView wires both and
// tells the bus rows when the handle has reached an end. A press in the handle's strip grabs the
// handle where it is drawn: only the pointer's movement after the press moves it, so a press and
// release that moved nothing send no position. A held handle is let go, sending nothing more, when
// the transition is started, moved or ended by anything else (an AUTO, a cut, another client, a
// macro), when the T-bar is hidden (another block shown) or disabled, and when the switcher goes.
#pragma once

#include "APIMixEffectBlock.h"
#include "APITransitionParameters.h"
#include "COMPtr.h"
#include "SwitcherPixmap.h"

#include <QPen>
#include <QRect>
#include <QRectF>
#include <QSharedPointer>
#include <QWidget>

#include <deque>

class IVynSwitcher;
class QVBoxLayout;

class TBarModel : public QObject {
    Q_OBJECT
public:
    TBarModel(IVynSwitcher* switcher, int meIndex, QObject* parent);
    ~TBarModel() override;

    void flush();
    bool isStartedAtTop() const { return !m_originAtBottom; }
    bool inPreviewTransition() const;
    void updateLightsVisible();
    bool hasWrappers() const { return bool(m_transitionCallback); }

signals:
    void positionChanged(int pos);
    void lightsVisiblityChanged(bool visible);
    void lightsOriginTopChanged(bool atTop);
    void positionTopChanged(bool isTop);
    // Something other than this T-bar started, moved or ended the block's transition, or cut.
    void transitionTaken();

public slots:
    void userChangePosition(int pos);

protected slots:
    void onPositionChanged(double pos);
    void onTransitionStyleChanged(VynSwitcherTransitionStyle style);
    void onProgramInputChanged();

private:
    bool isOwnPosition(int position) const;

    bool m_originAtBottom = true;
    std::deque<int> m_sent;       // the latest positions sent (0..10000), for telling their reports
    bool m_ownCompletion = false; // the switcher is completing a transition this T-bar ended
    COMPtr<IVynSwitcherMixEffectBlock> m_block;
    COMPtr<IVynSwitcherTransitionParameters> m_params;
    QSharedPointer<APITransitionCallback> m_transitionCallback;
    QSharedPointer<APITransitionParametersCallback> m_paramsCallback;
    QSharedPointer<APIMixEffectBlockProgramPreviewCallback> m_programCallback;
};

class TBarWidget : public QWidget {
    Q_OBJECT
public:
    explicit TBarWidget(QWidget* parent);

    void setMaximum(int maximum) { m_maximum = maximum; }
    int maximum() const { return m_maximum; }
    int value() const { return m_value; }
    int externalValue() const { return m_externalValue; }
    void setValuePrivate(int value, bool emitSignal);

    // Read-only views of the drawing.
    bool lightsVisible() const { return m_lightsVisible; }
    bool lightsFromBottom() const { return m_lightsFromBottom; }
    bool isSmall() const { return m_small; }
    bool isDragging() const { return m_dragging; }
    QRectF travel() const { return m_travel; }
    QRect handleRect() const { return m_handleRect; }
    // How many of the 33 lights are lit (0 when hidden); the lights are counted from the start end.
    int litLights() const;
    // Whether the small handle and marks are drawn (set at each paint).
    bool drawsSmall() const { return m_drawsSmall; }

public slots:
    void setValue(int value);
    // Lets go of a held handle without sending anything; it shows the switcher's value again.
    void endDrag();
    void setLightsVisible(bool on);
    void setLightsOriginTop(bool atTop);
    void meCountChanged(int meCount);

signals:
    void valueChanged(int value);
    void positionTopChanged(bool atTop);

protected:
    bool validMouseEvent(QMouseEvent* event) const;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int m_value = 0;
    int m_externalValue = 0;
    int m_maximum = 100;
    QRectF m_travel;
    QRect m_handleRect;
    bool m_dragging = false;
    bool m_movedSincePress = false; // the drag has changed the value
    int m_pressY = 0;               // the pointer's y at the press, whole pixels
    int m_pressValue = 0;           // the value the handle had at the press
    bool m_lightsVisible = true;
    bool m_lightsFromBottom = false;
    bool m_small = false;
    bool m_drawsSmall = false;
    QPen m_outerPen;
    QPen m_innerPen;
    SwitcherPixmap m_lightOn, m_lightOff, m_marks, m_marksSmall, m_handle, m_handleSmall;
};

class TBarView : public QWidget {
    Q_OBJECT
public:
    TBarView(int meIndex, QWidget* parent);
    ~TBarView() override;

    void setSwitcher(IVynSwitcher* switcher);
    void setInnerContentsMargins(int left, int top, int right, int bottom);
    int meIndex() const { return m_meIndex; }
    int meBlockCount() const { return m_meBlockCount; }
    TBarModel* model() const { return m_model; }
    TBarWidget* widget() const { return m_widget; }

public slots:
    void meBlockCountChange(int count);

signals:
    // The handle reached the top (true) or bottom end, or the A/B mode was switched on.
    void transitionPositionTopChanged(bool isTop, bool isABModeChange);

protected slots:
    void onABModeChanged(bool isABMode);
    void onPositionTopChanged(bool isTop);

private:
    int m_meIndex;
    int m_meBlockCount = 0;
    TBarModel* m_model = nullptr;
    QVBoxLayout* m_layout = nullptr;
    TBarWidget* m_widget = nullptr;
};

// Palette value controls: the spin box, drag labels, the colour slider and the sprung slider.
#pragma once

#include "SidebarLabels.h"
#include "StyledWidgets.h"
#include "SwitcherPixmap.h"

#include <QLinearGradient>
#include <QList>
#include <QPointer>
#include <QSlider>

class QPropertyAnimation;
class SidebarRateEdit;

// The value field. setValue is for model updates (silent); wheel events go to the column.
// Text the operator typed is an edit until Return, Enter or the loss of focus commits it: a commit
// reports the value once, with both editingFinished signals (valueChanged stays for steps and
// drags); a loss of focus or Return with nothing typed, or with a text the box does not take,
// reports nothing (Return leaves a refused number as typed). A model update during an
// edit takes the value but leaves the typed text and the edit as they are.
class SidebarWidgetSpinBox : public StyledSpinBox {
    Q_OBJECT
public:
    explicit SidebarWidgetSpinBox(QWidget* parent = nullptr);

    void stepBy(int steps) override;
    SidebarWidgetLineEdit* edit() const;

    // The operator has typed text that is not committed yet.
    bool hasPendingEdit() const { return m_edited; }
    // Commits a pending edit now (as Return would), reporting it once; without one does nothing.
    void commitEdit();

signals:
    void editingFinished(double value);
    void stepClicked(int step);

public slots:
    void setValue(double val);
    void userSetValue(double val);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Runs the spin box's own commit with its signals held, then reports an edit once.
    template <class Commit> void commitQuietly(Commit commit);

    bool m_edited = false;
};

// A label that changes a value when dragged sideways. The mouse grab and the override cursor
// last from the left-button press to its release, or until the label is hidden (with its palette
// or the page), disabled or destroyed; a drag ended so changes nothing more.
class SidebarWidgetDragLabel : public SidebarWidgetLabel {
public:
    SidebarWidgetDragLabel(LabelType type, QWidget* parent = nullptr);
    ~SidebarWidgetDragLabel() override;

    bool isDragging() const { return m_dragging; }

    virtual void mouseDrag(const QPoint& delta) = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void endDrag();

    QPoint m_pressPoint;
    QColor m_savedColour;
    bool m_dragging = false;
};

class SidebarWidgetSpinBoxLabel : public SidebarWidgetDragLabel {
public:
    SidebarWidgetSpinBoxLabel(LabelType type, QWidget* parent = nullptr);

    void setDragTarget(SidebarWidgetSpinBox* target) { m_target = target; }
    SidebarWidgetSpinBox* dragTarget() const { return m_target; }

    void mouseDrag(const QPoint& delta) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<SidebarWidgetSpinBox> m_target;
    double m_start = 0;
};

class SidebarWidgetRateEditLabel : public SidebarWidgetDragLabel {
public:
    SidebarWidgetRateEditLabel(LabelType type, QWidget* parent = nullptr);

    void setTarget(SidebarRateEdit* target);

    void mouseDrag(const QPoint& delta) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<SidebarRateEdit> m_target;
    int m_start = 0;
};

// A horizontal slider over a colour gradient. Model updates are ignored while the handle is held;
// the release reports the final value once more.
class SidebarWidgetColourSlider : public QSlider {
    Q_OBJECT
public:
    explicit SidebarWidgetColourSlider(QWidget* parent = nullptr);

    void setColours(const QList<QColor>& colours);
    const QLinearGradient& gradient() const { return m_gradient; }
    // The handle's left edge for the current value.
    int handleX() const;

public slots:
    void setValue(int value);
    void onSliderRelease();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SwitcherPixmap m_handle;
    SwitcherPixmap m_handlePressed;
    QLinearGradient m_gradient;
    int m_halfHandle;
};

// A slider that springs back to its centre when released; only a drag of the handle moves it.
// Hidden (with its palette or page) or disabled while held, it springs back as if released.
class SidebarWidgetSprungSlider : public QSlider {
    Q_OBJECT
public:
    explicit SidebarWidgetSprungSlider(QWidget* parent = nullptr);

    void setCustomTicks(const QList<int>& ticks) { m_ticks = ticks; }
    void setSnapIndents(const QList<int>& indents) { m_indents = indents; }
    int centre() const;
    // The position a raw pointer value snaps to (towards zero onto an indent).
    int snapped(int raw) const;
    QPropertyAnimation* springAnimation() const { return m_animation; }

private slots:
    void onRangeChanged(int min, int max);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void springBack();
    QRect handleRect() const;
    QRect grooveRect() const;

    QPropertyAnimation* m_animation;
    int m_pressOffset = 0;
    QList<int> m_ticks;
    QList<int> m_indents;
};

// The camera page. CameraControlContainer is the page widget: the view under two edge shadows
// that deepen as units lie hidden on their side. CameraControlView scrolls one row of camera
// units (CameraControlCanvas) under the camera selection bar, which stays pinned to the view's
// top-left corner; it follows the camera-control model's camera list, opens the full colour
// panel beside a unit with a slide animation, moves it when another camera is selected, and
// scrolls a selected unit into view.
//
// Units come from a pool that only grows: unit k always shows the k-th camera of the list, and
// units not shown leave the layout and the scene but stay in the pool (owned by the view). At
// most one colour panel and one panel animation exist; while the panel animation runs the view
// takes no clicks or keys. Main thread only.
#pragma once

#include "ScrollContainers.h"

#include <QGraphicsWidget>
#include <QList>
#include <QMetaObject>
#include <QPair>
#include <QPointer>
#include <QSharedPointer>
#include <QSize>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>

class CameraControlAUXBar;
class CameraControlCameraModel;
class CameraControlColourAdjustFull;
class CameraControlModel;
class CameraControlUnit;
class CameraControlUnitVyn;
class IVynSwitcher;
class QGraphicsLinearLayout;
class QGraphicsScene;
class QParallelAnimationGroup;
class ShadowOverlay;

class CameraControlCanvas : public QGraphicsWidget {
    Q_OBJECT
public:
    explicit CameraControlCanvas(QGraphicsItem* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QGraphicsLinearLayout* rowLayout() const { return m_layout; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

private:
    QGraphicsLinearLayout* m_layout;
};

class CameraControlView : public CustomGraphicsView {
    Q_OBJECT
public:
    static constexpr int kAuxBarHeight = 34;
    static constexpr int kUnitWidth = 300;
    static constexpr int kPanelAnimationMs = 250;
    static constexpr int kFocusAnimationMs = 300;

    // `model` null: the process-wide camera-control model.
    explicit CameraControlView(QWidget* parent = nullptr, CameraControlModel* model = nullptr);
    ~CameraControlView() override;

    void setSwitcher(IVynSwitcher* switcher);
    void updateLayout();
    void updateAuxBarLayout();

    CameraControlAUXBar* auxBar() const { return m_auxBar; }
    CameraControlCanvas* canvas() const { return m_canvas; }
    CameraControlColourAdjustFull* colourPanel() const { return m_panel; }
    QParallelAnimationGroup* panelAnimation() const { return m_panelAnimation; }
    QVariantAnimation* focusAnimation() const { return m_focusAnimation; }
    const QList<CameraControlUnitVyn*>& unitPool() const { return m_pool; }
    // The units shown, in camera order.
    QList<CameraControlUnit*> shownUnits() const;

public slots:
    void cameraModelSelected(bool selected);
    void removeCCUFromLayout(CameraControlUnit* ccu, QGraphicsLinearLayout* widgetLayout);
    void setCameras(QList<QSharedPointer<CameraControlCameraModel>> cameras);
    void showColourPanel(bool show, CameraControlUnitVyn* unit);
    void expandColourPanelFinished();
    void contractColourPanelFinished();
    void panelAnimationValueChanged(QVariant value);
    void sceneAnimationValueChanged(QVariant value);
    void focusOnCCU(CameraControlUnit* unit, bool locked);
    void ccuFocusAnimationValueChanged(QVariant value);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Ends every hold on the page's controls: the scene takes the mouse grabs, and each held
    // control lets go on losing its grab (and its keyboard grab with it) (a speed control sends its stop, the others
    // nothing more). Called when the page is hidden or disabled, when another camera is selected
    // than the one a held control drives, and before the units are bound to a new camera list.
    void endHolds();
    // The unit whose camera the item drives (its own unit, or the unit of the colour panel it is
    // on); null for the selection bar.
    CameraControlUnit* unitOf(QGraphicsItem* item) const;
    CameraControlColourAdjustFull* createPanel(CameraControlUnitVyn* unit, int index);
    // Ends a running panel animation at once: an expand keeps its panel at its final width, a
    // contract deletes its panel.
    void finishPanelAnimationNow();
    void deletePanel();
    double panelFinalWidth() const;
    double visibleLeft() const;

    QParallelAnimationGroup* m_panelAnimation = nullptr;
    bool m_panelAnimationExpands = false;
    CameraControlColourAdjustFull* m_panel = nullptr;
    QSize m_lastSize{-1, -1};
    QList<QMetaObject::Connection> m_selectedConnections;
    QList<QPair<CameraControlCameraModel*, CameraControlUnit*>> m_pairs;
    CameraControlModel* m_model;
    QGraphicsScene* m_scene;
    CameraControlAUXBar* m_auxBar;
    CameraControlCanvas* m_canvas;
    QList<CameraControlUnitVyn*> m_pool;
    QPointer<QVariantAnimation> m_focusAnimation;
};

class CameraControlContainer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShadowWidth = 45;

    // `model` null: the process-wide camera-control model.
    explicit CameraControlContainer(QWidget* parent = nullptr, CameraControlModel* model = nullptr);
    ~CameraControlContainer() override;

    void setSwitcher(IVynSwitcher* switcher);

    CameraControlView* view() const { return m_view; }
    ShadowOverlay* leftShadow() const { return m_leftShadow; }
    ShadowOverlay* rightShadow() const { return m_rightShadow; }

public slots:
    void updateLayout();
    void updateScrollAreaShadowDepth();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CameraControlView* m_view;
    ShadowOverlay* m_leftShadow;
    ShadowOverlay* m_rightShadow;
};

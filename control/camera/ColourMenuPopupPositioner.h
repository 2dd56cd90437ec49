// Where the colour panels' pop-up menus open: right under their button in the camera page's
// scene, on the screen of the scene's first view. The compact panel's menus align the menu's
// right or left edge with the button's; the full panel's menu aligns right edges and opens 9
// pixels lower. A scene without a view (or an anchor without a scene) gives the screen origin.
// Each positioner is a child of its anchor and dies with it.
#pragma once

#include "PopupMenus.h"

#include <QObject>
#include <QPoint>

class QGraphicsWidget;

class ColourMenuPopupPositioner : public QObject, public ComboBoxPopupPositioner {
    Q_OBJECT
public:
    enum Alignment { RightAligned = 0, LeftAligned = 1 };

    ColourMenuPopupPositioner(QGraphicsWidget* anchor, Alignment alignment);

    QPoint popupGlobalPosition(int menuWidth) override;

private:
    QGraphicsWidget* m_anchor;
    Alignment m_alignment;
};

class ColourAdjustFullColourMenuPositioner : public QObject, public ComboBoxPopupPositioner {
    Q_OBJECT
public:
    explicit ColourAdjustFullColourMenuPositioner(QGraphicsWidget* anchor);

    QPoint popupGlobalPosition(int menuWidth) override;

private:
    QGraphicsWidget* m_anchor;
};

// The program's drop-down list, its proxy style (also used by the pop-up menus) and the shared
// lookup of the main window.
#pragma once

#include "SwitcherPixmap.h"

#include <QComboBox>
#include <QMainWindow>
#include <QPointer>
#include <QProxyStyle>

// The first top-level QMainWindow, cached while it lives.
QMainWindow* GetMainWindow();

class NativeWindowEventHandler;

class MyComboStyle : public QProxyStyle {
    Q_OBJECT
public:
    MyComboStyle();

    static const SwitcherPixmap& getDropDownArrowPix();

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    // Disabled menu items may be highlighted (a menu can open on one); they still cannot be chosen.
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

protected:
    bool m_drawTicks = true;
};

class MyComboStyleWithIcons : public MyComboStyle {
    Q_OBJECT
public:
    MyComboStyleWithIcons();
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

class SwitcherComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit SwitcherComboBox(QWidget* parent = nullptr);
    ~SwitcherComboBox() override;

    void setItemEnabled(int index, bool enabled);
    bool isPopupShown() const { return m_popupShown; }

    // The watcher that the combo boxes share (null without a main window).
    static NativeWindowEventHandler* fullScreenWatcher();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void positionPopup();
    // After the list closed: a combo of a palette hands the keyboard to the window.
    void giveKeyboardBack();

    QObject* m_view; // the list view, compared against the receiver of each event filtered
    bool m_popupShown = false;
};

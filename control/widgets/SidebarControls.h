// Palette kit pieces the toolkit itself uses (the pager): the 272-wide fragment base, the pixmap
// push button and the page dots.
#pragma once

#include "SwitcherPixmap.h"

#include <QPointF>
#include <QPushButton>
#include <QVector>
#include <QWidget>

// Base of palette fragments: 272 pixels wide, no background of its own; updateLayout() runs
// after every show and resize.
class SidebarWidgetFragmentBase : public QWidget {
    Q_OBJECT
public:
    explicit SidebarWidgetFragmentBase(QWidget* parent = nullptr);

    virtual void updateLayout() {}

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// A push button drawn from state pixmaps only. Rounded buttons answer only inside their circle.
// Wheel events are left to the parent (the palette column scrolls).
class SidebarWidgetPixmapButton : public QPushButton {
    Q_OBJECT
public:
    SidebarWidgetPixmapButton(QWidget* parent, bool rounded);
    SidebarWidgetPixmapButton(QWidget* parent, const SwitcherPixmap& normal, bool rounded);

    void setNormalPixmap(const SwitcherPixmap& normal, const SwitcherPixmap& pressed);
    void setCheckedPixmap(const SwitcherPixmap& checked, const SwitcherPixmap& checkedPressed);
    void setDisabledPixmap(const SwitcherPixmap& disabled, const SwitcherPixmap& disabledChecked);
    void setHoverPixmap(const SwitcherPixmap& hover);
    void setRounded(bool rounded);
    void setUserCheckable(bool userCheckable) { m_userCheckable = userCheckable; }
    bool isUserCheckable() const { return m_userCheckable; }
    bool isRounded() const { return m_rounded; }
    bool isHovered() const { return m_hovered; }
    // A program-controlled button is checkable only while checked.
    void setChecked(bool checked);

    virtual bool isInHitRect(const QPoint& pos) const;

    const SwitcherPixmap& normalPixmap() const { return m_normal; }
    const SwitcherPixmap& pressedPixmap() const { return m_pressed; }
    const SwitcherPixmap& hoverPixmap() const { return m_hover; }
    // The pixmap painting uses in the current state (may be empty).
    const SwitcherPixmap& currentPixmap() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    void init(const SwitcherPixmap& normal, bool rounded);
    void setHovered(bool hovered);

    SwitcherPixmap m_normal;
    SwitcherPixmap m_pressed;
    SwitcherPixmap m_checked;
    SwitcherPixmap m_checkedPressed;
    SwitcherPixmap m_hover;
    SwitcherPixmap m_disabled;
    SwitcherPixmap m_disabledChecked;
    bool m_rounded = false;
    bool m_hovered = false;
    bool m_userCheckable = false;
};

// A row of page dots: current (or hovered) light, active orange, others dark. Reports presses on a
// dot; the owner sets the current page.
class SidebarCarouselPageIndicator : public SidebarWidgetFragmentBase {
    Q_OBJECT
public:
    explicit SidebarCarouselPageIndicator(QWidget* parent = nullptr);

    int currentPage() const { return m_current; }
    int activePage() const { return m_active; }
    int hoveredPage() const { return m_hovered; }
    int pageCount() const { return m_count; }
    // The index of the nearest dot within 14 pixels, or -1.
    int findNearest(const QPoint& point) const;
    // The centre of dot i in the widget's coordinates (rounded); (0, 0) when there is none.
    QPoint dotCentre(int index) const;
    QPointF dotCentreF(int index) const;

    void updateLayout() override;

signals:
    void pressed(int index);

public slots:
    void setCurrentPage(int index);
    void setActivePage(int index);
    void setPageCount(int count);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_current = -1;
    int m_active = -1;
    int m_hovered = -1;
    int m_count = 0;
    QVector<QPointF> m_centres;
};

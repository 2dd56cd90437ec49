// The palette kit's pixmap push button and page dots, as the pager uses them.
#pragma once

#include "SwitcherPixmap.h"

#include <QPushButton>
#include <QWidget>

class SidebarWidgetPixmapButton : public QPushButton {
    Q_OBJECT
public:
    SidebarWidgetPixmapButton(QWidget* parent, bool rounded);

    void setNormalPixmap(const SwitcherPixmap& normal, const SwitcherPixmap& pressed);
    void setHoverPixmap(const SwitcherPixmap& hover);

    const SwitcherPixmap& normalPixmap() const { return m_normal; }
    const SwitcherPixmap& pressedPixmap() const { return m_pressed; }
    const SwitcherPixmap& hoverPixmap() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_rounded;
    bool m_hovered = false;
    SwitcherPixmap m_normal;
    SwitcherPixmap m_pressed;
    SwitcherPixmap m_hover;
};

class SidebarCarouselPageIndicator : public QWidget {
    Q_OBJECT
public:
    explicit SidebarCarouselPageIndicator(QWidget* parent = nullptr);

    void setCurrentPage(int page);
    void setPageCount(int count);
    int currentPage() const { return m_current; }
    int pageCount() const { return m_count; }
    // The centre of dot i in the widget's coordinates.
    QPoint dotCentre(int index) const;

signals:
    void pressed(int page);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_current = 0;
    int m_count = 0;
};

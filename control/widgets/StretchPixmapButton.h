// A push button drawn from left, middle and right pixmap slices, and a segmented row of them.
#pragma once

#include "SwitcherPixmap.h"

#include <QColor>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;

class StretchPixmapButton : public QPushButton {
    Q_OBJECT
public:
    // A height of 0 sizes the button from its left normal slice. The colour is used only while the
    // button is enabled, checked and active.
    StretchPixmapButton(QWidget* parent, QColor checkedTextColour, int height);

    void setNormalPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& middle, const SwitcherPixmap& right);
    void setPressedPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& middle, const SwitcherPixmap& right);
    void setCheckedPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& middle, const SwitcherPixmap& right);
    // A checked button that is not active has white text; its slices stay the same.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    // The colour the text is drawn in for the current state.
    QColor textColour() const;
    // The slices the current state draws (left, middle, right).
    const SwitcherPixmap& currentLeft() const;
    const SwitcherPixmap& currentMiddle() const;
    const SwitcherPixmap& currentRight() const;

    bool event(QEvent* event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Returns the first of three slices in one of the arrays below, so the pointer is good only
    // while the button lives.
    const SwitcherPixmap* currentSet() const;

    // Each array holds left, middle and right in that order.
    SwitcherPixmap m_normal[3];
    SwitcherPixmap m_pressed[3];
    SwitcherPixmap m_checked[3];
    int m_fixedHeight;
    QColor m_checkedTextColour;
    bool m_active = true;
};

class StretchPixmapButtonGroup : public QWidget {
    Q_OBJECT
public:
    // Starts empty; the colour and height are handed to each button added later.
    StretchPixmapButtonGroup(QWidget* parent, QColor textColour, int height);
    // Uses height 0 and adds the texts in order, so a button's id is its index in the list.
    StretchPixmapButtonGroup(QWidget* parent, const QList<QString>& texts);

    void addButton(const QString& text);
    void resetPixmaps();
    void setActive(bool active);
    QButtonGroup* buttonGroup() const { return m_group; }

signals:
    // The id counts from 0 in order of adding.
    void buttonClicked(int id);

private:
    void init();

    QHBoxLayout* m_layout = nullptr;
    QButtonGroup* m_group = nullptr;
    int m_height = 0;
    QColor m_textColour;
};

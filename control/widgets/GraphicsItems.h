// Graphics-scene items drawn from built-in pixmaps: a push or toggle button, a column of lamps
// and a drag label.
#pragma once

#include "SwitcherPixmap.h"

#include <QColor>
#include <QGraphicsWidget>

// Lets go of the mouse grab when the item still holds it, and only then. Never from
// ungrabMouseEvent: the scene tells the item before it takes the grab.
void releaseMouseGrab(QGraphicsItem* item);

class SwitcherGraphicsButton : public QGraphicsWidget {
    Q_OBJECT
public:
    enum State { Normal = 0, Pressed = 1, Checked = 2, CheckedPressed = 3 };

    explicit SwitcherGraphicsButton(QGraphicsItem* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    SwitcherGraphicsButton(const SwitcherPixmap& normal, const SwitcherPixmap& pressed, const SwitcherPixmap& checked,
                           const SwitcherPixmap& checkedPressed, QGraphicsItem* parent = nullptr,
                           Qt::WindowFlags flags = Qt::WindowFlags());

    void setPixmap(const SwitcherPixmap& pixmap);
    void setPressedPixmap(const SwitcherPixmap& pixmap);
    void setCheckedPixmap(const SwitcherPixmap& pixmap);
    void setCheckedPressedPixmap(const SwitcherPixmap& pixmap);
    void setStretchPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& middle, const SwitcherPixmap& right);
    void setStretchPressedPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& middle,
                                  const SwitcherPixmap& right);
    void setStretchCheckedPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& middle,
                                  const SwitcherPixmap& right);
    void setStretchCheckedPressedPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& middle,
                                         const SwitcherPixmap& right);

    void setTextAlignment(int alignment);
    int textAlignment() const { return m_alignment; }
    QString text() const { return m_text; }
    // Colours for the normal, checked and disabled states; pressed takes the normal one.
    void setTextColour(const QColor& normal, const QColor& checked, const QColor& disabled);
    void setTextColour(const QColor& normal, const QColor& checked, const QColor& disabled, const QColor& pressed);
    QColor textColour(State state) const;
    // The colour the text is drawn in now.
    QColor currentTextColour() const;

    bool isDown() const { return m_down; }
    bool isCheckable() const { return m_checkable; }
    bool isChecked() const { return m_checkable && m_checked; }
    void setCheckable(bool checkable) { m_checkable = checkable; }
    void setIsPartOfButtonGroup(bool part) { m_partOfGroup = part; }
    void setRoundHitZone(bool round) { m_roundHitZone = round; }
    bool isStretchMode() const { return !m_slices[Normal][0].isNull(); }

    // The single pixmap or the stretch triple index painting uses now.
    SwitcherPixmap currentPixmap() const;
    int currentStretchState() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

public slots:
    void setText(const QString& text);
    void setChecked(bool checked);

signals:
    void clicked(bool checked);
    void pressed();
    void released();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void init();
    void setSlices(State state, const SwitcherPixmap& left, const SwitcherPixmap& middle, const SwitcherPixmap& right);
    bool insideRound(const QPointF& pos) const;

    bool m_down = false;
    bool m_checkable = false;
    bool m_checked = false;
    bool m_partOfGroup = false;
    bool m_roundHitZone = false;
    SwitcherPixmap m_pixmaps[4];
    SwitcherPixmap m_slices[4][3];
    QString m_text;
    int m_alignment = Qt::AlignCenter;
    QColor m_colours[4]; // normal, checked, disabled, pressed
};

// A column of lamps of which the first n are lit, from the bottom (or from the top).
class SwitcherGraphicsLights : public QGraphicsWidget {
    Q_OBJECT
public:
    SwitcherGraphicsLights(const SwitcherPixmap& lit, const SwitcherPixmap& unlit, const SwitcherPixmap& litDisabled,
                           int count, QGraphicsItem* parent = nullptr);

    void setTopDown(bool topDown);
    bool isTopDown() const { return m_topDown; }
    void setLitCount(int count);
    int litCount() const { return m_litCount; }
    int count() const { return m_count; }

    // Where lamp i (0 first lit) is drawn, in item coordinates, and with which pixmap.
    QPointF lampPosition(int i) const;
    SwitcherPixmap lampPixmap(int i) const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

private:
    int m_count;
    bool m_topDown = false;
    int m_litCount = 0;
    SwitcherPixmap m_lit;
    SwitcherPixmap m_unlit;
    SwitcherPixmap m_litDisabled;
};

// A text label that reports drags along its orientation as distances. Losing the mouse grab while
// sliding (hidden, disabled, taken out of its scene) ends the slide: slideIsChanging(false)
// follows and nothing more is reported.
class SwitcherGraphicsSlideLabel : public QGraphicsWidget {
    Q_OBJECT
public:
    explicit SwitcherGraphicsSlideLabel(QGraphicsItem* parent = nullptr);

    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }
    void setOrientation(Qt::Orientation orientation);
    Qt::Orientation orientation() const { return m_orientation; }
    QString text() const { return m_text; }
    bool isSliding() const { return m_sliding; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

public slots:
    void setText(const QString& text);

signals:
    void slideChanged(double value);
    void slideIsChanging(bool isChanging);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void ungrabMouseEvent(QEvent* event) override;

private:
    void endSlide();

    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Orientation m_orientation = Qt::Horizontal;
    bool m_sliding = false;
    QPointF m_last;
    QString m_text;
};

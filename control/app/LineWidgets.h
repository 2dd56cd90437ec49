// One-pixel separator bands: one line per colour, colour 0 at the top (horizontal) or at the
// left (vertical). The thickness is the number of colours; the length follows the layout.
#pragma once

#include <QColor>
#include <QVector>
#include <QWidget>

class HLineWidget : public QWidget {
    Q_OBJECT
public:
    HLineWidget(const QColor& colour, QWidget* parent = nullptr);
    HLineWidget(const QVector<QColor>& colours, QWidget* parent = nullptr);
    void initWidget(const QVector<QColor>& colours);
    const QVector<QColor>& colours() const { return m_colours; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<QColor> m_colours;
};

class VLineWidget : public QWidget {
    Q_OBJECT
public:
    VLineWidget(const QColor& colour, QWidget* parent = nullptr);
    VLineWidget(const QVector<QColor>& colours, QWidget* parent = nullptr);
    void initWidget(const QVector<QColor>& colours);
    const QVector<QColor>& colours() const { return m_colours; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<QColor> m_colours;
};

// A graphics-scene container showing one of its pages at a time; every page is resized with the
// stack. Pages become the stack's children; the first added is shown, later ones start hidden.
#pragma once

#include <QGraphicsWidget>
#include <QList>

class GraphicsWidgetStack : public QGraphicsWidget {
    Q_OBJECT
public:
    explicit GraphicsWidgetStack(QGraphicsItem* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void addWidget(QGraphicsWidget* widget);
    const QList<QGraphicsWidget*>& widgets() const { return m_widgets; }

public slots:
    // An index outside the list hides every page.
    void setCurrentIndex(int index);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    QList<QGraphicsWidget*> m_widgets;
};

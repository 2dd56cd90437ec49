// The 48-high title strip of a camera's control unit: the camera's name, a red "On Air" look
// while the camera is on programme, the selection highlight and the lock button. The lock
// button's clicks become lockChanged; setLock only moves the button. Main thread only.
#pragma once

#include <QGraphicsWidget>
#include <QRadialGradient>
#include <QString>

class SwitcherGraphicsButton;

class CameraControlHeader : public QGraphicsWidget {
    Q_OBJECT
public:
    explicit CameraControlHeader(QGraphicsItem* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setIsHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    bool isOnAir() const { return m_onAir; }
    QString name() const { return m_name; }
    // Installs the filter on the header and its lock button.
    void connectToEventFilter(QObject* filter);
    SwitcherGraphicsButton* lockButton() const { return m_lock; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

public slots:
    void setName(QString name);
    void setOnAir(bool onAir);
    void setLock(bool locked);

signals:
    void lockChanged(bool locked);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    QString m_name;
    bool m_onAir = false;
    bool m_highlighted = false;
    SwitcherGraphicsButton* m_lock;
    QRadialGradient m_gradient; // the on-air background
};

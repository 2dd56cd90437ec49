// Bases of every palette's contents widget.
#pragma once

#include <QList>
#include <QObject>
#include <QWidget>

// Tells its palette body when its size may have changed, and knows the body that shows it.
class SidebarWidgetBase : public QWidget {
    Q_OBJECT
public:
    explicit SidebarWidgetBase(QWidget* parent = nullptr);

    // The palette body showing this widget (not a QObject parent; owns nothing).
    void setIndirectParent(QObject* parent) { m_indirectParent = parent; }
    QObject* indirectParent() const { return m_indirectParent; }

    // Repaints and emits updated(), so the body re-reads the size hint.
    virtual void update();

signals:
    void updated();

private:
    QObject* m_indirectParent = nullptr;
};

// Contents that show one of several per-block models at a time. Models must offer an invokable
// flush() that re-emits their whole state.
class SidebarWidgetSwitchingModel : public SidebarWidgetBase {
    Q_OBJECT
public:
    explicit SidebarWidgetSwitchingModel(QWidget* parent = nullptr);

    // Disconnects every model of the old list; no model is active afterwards.
    void setModels(QList<QObject*> models);
    // Disconnects all models (signals blocked meanwhile), then connects and flushes the one at index.
    void setActiveModel(int index);
    int modelCount() const { return m_models.size(); }
    const QList<QObject*>& models() const { return m_models; }

public slots:
    virtual void disconnectFromModel(QObject* model);
    virtual void connectToModel(QObject* model) = 0;

private:
    QList<QObject*> m_models;
};

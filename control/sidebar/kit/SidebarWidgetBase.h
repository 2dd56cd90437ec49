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

    // Disconnects every model of the old list; no model is active afterwards. `blocks` gives the
    // mix-effect block each model stands for; without it the i-th model is block i.
    void setModels(QList<QObject*> models, QList<int> blocks = QList<int>());
    // Ends a drag held on the bound model's controls (the values it sent stay with that block, a
    // held slider sends nothing more, and the rest of the gesture reaches none of the controls),
    // commits the bound model's pending field edits, disconnects all models (signals blocked
    // meanwhile) and lets their already queued reports arrive, then connects and flushes the one
    // at index.
    void setActiveModel(int index);
    // The connected model's index, -1 when none is.
    int activeModel() const { return m_active; }
    // Connects no model and shows that `block` has none of this palette's objects; a later
    // setActiveModel with a model to connect ends it.
    void setMissingBlock(int block);
    // The block shown as lacking this palette's object, -1 when none is.
    int missingBlock() const { return m_missingBlock; }
    int modelCount() const { return m_models.size(); }
    const QList<QObject*>& models() const { return m_models; }
    // The block of each model, in model order.
    const QList<int>& modelBlocks() const { return m_blocks; }
    // The index of the model standing for `block`, -1 when no model does.
    int modelOfBlock(int block) const { return m_blocks.indexOf(block); }

public slots:
    virtual void disconnectFromModel(QObject* model);
    virtual void connectToModel(QObject* model) = 0;

protected:
    // Shows that `block` lacks this palette's object, or (-1) that a model is bound again. By
    // default the contents are disabled meanwhile.
    virtual void showMissingBlock(int block);

private:
    // Lets go of every slider, drag label and direction disc held now, as their release would.
    void endDrags();

    QList<QObject*> m_models;
    QList<int> m_blocks;
    int m_active = -1;
    int m_missingBlock = -1;
};

#include "SidebarWidgetBase.h"

#include "SidebarValueControls.h"

#include "DirectionalWidget.h"
#include "SliderHandleGrab.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>

namespace {

// Holds back the pointer's moves over one palette's controls until the button that was held when
// the palette's block changed is released (or another press begins), so that no control takes
// the rest of that gesture for the new block.
class HeldGestureEnd : public QObject {
public:
    explicit HeldGestureEnd(QWidget* palette) : QObject(palette), m_palette(palette)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            deleteLater();
            QCoreApplication::instance()->removeEventFilter(this);
            return false;
        case QEvent::MouseMove: {
            auto* widget = qobject_cast<QWidget*>(watched);
            return widget && (widget == m_palette || m_palette->isAncestorOf(widget));
        }
        default:
            return false;
        }
    }

private:
    QWidget* m_palette;
};

bool holdsDrag(QWidget* w)
{
    if (auto* slider = qobject_cast<QAbstractSlider*>(w))
        return slider->isSliderDown();
    if (auto* label = dynamic_cast<SidebarWidgetDragLabel*>(w))
        return label->isDragging();
    if (auto* disc = qobject_cast<DirectionalWidget*>(w))
        return disc->isDragging();
    return false;
}

} // namespace

SidebarWidgetBase::SidebarWidgetBase(QWidget* parent) : QWidget(parent) {}

void SidebarWidgetBase::update()
{
    QWidget::update();
    emit updated();
}

SidebarWidgetSwitchingModel::SidebarWidgetSwitchingModel(QWidget* parent) : SidebarWidgetBase(parent) {}

void SidebarWidgetSwitchingModel::setModels(QList<QObject*> models, QList<int> blocks)
{
    setActiveModel(-1);
    if (models != m_models)
        m_models = models;
    if (blocks.size() != m_models.size()) {
        blocks.clear();
        for (int i = 0; i < m_models.size(); ++i)
            blocks.append(i);
    }
    m_blocks = blocks;
}

void SidebarWidgetSwitchingModel::endDrags()
{
    bool ended = false;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (!holdsDrag(w))
            continue;
        // A held handle is let go as a click: its release sends nothing more to the old block.
        if (auto* slider = qobject_cast<QSlider*>(w))
            if (SliderHandleGrab* grab = SliderHandleGrab::of(slider))
                grab->endHold();
        const QPointF at = w->mapFromGlobal(QCursor::pos());
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at.toPoint()), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
        ended = true;
    }
    if (ended || (QGuiApplication::mouseButtons() & Qt::LeftButton))
        new HeldGestureEnd(this);
}

void SidebarWidgetSwitchingModel::setActiveModel(int index)
{
    // A drag belongs to the block it began on, and a value typed for the bound block goes to that
    // block, before another is bound.
    if (m_active >= 0) {
        endDrags();
        for (SidebarWidgetSpinBox* box : findChildren<SidebarWidgetSpinBox*>())
            box->commitEdit();
        for (QLineEdit* line : findChildren<QLineEdit*>()) {
            if (line->isModified() && !qobject_cast<QAbstractSpinBox*>(line->parentWidget()))
                emit line->editingFinished();
        }
    }
    const bool wasBlocked = blockSignals(true);
    for (QObject* model : m_models) {
        if (model)
            disconnectFromModel(model);
    }
    blockSignals(wasBlocked);
    // Reports reach the controls queued from the library's thread: those the old models had
    // already sent arrive now, before the new model's flush, never after it.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    for (QObject* child : findChildren<QObject*>())
        QCoreApplication::sendPostedEvents(child, QEvent::MetaCall);
    m_active = -1;
    if (index < 0 || index >= m_models.size())
        return;
    QObject* model = m_models.at(index);
    if (!model)
        return;
    if (m_missingBlock >= 0) {
        m_missingBlock = -1;
        showMissingBlock(-1);
    }
    m_active = index;
    connectToModel(model);
    QMetaObject::invokeMethod(model, "flush", Qt::AutoConnection);
}

void SidebarWidgetSwitchingModel::setMissingBlock(int block)
{
    setActiveModel(-1);
    if (block < 0 || block == m_missingBlock)
        return;
    m_missingBlock = block;
    showMissingBlock(block);
}

void SidebarWidgetSwitchingModel::showMissingBlock(int block) { setEnabled(block < 0); }

void SidebarWidgetSwitchingModel::disconnectFromModel(QObject* model)
{
    if (!model)
        return;
    disconnect(this, nullptr, model, nullptr);
    disconnect(model, nullptr, this, nullptr);
}

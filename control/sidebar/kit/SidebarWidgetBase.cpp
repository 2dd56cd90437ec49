#include "SidebarWidgetBase.h"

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

void SidebarWidgetSwitchingModel::setActiveModel(int index)
{
    const bool wasBlocked = blockSignals(true);
    for (QObject* model : m_models) {
        if (model)
            disconnectFromModel(model);
    }
    blockSignals(wasBlocked);
    if (index < 0 || index >= m_models.size())
        return;
    QObject* model = m_models.at(index);
    if (!model)
        return;
    connectToModel(model);
    QMetaObject::invokeMethod(model, "flush", Qt::AutoConnection);
}

void SidebarWidgetSwitchingModel::disconnectFromModel(QObject* model)
{
    if (!model)
        return;
    disconnect(this, nullptr, model, nullptr);
    disconnect(model, nullptr, this, nullptr);
}

/*
 * Keeps the chosen styles by block in one shared object and announces them by signal, singly when
 * stored or all together when flushed.
 */
#include "UserModel.h"

#include "APICallback.h"

UserModel* UserModel::getInstance()
{
    static UserModel model;
    return &model;
}

UserModel::UserModel() { APIMetaTypes::registerAll(); }

void UserModel::setActiveTransitionStyle(int meBlock, VynSwitcherTransitionStyle style)
{
    // Stored before the signal, so a slot that reads the model back sees the new style.
    m_styles.insert(meBlock, style);
    emit activeTransitionStyleChanged(meBlock, style);
}

void UserModel::flushActiveTransitionStyle()
{
    for (auto it = m_styles.cbegin(); it != m_styles.cend(); ++it)
        emit activeTransitionStyleChanged(it.key(), it.value());
}

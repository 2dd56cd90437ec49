// Remembered user-interface choices of the whole program: the active transition style of each
// mix-effect block, which the transition control sets and the transitions palette follows.
#pragma once

#include "VynSwitcherTypes.h"

#include <QMap>
#include <QObject>

class UserModel : public QObject {
    Q_OBJECT
public:
    static UserModel* getInstance();

    // The stored style of a block, 0 when none is stored.
    VynSwitcherTransitionStyle activeTransitionStyle(int meBlock) const { return m_styles.value(meBlock, 0); }

public slots:
    // Stores the style and always announces it, also when it did not change.
    void setActiveTransitionStyle(int meBlock, VynSwitcherTransitionStyle style);
    void flushActiveTransitionStyle();

signals:
    void activeTransitionStyleChanged(int meBlock, VynSwitcherTransitionStyle style);

private:
    UserModel();

    QMap<int, VynSwitcherTransitionStyle> m_styles;
};

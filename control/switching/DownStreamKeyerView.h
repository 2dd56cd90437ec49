// PLACEHOLDER of the downstream keyer strip (TIE, ON AIR, AUTO per keyer, fade to black): only the
// interface the block uses. Replaced by the real strip in this file.
#pragma once

#include <QWidget>

#include <cstdint>

class IVynSwitcher;

class DownStreamKeyerView : public QWidget {
    Q_OBJECT
public:
    DownStreamKeyerView(int meIndex, QWidget* parent) : QWidget(parent), m_meIndex(meIndex)
    {
        setObjectName(QStringLiteral("DownStreamKeyerView"));
    }
    void setSwitcher(IVynSwitcher* switcher) { setEnabled(switcher != nullptr); }
    // The strip's width: the width of a strip without keyers until the real strip lands.
    uint16_t calculateWidth(bool narrow)
    {
        m_narrow = narrow;
        return 122;
    }
    int meIndex() const { return m_meIndex; }

private:
    int m_meIndex;
    bool m_narrow = false;
};

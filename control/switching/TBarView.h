// PLACEHOLDER of the T-bar view: only the interface the block uses. Replaced by the real view in
// this file.
#pragma once

#include <QWidget>

class IVynSwitcher;

class TBarView : public QWidget {
    Q_OBJECT
public:
    TBarView(int meIndex, QWidget* parent) : QWidget(parent), m_meIndex(meIndex)
    {
        setObjectName(QStringLiteral("TBarView"));
    }
    void setSwitcher(IVynSwitcher* switcher) { setEnabled(switcher != nullptr); }
    void setInnerContentsMargins(int left, int top, int right, int bottom) { setContentsMargins(left, top, right, bottom); }
    int meIndex() const { return m_meIndex; }
    int meBlockCount() const { return m_meBlockCount; }

public slots:
    void meBlockCountChange(int count) { m_meBlockCount = count; }

signals:
    // The T-bar finished a transition at the top (true) or the bottom end.
    void transitionPositionTopChanged(bool isTop, bool isABModeChange);

private:
    int m_meIndex;
    int m_meBlockCount = 0;
};

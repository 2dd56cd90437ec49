// PLACEHOLDER of the transition control (next-transition and style buttons, CUT, AUTO, rate):
// only the interface the block uses. Replaced by the real panel in this file.
#pragma once

#include <QWidget>

class IVynSwitcher;

class TransitionControlView : public QWidget {
    Q_OBJECT
public:
    TransitionControlView(int meIndex, QWidget* parent) : QWidget(parent), m_meIndex(meIndex)
    {
        setObjectName(QStringLiteral("TransitionControlView"));
    }
    void setSwitcher(IVynSwitcher* switcher) { setEnabled(switcher != nullptr); }
    int meIndex() const { return m_meIndex; }
    bool isCutLit() const { return m_cutLit; }

public slots:
    void setCutLit(bool lit) { m_cutLit = lit; }

private:
    int m_meIndex;
    bool m_cutLit = false;
};

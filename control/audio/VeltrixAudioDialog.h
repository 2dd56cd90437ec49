// Base of the Veltrix mixer's pop-up dialogs (dynamics, equaliser, input settings): a frameless
// dialog of fixed size with a close button, an optional reset button at the top right and a
// central widget under the title bar for the content. The first show places it at the parent's
// point (0, 100), or at the pointer without a parent, pulled back so that it ends at the right and
// bottom of the available area; later shows keep wherever the operator dragged it.
#pragma once

#include "SwitcherDialog.h"

#include <QString>
#include <QWidget>

class VeltrixAudioDialog : public SwitcherFramelessDialog {
    Q_OBJECT
public:
    VeltrixAudioDialog(int width, int height, const QString& title, bool hasReset, QWidget* parent = nullptr);

    QWidget* centralWidget() const { return m_central; }
    bool wasShown() const { return m_shownOnce; }
    // Where the first show puts a dialog of this size for an anchor and an available area.
    static QPoint firstShowPosition(QPoint anchor, QSize dialog, QRect available);

signals:
    void reset();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_shownOnce = false;
    QWidget* m_central;
};

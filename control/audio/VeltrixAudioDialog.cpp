/*
 * Builds the common frame of the mixer's pop-up dialogs and places it on screen once. The
 * constructor fixes the size and sets out the title bar, the optional reset button and the content
 * area. showEvent then asks the static firstShowPosition for a point and moves the window before
 * the base class handles the event.
 */
#include "VeltrixAudioDialog.h"

#include "SidebarControls.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopWidget>

VeltrixAudioDialog::VeltrixAudioDialog(int width, int height, const QString& title, bool hasReset, QWidget* parent)
    : SwitcherFramelessDialog(parent), m_central(new QWidget(this))
{
    setCloseButtonVisible(true);
    setAlwaysShowCentered(false);
    setFixedSize(width, height);
    setWindowTitle(title);
    setFocusPolicy(Qt::ClickFocus);
    if (hasReset) {
        auto* button = new SidebarWidgetPixmapButton(this, false);
        button->setObjectName(QStringLiteral("VeltrixAudioDialogReset"));
        const SwitcherPixmap released(QStringLiteral(":/Common_Reset_Default"));
        button->setNormalPixmap(released, SwitcherPixmap(QStringLiteral(":/Common_Reset_Push")));
        button->move(width - released.logicalWidth() - 2, 2);
        connect(button, &QAbstractButton::clicked, this, &VeltrixAudioDialog::reset);
    }
    const int titleBar = getTitleBarHeight();
    // Leaves 18 pixels free below the content: a height of 690 gives it 672 less the title bar.
    m_central->setGeometry(0, titleBar, width, height - titleBar - 18);
}

QPoint VeltrixAudioDialog::firstShowPosition(QPoint anchor, QSize dialog, QRect available)
{
    QPoint p = anchor;
    // An anchor x of 1500 with a width of 825 in a 1920 wide area would end at 2325, so x becomes
    // 1095.
    if (p.x() + dialog.width() > available.width())
        p.setX(available.width() - dialog.width());
    if (p.y() + dialog.height() > available.height())
        p.setY(available.height() - dialog.height());
    return p;
}

void VeltrixAudioDialog::showEvent(QShowEvent* event)
{
    if (!m_shownOnce) {
        const QPoint anchor = parentWidget() ? parentWidget()->mapToGlobal(QPoint(0, 100)) : QCursor::pos();
        const QRect available = QApplication::desktop()->availableGeometry(this);
        move(firstShowPosition(anchor, size(), available));
        m_shownOnce = true;
    }
    SwitcherFramelessDialog::showEvent(event);
}

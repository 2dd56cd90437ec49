// PLACEHOLDER of the palette column: a 330-pixel column that records what the switching page
// hands it. Replaced when the palette column area lands.
#pragma once

#include <QList>
#include <QWidget>

class IVynSwitcher;
class MediaLibController;
class StreamMenu;

class SidebarContainer : public QWidget {
    Q_OBJECT
public:
    explicit SidebarContainer(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("SidebarContainer"));
        setAttribute(Qt::WA_NoSystemBackground);
        setFixedWidth(330);
    }
    void setSwitcher(IVynSwitcher* switcher, MediaLibController*, StreamMenu*) { m_switcher = switcher; }
    IVynSwitcher* switcher() const { return m_switcher; }
    const QList<int>& activeMEBlocks() const { return m_activeBlocks; }
    bool smallScreenMode() const { return m_smallScreen; }

public slots:
    void setActiveMEBlocks(QList<int> blocks) { m_activeBlocks = blocks; }
    void setSmallScreenMode(bool smallScreenMode) { m_smallScreen = smallScreenMode; }

private:
    IVynSwitcher* m_switcher = nullptr;
    QList<int> m_activeBlocks;
    bool m_smallScreen = false;
};

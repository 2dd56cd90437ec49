// The 330-pixel palette column beside the switching page: three tabs ("Palettes", "Media
// Players", "Output") over three palette views, one palette model per tab while a switcher is
// bound, edge shadows that follow the scroll position, and the tab remembered in the settings.
#pragma once

#include <QList>
#include <QMetaObject>
#include <QWidget>

class IVynSwitcher;
class MediaLibController;
class QButtonGroup;
class QStackedWidget;
class ShadowOverlay;
class SidebarModel;
class SidebarView;
class StreamMenu;
class StretchPixmapButton;

class SidebarContainer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNumberOfTabs = 3;
    // Palette kinds per tab in column order, each row ended by -1.
    static const int modelContents[kNumberOfTabs][7];

    explicit SidebarContainer(QWidget* parent);
    ~SidebarContainer() override;

    // Rebuilds the three models; null only clears. controller and menu may be null.
    void setSwitcher(IVynSwitcher* switcher, MediaLibController* controller, StreamMenu* menu);

    QStackedWidget* tabStack() const { return m_stack; }
    SidebarView* view(int tab) const;
    StretchPixmapButton* tabButton(int tab) const;
    const QList<SidebarModel*>& models() const { return m_models; }
    ShadowOverlay* topShadow() const { return m_topShadow; }
    ShadowOverlay* bottomShadow() const { return m_bottomShadow; }
    // The tab the first container of the process started on (-1 before one was built).
    static int startingTab();
    // What the switching page handed over last (the switcher only for comparison; not held).
    IVynSwitcher* switcher() const { return m_switcher; }
    const QList<int>& activeMEBlocks() const { return m_activeBlocks; }
    bool smallScreenMode() const { return m_smallScreen; }

public slots:
    void setActiveMEBlocks(QList<int> blocks);
    void setSmallScreenMode(bool smallScreenMode);
    void updateShadowDepth();
    void updateShadowLayout();
    void updateShadowsConnections(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QStackedWidget* m_stack;
    QButtonGroup* m_buttons;
    ShadowOverlay* m_topShadow;
    ShadowOverlay* m_bottomShadow;
    QList<SidebarModel*> m_models;
    QList<QMetaObject::Connection> m_shadowConnections;
    IVynSwitcher* m_switcher = nullptr;
    QList<int> m_activeBlocks;
    bool m_smallScreen = false;
};

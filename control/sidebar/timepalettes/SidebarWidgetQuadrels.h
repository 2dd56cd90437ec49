// The disk recorder palette: one tab per recorder named after its switcher input, a status text
// above each tab, and under the tabs the chosen recorder's transport control; a "No Quadrel
// Detected" page while no recorder is connected.
#pragma once

#include "SidebarButtons.h"
#include "SidebarModelQuadrel.h"
#include "SidebarWidgetBase.h"

#include <QList>

class QButtonGroup;
class QGridLayout;
class QLabel;
class ResizableStackedWidget;
class SidebarWidgetBorder;
class SidebarWidgetQuadrelControl;

class QuadrelTabButton : public SidebarWidgetPixmapButtonWithText {
    Q_OBJECT
public:
    explicit QuadrelTabButton(QWidget* parent = nullptr);

    bool programTally() const { return m_programTally; }
    bool previewTally() const { return m_previewTally; }
    // The pictures drawn over the tab, in order: the tally ring, then the recorder icon when the
    // tab has no name.
    QStringList overlays() const;

public slots:
    void setConnectionStatus(VynSwitcherQuadrelConnectionStatus status);
    void setProgramTally(bool tally);
    void setPreviewTally(bool tally);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_programTally = false;
    bool m_previewTally = false;
};

class PlaybackStateLabel : public QWidget {
    Q_OBJECT
public:
    explicit PlaybackStateLabel(QWidget* parent = nullptr);

    QLabel* iconLabel() const { return m_icon; }
    QLabel* textLabel() const { return m_text; }
    QString iconName() const { return m_iconName; }

public slots:
    void setConnectionStatus(VynSwitcherQuadrelConnectionStatus status);
    void setPlaybackState(VynSwitcherQuadrelPlayerState state);
    void setRemoteEnabled(bool enabled);
    void setActiveStorageMedia(int32_t index);

private:
    void updateDisplayText();

    VynSwitcherQuadrelConnectionStatus m_status;
    VynSwitcherQuadrelPlayerState m_state;
    bool m_remote = false;
    bool m_hasDisk = false;
    QLabel* m_icon;
    QLabel* m_text;
    QString m_iconName;
};

class SidebarWidgetQuadrels : public SidebarWidgetBase {
    Q_OBJECT
public:
    explicit SidebarWidgetQuadrels(QWidget* parent = nullptr, SidebarTimeSource* timeSource = nullptr);

    ResizableStackedWidget* pages() const { return m_pages; }
    ResizableStackedWidget* controls() const { return m_controls; }
    QList<QuadrelTabButton*> tabs() const;
    QList<PlaybackStateLabel*> statusLabels() const;
    SidebarWidgetQuadrelControl* control(int index) const;

signals:
    void openAllClipListPanels(bool open);

public slots:
    void connectToModels(QList<SidebarModelQuadrel*> models);
    void playerConnectionChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    SidebarTimeSource* m_timeSource;
    QList<SidebarModelQuadrel*> m_models;
    SidebarWidgetBorder* m_border;
    ResizableStackedWidget* m_pages;
    QGridLayout* m_grid;
    QButtonGroup* m_group;
    ResizableStackedWidget* m_controls;
    int m_columns = 0;
};

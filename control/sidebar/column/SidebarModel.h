// The palettes of one palette column tab: the model creates the palette items of each kind for a
// switcher, announces their header and body to the view and hands them the switching page's
// visible mix-effect blocks. An item builds its contents the first time its palette opens and
// remembers in the settings whether it is open.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <climits>

class IVynSwitcher;
class MediaLibController;
class SidebarHeader;
class SidebarItem;
class SidebarPalette;
class StreamMenu;
class QWidget;

enum SidebarModelItemId {
    kSidebarColourGenerators = 0,
    kSidebarMediaPlayers = 1,
    kSidebarTessara = 2,
    kSidebarUpstreamKeys = 3,
    kSidebarTransitions = 4,
    kSidebarDownstreamKeys = 5,
    kSidebarFadeToBlack = 6,
    kSidebarCaptureVideo = 7,
    kSidebarCaptureStill = 8,
    kSidebarQuadrels = 9,
    kSidebarTimecode = 10,
    kSidebarRecordAV = 11,
    kSidebarStreamRTMP = 12,
    kSidebarDisplayClock = 13,
};

class SidebarModelItem : public QObject {
    Q_OBJECT
public:
    static constexpr int kNoBlock = INT_MAX;

    explicit SidebarModelItem(const QString& title);
    SidebarModelItem(const QString& title, const QString& suffix);
    ~SidebarModelItem() override;

    const QString& name() const { return m_name; }
    SidebarHeader* header() const { return m_header; }
    SidebarPalette* palette() const { return m_body; }
    // The contents widget, null until the palette first opens (or when the kind has none).
    QWidget* contents() const;

    void setMEBlocks(QList<int> blocks);
    void setSmallScreenMode(bool smallScreenMode);
    const QList<int>& meBlocks() const { return m_blocks; }
    int chosenBlock() const { return m_chosen; }

    virtual QWidget* createContents() = 0;

signals:
    void visibilityToggled(SidebarItem* item);

public slots:
    void onHeaderPressed();
    void onHeaderMeIndexPressed(int index);
    void onPaletteVisibilityChanged();

protected:
    // Opens the body when the settings say it was open (builds the contents at once).
    void restoreVisibility();

private:
    void refreshMEBlocks();

    QString m_name;
    SidebarHeader* m_header;
    SidebarPalette* m_body;
    QList<int> m_blocks;
    int m_chosen = kNoBlock;
    bool m_smallScreen = false;
};

class SidebarModel : public QObject {
    Q_OBJECT
public:
    explicit SidebarModel(QObject* parent = nullptr);
    // Empties the view (itemsCleared) before the items go.
    ~SidebarModel() override;

    void createItem(SidebarModelItemId id, IVynSwitcher* switcher, MediaLibController* controller, StreamMenu* menu);
    void connectItem(SidebarModelItem* item);

    const QList<SidebarModelItem*>& items() const { return m_items; }
    const QList<int>& activeMEBlocks() const { return m_blocks; }

signals:
    void itemCreated(SidebarItem* item);
    void itemRemoved(SidebarItem* item);
    void visibilityToggled(SidebarItem* item);
    void itemsCleared();

public slots:
    void setActiveMEBlocks(QList<int> blocks);
    void setSmallScreenMode(bool smallScreenMode);

private:
    QList<SidebarModelItem*> m_items;
    QList<int> m_blocks;
};

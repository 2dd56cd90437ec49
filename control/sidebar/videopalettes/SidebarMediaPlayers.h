// The media players palette: one model per media player (its source list of clips then stills,
// and the transport) and one block of controls per player.
#pragma once

#include "APIInput.h"
#include "APIMediaPool.h"
#include "COMPtr.h"
#include "SidebarWidgetBase.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherTypes.h"
#include "VynSwitcherMediaAPI.h"

#include <QList>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <cstdint>

class APIMediaPlayerCallback;
class QTimer;
class QVBoxLayout;
class SidebarWidgetBorder;
class SidebarWidgetComboBox;
class SidebarWidgetLabel;
class SidebarWidgetPixmapButton;

class SidebarModelMediaPlayer : public QObject {
    Q_OBJECT
public:
    // In milliseconds, the unit QTimer takes.
    static constexpr int kListUpdateDelayMs = 15;

    // Type and index together identify a source. The index counts within one type, so a clip and a
    // still can carry the same number.
    struct MediaPlayerSource {
        MediaPlayerSource() = default;
        MediaPlayerSource(VynSwitcherMediaPlayerSourceType t, uint32_t i) : type(t), index(i) {}
        // Leaves out name, so an entry built from a type and an index alone matches the listed one
        // whatever it is called, and renaming a source does not change its identity.
        bool operator==(const MediaPlayerSource& o) const { return type == o.type && index == o.index; }

        VynSwitcherMediaPlayerSourceType type = 0;
        uint32_t index = 0;
        QString name;
    };

    SidebarModelMediaPlayer(int playerNumber, IVynSwitcherMediaPool* pool, IVynSwitcherMediaPlayer* player,
                            IVynSwitcherInput* input, QObject* parent = nullptr);
    ~SidebarModelMediaPlayer() override;

    int playerNumber() const { return m_playerNumber; }
    int currentMediaIndex() const { return m_currentMediaIndex; }
    // Refers to the model's own vector. Do not hold it beyond the model's life, and copy it if you
    // need a fixed state.
    const QVector<MediaPlayerSource>& sources() const { return m_sources; }
    QList<MediaPlayerSource*> getSources(VynSwitcherMediaPlayerSourceType type);
    static QString mediaLabel(const MediaPlayerSource& entry);
    QTimer* listTimer() const { return m_timer; }

signals:
    void controlsEnabledChanged(bool enabled);
    void nameChanged(QString name);
    void playingChanged(bool playing);
    void loopingChanged(bool looping);
    void atBeginChanged(bool atBegin);
    void mediaChanged(int index);
    void mediaListChanged(QStringList mediaList);

public slots:
    void flush();
    void userPressedAtStart();
    void userPressedPlay();
    void userPressedPrev();
    void userPressedNext();
    void userPressedLoop();
    void userChangedMedia(int mediaIndex);

protected slots:
    // The still and clip slots below receive a bare index. onSourceNameChanged() and
    // onValidChanged() also take the type, which completes the pair that MediaPlayerSource
    // compares.
    void onSourceChanged(VynSwitcherMediaPlayerSourceType type, uint32_t index);
    void onAtBeginningChanged(bool isAtBeginning);
    void onStillNameChanged(uint32_t index, QString name);
    void onClipNameChanged(uint32_t index, QString name);
    void onSourceNameChanged(VynSwitcherMediaPlayerSourceType type, uint32_t index, QString name);
    void onClipValidChanged(uint32_t index, bool isValid);
    void onStillValidChanged(uint32_t index, bool isValid);
    void onValidChanged(VynSwitcherMediaPlayerSourceType type, uint32_t index, bool isValid);
    void refreshMediaList();

private:
    void createAPIObjects(IVynSwitcherMediaPool* pool);
    void becomeInert();
    void scheduleRefreshMediaList();

    int m_playerNumber;
    // Starts at -1, which a Qt combo box also uses for "nothing selected".
    int m_currentMediaIndex = -1;
    QVector<MediaPlayerSource> m_sources;
    // Declared before m_stills and therefore destroyed after it, as members are destroyed in
    // reverse order.
    COMPtr<IVynSwitcherMediaPlayer> m_player;
    // A plain pointer, so destroying the members does not release the object, unlike m_player. The
    // same holds for m_input and the entries of m_clips.
    APIMediaPlayerCallback* m_playerCallback = nullptr;
    APIStillsCallback m_stills;
    QList<APIClipCallback*> m_clips;
    APIInputCallback* m_input = nullptr;
    QTimer* m_timer = nullptr;
};

// Holds no pointer to a model. User actions leave as signals and updates arrive through the setter
// slots, whose argument types match the signals of SidebarModelMediaPlayer, so the two can be
// connected directly in both directions.
class SidebarWidgetMediaPlayerControls : public QWidget {
    Q_OBJECT
public:
    explicit SidebarWidgetMediaPlayerControls(QWidget* parent = nullptr);

    bool controlsEnabled() const { return m_controlsEnabled; }
    SidebarWidgetLabel* nameLabel() const { return m_name; }
    SidebarWidgetPixmapButton* atStartButton() const { return m_atStart; }
    SidebarWidgetPixmapButton* playButton() const { return m_play; }
    SidebarWidgetPixmapButton* prevButton() const { return m_prev; }
    SidebarWidgetPixmapButton* nextButton() const { return m_next; }
    SidebarWidgetPixmapButton* loopButton() const { return m_loop; }
    SidebarWidgetComboBox* mediaList() const { return m_media; }

signals:
    void atStartPressed();
    void playPressed();
    void prevPressed();
    void nextPressed();
    void loopPressed();
    // Outgoing, although the model has a signal of the same name that reports towards the view.
    // The incoming counterpart here is setMedia().
    void mediaChanged(int mediaIndex);

public slots:
    void setControlsEnabled(bool enabled);
    void setName(QString name);
    void setPlaying(bool playing);
    void setLooping(bool looping);
    void setAtBegin(bool atBegin);
    void setMedia(int mediaIndex);
    void setMediaList(QStringList mediaList);

protected slots:
    void onMediaIndexChanged(int index);

private:
    bool m_controlsEnabled = true;
    // These pointers have no initialiser, so the constructor has to set each one before its
    // accessor is used; the accessors return them unchecked.
    SidebarWidgetLabel* m_name;
    SidebarWidgetPixmapButton* m_atStart;
    SidebarWidgetPixmapButton* m_play;
    SidebarWidgetPixmapButton* m_prev;
    SidebarWidgetPixmapButton* m_next;
    SidebarWidgetPixmapButton* m_loop;
    SidebarWidgetLabel* m_mediaLabel;
    SidebarWidgetComboBox* m_media;
};

// Keeps only the border and the layout as members. The blocks are not stored in a member list, so
// blocks() assembles its result for each caller and returns it by value.
class SidebarWidgetMediaPlayers : public SidebarWidgetBase {
    Q_OBJECT
public:
    explicit SidebarWidgetMediaPlayers(QWidget* parent = nullptr);

    QList<SidebarWidgetMediaPlayerControls*> blocks() const;
    int separatorCount() const;

public slots:
    void connectToModels(QList<SidebarModelMediaPlayer*> models);

private:
    SidebarWidgetBorder* m_border;
    QVBoxLayout* m_layout;
};

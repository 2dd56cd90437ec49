// The media page's pool section. MediaPoolItemsView is a scrolling scene of the pool's slots:
// the clip rows (each clip followed by its audio) at the top, a divider, the grid of stills,
// one numbered tally circle per media player on the still or clip it shows, and shadows at the
// top and bottom edges that deepen while the content scrolls. It owns the media pool model, binds
// it to the switcher and turns its signals into items; drops and delete presses go back to it.
// MediaPoolCaptureStillView is the bar under it with the "Capture Still" button, shown only when
// the switcher can capture stills. MediaPoolView stacks the two.
//
// Main thread only. Indicators sit on slot items, so clearing the scene deletes them: they are
// held through guarded pointers and the unattached ones are deleted here.
#pragma once

#include "APIStillCapture.h"
#include "COMPtr.h"
#include "MediaPoolModel.h"
#include "ScrollContainers.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

class IVynSwitcher;
class MediaDivide;
class MediaPoolAudio;
class MediaPoolClip;
class MediaPoolItem;
class MediaStatusIndicator;
class QBoxLayout;
class QGraphicsScene;
class ShadowOverlay;
class StyledPushButton;

class MediaPoolItemsView : public CustomGraphicsView {
    Q_OBJECT
public:
    struct LayoutInfo {
        QRect viewport;
        int itemWidth = 0;
        int itemHeight = 0;
        int columns = 0;
        int spacing = 0;
        int rowGap = 0;
        int y = 0;
    };
    // Where the first indicator sits on its slot item.
    static const QPointF kOffset;

    explicit MediaPoolItemsView(QWidget* parent = nullptr);
    ~MediaPoolItemsView() override;

    void setSwitcher(IVynSwitcher* switcher);

    void setup(int stillCount, int clipCount, int mediaPlayerCount);
    void setStillName(int index, const QString& name);
    void setStillValid(int index, bool valid);
    void setStillPreview(int index, const QImage& preview);
    void setStillProgress(int index, double progress);
    void setStillDeleteEnabled(int index, bool enabled);
    void setClipName(int index, const QString& name);
    void setClipValid(int index, bool valid);
    void setClipPreview(int index, const QImage& preview);
    void setClipProgress(int index, double progress);
    void setClipDeleteEnabled(int index, bool enabled);
    void setClipFrames(int index, const QString& frames);
    void setAudioName(int index, const QString& name);
    void setAudioValid(int index, bool valid);
    void setAudioPreview(int index, const QImage& preview);
    void setAudioProgress(int index, double progress);
    void setAudioDeleteEnabled(int index, bool enabled);
    void setStatusIndicatorSource(int mediaPlayerIndex, unsigned int sourceType, int sourceIndex);
    void setStatusIndicatorTally(int mediaPlayerIndex, bool programTallied, bool previewTallied);
    void updateShadowDepth();

    MediaPoolModel& model() { return m_model; }
    const QList<MediaPoolClip*>& clips() const { return m_clips; }
    const QList<MediaPoolAudio*>& audios() const { return m_audios; }
    const QList<MediaPoolItem*>& clipRowItems() const { return m_clipRowItems; }
    const QList<MediaPoolItem*>& stills() const { return m_stills; }
    QList<MediaStatusIndicator*> indicators() const;
    MediaDivide* divider() const { return m_divider; }
    ShadowOverlay* topShadow() const { return m_topShadow; }
    ShadowOverlay* bottomShadow() const { return m_bottomShadow; }
    CustomScrollBar* scrollBar() const { return m_scrollBar; }
    const LayoutInfo& lastLayout() const { return m_layout; }

signals:
    void horizontalMarginChanged(int margin, bool scrollable);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void doLayout();
    void doLayoutItems(LayoutInfo& layout, const QList<MediaPoolItem*>& items);
    void placeIndicators();
    void deleteLooseIndicators();
    void connectItem(MediaPoolItem* item, void (MediaPoolModel::*dropped)(uint, QList<QUrl>),
                     void (MediaPoolModel::*deleted)(uint));

    COMPtr<IVynSwitcher> m_switcher;
    MediaPoolModel m_model;
    QList<MediaPoolClip*> m_clips;
    QList<MediaPoolAudio*> m_audios;
    QList<MediaPoolItem*> m_clipRowItems;
    QList<MediaPoolItem*> m_stills;
    QList<QPointer<MediaStatusIndicator>> m_indicators;
    MediaDivide* m_divider = nullptr;
    ShadowOverlay* m_topShadow;
    ShadowOverlay* m_bottomShadow;
    CustomScrollBar* m_scrollBar;
    QGraphicsScene* m_scene;
    LayoutInfo m_layout;
};

class MediaPoolCaptureStillView : public QWidget {
    Q_OBJECT
public:
    explicit MediaPoolCaptureStillView(QWidget* parent = nullptr);

    void setSwitcher(IVynSwitcher* switcher);
    StyledPushButton* button() const { return m_button; }
    const APIStillCapture& capture() const { return m_capture; }
    QBoxLayout* lineLayout() const { return m_lineLayout; }
    QBoxLayout* buttonLayout() const { return m_buttonLayout; }

public slots:
    void setHorizontalMargin(int margin, bool scrollable);

private:
    APIStillCapture m_capture;
    QBoxLayout* m_layout;
    QBoxLayout* m_lineLayout;
    QBoxLayout* m_buttonLayout;
    StyledPushButton* m_button;
};

class MediaPoolView : public QWidget {
    Q_OBJECT
public:
    explicit MediaPoolView(QWidget* parent = nullptr);

    void setSwitcher(IVynSwitcher* switcher);
    MediaPoolItemsView* itemsView() const { return m_items; }
    MediaPoolCaptureStillView* captureView() const { return m_capture; }

private:
    MediaPoolItemsView* m_items;
    MediaPoolCaptureStillView* m_capture;
};

// The media page's thumbnail items. MediaPreview shows a picture fitted to its area (16:9 pictures
// fill it, others keep their shape), prepared on Qt's global thread pool at normal and double size
// (MediaImage) so painting only copies; it fades between empty, loading and shown, draws a black
// rounded background with the no-media mark, is a drag source of its MediaDragInfo and re-emits
// drops decoded with MediaDragInfo::decode. Only the newest preparation is ever shown.
// MediaProgress is the transfer circle revealed clockwise from 12 o'clock; MediaStatusIndicator
// the numbered circle coloured by a media player's tally.
//
// Main thread only, except preparePreview, which touches nothing but its own copies.
#pragma once

#include "MediaDragInfo.h"
#include "MediaImage.h"
#include "SwitcherPixmap.h"

#include <QColor>
#include <QFont>
#include <QFutureWatcher>
#include <QGraphicsWidget>
#include <QImage>
#include <QPointF>
#include <QTimer>
#include <QVariant>
#include <QVariantAnimation>

class QMimeData;

class MediaPreview : public QGraphicsWidget {
    Q_OBJECT
public:
    enum Option : unsigned int {
        OptionBackground = 1,
        OptionKeepSource = 2,
        OptionBlackFill = 4,
        OptionDraggable = 8,
    };
    enum State { StateEmpty = 0, StateReady = 1, StateLoading = 2 };

    // Sources wider or taller than this are not prepared: they show as no picture.
    static constexpr int kMaxSourceSide = 16384;

    explicit MediaPreview(QGraphicsItem* parent = nullptr);
    ~MediaPreview() override;

    void setOptions(unsigned int options);
    unsigned int options() const { return m_options; }
    void setDragInfo(const MediaDragInfo& info);
    const MediaDragInfo& dragInfo() const { return m_dragInfo; }
    void setDragImage(const QImage& image);
    QImage dragImage() const { return m_dragImage; }

    void beginSetPreview();
    void setPreview(const QImage& image);
    // A line over the picture (word-wrapped, also the tooltip), such as why a file was refused;
    // empty removes it. It stays while pictures change.
    void setMessage(const QString& message);
    QString message() const { return m_message; }
    void changeState(State state);

    State state() const { return m_state; }
    State previousState() const { return m_previousState; }
    const MediaImage& shownImage() const { return m_shown; }
    QImage sourceImage() const { return m_source; }
    QVariantAnimation* fade() { return &m_fade; }
    double fadeValue() const;
    const QTimer& resizeTimer() const { return m_resizeTimer; }
    // True until the newest preparation's result has been taken on the main thread.
    bool isPreparing() const { return m_handledSerial != m_serial; }

    // What a drag from here carries and shows; canDrag is the move handler's condition.
    bool canDrag() const;
    QMimeData* createMimeData() const;
    QPixmap dragPixmap() const;

    static MediaImage preparePreview(const QImage& image, const QSizeF& size, unsigned int options);
    static void drawPreview(QPainter* painter, const QImage& image, const QSize& size, unsigned int options,
                            bool scale);
    // The area a picture of `image`'s size takes in `size`.
    static QSize targetSize(const QSize& image, const QSize& size);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

signals:
    void drop(MediaDragInfo& dropInfo);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;

private slots:
    void previewFadeChanged();
    void previewFadeEnded();
    void previewReady();
    void resizeTimeout();

private:
    struct Prepared {
        quint64 serial = 0;
        MediaImage image;
    };
    void startPreparation(const QImage& image);

    QFutureWatcher<Prepared> m_watcher;
    quint64 m_serial = 0;
    quint64 m_handledSerial = 0;
    MediaImage m_shown;
    QImage m_source;
    QImage m_dragImage;
    QVariantAnimation m_fade;
    bool m_fadeStarted = false;
    MediaDragInfo m_dragInfo;
    QString m_message;
    unsigned int m_options = 0;
    QTimer m_resizeTimer;
    State m_state = StateEmpty;
    State m_previousState = StateEmpty;
};

class MediaProgress : public QGraphicsWidget {
    Q_OBJECT
public:
    explicit MediaProgress(QGraphicsItem* parent = nullptr);

    double progress() const { return m_progress; }
    double circleOpacity() const { return m_opacity; }
    QVariantAnimation* animation() { return &m_animation; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

public slots:
    void setProgress(double progress);

protected slots:
    void setOpacity(QVariant opacityVar);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fadeTo(double from, double to);

    SwitcherPixmap m_loading;
    SwitcherPixmap m_loaded;
    SwitcherPixmap m_waiting;
    double m_progress = 0;
    double m_opacity = 0;
    QVariantAnimation m_animation;
};

class MediaStatusIndicator : public QGraphicsWidget {
public:
    explicit MediaStatusIndicator(bool filled, QGraphicsItem* parent = nullptr);

    void setMediaPlayer(int index);
    void setTally(bool programTallied, bool previewTallied);
    // The y of the number's baseline, in item coordinates.
    double baseline() const { return m_baseline.y(); }
    QPointF baselinePoint() const { return m_baseline; }
    QString text() const { return m_text; }
    QColor tallyColour() const { return m_colour; }
    bool isFilled() const { return m_filled; }
    QFont font() const { return m_font; }

    static QColor noTallyColour();

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_colour;
    QPointF m_baseline;
    bool m_filled;
};

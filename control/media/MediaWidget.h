// The media page of the main window: the local library and the media pool side by side in a
// splitter, a one-pixel black line, and the media player column at the right edge, as wide as
// its items need at the page's height (at most a fifth of the page's width). The page sets the
// three geometries itself on every show and resize; it keeps no switcher of its own and hands
// each one (or none) to the pool, the library and the players, in that order. Main thread only.
#pragma once

#include <QWidget>

#include <functional>

class IVynSwitcher;
class MediaBrowser;
class MediaPlayerView;
class MediaPoolView;
class ShySplitter;
class VLineWidget;

class MediaWidget : public QWidget {
    Q_OBJECT
public:
    using WidthFunction = std::function<double(double width, double height)>;

    explicit MediaWidget(QWidget* parent);

    void setSwitcher(IVynSwitcher* switcher);

    MediaBrowser* browser() const { return m_browser; }
    MediaPoolView* poolView() const { return m_poolView; }
    VLineWidget* line() const { return m_line; }
    MediaPlayerView* playerView() const { return m_playerView; }
    ShySplitter* splitter() const { return m_splitter; }

    // Replaces MediaPlayerView::calculateWidth in the geometry rule (tests); null restores it.
    void setPlayerWidthFunction(WidthFunction function);
    void updateGeometries();

protected:
    bool event(QEvent* event) override;

private:
    MediaBrowser* m_browser;
    MediaPoolView* m_poolView;
    VLineWidget* m_line;
    MediaPlayerView* m_playerView;
    ShySplitter* m_splitter;
    WidthFunction m_width;
};

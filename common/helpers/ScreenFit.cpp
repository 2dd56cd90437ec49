/*
 * Keeps windows, frame included, within the free area of their screen. keepInside attaches a
 * Keeper, an event filter that lives as long as the window and refits it when it is shown or its
 * frame changes. A fit measures the area and the frame, limits the content size to what is left,
 * then moves the window through placeInside. allowShrinking only sets a property on the window,
 * which the Keeper reads at its next fit. centre places a window once and needs no Keeper.
 */
#include "ScreenFit.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ScreenFit {

namespace {

const char* const kShrinks = "screenFitShrinks";

// Content plus decoration: 800x600 with margins of 1 left, right and below and 30 above gives
// 802x631.
QSize frameSize(const QWidget* window)
{
    const QMargins m = frameMargins(window);
    return window->size() + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// Fits its window each time it is shown and when the window's decoration changes.
class Keeper : public QObject {
public:
    // The window is the parent, so it deletes the Keeper with itself. The first fit may run before
    // there is a native window; the margins then count as zero and later events correct them.
    Keeper(QWidget* window, QSize designMinimum) : QObject(window), m_window(window), m_design(designMinimum)
    {
        setObjectName(QStringLiteral("screenFitKeeper"));
        window->installEventFilter(this);
        fit();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every path returns false: the filter only watches, and the window still gets its events.
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            fit();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // The window manager tells the decoration once the window is mapped.
            if (m_window->isVisible() && frameMargins(m_window) != m_margins)
                fit();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void fit()
    {
        const QRect area = availableArea(m_window);
        if (area.isEmpty())
            return;
        // Stored before any resize or move: on a visible window those send events back into
        // eventFilter, which would start another fit while the stored margins still differed.
        m_margins = frameMargins(m_window);
        const QSize largest = largestContentSize(m_window);
        const QSize most = m_window->maximumSize();
        // For a window with a finite maximum both ways, that maximum is its full size. With a
        // maximum of 1920x1080 and room for 1278x689 it becomes 1278x689. Starting from the
        // maximum each time lets it grow back on a larger screen.
        if (m_window->property(kShrinks).toBool() && most.width() < QWIDGETSIZE_MAX && most.height() < QWIDGETSIZE_MAX) {
            m_window->setMinimumSize(most.boundedTo(largest));
            m_window->resize(most.boundedTo(largest));
        } else {
            // An invalid design size leaves the window's own minimum alone. The design size is cut
            // to the screen, since a larger minimum would block the resize below.
            if (m_design.isValid())
                m_window->setMinimumSize(m_design.boundedTo(largest));
            // A window whose minimum equals its maximum has a fixed size and is only moved.
            const bool fixed = m_window->minimumSize() == m_window->maximumSize();
            if (!fixed && (m_window->width() > largest.width() || m_window->height() > largest.height()))
                m_window->resize(m_window->size().boundedTo(largest));
        }
        const QPoint at = placeInside(area, frameSize(m_window), m_window->pos());
        if (at != m_window->pos())
            m_window->move(at);
    }

    QWidget* m_window;
    QSize m_design;
    QMargins m_margins;
};

} // namespace

QRect availableArea(const QWidget* window)
{
    if (!window)
        return {};
    // Tries the window's own screen, then its parent's, the one under the cursor and the primary
    // one. A window has no handle until its native window exists, hence the fallbacks. The result
    // leaves out panels and docks, and is empty when there is no screen.
    const QWidget* top = window->window();
    QScreen* screen = top->windowHandle() ? top->windowHandle()->screen() : nullptr;
    if (!screen && top->parentWidget())
        screen = top->parentWidget()->screen();
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins frameMargins(const QWidget* window)
{
    const QWindow* handle = window ? window->window()->windowHandle() : nullptr;
    const QMargins m = handle ? handle->frameMargins() : QMargins();
    // While a window manager is still taking the window, Qt may measure the frame it is putting
    // round it before that frame has its size: a side below zero. None is known yet then.
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        return QMargins();
    return m;
}

QSize largestContentSize(const QWidget* window)
{
    const QMargins m = frameMargins(window);
    const QSize area = availableArea(window).size();
    // At least 1 each way, so the result stays a usable size even when the area is empty.
    return QSize(std::max(1, area.width() - m.left() - m.right()), std::max(1, area.height() - m.top() - m.bottom()));
}

QPoint placeInside(const QRect& area, const QSize& frame, const QPoint& wanted)
{
    // Along a side the frame fits, wholly inside; along one it does not, from wherever on the area
    // it was put, else from the area's start.
    auto along = [](int wanted, int start, int length, int size) {
        // With start 0, length 1000 and size 300, a wanted 900 becomes 700 and -50 becomes 0. With
        // size 1200, 400 stays and 1000 becomes 0.
        if (size <= length)
            return std::max(start, std::min(wanted, start + length - size));
        return wanted >= start && wanted < start + length ? wanted : start;
    };
    return QPoint(along(wanted.x(), area.left(), area.width(), frame.width()),
                  along(wanted.y(), area.top(), area.height(), frame.height()));
}

void keepInside(QWidget* window, QSize designMinimum)
{
    // A second call changes nothing, so the first design minimum stays. Keeper has no meta-object
    // of its own, so the object name is what identifies it and must match the one its constructor
    // sets. Searching direct children only skips the Keepers of nested windows.
    if (!window || window->findChild<Keeper*>(QStringLiteral("screenFitKeeper"), Qt::FindDirectChildrenOnly))
        return;
    new Keeper(window, designMinimum);
}

void allowShrinking(QWidget* window)
{
    if (window)
        window->setProperty(kShrinks, true);
}

bool shrinks(const QWidget* window) { return window && window->property(kShrinks).toBool(); }

void centre(QWidget* window)
{
    const QRect a = availableArea(window);
    if (!window || a.isEmpty())
        return;
    const QSize f = frameSize(window);
    // An area 1280 wide and a frame of 802 leave 239 on the left. A frame taller than the area
    // starts at the top, which keeps its title bar in reach.
    const QPoint middle(a.left() + (a.width() - f.width()) / 2, a.top() + std::max(0, (a.height() - f.height()) / 2));
    window->move(placeInside(a, f, middle));
}

} // namespace ScreenFit

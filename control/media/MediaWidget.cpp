/*
 * Lays out the page by hand: the player column takes its width first, the line gets one pixel, and
 * the splitter has the rest. Every geometry change goes through updateGeometries().
 */
#include "MediaWidget.h"

#include "ColourPalette.h"
#include "LineWidgets.h"
#include "MediaBrowser.h"
#include "MediaPlayerView.h"
#include "MediaPoolView.h"
#include "SidebarCarousel.h"

#include <QEvent>

MediaWidget::MediaWidget(QWidget* parent)
    : QWidget(parent), m_browser(new MediaBrowser(this)), m_poolView(new MediaPoolView(this)),
      m_line(new VLineWidget(ColourPalette::kBlack, this)), m_playerView(new MediaPlayerView(this)),
      m_splitter(new ShySplitter(this))
{
    setObjectName(QStringLiteral("mediaPage"));
    // addWidget() makes the splitter the parent, so it places these two and updateGeometries()
    // only sets the splitter itself.
    m_splitter->addWidget(m_browser);
    m_splitter->addWidget(m_poolView);
    m_splitter->setSizes({200, 700});
}

void MediaWidget::setSwitcher(IVynSwitcher* switcher)
{
    m_poolView->setSwitcher(switcher);
    m_browser->setSwitcher(switcher);
    m_playerView->setInterface(switcher);
    updateGeometries();
}

void MediaWidget::setPlayerWidthFunction(WidthFunction function)
{
    m_width = std::move(function);
    updateGeometries();
}

void MediaWidget::updateGeometries()
{
    const int w = width();
    const int h = height();
    // Integer division, then truncation below: at width 1000 the limit is 200. A wanted 180.7
    // gives a player of 180 at x 820, the line at 819 and a splitter 819 wide.
    const double available = double(w / 5);
    const double wanted = m_width ? m_width(available, double(h)) : m_playerView->calculateWidth(available, double(h));
    const int player = int(wanted);
    m_splitter->setGeometry(0, 0, w - 1 - player, h);
    m_line->setGeometry(w - 1 - player, 0, 1, h);
    m_playerView->setGeometry(w - player, 0, player, h);
}

bool MediaWidget::event(QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
        updateGeometries();
    return QWidget::event(event);
}

/*
 * Lays out the scrolling strip row and the master column in a grid and keeps two shadow overlays
 * on the row's edges. Moves and resizes of the scroll area reposition the shadows, while changes
 * of the scroll bar's value or range only change their depth. Subclasses fill the two layouts and
 * use the computed row width as the area's maximum.
 */
#include "AudioFrameBase.h"

#include "ColourPalette.h"
#include "SidebarCarousel.h"

#include <QGridLayout>
#include <QScrollBar>

#include <algorithm>

MixerScrollArea::MixerScrollArea(QWidget* parent) : CustomScrollArea(parent) {}

void MixerScrollArea::moveEvent(QMoveEvent* event)
{
    CustomScrollArea::moveEvent(event);
    emit geometryChanged();
}

void MixerScrollArea::resizeEvent(QResizeEvent* event)
{
    CustomScrollArea::resizeEvent(event);
    emit geometryChanged();
}

AudioFrameBase::AudioFrameBase(QWidget* parent) : QWidget(parent)
{
    QPalette p = palette();
    p.setColor(QPalette::All, QPalette::Window, ColourPalette::kAsphaltGrey);
    setPalette(p);
    setAutoFillBackground(true);

    m_row = new QWidget;
    m_row->setPalette(p);
    m_row->setAutoFillBackground(true);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(10, 13, 10, 14);
    m_rowLayout->setSpacing(10);
    // Ties the row widget's minimum and maximum size to its layout, so it follows as strips are
    // added.
    m_rowLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    m_scrollArea = new MixerScrollArea(this);
    m_scrollArea->setWidget(m_row);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // The built-in bars are hidden, yet the horizontal one still holds the scroll position that
    // the shadows read.
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollBar = new CustomScrollBar(Qt::Horizontal, m_scrollArea);

    m_master = new QWidget(this);
    m_masterLayout = new QHBoxLayout(m_master);
    m_masterLayout->setContentsMargins(0, 0, 6, 0);
    m_masterLayout->setSpacing(12);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(m_scrollArea, 0, 1);
    grid->addWidget(m_master, 0, 2);
    // The scroll area takes nearly all spare width until it reaches its maximum; what is left is
    // then shared by the empty columns 0 and 3, which centres the row and master together.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 10000);
    grid->setColumnStretch(3, 1);

    m_leftShadow = new ShadowOverlay(0, this);
    m_rightShadow = new ShadowOverlay(1, this);
    connect(m_scrollArea, &MixerScrollArea::geometryChanged, this, &AudioFrameBase::scrollAreaResized);
    connect(m_scrollArea->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &AudioFrameBase::updateScrollAreaShadowDepth);
    // The row grows and shrinks without the area moving: the right shadow follows the range too.
    connect(m_scrollArea->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &AudioFrameBase::updateScrollAreaShadowDepth);
    updateScrollAreaShadowDepth();
}

int AudioFrameBase::getInputMixerLayoutWidth() const
{
    // Two strips of 77 with margins of 10 and spacing of 10 need 20 + 154 + 10 = 184 pixels. Items
    // that are not widgets add no width of their own but still count for spacing.
    const QMargins m = m_rowLayout->contentsMargins();
    int width = m.left() + m.right();
    const int n = m_rowLayout->count();
    for (int i = 0; i < n; ++i)
        if (QWidget* w = m_rowLayout->itemAt(i)->widget())
            width += w->minimumWidth();
    return width + m_rowLayout->spacing() * (n - 1);
}

void AudioFrameBase::updateScrollAreaShadowDepth()
{
    const QScrollBar* bar = m_scrollArea->horizontalScrollBar();
    const int v = bar->value(), max = bar->maximum();
    // Depth runs from 0 to 1 over kShadowReach pixels. At value 45 of a maximum of 200 the left
    // shadow is at 45/90 = 0.5, and the right one, with 155 still to go, is at 1.
    m_leftShadow->setDepth(std::min(v, kShadowReach) / double(kShadowReach));
    m_rightShadow->setDepth(std::min(max - v, kShadowReach) / double(kShadowReach));
}

void AudioFrameBase::scrollAreaResized()
{
    const QRect g = m_scrollArea->geometry();
    // A QRect made from two points includes both corners, hence the -1 on the right and bottom.
    m_leftShadow->setGeometry(QRect(QPoint(g.x(), g.y()), QPoint(g.x() + kShadowWidth - 1, g.y() + g.height() - 1)));
    m_rightShadow->setGeometry(
        QRect(QPoint(g.x() + g.width() - kShadowWidth, g.y()), QPoint(g.x() + g.width() - 1, g.y() + g.height() - 1)));
    // Keeps the shadows above the scroll area and its strips.
    m_leftShadow->raise();
    m_rightShadow->raise();
    updateScrollAreaShadowDepth();
    // With the area set in from the left edge, the bare strip beside it is repainted.
    if (g.x() > 0)
        update(QRect(QPoint(0, 0), QPoint(g.x() - 1, height() - 1)));
}

/*
 * Shows two small palette parts driven by the switcher: a duration display and a page pair for
 * capturing stills. The duration widget owns its timecode model, forwards the model's signals to
 * its own display, and lets the model run only between setActive(true) and setActive(false). The
 * capture widget keeps a button page at index 0 and a message page at index 1, and the
 * availability report chooses between them and sets the height. Both constructors connect their
 * signals first and flush last, so what the flush emits already reaches the slots.
 */
#include "SidebarWidgetStillCapture.h"

#include "ScrollContainers.h"
#include "SidebarLabels.h"
#include "StyledWidgets.h"
#include "SwitcherPixmap.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// ---- streaming duration -------------------------------------------------------------------------

SidebarWidgetStreamingDuration::SidebarWidgetStreamingDuration(IVynSwitcher* switcher, IVynSwitcherStreamRTMP* stream,
                                                               QWidget* parent)
    : SidebarWidgetDuration(parent), m_model(switcher, stream)
{
    connect(&m_model, &SidebarModelTimecode::timecodeChanged, this, &SidebarWidgetStreamingDuration::onTimecodeChanged);
    connect(&m_model, &SidebarModelTimecode::dropFrameChanged, this,
            &SidebarWidgetStreamingDuration::onDropFrameChanged);
    // Must stay behind the two connects: anything the flush emits before them would miss the
    // display.
    m_model.flush();
}

// Stops the count while the widget is still whole; the model is a member and is destroyed only
// after this body.
SidebarWidgetStreamingDuration::~SidebarWidgetStreamingDuration() { m_model.setRunning(false); }

void SidebarWidgetStreamingDuration::setActive(bool active)
{
    // Callers may pass the same state repeatedly, as a palette does on each status update, without
    // restarting a running count.
    if (active == m_active)
        return;
    m_model.setRunning(active);
    m_active = active;
}

void SidebarWidgetStreamingDuration::onTimecodeChanged(int hours, int minutes, int seconds, int frames)
{
    set(hours, minutes, seconds, frames);
}

void SidebarWidgetStreamingDuration::onDropFrameChanged(bool dropFrame) { setDropFrame(dropFrame); }

// ---- still capture ------------------------------------------------------------------------------

SidebarWidgetStillCapture::SidebarWidgetStillCapture(IVynSwitcherStillCapture* capture, QWidget* parent)
    : SidebarWidgetBase(parent), m_capture(capture), m_border(new SidebarWidgetBorder(this, true)),
      m_pages(new ResizableStackedWidget(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedWidth(304);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_pages);

    auto* buttonPage = new QWidget;
    buttonPage->setContentsMargins(0, 14, 0, 14);
    buttonPage->setFixedHeight(kButtonPageHeight);
    auto* buttonRow = new QHBoxLayout(buttonPage);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setAlignment(Qt::AlignVCenter);
    m_button = new StyledPushButton(tr("Capture Still", "sidebar capture still"), buttonPage);
    m_button->setMinimumWidth(126);
    buttonRow->addStretch();
    buttonRow->addWidget(m_button);
    buttonRow->addStretch();
    // The order of the two addWidget calls fixes the page numbers: this page becomes 0 and the
    // message page 1, which onCaptureAvailableChanged relies on.
    m_pages->addWidget(buttonPage);

    auto* messagePage = new QWidget;
    messagePage->setContentsMargins(0, 0, 0, 0);
    messagePage->setFixedHeight(kMessagePageHeight);
    auto* column = new QVBoxLayout(messagePage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(26);
    auto* imageRow = new QHBoxLayout;
    imageRow->setAlignment(Qt::AlignVCenter);
    const SwitcherPixmap noDevice(QStringLiteral(":/Sidebar_icon_no_device_small.png"));
    auto* image = new QLabel(messagePage);
    image->setPixmap(noDevice);
    image->setFixedSize(noDevice.logicalSize());
    imageRow->addStretch();
    imageRow->addWidget(image);
    imageRow->addStretch();
    column->addLayout(imageRow);
    column->addSpacing(24);
    auto* message = new SidebarWidgetLabel(LabelText, messagePage);
    message->setTextFormat(Qt::PlainText);
    message->setText(tr("Please remove existing media from 'Stills'\nto capture new still", "sidebar capture still"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setContentsMargins(0, 0, 0, 0);
    message->setMinimumHeight(0);
    message->setMaximumHeight(QWIDGETSIZE_MAX);
    column->addWidget(message);
    column->addStretch();
    m_pages->addWidget(messagePage);
    // Starts at the height of page 0, the page shown until a report says otherwise.
    setFixedHeight(kButtonPageHeight);

    connect(&m_capture, &APIStillCaptureCallback::isAvailableChanged, this,
            &SidebarWidgetStillCapture::onCaptureAvailableChanged);
    connect(m_button, &QPushButton::clicked, this, &SidebarWidgetStillCapture::onCaptureButtonClicked);
    m_capture.flush();
}

// Detaches from the switcher before the pages go, so no report can arrive for widgets already
// being destroyed.
SidebarWidgetStillCapture::~SidebarWidgetStillCapture() { m_capture.setInterface(nullptr); }

void SidebarWidgetStillCapture::onCaptureAvailableChanged(bool available)
{
    // The page and the fixed height must change together: the button page is 55 high and the
    // message page 158, so the message would be cut off at the button's height.
    m_pages->setCurrentIndex(available ? 0 : 1);
    setFixedHeight(available ? kButtonPageHeight : kMessagePageHeight);
    update();
}

// Only sends the request; the page changes when the switcher reports its availability.
void SidebarWidgetStillCapture::onCaptureButtonClicked() { m_capture.captureStill(); }

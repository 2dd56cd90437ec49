// Two small palette widgets: the streaming duration under the live-stream palette's on-air image
// (it asks the switcher for the duration every 500 ms while active and counts on between answers),
// and the "Capture Still" palette: one button that asks the switcher for a still, replaced by an
// explanation while the switcher reports that it cannot capture. Main thread only.
#pragma once

#include "APIStillCapture.h"
#include "SidebarModelTimecode.h"
#include "SidebarTimecodeWidgets.h"
#include "SidebarWidgetBase.h"

class ResizableStackedWidget;
class SidebarWidgetBorder;
class StyledPushButton;

class SidebarWidgetStreamingDuration : public SidebarWidgetDuration {
    Q_OBJECT
public:
    SidebarWidgetStreamingDuration(IVynSwitcher* switcher, IVynSwitcherStreamRTMP* stream, QWidget* parent = nullptr);
    ~SidebarWidgetStreamingDuration() override;

    // Starts or stops the model's running count; the same value again does nothing.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    SidebarModelStreamingDuration& model() { return m_model; }

public slots:
    void onTimecodeChanged(int hours, int minutes, int seconds, int frames);
    void onDropFrameChanged(bool dropFrame);

private:
    SidebarModelStreamingDuration m_model;
    bool m_active = false;
};

class SidebarWidgetStillCapture : public SidebarWidgetBase {
    Q_OBJECT
public:
    static constexpr int kButtonPageHeight = 55;
    static constexpr int kMessagePageHeight = 158;

    explicit SidebarWidgetStillCapture(IVynSwitcherStillCapture* capture, QWidget* parent = nullptr);
    ~SidebarWidgetStillCapture() override;

    ResizableStackedWidget* pages() const { return m_pages; }
    StyledPushButton* captureButton() const { return m_button; }

public slots:
    void onCaptureAvailableChanged(bool available);
    void onCaptureButtonClicked();

private:
    APIStillCapture m_capture;
    SidebarWidgetBorder* m_border;
    ResizableStackedWidget* m_pages;
    StyledPushButton* m_button = nullptr;
};

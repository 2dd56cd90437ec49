// The main window's Capture Video palette and the message its strip shows, for the tests that
// drive the capture controller through the program's window. Header-only; control window only.
#pragma once

#include "SidebarCaptureDisplays.h"
#include "SidebarContainer.h"
#include "SidebarModel.h"
#include "SidebarWidgetCapture.h"
#include "SwitcherWindow.h"

namespace testsupport {

// The palette the column made for the capture controller (made again with each switcher).
inline SidebarWidgetCapture* capturePalette(SwitcherWindow& window)
{
    auto* column = window.findChild<SidebarContainer*>();
    if (!column)
        return nullptr;
    for (SidebarModel* model : column->models())
        for (SidebarModelItem* item : model->items())
            if (auto* palette = qobject_cast<SidebarWidgetCapture*>(item->contents()))
                return palette;
    return nullptr;
}

// The message the palette's strip shows now.
inline QString captureStripText(SidebarWidgetCapture* palette)
{
    SidebarWidgetCaptureAnimatedMessages* strip = palette->messages();
    return strip->messageText(strip->currentMessageIndex());
}

} // namespace testsupport

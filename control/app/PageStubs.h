// Pages, menus and services of areas that are built later: their interfaces with the least
// behaviour behind them, so the main window can hand the switcher to each in its fixed order.
#pragma once

#include "AudioFrameHolder.h"
#include "AuxMenu.h"
#include "CameraControlContainer.h"
#include "KeyboardShortcuts.h"
#include "SwitcherControlButton.h"
#include "SwitcherControlView.h"
#include "SwitcherDialog.h"
#include "MediaSync.h"
#include "MediaWidget.h"
#include "MediaLibController.h"
#include "MediaTransferQueue.h"
#include "RecordStreamMenus.h"
#include "RecordStreamMonitors.h"
#include "TransferCache.h"

#include <QMainWindow>
#include <QMenu>
#include <QObject>
#include <QWidget>

#include <cstdint>

class IVynSwitcher;
class IVynSwitcherInput;
class SwitcherApplication;
class SwitcherWindow;
class TimerFlipFlop;

// Holds the switcher it was handed, so the window's hand-over can be observed.
class SwitcherBoundWidget : public QWidget {
    Q_OBJECT
public:
    explicit SwitcherBoundWidget(const QString& name, QWidget* parent);
    void setSwitcher(IVynSwitcher* switcher) { m_switcher = switcher; }
    IVynSwitcher* switcher() const { return m_switcher; }

private:
    IVynSwitcher* m_switcher = nullptr;
};



/*
 * Holds the family's side of device selection and passes the accent colour on to the shared
 * palette.
 */
#include "VisibleDevice.h"

#include "SetupColourPalette.h"

#include <QMainWindow>

VisibleDevice::~VisibleDevice() = default;

Family::Family(QMainWindow* mainWindow) : QObject(mainWindow), m_mainWindow(mainWindow) {}

Family::~Family() = default;

void Family::setAccentColour(QColor colour) { ColourPalette::kAccentColour = colour; }

void Family::onDeviceSelected(VisibleDevice* device)
{
    // A null device or one of another family clears this family's selection.
    m_selectedDevice = (device && device->getFamily() == this) ? device : nullptr;
}

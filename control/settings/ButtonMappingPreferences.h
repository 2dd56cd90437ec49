// The Mapping tab of the preferences: the panel buttons of the connected switcher's model, each
// mapped to an external input and a camera type, stored per model in the settings store.
// getNumButtonsToConfigure is the button count the camera-control model and the profile nodes
// use. Main thread only.
#pragma once

#include "VynSwitcherAPI.h"

#include <QWidget>

class ButtonMappingPreferences : public QWidget {
    Q_OBJECT
public:
    explicit ButtonMappingPreferences(QWidget* parent = nullptr);

    // The model's mappable buttons (10, 20 or 40): 0 without a switcher, for an unknown model or
    // when the product id cannot be read.
    static int getNumButtonsToConfigure(IVynSwitcher* switcher);

    void setSwitcher(IVynSwitcher* switcher);
    void recordSettings() {}
    void restoreSettings() {}
    void refreshContents() {}
};

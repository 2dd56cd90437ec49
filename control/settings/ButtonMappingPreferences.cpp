#include "ButtonMappingPreferences.h"
#include "COMPtr.h"
#include "Settings.h"
#include "VynSwitcherPrivate.h"

ButtonMappingPreferences::ButtonMappingPreferences(QWidget* parent) : QWidget(parent)
{
    setEnabled(false);
}

int ButtonMappingPreferences::getNumButtonsToConfigure(IVynSwitcher* switcher)
{
    if (!switcher)
        return 0;
    COMPtr<IVynSwitcherPrivate> priv;
    uint32_t productId = 0;
    if (!priv.queryFrom(switcher, IID_IVynSwitcherPrivate) || priv->GetProductId(&productId) != S_OK)
        return 0;
    return Settings::getNumberOfButtonMappings(productId);
}

void ButtonMappingPreferences::setSwitcher(IVynSwitcher* switcher)
{
    setEnabled(switcher != nullptr);
}

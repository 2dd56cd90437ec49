#include "SidebarUpstreamKeyContents.h"

#include "SidebarModelUpstreamKey.h"
#include "SidebarWidgetUpstreamKey.h"

QWidget* UpstreamKeyPaletteContents::build(IVynSwitcher* switcher, const QList<IVynSwitcherKey*>& keysOfOneIndex,
                                           int keyIndex, QObject* owner)
{
    QList<QObject*> models;
    for (int block = 0; block < keysOfOneIndex.size(); ++block)
        if (IVynSwitcherKey* key = keysOfOneIndex[block])
            models.append(new SidebarModelUpstreamKey(keyIndex, key, block, switcher, owner));
    if (models.isEmpty())
        return nullptr;
    auto* widget = new SidebarWidgetUpstreamKey;
    widget->setModels(models);
    return widget;
}

/*
 * Turns a list of keyers into parallel lists of models and block numbers, then hands both to one
 * new palette widget.
 */
#include "SidebarUpstreamKeyContents.h"

#include "SidebarModelUpstreamKey.h"
#include "SidebarWidgetUpstreamKey.h"

QWidget* UpstreamKeyPaletteContents::build(IVynSwitcher* switcher, const QList<BlockKey>& keysOfOneIndex,
                                           int keyIndex, QObject* owner)
{
    QList<QObject*> models;
    QList<int> blocks;
    for (const BlockKey& k : keysOfOneIndex) {
        if (!k.key)
            continue;
        models.append(new SidebarModelUpstreamKey(keyIndex, k.key, k.block, switcher, owner));
        blocks.append(k.block);
    }
    // Tested before the widget is created, so the null result leaves no widget behind.
    if (models.isEmpty())
        return nullptr;
    auto* widget = new SidebarWidgetUpstreamKey;
    widget->setModels(models, blocks);
    return widget;
}

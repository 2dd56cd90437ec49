/*
 * Each builder checks its pointers first and returns null if one is missing. quadrels() and
 * timecode() then create models, connect a new widget to them and flush last, so the first values
 * travel over the same signals as later changes. displayClock() creates no model and passes both
 * pointers to its widget.
 */
#include "TimePaletteContents.h"

#include "COMPtr.h"
#include "SidebarWidgetDisplayClock.h"
#include "SidebarWidgetQuadrels.h"
#include "SidebarWidgetSwitcherTimecode.h"
#include "VynSwitcherDevicesAPI.h"

namespace TimePaletteContents {

QWidget* quadrels(IVynSwitcher* switcher, QObject* owner)
{
    if (!switcher)
        return nullptr;
    COMPtr<IVynSwitcherQuadrelIterator> it;
    if (switcher->CreateIterator(IID_IVynSwitcherQuadrelIterator, it.outVoid()) != S_OK || !it)
        return nullptr;
    QList<SidebarModelQuadrel*> models;
    for (;;) {
        COMPtr<IVynSwitcherQuadrel> recorder;
        // The list ends at the first result other than S_OK or at a null object.
        if (it->Next(recorder.out()) != S_OK || !recorder)
            break;
        models.append(new SidebarModelQuadrel(recorder.get(), switcher, owner));
    }
    if (models.isEmpty())
        return nullptr;
    auto* widget = new SidebarWidgetQuadrels;
    widget->connectToModels(models);
    // Flushing before connectToModels() would emit the initial values with nobody listening.
    for (SidebarModelQuadrel* m : models)
        m->flush();
    return widget;
}

QWidget* timecode(IVynSwitcher* switcher, QObject* owner)
{
    if (!switcher)
        return nullptr;
    auto* model = new SidebarModelSwitcherTimecode(switcher, owner);
    auto* widget = new SidebarWidgetSwitcherTimecode;
    widget->connectToModel(model);
    model->flush();
    return widget;
}

QWidget* displayClock(IVynSwitcher* switcher, IVynSwitcherDisplayClock* clock)
{
    if (!switcher || !clock)
        return nullptr;
    return new SidebarWidgetDisplayClock(switcher, clock);
}

} // namespace TimePaletteContents

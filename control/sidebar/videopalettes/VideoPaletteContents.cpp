/*
 * Turns the switcher's objects into sidebar widgets: a builder walks one kind of object, wraps
 * what it finds in models and connects them to a new widget. The colour, downstream key and media
 * player builders flush their models once the widget is connected; fade to black hands its models
 * over unflushed, and the compositor builder works on the one object it is given. The widgets are
 * created without a parent, so the caller takes them over, while the models belong to `owner`.
 */
#include "VideoPaletteContents.h"

#include "COMPtr.h"
#include "SidebarColourGenerators.h"
#include "SidebarDownstreamKeys.h"
#include "SidebarFadeToBlack.h"
#include "SidebarMediaPlayers.h"
#include "SidebarTessara.h"
#include "VynSwitcherMediaAPI.h"

#include <QList>

namespace {

// Calls `each` for the items of one iterator until Next fails or yields null. A null owner or a
// failed CreateIterator means no calls at all, which the builders see as an empty model list. The
// pointer handed to `each` is borrowed from `item`, which lasts for one pass, so a callee that
// keeps it needs a reference of its own.
template <class Iter, class Item, class Owner, class Each>
void forEach(Owner* owner, REFIID iteratorId, Each each)
{
    COMPtr<Iter> iterator;
    if (!owner || owner->CreateIterator(iteratorId, iterator.outVoid()) != S_OK || !iterator)
        return;
    for (;;) {
        COMPtr<Item> item;
        if (iterator->Next(item.out()) != S_OK || !item)
            break;
        each(item.get());
    }
}

} // namespace

namespace VideoPaletteContents {

QWidget* colourGenerators(IVynSwitcher* switcher, QObject* owner)
{
    QList<SidebarModelColourGenerator*> models;
    forEach<IVynSwitcherInputIterator, IVynSwitcherInput>(switcher, IID_IVynSwitcherInputIterator,
                                                          [&](IVynSwitcherInput* input) {
        // The query doubles as the filter. The number comes from the list size before the append,
        // so skipped inputs leave no gaps: a colour, a camera and a colour give models 0 and 1.
        COMPtr<IVynSwitcherInputColor> colour;
        if (colour.queryFrom(input, IID_IVynSwitcherInputColor))
            models << new SidebarModelColourGenerator(models.size(), colour.get(), owner);
    });
    if (models.isEmpty())
        return nullptr;
    auto* widget = new SidebarWidgetColourGenerators;
    widget->connectToModels(models);
    // Flushing before connectToModels would send the models' state to nobody.
    for (SidebarModelColourGenerator* m : models)
        m->flush();
    return widget;
}

QWidget* downstreamKeys(IVynSwitcher* switcher, QObject* owner)
{
    QList<SidebarModelDownstreamKey*> models;
    forEach<IVynSwitcherDownstreamKeyIterator, IVynSwitcherDownstreamKey>(
        switcher, IID_IVynSwitcherDownstreamKeyIterator, [&](IVynSwitcherDownstreamKey* key) {
            models << new SidebarModelDownstreamKey(models.size(), key, switcher, owner);
        });
    if (models.isEmpty())
        return nullptr;
    auto* widget = new SidebarWidgetDownstreamKeys;
    widget->connectToModels(models);
    for (SidebarModelDownstreamKey* m : models)
        m->flush();
    return widget;
}

QWidget* fadeToBlack(IVynSwitcher* switcher, QObject* owner)
{
    QList<QObject*> models;
    forEach<IVynSwitcherMixEffectBlockIterator, IVynSwitcherMixEffectBlock>(
        switcher, IID_IVynSwitcherMixEffectBlockIterator, [&](IVynSwitcherMixEffectBlock* block) {
            models << new SidebarModelFadeToBlack(block, switcher, owner);
        });
    if (models.isEmpty())
        return nullptr;
    auto* widget = new SidebarWidgetFadeToBlack;
    widget->setModels(models);
    return widget;
}

QWidget* tessara(IVynSwitcher* switcher, IVynSwitcherInputTessara* compositor, int number, QObject* owner)
{
    if (!compositor)
        return nullptr;
    auto* model = new SidebarModelTessara(switcher, compositor, number, owner);
    auto* widget = new SidebarWidgetTessara;
    widget->connectToModel(model);
    model->flush();
    return widget;
}

QWidget* mediaPlayers(IVynSwitcher* switcher, QObject* owner)
{
    if (!switcher)
        return nullptr;
    COMPtr<IVynSwitcherMediaPool> pool;
    pool.queryFrom(switcher, IID_IVynSwitcherMediaPool);
    // The fills are collected before the players because player n is paired with fill n. The list
    // keeps references, so the inputs stay alive after their iteration ends.
    QList<COMPtr<IVynSwitcherInput>> fills;
    forEach<IVynSwitcherInputIterator, IVynSwitcherInput>(switcher, IID_IVynSwitcherInputIterator,
                                                          [&](IVynSwitcherInput* input) {
        uint32_t port = 0;
        if (input->GetPortType(&port) == S_OK && port == VynFourCC("mpfl"))
            fills << COMPtr<IVynSwitcherInput>(input);
    });
    QList<SidebarModelMediaPlayer*> models;
    forEach<IVynSwitcherMediaPlayerIterator, IVynSwitcherMediaPlayer>(
        switcher, IID_IVynSwitcherMediaPlayerIterator, [&](IVynSwitcherMediaPlayer* player) {
            const int n = models.size();
            // value(n) gives a null pointer when there are fewer fills than players: with two
            // fills, the third player's model gets a null input.
            models << new SidebarModelMediaPlayer(n, pool.get(), player, fills.value(n).get(), owner);
        });
    if (models.isEmpty())
        return nullptr;
    auto* widget = new SidebarWidgetMediaPlayers;
    widget->connectToModels(models);
    for (SidebarModelMediaPlayer* m : models)
        m->flush();
    return widget;
}

} // namespace VideoPaletteContents

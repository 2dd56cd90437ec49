/*
 * Saves the multiviews of a switcher into profile nodes and properties, and applies them again. On
 * a read, each MultiView node draws the next multiview from an iterator held by the parent node
 * and keeps it in m_mv; its windows then take numbers from a counter. On a restore, the stored
 * index picks the multiview. The properties hold no multiview themselves: they ask their node for
 * it at each call, so the node's own fromApi or toApi has to run before theirs. A feature the
 * multiview lacks counts as success with nothing done.
 */
#include "ProfileMultiViews.h"
#include "ProfileIterators.h"

#include "VynSwitcherInterfaceIds.h"

#include <functional>
#include <new>

// The size 4 is repeated in the header's declaration and in the constructor of the layout
// property, so a new pair means changing all three.
const ProfilePropertyEnum::Pair kMultiviewLayoutPairs[4] = {
    {12, "ProgramTop"},
    {3, "ProgramBottom"},
    {10, "ProgramLeft"},
    {5, "ProgramRight"},
};

namespace {

using MV = IVynSwitcherMultiView;
using Source = std::function<COMPtr<MV>()>;

// Runs `supports`: false when the call fails, else whether the feature is there.
bool ask(const COMPtr<MV>& mv, HRESULT (MV::*supports)(bool*), bool& yes)
{
    // Cleared first, so a null multiview or a failing call leaves a defined answer.
    yes = false;
    // The null test comes first because calling through a member pointer needs an object.
    // Non-negative HRESULTs count as success.
    return mv && (mv.get()->*supports)(&yes) >= 0;
}

// Applies one of the two layout attributes (the number when `quadrant`). A multiview carries one
// of them by design: the other's absence, or the value of a layout the multiview cannot change,
// is nothing to apply. A missing value fails only where it is the attribute the multiview has
// and `other` brought no layout either.
bool applyLayout(const COMPtr<MV>& mv, ProfilePropertyU32* own, const ProfileProperty* other, bool quadrant)
{
    bool canChange = false;
    if (!ask(mv, &MV::CanChangeLayout, canChange))
        return false;
    // Tested before the value is looked at, so a multiview with a fixed layout accepts a profile
    // with neither attribute.
    if (!canChange)
        return true;
    unsigned int layout = 0;
    if (own->value(layout))
        return mv->SetLayout(layout) >= 0;
    // Typical case: the profile holds LayoutID alone. The named property finds itself unset and
    // its sibling set, and leaves the work to the sibling.
    if (other && other->isSet())
        return true;
    // Neither attribute is set, so just one of the pair should complain. With quadrants true, the
    // named property (quadrant false) gets true != false and passes, while LayoutID gets true !=
    // true and fails. If the query itself fails, both fail.
    bool quadrants = false;
    return ask(mv, &MV::SupportsQuadrantLayout, quadrants) && quadrants != quadrant;
}

// The named layout, read only from multiviews without quadrant layouts.
class ProfilePropertyMultiViewLayout : public ProfilePropertyEnum {
public:
    explicit ProfilePropertyMultiViewLayout(Source source)
        : ProfilePropertyEnum(QStringLiteral("layout"), kMultiviewLayoutPairs, 4), m_source(std::move(source))
    {
    }
    bool fromApi(const QString&) override
    {
        COMPtr<MV> mv = m_source();
        bool quadrants = false;
        if (!mv)
            return false;
        // Returning true without setValue leaves the attribute unset, which is how the restore
        // later knows that the other one applies. If the query fails, the read goes on, here and
        // in the LayoutID property alike.
        if (mv->SupportsQuadrantLayout(&quadrants) >= 0 && quadrants)
            return true;
        uint32_t layout = 0;
        return mv->GetLayout(&layout) >= 0 && setValue(static_cast<unsigned int>(layout));
    }
    bool toApi(const QString&) override { return applyLayout(m_source(), this, m_other, false); }
    void setOther(ProfileProperty* other) { m_other = other; }

private:
    Source m_source;
    // Not owned. Both properties belong to the same node, which deletes them together.
    ProfileProperty* m_other = nullptr;
};

// The layout as a number, read from multiviews with quadrant layouts (or that cannot say).
class ProfilePropertyMultiViewQuadrantLayout : public ProfilePropertyU32 {
public:
    explicit ProfilePropertyMultiViewQuadrantLayout(Source source)
        : ProfilePropertyU32(QStringLiteral("LayoutID")), m_source(std::move(source))
    {
    }
    bool fromApi(const QString&) override
    {
        COMPtr<MV> mv = m_source();
        bool quadrants = false;
        if (!mv)
            return false;
        // The mirror of the test in the named layout: a clear "no" skips the read, while a failed
        // query still tries it.
        if (mv->SupportsQuadrantLayout(&quadrants) >= 0 && !quadrants)
            return true;
        uint32_t layout = 0;
        return mv->GetLayout(&layout) >= 0 && setValue(static_cast<unsigned int>(layout));
    }
    bool toApi(const QString&) override { return applyLayout(m_source(), this, m_other, true); }
    void setOther(ProfileProperty* other) { m_other = other; }

private:
    Source m_source;
    ProfileProperty* m_other = nullptr;
};

class ProfilePropertyMultiViewWindowVuMeterOpacity : public ProfilePropertyFloat {
public:
    explicit ProfilePropertyMultiViewWindowVuMeterOpacity(Source source)
        : ProfilePropertyFloat(QStringLiteral("vuMeterOpacity"), 2, 1), m_source(std::move(source))
    {
    }
    bool fromApi(const QString&) override
    {
        COMPtr<MV> mv = m_source();
        bool meters = false;
        if (!ask(mv, &MV::SupportsVuMeters, meters))
            return false;
        double opacity = 0;
        // Without meters the property stays unset and the read succeeds; with them, both the
        // getter and setValue must succeed.
        return !meters || (mv->GetVuMeterOpacity(&opacity) >= 0 && setValue(opacity));
    }
    bool toApi(const QString&) override
    {
        COMPtr<MV> mv = m_source();
        bool meters = false;
        if (!ask(mv, &MV::SupportsVuMeters, meters))
            return false;
        double opacity = 0;
        // Stricter than the swap setting below: where meters exist, a profile without an opacity
        // fails the restore.
        return !meters || (value(opacity) && mv->SetVuMeterOpacity(opacity) >= 0);
    }

private:
    Source m_source;
};

class ProfilePropertyMultiViewProgramPreviewSwapped : public ProfilePropertyBool {
public:
    explicit ProfilePropertyMultiViewProgramPreviewSwapped(Source source)
        : ProfilePropertyBool(QStringLiteral("programPreviewSwapped")), m_source(std::move(source))
    {
    }
    bool fromApi(const QString&) override
    {
        COMPtr<MV> mv = m_source();
        bool swap = false, swapped = false;
        if (!ask(mv, &MV::SupportsProgramPreviewSwap, swap))
            return false;
        return !swap || (mv->GetProgramPreviewSwapped(&swapped) >= 0 && setValue(swapped ? 1u : 0u));
    }
    bool toApi(const QString&) override
    {
        COMPtr<MV> mv = m_source();
        bool swap = false, swapped = false;
        if (!ask(mv, &MV::SupportsProgramPreviewSwap, swap))
            return false;
        // A missing value is accepted even where swapping is supported, and the multiview then
        // keeps its current state.
        if (swap && value(swapped))
            return mv->SetProgramPreviewSwapped(swapped) >= 0;
        return true;
    }

private:
    Source m_source;
};

// A window setting: `supports` says whether the multiview has it; without it nothing is read or
// sent. `unsetFails`: a missing value fails the restore where the feature exists.
class WindowProperty {
public:
    // The window pointer is not owned. The window node owns the property derived from this class,
    // so it outlives the pointer's use.
    WindowProperty(ProfileNodeMultiViewWindow* window, HRESULT (MV::*supports)(bool*)) : m_window(window), m_supports(supports) {}

protected:
    // -1 failure, 0 feature missing, 1 go on (mv and index filled).
    int prepare(COMPtr<MV>& mv, unsigned int& index) const
    {
        // Fetched anew for each call, since the multiview node replaces its pointer on each read
        // or restore.
        mv = m_window->getMV();
        bool yes = false;
        if (!ask(mv, m_supports, yes))
            return -1;
        // Decided before the index is read, so a missing index is no failure on a multiview that
        // lacks the feature.
        if (!yes)
            return 0;
        return m_window->index(index) ? 1 : -1;
    }

    ProfileNodeMultiViewWindow* m_window;
    HRESULT (MV::*m_supports)(bool*);
};

class ProfilePropertyMultiViewWindowInput : public ProfilePropertyInput, WindowProperty {
public:
    explicit ProfilePropertyMultiViewWindowInput(ProfileNodeMultiViewWindow* window)
        : ProfilePropertyInput(QStringLiteral("input"), false), WindowProperty(window, &MV::CanRouteInputs)
    {
    }
    // Does not go through prepare(): the input is saved even from a multiview that cannot route
    // inputs. CanRouteInputs matters to toApi alone.
    bool fromApi(const QString&) override
    {
        COMPtr<MV> mv = m_window->getMV();
        unsigned int index = 0;
        int64_t input = 0;
        return mv && m_window->index(index) && mv->GetWindowInput(index, &input) >= 0 &&
               setValue(static_cast<long long>(input));
    }
    bool toApi(const QString&) override
    {
        COMPtr<MV> mv;
        unsigned int index = 0;
        const int r = prepare(mv, index);
        // Maps both early results at once: 0 (feature missing) becomes true, -1 (failure) becomes
        // false.
        if (r <= 0)
            return r == 0;
        long long input = 0;
        return value(input) && mv->SetWindowInput(index, input) >= 0;
    }
};

// A window's on/off setting through the multiview's per-window getter and setter.
class ProfilePropertyMultiViewWindowFlag : public ProfilePropertyBool, WindowProperty {
public:
    using Getter = HRESULT (MV::*)(uint32_t, bool*);
    using Setter = HRESULT (MV::*)(uint32_t, bool);
    // The getter and setter must belong to the same feature as `supports`, as that query is the
    // one guard before either is called.
    ProfilePropertyMultiViewWindowFlag(const char* key, ProfileNodeMultiViewWindow* window,
                                       HRESULT (MV::*supports)(bool*), Getter getter, Setter setter, bool unsetFails)
        : ProfilePropertyBool(QLatin1String(key)), WindowProperty(window, supports), m_getter(getter),
          m_setter(setter), m_unsetFails(unsetFails)
    {
    }
    bool fromApi(const QString&) override
    {
        COMPtr<MV> mv;
        unsigned int index = 0;
        const int r = prepare(mv, index);
        if (r <= 0)
            return r == 0;
        bool on = false;
        return (mv.get()->*m_getter)(index, &on) >= 0 && setValue(on ? 1u : 0u);
    }
    bool toApi(const QString&) override
    {
        COMPtr<MV> mv;
        unsigned int index = 0;
        const int r = prepare(mv, index);
        if (r <= 0)
            return r == 0;
        bool on = false;
        // Decides what a profile without this attribute means: a failure, or leaving the window's
        // flag as it is.
        if (!value(on))
            return !m_unsetFails;
        return (mv.get()->*m_setter)(index, on) >= 0;
    }

private:
    Getter m_getter;
    Setter m_setter;
    bool m_unsetFails;
};

} // namespace

// ProfileNodeMultiViews

ProfileNodeMultiViews::ProfileNodeMultiViews(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("MultiViews"), QString(), QString()), m_switcher(switcher)
{
}

ProfileNodeMultiViews::~ProfileNodeMultiViews() = default;

int32_t ProfileNodeMultiViews::setUp()
{
    // The counter and the iterator restart together, because the index handed out is the position
    // in this iteration. Nothing else here rewinds the iterator, so one setUp serves one pass over
    // the multiviews.
    m_counter = 0;
    m_iterator.reset();
    if (!m_switcher || m_switcher->CreateIterator(IID_IVynSwitcherMultiViewIterator, m_iterator.outVoid()) != S_OK ||
        !m_iterator)
        return kProfileFailed;
    // The template gets this node as parent, and create() passes the same parent on, so all the
    // copies draw from one iterator.
    appendChildTemplate(new ProfileNodeMultiView(this));
    return kProfileOk;
}

COMPtr<IVynSwitcherMultiView> ProfileNodeMultiViews::getNextMV(unsigned int& index)
{
    COMPtr<MV> mv;
    // Compares with S_OK instead of testing for a negative result, because COM enumerators report
    // their end with S_FALSE, which is not negative.
    if (!m_iterator || m_iterator->Next(mv.out()) != S_OK || !mv)
        return {};
    // Counts after a successful step, so the first multiview gets 0 and the second 1; at the end
    // `index` is left untouched.
    index = m_counter++;
    return mv;
}

COMPtr<IVynSwitcherMultiView> ProfileNodeMultiViews::getMVByIndex(unsigned int index) const
{
    // Uses a fresh iterator, so the position of m_iterator is not disturbed. The temporary lives
    // until the whole expression ends, which keeps the raw pointer valid during stepTo.
    return stepTo<MV>(
        newIteratorOf<IVynSwitcherMultiViewIterator>(m_switcher.get(), IID_IVynSwitcherMultiViewIterator).get(), index);
}

// ProfileNodeMultiView

ProfileNodeMultiView::ProfileNodeMultiView(ProfileNodeMultiViews* parent)
    : ProfileNode(QStringLiteral("MultiView"), QString(), QString()), m_parent(parent)
{
}

ProfileNodeMultiView::~ProfileNodeMultiView() = default;

int32_t ProfileNodeMultiView::setUp()
{
    // Captures the node, not a multiview: m_mv is still empty here and is filled by fromApi or
    // toApi.
    auto source = [this] { return getMV(); };
    m_index = new ProfilePropertyIndex(this, QString());
    appendProperty(m_index);
    auto* layout = new ProfilePropertyMultiViewLayout(source);
    auto* layoutID = new ProfilePropertyMultiViewQuadrantLayout(source);
    // Each layout property has to know the other, or applyLayout would take a profile with one
    // attribute for one with none.
    layout->setOther(layoutID);
    layoutID->setOther(layout);
    appendProperty(layout);
    appendProperty(layoutID);
    appendProperty(new ProfilePropertyMultiViewWindowVuMeterOpacity(source));
    appendProperty(new ProfilePropertyMultiViewProgramPreviewSwapped(source));
    // A direct child, as a multiview has one window list; the windows inside it are made from a
    // template.
    appendChild(new ProfileNodeMultiViewWindows(this));
    return kProfileOk;
}

ProfileNode* ProfileNodeMultiView::create() { return new (std::nothrow) ProfileNodeMultiView(m_parent); }

// Running out of multiviews returns the positive "stop here", which ends the list without a
// failure. m_index is used unchecked, so setUp must have run.
int32_t ProfileNodeMultiView::fromApi(const QString&)
{
    unsigned int index = 0;
    m_mv = m_parent ? m_parent->getNextMV(index) : COMPtr<MV>();
    if (!m_mv)
        return 1;
    m_index->setValue(index);
    return kProfileOk;
}

int32_t ProfileNodeMultiView::toApi(const QString&)
{
    // Dropped first, so that after a failed lookup the properties cannot act on the multiview of
    // an earlier pass.
    m_mv.reset();
    unsigned int index = 0;
    if (!m_index || !m_index->value(index))
        return toApiFailed(m_index);
    m_mv = m_parent ? m_parent->getMVByIndex(index) : COMPtr<MV>();
    // An index the switcher does not have is skipped with 1, whereas a missing index above is
    // reported. Index 1 on a switcher with a single multiview ends here.
    return m_mv ? kProfileOk : 1;
}

// ProfileNodeMultiViewWindows

ProfileNodeMultiViewWindows::ProfileNodeMultiViewWindows(ProfileNodeMultiView* multiView)
    : ProfileNode(QStringLiteral("Windows"), QString(), QString()), m_multiView(multiView)
{
}

int32_t ProfileNodeMultiViewWindows::setUp()
{
    appendChildTemplate(new ProfileNodeMultiViewWindow(this));
    return kProfileOk;
}

int32_t ProfileNodeMultiViewWindows::fromApi(const QString&)
{
    // Zeroed before the multiview is asked, so if that fails nextWindow() hands out nothing
    // instead of continuing with old counts.
    m_counter = 0;
    m_count = 0;
    COMPtr<MV> mv = getMV();
    uint32_t count = 0;
    if (!mv || mv->GetWindowCount(&count) < 0)
        return 1;
    m_count = count;
    return kProfileOk;
}

bool ProfileNodeMultiViewWindows::nextWindow(unsigned int& index)
{
    // With m_count 10 the calls yield 0 to 9, and the eleventh returns false, which makes the
    // window's fromApi stop.
    if (m_counter >= m_count)
        return false;
    index = m_counter++;
    return true;
}

// ProfileNodeMultiViewWindow

ProfileNodeMultiViewWindow::ProfileNodeMultiViewWindow(ProfileNodeMultiViewWindows* windows)
    : ProfileNode(QStringLiteral("Window"), QString(), QString()), m_windows(windows)
{
}

int32_t ProfileNodeMultiViewWindow::setUp()
{
    m_index = new ProfilePropertyIndex(this, QString());
    appendProperty(m_index);
    appendProperty(new ProfilePropertyMultiViewWindowInput(this));
    appendProperty(new ProfilePropertyMultiViewWindowFlag("vuMeterEnabled", this, &MV::SupportsVuMeters,
                                                          &MV::GetVuMeterEnabled, &MV::SetVuMeterEnabled, true));
    // The last argument differs from the meter flag above: a profile without safeAreaEnabled still
    // restores, one without vuMeterEnabled fails where meters exist.
    appendProperty(new ProfilePropertyMultiViewWindowFlag("safeAreaEnabled", this, &MV::CanToggleSafeAreaEnabled,
                                                          &MV::GetSafeAreaEnabled, &MV::SetSafeAreaEnabled, false));
    return kProfileOk;
}

ProfileNode* ProfileNodeMultiViewWindow::create() { return new (std::nothrow) ProfileNodeMultiViewWindow(m_windows); }

// False before setUp as well as for an unset index; the window properties treat both as a failure.
bool ProfileNodeMultiViewWindow::index(unsigned int& out) const { return m_index && m_index->value(out); }

int32_t ProfileNodeMultiViewWindow::fromApi(const QString&)
{
    unsigned int index = 0;
    if (!m_windows || !m_windows->nextWindow(index))
        return 1;
    m_index->setValue(index);
    return kProfileOk;
}

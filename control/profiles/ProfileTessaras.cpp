/*
 * Binds profile nodes to the switcher's compositor inputs and their boxes. The properties fetch
 * the bound interface through a lambda, so they follow whichever compositor or box their node
 * holds at that moment. When the switcher is read, clones of the templates draw compositors and
 * boxes in turn from iterators shared through their parents and note the position they got. On a
 * restore that position is looked up with a new iterator, compositor before box, because a box is
 * found through the compositor its parent holds. Set-up must come first, as it starts the
 * iterators and counters.
 */
#include "ProfileTessaras.h"
#include "ProfileIterators.h"

#include "ProfileApiProperty.h"
#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"

#include <new>

// The count is repeated as 2u where the property is made, so a new pair has to change both; the
// bevel table below goes with 4u in the same way.
const ProfilePropertyEnum::Pair kTessaraArtOptionPairs[2] = {
    {VynFourCC("bkgd"), "Background"},
    {VynFourCC("frgd"), "Foreground"},
};

const ProfilePropertyEnum::Pair kTessaraBorderBevelPairs[4] = {
    {VynFourCC("none"), "None"},
    {VynFourCC("inot"), "InOut"},
    {VynFourCC("inin"), "In"},
    {VynFourCC("otot"), "Out"},
};

namespace {

using T = IVynSwitcherInputTessara;
using B = IVynSwitcherTessaraBorder;
using X = IVynSwitcherTessaraBox;
template <class I>
using InputProp = ProfileApiProperty<ProfilePropertyInput, I, int64_t, long long>;
template <class I>
using BoolProp = ProfileApiProperty<ProfilePropertyBool, I, bool, unsigned int>;
template <class I>
using EnumProp = ProfileApiProperty<ProfilePropertyEnum, I, uint32_t, unsigned int>;
template <class I>
using FloatProp = ProfileApiProperty<ProfilePropertyFloat, I, double, double>;

COMPtr<IVynSwitcherInputIterator> newInputIterator(IVynSwitcher* switcher)
{
    return newIteratorOf<IVynSwitcherInputIterator>(switcher, IID_IVynSwitcherInputIterator);
}

// The next input of the iterator that is a compositor; empty at the end.
COMPtr<T> nextTessara(IVynSwitcherInputIterator* it)
{
    // Callers pass the result of newInputIterator() unchecked, so a missing iterator counts as an
    // empty list.
    if (!it)
        return {};
    // Inputs of other kinds are passed over, so positions count compositors only: with a camera, a
    // compositor, another camera and a compositor, the two compositors are at 0 and 1.
    for (;;) {
        COMPtr<IVynSwitcherInput> input;
        // A failing call ends the walk just as the end of the list does; the caller can't tell
        // them apart.
        if (it->Next(input.out()) != S_OK || !input)
            return {};
        COMPtr<T> tessara;
        if (tessara.queryFrom(input.get(), IID_IVynSwitcherInputTessara))
            return tessara;
    }
}

COMPtr<IVynSwitcherTessaraBoxIterator> newBoxIterator(IVynSwitcherInputTessara* tessara)
{
    return newIteratorOf<IVynSwitcherTessaraBoxIterator>(tessara, IID_IVynSwitcherTessaraBoxIterator);
}

// Read only with two compositors (the switcher answers only then); applied whenever it is held.
class ProfilePropertyTessaraCascade : public ProfilePropertyBool {
public:
    explicit ProfilePropertyTessaraCascade(ProfileNodeTessaras* node)
        : ProfilePropertyBool(QStringLiteral("tessaraCascade")), m_node(node)
    {
    }
    bool fromApi(const QString&) override
    {
        if (m_node->getTessaraCount() < 2)
            return true;
        bool on = false;
        if (m_node->getSwitcher()->GetTessaraCascade(&on) < 0)
            return false;
        return setValue(on ? 1u : 0u);
    }
    bool toApi(const QString&) override
    {
        bool on = false;
        // With no value to hand out, nothing is sent, and that counts as success.
        if (!value(on))
            return true;
        return m_node->getSwitcher()->SetTessaraCascade(on) >= 0;
    }

private:
    ProfileNodeTessaras* m_node;
};

} // namespace

// ProfileNodeTessara

ProfileNodeTessara::ProfileNodeTessara(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("Tessara"), QStringLiteral("Tessara"), QStringLiteral("Tessara")), m_switcher(switcher)
{
}

ProfileNodeTessara::~ProfileNodeTessara() = default;

int32_t ProfileNodeTessara::bind(COMPtr<IVynSwitcherInputTessara> tessara)
{
    m_tessara = std::move(tessara);
    // The former border and boxes go first, so a bind that fails half-way leaves no parts of
    // another compositor beside the new one.
    m_border.reset();
    m_boxes.reset();
    bool border = false;
    if (!m_tessara || m_tessara->SupportsBorder(&border) != S_OK)
        return kProfileFailed;
    // A compositor without a border is bound all the same, with m_border empty; a border that is
    // announced but can't be had is a failure.
    if (border && !m_border.queryFrom(m_tessara.get(), IID_IVynSwitcherTessaraBorder))
        return kProfileFailed;
    // A new iterator starts at the first box, so binding again also rewinds getNextBox().
    m_boxes = newBoxIterator(m_tessara.get());
    return m_boxes ? kProfileOk : kProfileFailed;
}

void ProfileNodeTessara::addProperties()
{
    // Properties get these lambdas rather than the pointers, because the indexed node adds its
    // properties before anything is bound and bind() later swaps the pointers.
    auto art = [this] { return tessara(); };
    auto border = [this] { return tessaraBorder(); };
    appendProperty(new InputProp<T>(art, &T::GetInputFill, &T::SetInputFill, QStringLiteral("artFillInput"), false));
    appendProperty(new InputProp<T>(art, &T::GetInputCut, &T::SetInputCut, QStringLiteral("artKeyInput"), false));
    appendProperty(new EnumProp<T>(art, &T::GetArtOption, &T::SetArtOption, QStringLiteral("artOption"),
                                   kTessaraArtOptionPairs, 2u));
    appendProperty(new BoolProp<T>(art, &T::GetPreMultiplied, &T::SetPreMultiplied, QStringLiteral("artPreMultiplied")));
    appendProperty(new FloatProp<T>(art, &T::GetClip, &T::SetClip, QStringLiteral("artClip"), 1u, 100u));
    appendProperty(new FloatProp<T>(art, &T::GetGain, &T::SetGain, QStringLiteral("artGain"), 1u, 100u));
    appendProperty(new BoolProp<T>(art, &T::GetInverse, &T::SetInverse, QStringLiteral("artInvertKey")));

    // Without a border the border attributes are neither read nor sent.
    auto quiet = [](auto* p) {
        p->setQuietWithoutInterface();
        return p;
    };
    auto bfloat = [&](const char* key, HRESULT (B::*g)(double*), HRESULT (B::*s)(double), unsigned d, unsigned m) {
        appendProperty(quiet(new FloatProp<B>(border, g, s, QLatin1String(key), d, m)));
    };
    appendProperty(quiet(new BoolProp<B>(border, &B::GetBorderEnabled, &B::SetBorderEnabled, QStringLiteral("borderEnabled"))));
    appendProperty(quiet(new EnumProp<B>(border, &B::GetBorderBevel, &B::SetBorderBevel, QStringLiteral("borderBevel"),
                                         kTessaraBorderBevelPairs, 4u)));
    bfloat("borderHue", &B::GetBorderHue, &B::SetBorderHue, 1, 1);
    bfloat("borderSaturation", &B::GetBorderSaturation, &B::SetBorderSaturation, 1, 100);
    bfloat("borderLuma", &B::GetBorderLuma, &B::SetBorderLuma, 1, 100);
    bfloat("borderWidthOut", &B::GetBorderWidthOut, &B::SetBorderWidthOut, 2, 1);
    bfloat("borderWidthIn", &B::GetBorderWidthIn, &B::SetBorderWidthIn, 2, 1);
    bfloat("borderSoftnessOut", &B::GetBorderSoftnessOut, &B::SetBorderSoftnessOut, 0, 100);
    bfloat("borderSoftnessIn", &B::GetBorderSoftnessIn, &B::SetBorderSoftnessIn, 0, 100);
    bfloat("borderBevelPosition", &B::GetBorderBevelPosition, &B::SetBorderBevelPosition, 2, 1);
    bfloat("borderBevelSoftness", &B::GetBorderBevelSoftness, &B::SetBorderBevelSoftness, 2, 1);
    bfloat("borderLightSourceDirection", &B::GetBorderLightSourceDirection, &B::SetBorderLightSourceDirection, 0, 1);
    bfloat("borderLightSourceAltitude", &B::GetBorderLightSourceAltitude, &B::SetBorderLightSourceAltitude, 0, 100);
    // Only appended here: the tree sets the children up after this node's own set-up has
    // succeeded.
    appendChild(new ProfileNodeTessaraBoxes(this));
}

int32_t ProfileNodeTessara::setUp()
{
    COMPtr<IVynSwitcherInputIterator> it = newInputIterator(m_switcher.get());
    COMPtr<T> first = nextTessara(it.get());
    // A positive result leaves the node disabled without naming it among the skipped areas, as a
    // negative one would.
    if (!first)
        return 1;
    const int32_t bound = bind(first);
    if (bound != kProfileOk)
        return bound;
    addProperties();
    return kProfileOk;
}

int32_t ProfileNodeTessara::fromXml(const QString&) { return m_tessara ? kProfileOk : 1; }

int32_t ProfileNodeTessara::toXml(const QString&) { return 1; }

COMPtr<IVynSwitcherTessaraBox> ProfileNodeTessara::getNextBox()
{
    COMPtr<X> box;
    if (!m_boxes || m_boxes->Next(box.out()) != S_OK || !box)
        box.reset();
    return box;
}

// ProfileNodeTessaraIndexed

ProfileNodeTessaraIndexed::ProfileNodeTessaraIndexed(ProfileNodeTessaras* parent, IVynSwitcher* switcher)
    : ProfileNodeTessara(switcher), m_parent(parent)
{
}

ProfileNodeTessaraIndexed::~ProfileNodeTessaraIndexed() = default;

// Replaces the base set-up without calling it, because that would bind the first compositor. Here
// the binding waits until fromApi(), fromXml() or toApi() knows the position.
int32_t ProfileNodeTessaraIndexed::setUp()
{
    m_index = new ProfilePropertyIndex(this, QStringLiteral("Tessara"));
    appendProperty(m_index);
    addProperties();
    return kProfileOk;
}

// The clone shares the parent, so all clones draw from one reading pass. Its m_index is null until
// it has been set up. Returns null when memory runs out.
ProfileNode* ProfileNodeTessaraIndexed::create()
{
    return new (std::nothrow) ProfileNodeTessaraIndexed(m_parent, m_switcher.get());
}

// Starts a new iterator for each lookup, so the parent's reading pass keeps its place.
COMPtr<IVynSwitcherInputTessara> ProfileNodeTessaraIndexed::getTessaraInputByIndex(unsigned int index) const
{
    COMPtr<IVynSwitcherInputIterator> it = newInputIterator(m_switcher.get());
    unsigned long long position = 0;
    // The position is compared before it is raised: for index 1 the first compositor compares 0
    // and goes by, the second compares 1 and is returned.
    for (COMPtr<T> t = nextTessara(it.get()); t; t = nextTessara(it.get()))
        if (position++ == index)
            return t;
    return {};
}

int32_t ProfileNodeTessaraIndexed::fromApi(const QString&)
{
    unsigned int index = 0;
    COMPtr<T> t = m_parent ? m_parent->getNextTessaraInput(index) : COMPtr<T>();
    if (!t)
        return 1;
    // The parent has already counted this compositor, so a failed bind doesn't shift the later
    // ones: if position 1 fails, the next clone still gets 2.
    const int32_t bound = bind(t);
    if (bound != kProfileOk)
        return bound;
    m_index->setValue(index);
    return kProfileOk;
}

int32_t ProfileNodeTessaraIndexed::fromXml(const QString&)
{
    unsigned int index = 0;
    // Without a position there is no telling which compositor the element means, so this fails
    // rather than falling back on the first.
    if (!m_index || !m_index->value(index)) {
        fromXmlFailed(m_index);
        return kProfileFailed;
    }
    COMPtr<T> t = getTessaraInputByIndex(index);
    // A position the switcher doesn't have gives 1 here, while toApi() treats the same case as a
    // failure.
    if (!t)
        return 1;
    return bind(t);
}

int32_t ProfileNodeTessaraIndexed::toXml(const QString&) { return kProfileOk; }

int32_t ProfileNodeTessaraIndexed::toApi(const QString&)
{
    unsigned int index = 0;
    if (!m_index || !m_index->value(index))
        return toApiFailed(m_index);
    // Looked up again instead of reusing the pointer from the read; bind() also renews the border
    // and the box iterator.
    COMPtr<T> t = getTessaraInputByIndex(index);
    return t ? bind(t) : kProfileFailed;
}

// ProfileNodeTessaras

ProfileNodeTessaras::ProfileNodeTessaras(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("Tessaras"), QStringLiteral("Tessara"), QStringLiteral("Tessara")), m_switcher(switcher)
{
}

ProfileNodeTessaras::~ProfileNodeTessaras() = default;

// Runs through the inputs twice: the first pass only counts, since the count decides whether the
// node is used at all and whether the cascade flag is read.
int32_t ProfileNodeTessaras::setUp()
{
    m_next = 0;
    m_count = 0;
    COMPtr<IVynSwitcherInputIterator> counting = newInputIterator(m_switcher.get());
    if (!counting)
        return kProfileFailed;
    while (nextTessara(counting.get()))
        ++m_count;
    if (m_count == 0)
        return 1;
    // The counting iterator is used up, so the reading pass needs its own.
    m_iterator = newInputIterator(m_switcher.get());
    if (!m_iterator)
        return kProfileFailed;
    appendChildTemplate(new ProfileNodeTessaraIndexed(this, m_switcher.get()));
    appendProperty(new ProfilePropertyTessaraCascade(this));
    return kProfileOk;
}

int32_t ProfileNodeTessaras::fromXml(const QString&) { return m_count > 0 ? kProfileOk : 1; }

// Moves m_iterator and m_next together; both are started only by setUp(), so one set-up serves one
// pass. At the end index is left untouched.
COMPtr<IVynSwitcherInputTessara> ProfileNodeTessaras::getNextTessaraInput(unsigned int& index)
{
    COMPtr<T> t = nextTessara(m_iterator.get());
    if (t)
        index = m_next++;
    return t;
}

// ProfileNodeTessaraBoxes

ProfileNodeTessaraBoxes::ProfileNodeTessaraBoxes(ProfileNodeTessara* tessara)
    : ProfileNode(QStringLiteral("Boxes"), QString(), QString()), m_tessara(tessara)
{
}

int32_t ProfileNodeTessaraBoxes::setUp()
{
    // The positions restart here, while the box iterator is renewed by bind(); they match only
    // when both start together.
    m_next = 0;
    appendChildTemplate(new ProfileNodeTessaraBox(this));
    return kProfileOk;
}

COMPtr<IVynSwitcherTessaraBox> ProfileNodeTessaraBoxes::getNextBox(unsigned int& index)
{
    COMPtr<X> box = m_tessara ? m_tessara->getNextBox() : COMPtr<X>();
    if (box)
        index = m_next++;
    return box;
}

// Goes through the compositor bound now, so the parent node must be bound before its boxes are
// looked up.
COMPtr<IVynSwitcherTessaraBox> ProfileNodeTessaraBoxes::getBoxByIndex(unsigned int index) const
{
    COMPtr<T> t = m_tessara ? m_tessara->tessara() : COMPtr<T>();
    // The temporary iterator lives until the whole expression has been evaluated, so the pointer
    // from get() stays valid during the call.
    return stepTo<X>(newBoxIterator(t.get()).get(), index);
}

// ProfileNodeTessaraBox

ProfileNodeTessaraBox::ProfileNodeTessaraBox(ProfileNodeTessaraBoxes* boxes)
    : ProfileNode(QStringLiteral("Box"), QString(), QString()), m_boxes(boxes)
{
}

ProfileNodeTessaraBox::~ProfileNodeTessaraBox() = default;

int32_t ProfileNodeTessaraBox::setUp()
{
    auto b = [this] { return box(); };
    auto f = [&](const char* key, HRESULT (X::*g)(double*), HRESULT (X::*s)(double)) {
        appendProperty(new FloatProp<X>(b, g, s, QLatin1String(key), 2u, 1u));
    };
    m_index = new ProfilePropertyIndex(this, QString());
    appendProperty(m_index);
    appendProperty(new BoolProp<X>(b, &X::GetEnabled, &X::SetEnabled, QStringLiteral("enabled")));
    appendProperty(new InputProp<X>(b, &X::GetInputSource, &X::SetInputSource, QStringLiteral("inputSource"), false));
    f("xPosition", &X::GetPositionX, &X::SetPositionX);
    f("yPosition", &X::GetPositionY, &X::SetPositionY);
    f("size", &X::GetSize, &X::SetSize);
    appendProperty(new BoolProp<X>(b, &X::GetCropped, &X::SetCropped, QStringLiteral("cropped")));
    f("cropTop", &X::GetCropTop, &X::SetCropTop);
    f("cropBottom", &X::GetCropBottom, &X::SetCropBottom);
    f("cropLeft", &X::GetCropLeft, &X::SetCropLeft);
    f("cropRight", &X::GetCropRight, &X::SetCropRight);
    return kProfileOk;
}

ProfileNode* ProfileNodeTessaraBox::create() { return new (std::nothrow) ProfileNodeTessaraBox(m_boxes); }

int32_t ProfileNodeTessaraBox::fromApi(const QString&)
{
    unsigned int index = 0;
    m_box = m_boxes ? m_boxes->getNextBox(index) : COMPtr<X>();
    if (!m_box)
        return 1;
    m_index->setValue(index);
    return kProfileOk;
}

int32_t ProfileNodeTessaraBox::toApi(const QString&)
{
    // Dropped before the index is checked, so a restore that fails early can't leave the
    // properties working on a former box.
    m_box.reset();
    unsigned int index = 0;
    if (!m_index || !m_index->value(index))
        return toApiFailed(m_index);
    m_box = m_boxes ? m_boxes->getBoxByIndex(index) : COMPtr<X>();
    return m_box ? kProfileOk : kProfileFailed;
}

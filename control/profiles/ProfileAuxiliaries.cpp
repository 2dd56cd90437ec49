/*
 * Saves and restores two kinds of switcher input, found by asking the entries of the input list
 * for a second interface. During a read the child nodes share one iterator held by their root node
 * and created in setUp, so a fromApi call takes the next match and returns 1 once none is left.
 * During a restore toApi finds the input again from the saved key, an input id or a position.
 * Either way the child keeps the input in a member through which its value properties reach the
 * switcher, so that member has to be filled before they are used.
 */
#include "ProfileAuxiliaries.h"
#include "ProfileIterators.h"

#include "ProfileApiProperty.h"
#include "VynSwitcherInterfaceIds.h"

#include <new>

namespace {

template <class I>
using InputProp = ProfileApiProperty<ProfilePropertyInput, I, int64_t, long long>;
template <class I>
using FloatProp = ProfileApiProperty<ProfilePropertyFloat, I, double, double>;

COMPtr<IVynSwitcherInputIterator> newInputIterator(IVynSwitcher* switcher)
{
    return newIteratorOf<IVynSwitcherInputIterator>(switcher, IID_IVynSwitcherInputIterator);
}

// The next input of the iterator; empty at the end or on a failure.
COMPtr<IVynSwitcherInput> nextInput(IVynSwitcherInputIterator* it)
{
    COMPtr<IVynSwitcherInput> input;
    // Compared with S_OK rather than tested for failure, because COM enumerators report the end
    // with S_FALSE, which is a success code. A null iterator also gives an empty result, so the
    // loops below simply do not run.
    if (!it || it->Next(input.out()) != S_OK || !input)
        input.reset();
    return input;
}

} // namespace

// ProfileNodeAuxiliaries

ProfileNodeAuxiliaries::ProfileNodeAuxiliaries(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("Auxiliaries"), QStringLiteral("Other"), QStringLiteral("Auxiliary")),
      m_switcher(switcher)
{
}

ProfileNodeAuxiliaries::~ProfileNodeAuxiliaries() = default;

// Walks a separate iterator, so asking does not move the place that getNextAux keeps in
// m_iterator. The answer is also false when no iterator can be created.
bool ProfileNodeAuxiliaries::hasAux() const
{
    COMPtr<IVynSwitcherInputIterator> it = newInputIterator(m_switcher.get());
    for (COMPtr<IVynSwitcherInput> input = nextInput(it.get()); input; input = nextInput(it.get())) {
        COMPtr<IVynSwitcherInputAux> aux;
        if (aux.queryFrom(input.get(), IID_IVynSwitcherInputAux))
            return true;
    }
    return false;
}

// Returns 1 before any iterator or child template exists when the switcher has no auxiliary
// output, which keeps that case apart from kProfileFailed, the result when the iterator cannot be
// created.
int32_t ProfileNodeAuxiliaries::setUp()
{
    if (!hasAux())
        return 1;
    m_iterator = newInputIterator(m_switcher.get());
    if (!m_iterator)
        return kProfileFailed;
    appendChildTemplate(new ProfileNodeAuxiliary(this));
    return kProfileOk;
}

// The answer depends on the connected switcher, not on the XML: a profile that holds auxiliaries
// still gets 1 here when this switcher has none.
int32_t ProfileNodeAuxiliaries::fromXml(const QString&)
{
    return hasAux() ? kProfileOk : 1;
}

// Resumes where the previous call stopped. With the inputs camera, auxiliary, bars, auxiliary, the
// first call returns the second entry, the next call the fourth, and the one after that is empty.
// `id` is written only when an output is returned.
COMPtr<IVynSwitcherInputAux> ProfileNodeAuxiliaries::getNextAux(int64_t& id)
{
    for (COMPtr<IVynSwitcherInput> input = nextInput(m_iterator.get()); input; input = nextInput(m_iterator.get())) {
        COMPtr<IVynSwitcherInputAux> aux;
        if (!aux.queryFrom(input.get(), IID_IVynSwitcherInputAux))
            continue;
        int64_t inputId = 0;
        // An output whose id cannot be read is passed over, since the id is the key by which toApi
        // finds it again.
        if (input->GetInputId(&inputId) < 0)
            continue;
        id = inputId;
        return aux;
    }
    return {};
}

COMPtr<IVynSwitcherInputAux> ProfileNodeAuxiliaries::getAuxById(int64_t id) const
{
    COMPtr<IVynSwitcherInput> input;
    COMPtr<IVynSwitcherInputAux> aux;
    if (!m_iterator || m_iterator->GetById(id, input.out()) != S_OK || !input)
        return aux;
    // The id may belong to an input of another kind. The result of the query is not checked here
    // because toApi tests the returned pointer.
    aux.queryFrom(input.get(), IID_IVynSwitcherInputAux);
    return aux;
}

// ProfileNodeAuxiliary

ProfileNodeAuxiliary::ProfileNodeAuxiliary(ProfileNodeAuxiliaries* parent)
    : ProfileNode(QStringLiteral("Auxiliary"), QString(), QString()), m_parent(parent)
{
}

ProfileNodeAuxiliary::~ProfileNodeAuxiliary() = default;

int32_t ProfileNodeAuxiliary::setUp()
{
    using I = IVynSwitcherInputAux;
    m_id = new ProfilePropertyInput(QStringLiteral("id"), true);
    appendProperty(m_id);
    // The lambda fetches aux() when the property is used, as m_aux is still empty during setUp and
    // is replaced by fromApi and toApi.
    appendProperty(new InputProp<I>([this] { return aux(); }, &I::GetInputSource, &I::SetInputSource,
                                    QStringLiteral("input"), false));
    return kProfileOk;
}

ProfileNode* ProfileNodeAuxiliary::create()
{
    return new (std::nothrow) ProfileNodeAuxiliary(m_parent);
}

int32_t ProfileNodeAuxiliary::fromApi(const QString&)
{
    int64_t id = 0;
    m_aux = m_parent ? m_parent->getNextAux(id) : COMPtr<IVynSwitcherInputAux>();
    if (!m_aux)
        return 1;
    m_id->setValue(static_cast<long long>(id));
    return kProfileOk;
}

int32_t ProfileNodeAuxiliary::toApi(const QString&)
{
    // Cleared first, so a failed lookup cannot leave the input property working on the output of
    // an earlier call.
    m_aux.reset();
    long long id = 0;
    if (!m_id || !m_id->value(id) || !m_parent)
        return kProfileFailed;
    m_aux = m_parent->getAuxById(id);
    return m_aux ? kProfileOk : kProfileFailed;
}

// ProfileNodeColorGenerators

ProfileNodeColorGenerators::ProfileNodeColorGenerators(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("ColorGenerators"), QStringLiteral("Color"), QStringLiteral("Color Generators")),
      m_switcher(switcher)
{
}

ProfileNodeColorGenerators::~ProfileNodeColorGenerators() = default;

int32_t ProfileNodeColorGenerators::setUp()
{
    // The count restarts together with the iterator, because an index is the number of colour
    // generators met since the iterator began.
    m_count = 0;
    m_iterator = newInputIterator(m_switcher.get());
    if (!m_iterator)
        return kProfileFailed;
    appendChildTemplate(new ProfileNodeColorGenerator(this, m_switcher.get()));
    return kProfileOk;
}

COMPtr<IVynSwitcherInputColor> ProfileNodeColorGenerators::getNextColorInput(unsigned int& index)
{
    for (COMPtr<IVynSwitcherInput> input = nextInput(m_iterator.get()); input; input = nextInput(m_iterator.get())) {
        COMPtr<IVynSwitcherInputColor> color;
        if (!color.queryFrom(input.get(), IID_IVynSwitcherInputColor))
            continue;
        // Only inputs that answer the colour interface are counted: for camera, colour, bars,
        // colour the indexes are 0 and 1, not 1 and 3.
        index = m_count++;
        return color;
    }
    return {};
}

// ProfileNodeColorGenerator

ProfileNodeColorGenerator::ProfileNodeColorGenerator(ProfileNodeColorGenerators* parent, IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("ColorGenerator"), QString(), QString()), m_parent(parent), m_switcher(switcher)
{
}

ProfileNodeColorGenerator::~ProfileNodeColorGenerator() = default;

int32_t ProfileNodeColorGenerator::setUp()
{
    using I = IVynSwitcherInputColor;
    auto source = [this] { return color(); };
    m_index = new ProfilePropertyIndex(this, QStringLiteral("Color Generator"));
    appendProperty(m_index);
    appendProperty(new FloatProp<I>(source, &I::GetHue, &I::SetHue, QStringLiteral("hue"), 1u, 1u));
    appendProperty(new FloatProp<I>(source, &I::GetSaturation, &I::SetSaturation, QStringLiteral("saturation"), 1u, 100u));
    appendProperty(new FloatProp<I>(source, &I::GetLuma, &I::SetLuma, QStringLiteral("luma"), 1u, 100u));
    return kProfileOk;
}

ProfileNode* ProfileNodeColorGenerator::create()
{
    return new (std::nothrow) ProfileNodeColorGenerator(m_parent, m_switcher.get());
}

// Must count in the same way as getNextColorInput, or a saved index would lead to a different
// generator. For index 1 the first colour input is compared as 0 and passed over, and the second
// is compared as 1 and returned.
COMPtr<IVynSwitcherInputColor> ProfileNodeColorGenerator::getColorInputByIndex(unsigned int index) const
{
    COMPtr<IVynSwitcherInputIterator> it = newInputIterator(m_switcher.get());
    unsigned long long position = 0;
    for (COMPtr<IVynSwitcherInput> input = nextInput(it.get()); input; input = nextInput(it.get())) {
        COMPtr<IVynSwitcherInputColor> color;
        if (!color.queryFrom(input.get(), IID_IVynSwitcherInputColor))
            continue;
        if (position++ == index)
            return color;
    }
    return {};
}

int32_t ProfileNodeColorGenerator::fromApi(const QString&)
{
    unsigned int index = 0;
    m_color = m_parent ? m_parent->getNextColorInput(index) : COMPtr<IVynSwitcherInputColor>();
    if (!m_color)
        return 1;
    m_index->setValue(index);
    return kProfileOk;
}

int32_t ProfileNodeColorGenerator::toApi(const QString&)
{
    m_color.reset();
    unsigned int index = 0;
    if (!m_index || !m_index->value(index))
        return toApiFailed(m_index);
    // Values go to whichever generator now stands at the saved position. Index 1 on a switcher
    // with a single generator finds nothing and gives kProfileFailed.
    m_color = getColorInputByIndex(index);
    return m_color ? kProfileOk : kProfileFailed;
}

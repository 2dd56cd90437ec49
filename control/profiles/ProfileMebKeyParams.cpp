// The six parameter sets of an upstream key: luma, chroma, advanced chroma, pattern, DVE and fly
// with its key frames. Each attribute list below is that node's own table: look-alike attributes of
// the DVE, fly and key-frame nodes carry different names, decimals and multipliers.
#include "ProfileMixEffectBlocks.h"

#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"

// Each pair ties a switcher code to the text used for it in "borderStyle". The DVE node's setUp
// passes the table with its size written out again as 4u, so a new entry means raising both
// numbers.
const ProfilePropertyEnum::Pair kDveBorderBevelPairs[4] = {
    {VynFourCC("none"), "None"},
    {VynFourCC("inot"), "InOut"},
    {VynFourCC("inin"), "In"},
    {VynFourCC("otot"), "Out"},
};

namespace {

template <class I>
using U32Prop = ProfileApiProperty<ProfilePropertyU32, I, uint32_t, unsigned int>;
template <class I>
using EnumProp = ProfileApiProperty<ProfilePropertyEnum, I, uint32_t, unsigned int>;
// The interface side exchanges a bool while the property side works with an unsigned int, so this
// alias names two different types; in the float alias both are double.
template <class I>
using BoolProp = ProfileApiProperty<ProfilePropertyBool, I, bool, unsigned int>;
template <class I>
using FloatProp = ProfileApiProperty<ProfilePropertyFloat, I, double, double>;

// "rotation" of the fly node and the key frames: read like any attribute; applied only where the
// key can rotate, and a missing one is a failed restore.
template <class I>
class RotationProperty : public ProfilePropertyFloat {
public:
    // The source is a callback and not an interface pointer because the property is created in
    // setUp, before the node has bound anything. It is called again on each read and each write,
    // so a rebound interface is picked up.
    explicit RotationProperty(std::function<COMPtr<I>()> source)
        : ProfilePropertyFloat(QStringLiteral("rotation"), 0u, 1u), m_source(std::move(source))
    {
    }

    bool fromApi(const QString&) override
    {
        COMPtr<I> iface = m_source();
        double degrees = 0;
        // Without an interface, or when the getter fails, the read returns false before setValue,
        // so the held value is not touched.
        if (!iface || iface->GetRotation(&degrees) < 0)
            return false;
        return setValue(degrees);
    }

    // The checks run in a fixed order: the interface and GetCanRotate first, then the stored
    // value, then whether to send it. An absent rotation therefore gives false even on a key that
    // cannot rotate, while a stored 45 on such a key gives true without reaching SetRotation.
    bool toApi(const QString&) override
    {
        COMPtr<I> iface = m_source();
        bool canRotate = false;
        if (!iface || iface->GetCanRotate(&canRotate) < 0)
            return false;
        double degrees = 0;
        if (!isSet() || !value(degrees))
            return false;
        if (!canRotate)
            return true;
        return iface->SetRotation(degrees) >= 0;
    }

    using ProfilePropertyFloat::value;

private:
    std::function<COMPtr<I>()> m_source;
};

// A chroma attribute: nothing to read or send while the key lacks that keyer.
template <class P>
P* quiet(P* property)
{
    // The pointer comes back unchanged and with its own type, so the call can wrap a new
    // expression directly inside appendProperty.
    property->setQuietWithoutInterface();
    return property;
}

} // namespace

// Expands to a callback that asks the node for its interface at the moment a property needs it.
// The properties are built in setUp, ahead of apiSetUp, so a pointer taken at that time would be
// too early. It captures this, so it works only inside a member function or a lambda that has
// captured this itself, and the node has to outlive its properties.
#define PARAMS [this] { return params(); }

// Luma

ProfileNodeMebKeyLumaParams::ProfileNodeMebKeyLumaParams(ProfileNodeMebKey* key)
    : ProfileNodeMebKeyParamsOf(QStringLiteral("LumaParameters"), key)
{
}

// Nothing is sent to the switcher here: each property just keeps its getter, its setter and the
// callback. For the float attributes the last two numbers are the decimals and the multiplier.
int32_t ProfileNodeMebKeyLumaParams::setUp()
{
    using I = IVynSwitcherKeyLumaParameters;
    appendProperty(new BoolProp<I>(PARAMS, &I::GetPreMultiplied, &I::SetPreMultiplied, QStringLiteral("preMultiplied")));
    appendProperty(new FloatProp<I>(PARAMS, &I::GetClip, &I::SetClip, QStringLiteral("clip"), 2u, 100u));
    appendProperty(new FloatProp<I>(PARAMS, &I::GetGain, &I::SetGain, QStringLiteral("gain"), 2u, 100u));
    appendProperty(new BoolProp<I>(PARAMS, &I::GetInverse, &I::SetInverse, QStringLiteral("inverse")));
    return kProfileOk;
}

// Reading and restoring need the same interface, so fromApi and toApi both come through here, and
// the result of acquire becomes the result of the node.
int32_t ProfileNodeMebKeyLumaParams::apiSetUp()
{
    return acquire(IID_IVynSwitcherKeyLumaParameters, kProfileFailed);
}

// The node moves no attribute itself. It binds the interface, and the properties appended in setUp
// then reach the switcher through params(), so this has to run before they do.
int32_t ProfileNodeMebKeyLumaParams::fromApi(const QString&)
{
    return apiSetUp();
}

int32_t ProfileNodeMebKeyLumaParams::toApi(const QString&)
{
    return apiSetUp();
}

// Chroma and advanced chroma: the key's support decides which of the two holds its interface.

namespace {

// 1 when the key has the advanced chroma keyer, 0 when it has the plain one, -1 when there is no
// key or it cannot tell.
int advancedChroma(ProfileNodeMebKey* node)
{
    // A null node and a node with no bound key both end as an empty pointer, so the single test
    // below covers the two cases.
    COMPtr<IVynSwitcherKey> key = node ? node->key() : COMPtr<IVynSwitcherKey>();
    if (!key)
        return -1;
    bool supported = false;
    // A failed query must not pass for "not supported": a result of 0 would make the plain chroma
    // node bind its interface on a key that never answered.
    if (key->DoesSupportAdvancedChroma(&supported) < 0)
        return -1;
    return supported ? 1 : 0;
}

} // namespace

ProfileNodeMebKeyChromaParams::ProfileNodeMebKeyChromaParams(ProfileNodeMebKey* key)
    : ProfileNodeMebKeyParamsOf(QStringLiteral("ChromaParameters"), key)
{
}

int32_t ProfileNodeMebKeyChromaParams::setUp()
{
    using I = IVynSwitcherKeyChromaParameters;
    // Hue has one decimal and multiplier 1, unlike the three other float attributes of this node,
    // which have two decimals and multiplier 100.
    appendProperty(quiet(new FloatProp<I>(PARAMS, &I::GetHue, &I::SetHue, QStringLiteral("hue"), 1u, 1u)));
    appendProperty(quiet(new FloatProp<I>(PARAMS, &I::GetGain, &I::SetGain, QStringLiteral("gain"), 2u, 100u)));
    appendProperty(
        quiet(new FloatProp<I>(PARAMS, &I::GetYSuppress, &I::SetYSuppress, QStringLiteral("ySuppress"), 2u, 100u)));
    appendProperty(quiet(new FloatProp<I>(PARAMS, &I::GetLift, &I::SetLift, QStringLiteral("lift"), 2u, 100u)));
    appendProperty(quiet(new BoolProp<I>(PARAMS, &I::GetNarrow, &I::SetNarrow, QStringLiteral("narrow"))));
    return kProfileOk;
}

// A key with the advanced keyer makes this node succeed without an interface, and its quiet
// attributes then have nothing to do. For such a key advancedChroma gives 1, so this method
// returns kProfileOk early while the advanced node goes on to acquire its own interface.
int32_t ProfileNodeMebKeyChromaParams::apiSetUp()
{
    // A missing key is a failure of its own and is tested first, because advancedChroma reports it
    // with the same -1 as a key that could not answer.
    if (!m_key || !m_key->key())
        return kProfileFailed;
    // Comparing with 0 lets both 1 and -1 leave here, so a key whose support query failed is not
    // bound as a plain one.
    if (advancedChroma(m_key) != 0)
        return kProfileOk;
    return acquire(IID_IVynSwitcherKeyChromaParameters, kProfileFailed);
}

int32_t ProfileNodeMebKeyChromaParams::fromApi(const QString&)
{
    return apiSetUp();
}

int32_t ProfileNodeMebKeyChromaParams::toApi(const QString&)
{
    return apiSetUp();
}

ProfileNodeMebKeyAdvancedChromaParams::ProfileNodeMebKeyAdvancedChromaParams(ProfileNodeMebKey* key)
    : ProfileNodeMebKeyParamsOf(QStringLiteral("AdvancedChromaParameters"), key)
{
}

int32_t ProfileNodeMebKeyAdvancedChromaParams::setUp()
{
    using I = IVynSwitcherKeyAdvancedChromaParameters;
    // One row describes one float attribute: its name, the pair of member functions and the number
    // format. The names are read as Latin-1, so they have to stay plain text of that kind.
    struct Row {
        const char* key;
        HRESULT (I::*get)(double*);
        HRESULT (I::*set)(double);
        unsigned int precision, multiplier;
    };
    // The rows hold only literals, member pointers and numbers, nothing that belongs to one node,
    // so a single static table serves every instance. The three cursor rows leave the 1 and 100
    // pattern: the positions use 2 and 1, the size 2 and 100.
    static const Row rows[] = {
        {"foregroundLevel", &I::GetForegroundLevel, &I::SetForegroundLevel, 1, 100},
        {"backgroundLevel", &I::GetBackgroundLevel, &I::SetBackgroundLevel, 1, 100},
        {"keyEdge", &I::GetKeyEdge, &I::SetKeyEdge, 1, 100},
        {"spillSuppress", &I::GetSpillSuppress, &I::SetSpillSuppress, 1, 100},
        {"flareSuppress", &I::GetFlareSuppress, &I::SetFlareSuppress, 1, 100},
        {"brightness", &I::GetBrightness, &I::SetBrightness, 1, 100},
        {"contrast", &I::GetContrast, &I::SetContrast, 1, 100},
        {"saturation", &I::GetSaturation, &I::SetSaturation, 1, 100},
        {"red", &I::GetRed, &I::SetRed, 1, 100},
        {"green", &I::GetGreen, &I::SetGreen, 1, 100},
        {"blue", &I::GetBlue, &I::SetBlue, 1, 100},
        {"cursorXPosition", &I::GetCursorXPosition, &I::SetCursorXPosition, 2, 1},
        {"cursorYPosition", &I::GetCursorYPosition, &I::SetCursorYPosition, 2, 1},
        {"cursorSize", &I::GetCursorSize, &I::SetCursorSize, 2, 100},
    };
    for (const Row& r : rows)
        appendProperty(quiet(new FloatProp<I>(PARAMS, r.get, r.set, QLatin1String(r.key), r.precision, r.multiplier)));
    // The three sampled values have no getter or setter of their own, as the interface reads and
    // writes them together. They are plain properties, and the node keeps the pointers so that its
    // fromApi and toApi can fill and send them.
    m_sampledY = new ProfilePropertyFloat(QStringLiteral("sampledY"), 4u, 1u);
    m_sampledCb = new ProfilePropertyFloat(QStringLiteral("sampledCb"), 4u, 1u);
    m_sampledCr = new ProfilePropertyFloat(QStringLiteral("sampledCr"), 4u, 1u);
    appendProperty(m_sampledY);
    appendProperty(m_sampledCb);
    appendProperty(m_sampledCr);
    return kProfileOk;
}

int32_t ProfileNodeMebKeyAdvancedChromaParams::apiSetUp()
{
    if (!m_key || !m_key->key())
        return kProfileFailed;
    // The mirror image of the test in the plain chroma node: 0 and -1 both leave without an
    // interface. After a failed support query neither of the two nodes acquires one.
    if (advancedChroma(m_key) != 1)
        return kProfileOk;
    return acquire(IID_IVynSwitcherKeyAdvancedChromaParameters, kProfileFailed);
}

int32_t ProfileNodeMebKeyAdvancedChromaParams::fromApi(const QString&)
{
    // Binding comes first because the sampled colour is read through m_params in this same call. A
    // negative result ends the read there.
    const int32_t bound = apiSetUp();
    if (bound < 0)
        return bound;
    // No interface after a successful bind means that this keyer is not in use, which is a normal
    // outcome. The sampled properties are then left as they are.
    if (!m_params)
        return kProfileOk;
    double y = 0, cb = 0, cr = 0;
    // One call delivers all three parts, so a failure concerns all three and they are reported
    // together.
    if (m_params->GetSampledColor(&y, &cb, &cr) < 0)
        return fromApiFailed(m_sampledY, m_sampledCb, m_sampledCr);
    // The values are stored only after the call has succeeded, so the zeros that y, cb and cr
    // start with cannot end up in a profile as a sampled colour.
    m_sampledY->setValue(y);
    m_sampledCb->setValue(cb);
    m_sampledCr->setValue(cr);
    return kProfileOk;
}

int32_t ProfileNodeMebKeyAdvancedChromaParams::toApi(const QString&)
{
    const int32_t bound = apiSetUp();
    if (bound < 0)
        return bound;
    // A key without the advanced keyer accepts the restore with nothing sent, even if the profile
    // holds a sampled colour.
    if (!m_params)
        return kProfileOk;
    // The triple goes in one call: a member missing refuses it whole.
    double y = 0, cb = 0, cr = 0;
    // The conditions run from left to right, so SetSampledColor is reached only when all three
    // values are present. With sampledY and sampledCb set but sampledCr absent, nothing is sent
    // and the code falls through to the failure below.
    if (m_sampledY->value(y) && m_sampledCb->value(cb) && m_sampledCr->value(cr) &&
        m_params->SetSampledColor(y, cb, cr) >= 0)
        return kProfileOk;
    // An absent value and a refusal by the switcher end here alike, and the failure names the
    // whole triple and not the one part that caused it.
    return toApiFailed(m_sampledY, m_sampledCb, m_sampledCr);
}

// Pattern

ProfileNodeMebKeyPatternParams::ProfileNodeMebKeyPatternParams(ProfileNodeMebKey* key)
    : ProfileNodeMebKeyParamsOf(QStringLiteral("PatternParameters"), key)
{
}

int32_t ProfileNodeMebKeyPatternParams::setUp()
{
    using I = IVynSwitcherKeyPatternParameters;
    // The attribute is called "style" although the interface calls it the pattern. The count 18u
    // has to match the number of entries in kPatternPairs, which is defined elsewhere.
    appendProperty(new EnumProp<I>(PARAMS, &I::GetPattern, &I::SetPattern, QStringLiteral("style"), kPatternPairs, 18u));
    appendProperty(new BoolProp<I>(PARAMS, &I::GetInverse, &I::SetInverse, QStringLiteral("inverse")));
    appendProperty(new FloatProp<I>(PARAMS, &I::GetSize, &I::SetSize, QStringLiteral("size"), 2u, 100u));
    appendProperty(new FloatProp<I>(PARAMS, &I::GetSymmetry, &I::SetSymmetry, QStringLiteral("symmetry"), 2u, 100u));
    appendProperty(new FloatProp<I>(PARAMS, &I::GetSoftness, &I::SetSoftness, QStringLiteral("softness"), 2u, 100u));
    // The offsets are stored as positions with four decimals and multiplier 1, while the fly
    // node's attributes of the same names keep two decimals.
    appendProperty(new FloatProp<I>(PARAMS, &I::GetHorizontalOffset, &I::SetHorizontalOffset,
                                    QStringLiteral("xPosition"), 4u, 1u));
    appendProperty(
        new FloatProp<I>(PARAMS, &I::GetVerticalOffset, &I::SetVerticalOffset, QStringLiteral("yPosition"), 4u, 1u));
    return kProfileOk;
}

// Binding works as in the luma node: kProfileFailed goes to acquire as its second argument, where
// the DVE and fly nodes pass 1.
int32_t ProfileNodeMebKeyPatternParams::apiSetUp()
{
    return acquire(IID_IVynSwitcherKeyPatternParameters, kProfileFailed);
}

int32_t ProfileNodeMebKeyPatternParams::fromApi(const QString&)
{
    return apiSetUp();
}

int32_t ProfileNodeMebKeyPatternParams::toApi(const QString&)
{
    return apiSetUp();
}

// DVE

ProfileNodeMebKeyDveParams::ProfileNodeMebKeyDveParams(ProfileNodeMebKey* key)
    : ProfileNodeMebKeyParamsOf(QStringLiteral("DVEParameters"), key)
{
}

int32_t ProfileNodeMebKeyDveParams::setUp()
{
    using I = IVynSwitcherKeyDVEParameters;
    // The helper captures this because PARAMS inside it expands to another lambda that needs it.
    // It shortens the float rows only; flags and the enumeration are appended directly.
    auto flt = [this](const char* key, HRESULT (I::*get)(double*), HRESULT (I::*set)(double), unsigned int precision,
                      unsigned int multiplier) {
        appendProperty(new FloatProp<I>(PARAMS, get, set, QLatin1String(key), precision, multiplier));
    };
    appendProperty(new BoolProp<I>(PARAMS, &I::GetMasked, &I::SetMasked, QStringLiteral("maskEnabled")));
    flt("maskTop", &I::GetMaskTop, &I::SetMaskTop, 2, 1);
    flt("maskBottom", &I::GetMaskBottom, &I::SetMaskBottom, 2, 1);
    flt("maskLeft", &I::GetMaskLeft, &I::SetMaskLeft, 2, 1);
    flt("maskRight", &I::GetMaskRight, &I::SetMaskRight, 2, 1);
    appendProperty(new BoolProp<I>(PARAMS, &I::GetShadow, &I::SetShadow, QStringLiteral("shadowEnabled")));
    flt("lightSourceDirection", &I::GetLightSourceDirection, &I::SetLightSourceDirection, 2, 1);
    flt("lightSourceAltitude", &I::GetLightSourceAltitude, &I::SetLightSourceAltitude, 2, 100);
    appendProperty(new BoolProp<I>(PARAMS, &I::GetBorderEnabled, &I::SetBorderEnabled, QStringLiteral("borderEnabled")));
    // The value is stored as one of the four texts in kDveBorderBevelPairs, and 4u is the length
    // of that table.
    appendProperty(new EnumProp<I>(PARAMS, &I::GetBorderBevel, &I::SetBorderBevel, QStringLiteral("borderStyle"),
                                   kDveBorderBevelPairs, 4u));
    // The colour attributes carry "borderBevel" in their names though the interface methods say
    // only "Border". The key frames use "borderHue" for the same kind of value, so names cannot be
    // copied from one table to the other.
    flt("borderBevelHue", &I::GetBorderHue, &I::SetBorderHue, 2, 1);
    flt("borderBevelSaturation", &I::GetBorderSaturation, &I::SetBorderSaturation, 2, 100);
    flt("borderBevelLuma", &I::GetBorderLuma, &I::SetBorderLuma, 2, 100);
    flt("borderWidthOut", &I::GetBorderWidthOut, &I::SetBorderWidthOut, 2, 1);
    flt("borderWidthIn", &I::GetBorderWidthIn, &I::SetBorderWidthIn, 2, 1);
    flt("borderSoftnessOut", &I::GetBorderSoftnessOut, &I::SetBorderSoftnessOut, 2, 100);
    flt("borderSoftnessIn", &I::GetBorderSoftnessIn, &I::SetBorderSoftnessIn, 2, 100);
    flt("borderBevelOpacity", &I::GetBorderOpacity, &I::SetBorderOpacity, 2, 100);
    flt("borderBevelPosition", &I::GetBorderBevelPosition, &I::SetBorderBevelPosition, 2, 1);
    flt("borderBevelSoftness", &I::GetBorderBevelSoftness, &I::SetBorderBevelSoftness, 2, 1);
    return kProfileOk;
}

// The 1 takes the place of the kProfileFailed that luma, chroma and pattern hand to acquire. It is
// not negative, so a test for a result below zero does not count it as an error.
int32_t ProfileNodeMebKeyDveParams::apiSetUp()
{
    return acquire(IID_IVynSwitcherKeyDVEParameters, 1);
}

// This node also binds while the profile is being read from XML, a step that luma, both chroma
// nodes and pattern do not define here.
int32_t ProfileNodeMebKeyDveParams::fromXml(const QString&)
{
    return apiSetUp();
}

int32_t ProfileNodeMebKeyDveParams::fromApi(const QString&)
{
    return apiSetUp();
}

int32_t ProfileNodeMebKeyDveParams::toApi(const QString&)
{
    return apiSetUp();
}

// Fly

ProfileNodeMebKeyFlyParams::ProfileNodeMebKeyFlyParams(ProfileNodeMebKey* key)
    : ProfileNodeMebKeyParamsOf(QStringLiteral("FlyParameters"), key)
{
}

int32_t ProfileNodeMebKeyFlyParams::setUp()
{
    using I = IVynSwitcherKeyFlyParameters;
    // "enabled" is the key's fly switch, read with GetFly and written with SetFly.
    appendProperty(new BoolProp<I>(PARAMS, &I::GetFly, &I::SetFly, QStringLiteral("enabled")));
    appendProperty(new FloatProp<I>(PARAMS, &I::GetPositionX, &I::SetPositionX, QStringLiteral("xPosition"), 2u, 1u));
    appendProperty(new FloatProp<I>(PARAMS, &I::GetPositionY, &I::SetPositionY, QStringLiteral("yPosition"), 2u, 1u));
    appendProperty(new FloatProp<I>(PARAMS, &I::GetSizeX, &I::SetSizeX, QStringLiteral("xSize"), 2u, 1u));
    appendProperty(new FloatProp<I>(PARAMS, &I::GetSizeY, &I::SetSizeY, QStringLiteral("ySize"), 2u, 1u));
    // Rotation has its own class because a write depends on GetCanRotate, which the general float
    // property does not ask about.
    appendProperty(new RotationProperty<I>(PARAMS));
    appendProperty(new U32Prop<I>(PARAMS, &I::GetRate, &I::SetRate, QStringLiteral("rate")));
    // Both key-frame nodes are kept as members as well as children, because toApi has to ask each
    // of them whether it was loaded. They get this node as their parent so that they can fetch the
    // fly interface from it.
    m_keyFrameA = new ProfileNodeMebKeyFlyKeyFrameParams(this, kKeyFrameA);
    m_keyFrameB = new ProfileNodeMebKeyFlyKeyFrameParams(this, kKeyFrameB);
    appendChild(m_keyFrameA);
    appendChild(m_keyFrameB);
    return kProfileOk;
}

int32_t ProfileNodeMebKeyFlyParams::apiSetUp()
{
    return acquire(IID_IVynSwitcherKeyFlyParameters, 1);
}

int32_t ProfileNodeMebKeyFlyParams::fromXml(const QString&)
{
    return apiSetUp();
}

int32_t ProfileNodeMebKeyFlyParams::fromApi(const QString&)
{
    return apiSetUp();
}

// The key frames obtain their parameters from this node's interface, so it must be bound before
// they run. For a profile holding only KeyFrameA, the node for B is not loaded, so frame B is
// cleared and frame A stays for its own node to fill.
int32_t ProfileNodeMebKeyFlyParams::toApi(const QString&)
{
    const int32_t bound = apiSetUp();
    // The clearing depends on the interface itself and not on the value of bound, which is
    // returned unchanged at the end.
    if (m_params) {
        // The switcher keeps only the key frames the profile holds; a failed clear stays quiet.
        if (m_keyFrameA && !m_keyFrameA->loaded())
            m_params->ClearKeyFrame(kKeyFrameA);
        if (m_keyFrameB && !m_keyFrameB->loaded())
            m_params->ClearKeyFrame(kKeyFrameB);
    }
    return bound;
}

// Key frames

ProfileNodeMebKeyFlyKeyFrameParams::ProfileNodeMebKeyFlyKeyFrameParams(ProfileNodeMebKeyFlyParams* fly,
                                                                       unsigned int keyFrame)
    : ProfileNode(QString(), QString(), QString()), m_fly(fly), m_keyFrame(keyFrame)
{
    // The base class is given an empty name, and the frame number decides the real one. Another
    // number would leave the name empty, so a further key frame needs its own branch here.
    if (keyFrame == ProfileNodeMebKeyFlyParams::kKeyFrameA)
        setName(QStringLiteral("KeyFrameA"));
    else if (keyFrame == ProfileNodeMebKeyFlyParams::kKeyFrameB)
        setName(QStringLiteral("KeyFrameB"));
}

int32_t ProfileNodeMebKeyFlyKeyFrameParams::setUp()
{
    using I = IVynSwitcherKeyFlyKeyFrameParameters;
    // PARAMS here yields the key frame's own interface, which fromApi or toApi must fetch before
    // these attributes can be used.
    auto flt = [this](const char* key, HRESULT (I::*get)(double*), HRESULT (I::*set)(double), unsigned int precision,
                      unsigned int multiplier) {
        appendProperty(new FloatProp<I>(PARAMS, get, set, QLatin1String(key), precision, multiplier));
    };
    flt("xSize", &I::GetSizeX, &I::SetSizeX, 2, 1);
    flt("ySize", &I::GetSizeY, &I::SetSizeY, 2, 1);
    flt("xPosition", &I::GetPositionX, &I::SetPositionX, 2, 1);
    flt("yPosition", &I::GetPositionY, &I::SetPositionY, 2, 1);
    appendProperty(new RotationProperty<I>(PARAMS));
    flt("borderWidthOut", &I::GetBorderWidthOut, &I::SetBorderWidthOut, 2, 1);
    flt("borderWidthIn", &I::GetBorderWidthIn, &I::SetBorderWidthIn, 2, 1);
    // Softness has no decimals here but two in the DVE table, with the same multiplier of 100.
    // Opacity differs in the same way, and hue, saturation and luma have one decimal here against
    // two there.
    flt("borderSoftnessOut", &I::GetBorderSoftnessOut, &I::SetBorderSoftnessOut, 0, 100);
    flt("borderSoftnessIn", &I::GetBorderSoftnessIn, &I::SetBorderSoftnessIn, 0, 100);
    flt("borderBevelSoftness", &I::GetBorderBevelSoftness, &I::SetBorderBevelSoftness, 2, 1);
    flt("borderBevelPosition", &I::GetBorderBevelPosition, &I::SetBorderBevelPosition, 2, 1);
    flt("borderOpacity", &I::GetBorderOpacity, &I::SetBorderOpacity, 0, 100);
    flt("borderHue", &I::GetBorderHue, &I::SetBorderHue, 1, 1);
    flt("borderSaturation", &I::GetBorderSaturation, &I::SetBorderSaturation, 1, 100);
    flt("borderLuma", &I::GetBorderLuma, &I::SetBorderLuma, 1, 100);
    flt("borderLightSourceDirection", &I::GetBorderLightSourceDirection, &I::SetBorderLightSourceDirection, 0, 1);
    flt("borderLightSourceAltitude", &I::GetBorderLightSourceAltitude, &I::SetBorderLightSourceAltitude, 0, 100);
    flt("maskTop", &I::GetMaskTop, &I::SetMaskTop, 2, 1);
    flt("maskBottom", &I::GetMaskBottom, &I::SetMaskBottom, 2, 1);
    flt("maskLeft", &I::GetMaskLeft, &I::SetMaskLeft, 2, 1);
    flt("maskRight", &I::GetMaskRight, &I::SetMaskRight, 2, 1);
    return kProfileOk;
}

// Three outcomes are kept apart: kProfileOk when the frame's parameters were obtained, 1 when
// there is no fly interface or no stored frame, and kProfileFailed when the switcher could not say
// whether the frame is stored.
int32_t ProfileNodeMebKeyFlyKeyFrameParams::fromApi(const QString&)
{
    COMPtr<IVynSwitcherKeyFlyParameters> fly = m_fly ? m_fly->params() : COMPtr<IVynSwitcherKeyFlyParameters>();
    if (!fly)
        return 1;
    bool stored = false;
    if (fly->IsKeyFrameStored(m_keyFrame, &stored) < 0)
        return kProfileFailed;
    // An empty key frame is an ordinary state, so it gives 1 and not an error.
    if (!stored)
        return 1;
    m_params.reset();
    // The condition joins both tests before the choice is made: the call must succeed and must
    // also have delivered a pointer. A success code with a null pointer gives 1.
    return fly->GetKeyFrameParameters(m_keyFrame, m_params.out()) >= 0 && m_params ? kProfileOk : 1;
}

// Unlike fromApi, this does not ask whether the frame is stored: a restore writes the frame's
// values, so its parameters are requested even when the switcher holds none yet.
int32_t ProfileNodeMebKeyFlyKeyFrameParams::toApi(const QString&)
{
    COMPtr<IVynSwitcherKeyFlyParameters> fly = m_fly ? m_fly->params() : COMPtr<IVynSwitcherKeyFlyParameters>();
    if (!fly)
        return 1;
    // The earlier interface is let go before the new one is requested, so a failed call cannot
    // leave the attributes writing through the old one.
    m_params.reset();
    return fly->GetKeyFrameParameters(m_keyFrame, m_params.out()) >= 0 && m_params ? kProfileOk : 1;
}

#undef PARAMS

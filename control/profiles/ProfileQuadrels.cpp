/*
 * Reads the switcher's quadrels into profile items and applies saved items back to them. The list
 * node owns one iterator and a template item; on reading, each item takes the next quadrel from
 * that shared iterator, while on restoring it looks its quadrel up by the saved id. Either way the
 * item's own fromApi or toApi binds m_quadrel, and the properties then work through it, so the
 * node's step must come before theirs.
 */
#include "ProfileQuadrels.h"

#include "ProfileApiProperty.h"
#include "VynSwitcherInterfaceIds.h"

#include <QStringList>

#include <new>

namespace {

using I = IVynSwitcherQuadrel;
using InputProp = ProfileApiProperty<ProfilePropertyInput, I, int64_t, long long>;
using BoolProp = ProfileApiProperty<ProfilePropertyBool, I, bool, unsigned int>;

// The frame delay: the interface's 16 bits in an unsigned 32-bit value; the low 16 bits are sent.
class ProfilePropertyAutoRollFrameDelay : public ProfilePropertyU32 {
public:
    explicit ProfilePropertyAutoRollFrameDelay(ProfileNodeQuadrel* node)
        : ProfilePropertyU32(QStringLiteral("autoRollFrameDelay")), m_node(node)
    {
    }
    bool fromApi(const QString&) override
    {
        COMPtr<I> q = m_node->quadrel();
        uint16_t frames = 0;
        if (!q || q->GetAutoRollOnTakeFrameDelay(&frames) < 0)
            return false;
        return setValue(static_cast<unsigned int>(frames));
    }
    bool toApi(const QString&) override
    {
        unsigned int frames = 0;
        // An unset delay is a success that sends nothing, so a profile without this attribute
        // leaves the switcher's setting alone.
        if (!value(frames))
            return true;
        COMPtr<I> q = m_node->quadrel();
        // The mask keeps the number inside the 16-bit parameter: 65537 is sent as 1.
        return q && q->SetAutoRollOnTakeFrameDelay(static_cast<uint16_t>(frames & 0xFFFFu)) >= 0;
    }

private:
    ProfileNodeQuadrel* m_node;
};

} // namespace

// ProfileNodeQuadrels

ProfileNodeQuadrels::ProfileNodeQuadrels(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("Quadrels"), QStringLiteral("Other"), QStringLiteral("Quadrels")), m_switcher(switcher)
{
}

ProfileNodeQuadrels::~ProfileNodeQuadrels() = default;

int32_t ProfileNodeQuadrels::setUp()
{
    // Dropping the old iterator first means a repeated setUp starts again from a new one, and a
    // failure leaves none behind.
    m_iterator.reset();
    if (!m_switcher || m_switcher->CreateIterator(IID_IVynSwitcherQuadrelIterator, m_iterator.outVoid()) != S_OK ||
        !m_iterator) {
        m_iterator.reset();
        return kProfileFailed;
    }
    appendChildTemplate(new ProfileNodeQuadrel(this, m_switcher.get()));
    return kProfileOk;
}

COMPtr<IVynSwitcherQuadrel> ProfileNodeQuadrels::getNextQuadrel()
{
    COMPtr<IVynSwitcherQuadrel> q;
    // Each call moves the shared iterator on by one. The end of the list and a failed Next both
    // come back as null, so the caller cannot tell them apart.
    if (!m_iterator || m_iterator->Next(q.out()) < 0 || !q)
        q.reset();
    return q;
}

// ProfileNodeQuadrel

ProfileNodeQuadrel::ProfileNodeQuadrel(ProfileNodeQuadrels* parent, IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("Quadrel"), QString(), QString()), m_parent(parent), m_switcher(switcher)
{
    setGroupName(QStringLiteral("Quadrels"));
}

ProfileNodeQuadrel::~ProfileNodeQuadrel() = default;

ProfileNode* ProfileNodeQuadrel::create()
{
    // The copy gets the same parent and so draws on the same iterator. When memory runs out the
    // result is null, not an exception.
    return new (std::nothrow) ProfileNodeQuadrel(m_parent, m_switcher.get());
}

int32_t ProfileNodeQuadrel::setUp()
{
    // The lambda looks at m_quadrel when it is called, not now, because the quadrel is bound only
    // later, in fromApi or toApi.
    auto source = [this] { return m_quadrel; };
    m_id = new ProfilePropertyId;
    appendProperty(m_id);
    appendProperty(new ProfilePropertyNetworkAddress(this));
    appendProperty(new InputProp(source, &I::GetSwitcherInput, &I::SetSwitcherInput, QStringLiteral("input"), false));
    appendProperty(new BoolProp(source, &I::GetAutoRollOnTake, &I::SetAutoRollOnTake, QStringLiteral("autoRoll")));
    appendProperty(new ProfilePropertyAutoRollFrameDelay(this));
    return kProfileOk;
}

int32_t ProfileNodeQuadrel::fromApi(const QString&)
{
    m_quadrel = m_parent->getNextQuadrel();
    // Having no further quadrel is the normal end, so it gives the positive code and not
    // kProfileFailed.
    if (!m_quadrel)
        return 1;
    int64_t id = 0;
    if (m_quadrel->GetId(&id) < 0)
        return kProfileFailed;
    return m_id->setValue(static_cast<long long>(id)) ? kProfileOk : kProfileFailed;
}

int32_t ProfileNodeQuadrel::toApi(const QString&)
{
    long long id = 0;
    if (!m_id->value(id))
        return toApiFailed();
    // A local iterator serves the lookup, so the parent's position in the list is not disturbed.
    // m_quadrel is cleared before the lookup and again on failure, which keeps the properties from
    // writing to a quadrel bound earlier.
    COMPtr<IVynSwitcherQuadrelIterator> it;
    m_quadrel.reset();
    if (!m_switcher || m_switcher->CreateIterator(IID_IVynSwitcherQuadrelIterator, it.outVoid()) != S_OK || !it ||
        it->GetById(id, m_quadrel.out()) != S_OK || !m_quadrel) {
        m_quadrel.reset();
        return toApiFailed();
    }
    return kProfileOk;
}

// ProfilePropertyNetworkAddress

ProfileNodeQuadrel::ProfilePropertyNetworkAddress::ProfilePropertyNetworkAddress(ProfileNodeQuadrel* node)
    : ProfilePropertyQString(QStringLiteral("networkAddress")), m_node(node)
{
}

QString ProfileNodeQuadrel::ProfilePropertyNetworkAddress::format(uint32_t a)
{
    // The highest byte comes first: 0x01020304 gives the parts 1, 2, 3 and 4.
    return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}

bool ProfileNodeQuadrel::ProfilePropertyNetworkAddress::parse(const QString& text, uint32_t& address)
{
    // Empty parts are kept so that a doubled dot changes the count or leaves an empty part;
    // skipping them would let such a text pass.
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    uint32_t out = 0;
    for (const QString& part : parts) {
        // Plain decimal digits only: no sign, blank or other base.
        if (part.isEmpty() || part.size() > 3)
            return false;
        // Digits are checked by hand because toUInt alone would accept a sign. With at most three
        // digits the number cannot overflow, and "010" is decimal 10.
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        const unsigned int v = part.toUInt();
        if (v > 255)
            return false;
        // Earlier parts move up a byte each time: 1, 2, 3, 4 build 0x1, 0x102, 0x10203 and
        // 0x1020304. The caller's address is written only once all four are valid.
        out = out << 8 | v;
    }
    address = out;
    return true;
}

bool ProfileNodeQuadrel::ProfilePropertyNetworkAddress::fromApi(const QString&)
{
    COMPtr<IVynSwitcherQuadrel> q = m_node->quadrel();
    uint32_t address = 0;
    if (!q || q->GetNetworkAddress(&address) < 0)
        return false;
    return setValue(format(address));
}

bool ProfileNodeQuadrel::ProfilePropertyNetworkAddress::toApi(const QString&)
{
    QString text;
    uint32_t address = 0;
    // The text is first checked here, since reading the file accepts any string. Unlike the frame
    // delay, an unset address is a failure.
    if (!value(text) || !parse(text, address))
        return false;
    COMPtr<IVynSwitcherQuadrel> q = m_node->quadrel();
    return q && q->SetNetworkAddress(address) >= 0;
}

/*
 * Translates between four-character test codes and the 0-15 numbers the switcher uses, and sends
 * test requests and start-up settings commands. A request goes out through PerformTest as a
 * number. A result comes back through HandleRoutedAtom, which filters it, turns the number into a
 * code again and notifies the subscribers. Both member classes forward their reference counting to
 * the root, so a reference to either one keeps the root alive. VynCreateRootMember builds them and
 * needs a root in its arguments.
 */
#include "CVynSwitcherMfgTest.h"

#include "CVynSwitcher.h"
#include "VynCommon.h"
#include "VynObjectHelpers.h"
#include "WireAtom.h"

#include <new>

namespace {

// The position in this table is the protocol number, so the order must not change: "hdmi" is sent
// as 3 and a result for 3 is reported as "hdmi".
const uint32_t kTests[16] = {VynFourCC("none"), VynFourCC("rs42"), VynFourCC("fmem"), VynFourCC("hdmi"),
                             VynFourCC("rsta"), VynFourCC("btns"), VynFourCC("lcda"), VynFourCC("tcmt"),
                             VynFourCC("leds"), VynFourCC("lcds"), VynFourCC("dial"), VynFourCC("ball"),
                             VynFourCC("tbar"), VynFourCC("hpic"), VynFourCC("usCn"), VynFourCC("hCEC")};
} // namespace

// ---------------------------------------------------------------------------------------------
// Manufacturing tests

bool CVynSwitcherMfgTest::TestNumber(uint32_t code, uint8_t& number)
{
    for (uint8_t n = 0; n < 16; ++n)
        if (kTests[n] == code) {
            // The number is written only on a match, so a caller must not read it after false.
            number = n;
            return true;
        }
    return false;
}

bool CVynSwitcherMfgTest::TestCode(uint8_t number, uint32_t& code)
{
    if (number > 15)
        return false;
    code = kTests[number];
    return true;
}

// The root hands its members out through their own QueryInterface, so each answers its own id
// and passes every other id to the root.
template <class Iface> static HRESULT MemberQueryInterface(Iface* self, const CFUUIDBytes& own, CVynSwitcher* root, REFIID iid,
                                                    LPVOID* out)
{
    if (!out)
        return E_POINTER;
    // The own id is answered here because the root would return a different interface pointer; the
    // reference taken is counted on the root.
    if (VynIsEqualIID(iid, own)) {
        self->AddRef();
        *out = self;
        return S_OK;
    }
    return root->QueryInterface(iid, out);
}

HRESULT CVynSwitcherMfgTest::QueryInterface(REFIID iid, LPVOID* out)
{
    return MemberQueryInterface<IVynSwitcherMfgTest>(this, IID_IVynSwitcherMfgTest, mRoot, iid, out);
}
ULONG CVynSwitcherMfgTest::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherMfgTest::Release() { return mRoot->Release(); }

HRESULT CVynSwitcherMfgTest::PerformTest(uint32_t testCode, uint32_t value)
{
    uint8_t number;
    // An unknown code is refused before a message is built, so nothing is sent for it.
    if (!TestNumber(testCode, number))
        return E_INVALIDARG;
    return vyn_object::SendOutgoing<TyvAtomMfgDoTest>(mRoot, [&](TyvAtomMfgDoTest* a) {
        a->Set_test(number);
        a->Set_argument(value);
    });
}

void CVynSwitcherMfgTest::HandleRoutedAtom(uint32_t code, void* atom)
{
    if (code != VynFourCC("MfgR"))
        return;
    const uint8_t number = vyn_wire::U8(atom, 8);
    const uint32_t result = vyn_wire::U8(atom, 9);
    uint32_t testCode;
    // Numbers 6 and 13 ("lcda" and "hpic") stop here although they have codes, while 9 passes and
    // is announced as "lcds".
    if (!IsReported(number) || !TestCode(number, testCode))
        return;
    mSubscribers.NotifyAll([&](IVynSwitcherMfgTestCallback* cb) { cb->Notify(testCode, result); });
}

// ---------------------------------------------------------------------------------------------
// Save/recall

HRESULT CVynSwitcherSaveRecall::QueryInterface(REFIID iid, LPVOID* out)
{
    return MemberQueryInterface<IVynSwitcherSaveRecall>(this, IID_IVynSwitcherSaveRecall, mRoot, iid, out);
}
ULONG CVynSwitcherSaveRecall::AddRef() { return mRoot->AddRef(); }
ULONG CVynSwitcherSaveRecall::Release() { return mRoot->Release(); }

template <class A> HRESULT CVynSwitcherSaveRecall::SendSettings(uint32_t kind)
{
    // The kind is checked here for both Save and Clear; the message itself carries a fixed 0 and
    // not the kind.
    if (kind != kVynSaveRecallStartupState)
        return E_INVALIDARG;
    return vyn_object::SendOutgoing<A>(mRoot, [](A* a) { a->Set_settings(0); });
}

HRESULT CVynSwitcherSaveRecall::Save(uint32_t kind) { return SendSettings<TyvAtomSaveRecallSaveSettings>(kind); }
HRESULT CVynSwitcherSaveRecall::Clear(uint32_t kind) { return SendSettings<TyvAtomSaveRecallClearSettings>(kind); }

std::unique_ptr<VynFeature> VynCreateRootMember(VynFeatureKind kind, const VynFeatureArgs& args)
{
    if (!args.root)
        return nullptr;
    // A failed allocation gives null and an exception from a constructor is swallowed, so callers
    // have to handle a null result only.
    try {
        if (kind == VynFeatureKind::MfgTest)
            return std::unique_ptr<VynFeature>(new (std::nothrow) CVynSwitcherMfgTest(args));
        if (kind == VynFeatureKind::SaveRecall)
            return std::unique_ptr<VynFeature>(new (std::nothrow) CVynSwitcherSaveRecall(args));
    } catch (...) {
    }
    return nullptr;
}

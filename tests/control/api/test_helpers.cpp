// The Qt string helpers, COMPtr, the callback base and the meta type table.
#include "APIMediaPool.h"
#include "APIMetaTypes.h"
#include "COMPtr.h"
#include "IUnknownImpl.h"
#include "VynCommonQt.h"
#include "VynSwitcherAPI.h"

#include <QByteArray>
#include <QMetaType>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(CommonQt, StringsCrossBothWaysAsUtf8)
{
    for (const QString& text : {QString(), QString("Camera 1"), QString::fromUtf8("Kamera \xC3\xBC \xE2\x82\xAC \xF0\x9F\x8E\xA5")}) {
        CFStringRef s = nullptr;
        VynstringAllocateFromQString(&s, text);
        ASSERT_NE(s, nullptr);
        QString back = "old";
        VynstringToQString(s, back);
        EXPECT_EQ(back, text);
        CFRelease(s);
    }
    QString out = "kept?";
    VynstringToQString(nullptr, out);
    EXPECT_TRUE(out.isEmpty());
}

TEST(CommonQt, WideStringsHoldOneCodePointPerCharacter)
{
    const QString text = QString::fromUtf8("a\xC3\xA9\xF0\x9F\x8E\xA5z"); // the emoji is a surrogate pair in UTF-16
    const std::wstring w = QStringToStdWString(text);
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[2], wchar_t(0x1F3A5));
    EXPECT_EQ(StdWStringToQString(w), text);
    EXPECT_TRUE(QStringToStdWString(QString()).empty());
}

TEST(CommonQt, AdaptableStringOwnsWhatAGetterStores)
{
    CFStringRef kept = CFStringCreateWithCString(nullptr, "Name", kCFStringEncodingUTF8);
    {
        AdaptableString holder;
        CFStringRef* slot = holder;
        CFRetain(kept);
        *slot = kept; // as a library getter does
        EXPECT_EQ(CFGetRetainCount(kept), 2);
        EXPECT_EQ(QString(holder), QString("Name"));
        EXPECT_EQ(CFStringRef(holder), kept);
    }
    EXPECT_EQ(CFGetRetainCount(kept), 1);
    AdaptableString made(QString("Aux 2"));
    EXPECT_EQ(QString(made), QString("Aux 2"));
    CFRelease(kept);
}

struct Counted : IUnknownImpl<IVynSwitcherCallback> {
    static int alive;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t, uint32_t) override { return 0; }
};
int Counted::alive = 0;

TEST(CommonHelpers, CallbackBaseCountsAndDeletesAtZero)
{
    Counted* c = new Counted;
    EXPECT_EQ(c->AddRef(), 2u);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(c->QueryInterface(IID_IVynSwitcherCallback, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(c->Release(), 1u);
    EXPECT_EQ(Counted::alive, 1);
    c->Release();
    EXPECT_EQ(Counted::alive, 0);
}

TEST(CommonHelpers, COMPtrAddsOnCopyAndReleasesOnDestruction)
{
    Counted* c = new Counted; // count 1: ours
    {
        COMPtr<IVynSwitcherCallback> a(c); // 2
        COMPtr<IVynSwitcherCallback> b = a; // 3
        EXPECT_EQ(c->AddRef(), 4u);
        c->Release();
        COMPtr<IVynSwitcherCallback> moved = std::move(b); // still 3
        EXPECT_FALSE(b);
        EXPECT_EQ(moved.get(), c);
    }
    EXPECT_EQ(c->AddRef(), 2u);
    COMPtr<IVynSwitcherCallback> adopted = COMPtr<IVynSwitcherCallback>::adopt(c); // takes that reference
    EXPECT_EQ(adopted.detach(), c);
    c->Release();
    EXPECT_EQ(Counted::alive, 1);
    {
        COMPtr<IVynSwitcherCallback> q;
        EXPECT_FALSE(q.queryFrom(c, IID_IVynSwitcherCallback)); // a failed query leaves it empty
        EXPECT_FALSE(q);
    }
    c->Release();
    EXPECT_EQ(Counted::alive, 0);
}

} // namespace

// Qt's event queue and connection lists synchronise inside an uninstrumented QtCore, which
// ThreadSanitizer cannot see: queued calls handed over from a library thread look like races.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt5Core.so\n";
}

namespace {

// Every name stands for one type, and registering again (as every wrapper does) changes nothing.
TEST(MetaTypes, EachNameIsRegisteredOnceAsTheTypeItStandsFor)
{
    APIMetaTypes::registerAll();
    std::set<std::string> names;
    for (const APIMetaTypes::Entry& e : APIMetaTypes::entries()) {
        EXPECT_TRUE(names.insert(e.name).second) << e.name << " is listed twice";
        EXPECT_EQ(QMetaType::type(e.name), e.typeId) << e.name;
        EXPECT_EQ(QMetaType::sizeOf(e.typeId), e.size) << e.name;
    }
    EXPECT_EQ(QMetaType::type("VynSwitcherHash"), qMetaTypeId<VynSwitcherHash>());
    EXPECT_EQ(QMetaType::sizeOf(QMetaType::type("VynSwitcherHash")), 16);
    EXPECT_EQ(QMetaType::type("VynSwitcherInputId"), qMetaTypeId<int64_t>());
    EXPECT_EQ(QMetaType::type("COMPtr<IVynSwitcherFrame>"), qMetaTypeId<COMPtr<IVynSwitcherFrame>>());

    APIMetaTypes::registerAll();
    for (const APIMetaTypes::Entry& e : APIMetaTypes::entries())
        EXPECT_EQ(QMetaType::type(e.name), e.typeId) << e.name;
}

// A name Qt already holds as another type is reported by name, not left for Qt to abort on later.
TEST(MetaTypesDeathTest, ANameTakenByAnotherTypeIsNamed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            qRegisterMetaType<QByteArray>("VynSwitcherHash");
            APIMetaTypes::registerAll();
        },
        "VynSwitcherHash.*already registered as \"QByteArray\"");
}

} // namespace

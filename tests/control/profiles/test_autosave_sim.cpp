// Autosave against the simulated switcher with macros and cameras: a switcher left alone is
// saved once, and the passes after that neither write nor fetch the macros again.
#include "CameraControlModel.h"
#include "ProfileAutosave.h"
#include "ProfileClock.h"
#include "ProfileSimSupport.h"
#include "SimSession.h"
#include "TavOpInfo.h"
#include "TavOpWrapper.h"
#include "VynSwitcherInterfaceIds.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace profilesim;

namespace {

const QDateTime kStart(QDate(2026, 5, 14), QTime(9, 40, 0));

// Macro downloads the switcher was asked for ("FTSU" of kind 3).
size_t macroDownloads(sim::SimSwitcher& s)
{
    size_t n = 0;
    for (const auto& a : s.atoms(VynFourCC("FTSU")))
        if (a.bytes.size() > 16 && a.bytes[16] == 3)
            ++n;
    return n;
}

// One record of the first operation whose parameters all take "0".
std::vector<unsigned char> oneRecord()
{
    for (const TavOpInfo& info : kOpInfo) {
        if (!info.name)
            continue;
        const std::vector<std::string> texts(info.paramCount, "0");
        std::vector<uint16_t> lengths;
        if (!TavOpCreateLengths(info, texts, &lengths))
            continue;
        std::unique_ptr<TavOpWrapper> w(TavOpWrapperCreate(info.id, unsigned(lengths.size()), lengths.data()));
        bool set = w != nullptr;
        for (uint32_t i = 0; set && i < info.paramCount; ++i)
            set = w->setParameterValue(i, texts[i]);
        if (!set)
            continue;
        w->prepareForNetwork();
        return std::vector<unsigned char>(w->raw(), w->raw() + w->rawSize());
    }
    return {};
}

QStringList saves(const QString& day)
{
    return QDir(day).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
}

class AutosaveSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        now = kStart;
        base = beginAutosaveFolder(&now);
        ASSERT_FALSE(base.isEmpty()) << ProfileAutosaveTask::basePath().toStdString();
    }
    void TearDown() override
    {
        CameraControlModel::getInstance()->setSwitcher(nullptr);
        endAutosaveFolder(base);
    }

    QString base;
    QDateTime now;
};

TEST_F(AutosaveSim, AnIdleSwitcherWithMacrosAndCamerasIsSavedOnce)
{
    testsupport::SimSession s(sim::Topology::Large());
    ASSERT_TRUE(s.ok()) << s.error();
    COMPtr<IVynSwitcherMacroPool> pool;
    ASSERT_TRUE(pool.queryFrom(s.root(), IID_IVynSwitcherMacroPool));
    {
        // Two macros: one with a record, one empty.
        MacroTransfers transfers(pool.get());
        const std::vector<unsigned char> record = oneRecord();
        ASSERT_FALSE(record.empty());
        ASSERT_TRUE(transfers.upload(0, QStringLiteral("Opener"), QStringLiteral("starts the show"), record));
        ASSERT_TRUE(transfers.upload(3, QStringLiteral("Empty"), QString(), {}));
    }
    // The cameras of the camera-control model add their aperture and lock to every save.
    CameraControlModel* cameras = CameraControlModel::getInstance();
    cameras->setSwitcher(s.root());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !cameras->getVynModelAtIndex(0).isNull(); }));
    cameras->getVynModelAtIndex(0)->setApertureCoarse(0.25);
    // The cameras report their parameters as they come up: wait until two saves agree.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QByteArray previous;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            const QString path = scratch.filePath(QStringLiteral("settle.xml"));
            if (!saveFrom(s.root(), path, 60000))
                return false;
            const QByteArray bytes = readFile(path);
            const bool same = bytes == previous;
            previous = bytes;
            return same;
        },
        120000));

    const QString day = base + QStringLiteral("/2026-05-14");
    const size_t before = macroDownloads(s.sim());
    TestAutosave autosave;
    autosave.setEnabled(true);
    autosave.setSwitcher(s.root());
    ASSERT_TRUE(autosavePassEnded(autosave));
    ASSERT_EQ(saves(day), QStringList({"2026-05-14 09-40-00.xml"}));
    const QString first = day + QStringLiteral("/2026-05-14 09-40-00.xml");
    EXPECT_EQ(xsel(first, QStringLiteral("count(/Profile/MacroPool/Macro)")), QStringLiteral("2"));
    EXPECT_EQ(xsel(first, QStringLiteral("count(/Profile/MacroPool/Macro[@index='0']/Op)")), QStringLiteral("1"));
    EXPECT_GT(xsel(first, QStringLiteral("count(/Profile/CameraControl/Property[@property='ApertureCoarse'])")).toInt(), 0);
    EXPECT_EQ(macroDownloads(s.sim()), before + 2);

    for (int pass = 1; pass <= 2; ++pass) {
        now = kStart.addSecs(60 * pass);
        autosave.tryBegin();
        ASSERT_TRUE(autosavePassEnded(autosave)) << pass;
        EXPECT_EQ(saves(day), QStringList({"2026-05-14 09-40-00.xml"})) << pass;
    }
    EXPECT_EQ(macroDownloads(s.sim()), before + 2) << "the macros are fetched for the one save only";

    // A changed macro name is a change of state: the next pass saves it.
    ASSERT_EQ(pool->SetName(3, AdaptableString(QStringLiteral("Renamed"))), S_OK);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        AdaptableString name;
        return pool->GetName(3, name) == S_OK && QString(name) == QStringLiteral("Renamed");
    }));
    now = kStart.addSecs(180);
    autosave.tryBegin();
    ASSERT_TRUE(autosavePassEnded(autosave));
    EXPECT_EQ(saves(day), QStringList({"2026-05-14 09-40-00.xml", "2026-05-14 09-43-00.xml"}));
    autosave.setSwitcher(nullptr);
}

TEST_F(AutosaveSim, TheFirstPassAfterConnectingWaitsUntilTheCamerasReportTheirSettings)
{
    testsupport::SimSession s(sim::Topology::Large());
    ASSERT_TRUE(s.ok()) << s.error();
    CameraControlModel* cameras = CameraControlModel::getInstance();
    const QString day = base + QStringLiteral("/2026-05-14");
    TestAutosave autosave;
    autosave.setEnabled(true);
    autosave.setSwitcher(s.root());
    // The camera model takes the switcher after the profile menu, as the main window hands it on.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return autosave.isWaitingForState() || (!autosave.isPassRunning() && !saves(day).isEmpty()); }, 60000));
    cameras->setSwitcher(s.root());
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !autosave.isWaitingForState() && !autosave.isPassRunning() && !saves(day).isEmpty(); }, 60000));
    ASSERT_EQ(saves(day), QStringList({"2026-05-14 09-40-00.xml"}));

    // What the switcher holds once its cameras have reported: two saves in a row agree.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString settled = scratch.filePath(QStringLiteral("settled.xml"));
    QByteArray previous;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            if (!saveFrom(s.root(), settled, 60000))
                return false;
            const QByteArray bytes = readFile(settled);
            const bool same = bytes == previous;
            previous = bytes;
            return same;
        },
        120000));
    const QString first = day + QStringLiteral("/2026-05-14 09-40-00.xml");
    for (const char* expr : {"count(/Profile/CameraControl/Parameter)", "count(/Profile/CameraControl/Property)",
                             "count(/Profile/CameraControl//@*)"}) {
        EXPECT_EQ(xsel(first, QLatin1String(expr)), xsel(settled, QLatin1String(expr))) << expr;
    }
    EXPECT_NE(xsel(first, QStringLiteral("count(/Profile/CameraControl/Parameter)")), QStringLiteral("0"));
    for (int pass = 1; pass <= 2; ++pass) {
        now = kStart.addSecs(60 * pass);
        autosave.tryBegin();
        ASSERT_TRUE(autosavePassEnded(autosave)) << pass;
        EXPECT_EQ(saves(day), QStringList({"2026-05-14 09-40-00.xml"})) << pass;
    }
    autosave.setSwitcher(nullptr);
}

// An autosave folder that cannot be made (its place is held by a file, which stops root too) is
// said once a run, with the file named, however many passes fail; the file is left as it was.
TEST_F(AutosaveSim, ASaveThatCannotBeWrittenIsSaidOnce)
{
    testsupport::SimSession s(sim::Topology::T0(2));
    ASSERT_TRUE(s.ok()) << s.error();
    QDir().mkpath(QFileInfo(base).path());
    {
        QFile blocker(base);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder\n");
    }
    TestAutosave autosave;
    QStringList said;
    QObject::connect(&autosave, &ProfileAutosave::saveFailed, [&](const QString& error) { said << error; });
    autosave.setEnabled(true);
    autosave.setSwitcher(s.root());
    ASSERT_TRUE(autosavePassEnded(autosave));
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.first().contains(QDir::toNativeSeparators(base))) << said.first().toStdString();
    for (int pass = 1; pass <= 2; ++pass) {
        now = kStart.addSecs(60 * pass);
        autosave.tryBegin();
        ASSERT_TRUE(autosavePassEnded(autosave)) << pass;
    }
    EXPECT_EQ(said.size(), 1) << "said once a run";
    EXPECT_EQ(readFile(base), QByteArray("not a folder\n"));
    autosave.setSwitcher(nullptr);
    QFile::remove(base);
}

// A save that could not be written is followed, once a later pass writes its file, by one word
// that the autosave writes again, naming the file: the window's note goes with it.
TEST_F(AutosaveSim, ASaveWrittenAfterAFailureSaysTheFailureIsOver)
{
    testsupport::SimSession s(sim::Topology::T0(2));
    ASSERT_TRUE(s.ok()) << s.error();
    QDir().mkpath(QFileInfo(base).path());
    {
        QFile blocker(base);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder\n");
    }
    TestAutosave autosave;
    QStringList said, again;
    QObject::connect(&autosave, &ProfileAutosave::saveFailed, [&](const QString& error) { said << error; });
    QObject::connect(&autosave, &ProfileAutosave::savedAgain, [&](const QString& file) { again << file; });
    autosave.setEnabled(true);
    autosave.setSwitcher(s.root());
    ASSERT_TRUE(autosavePassEnded(autosave));
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(again.isEmpty());
    ASSERT_TRUE(QFile::remove(base));
    const QString day = base + "/2026-05-14";
    for (int pass = 1; pass <= 2; ++pass) {
        now = kStart.addSecs(60 * pass);
        autosave.tryBegin();
        ASSERT_TRUE(autosavePassEnded(autosave)) << pass;
    }
    ASSERT_EQ(saves(day), QStringList({"2026-05-14 09-41-00.xml"}));
    EXPECT_EQ(again, QStringList({QDir::toNativeSeparators(day + "/2026-05-14 09-41-00.xml")})) << "said once";
    EXPECT_EQ(said.size(), 1);
    autosave.setSwitcher(nullptr);
}

// A failure met while the newest save could not be read, then the folder back with that save
// holding the switcher's state as it is: the next pass writes all the same, so the failure is
// known to be over and said so.
TEST_F(AutosaveSim, AFailureIsSaidOverWhenTheStateMatchesTheNewestSave)
{
    testsupport::SimSession s(sim::Topology::T0(2));
    ASSERT_TRUE(s.ok()) << s.error();
    TestAutosave autosave;
    QStringList said, again;
    QObject::connect(&autosave, &ProfileAutosave::saveFailed, [&](const QString& error) { said << error; });
    QObject::connect(&autosave, &ProfileAutosave::savedAgain, [&](const QString& file) { again << file; });
    autosave.setEnabled(true);
    autosave.setSwitcher(s.root());
    ASSERT_TRUE(autosavePassEnded(autosave));
    const QString day = base + "/2026-05-14";
    ASSERT_EQ(saves(day), QStringList({"2026-05-14 09-40-00.xml"}));

    // The folder moved away and a file in its place: no comparison base, and the save fails.
    const QString away = base + ".away";
    ASSERT_TRUE(QDir().rename(base, away));
    {
        QFile blocker(base);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder\n");
    }
    now = kStart.addSecs(60);
    autosave.tryBegin();
    ASSERT_TRUE(autosavePassEnded(autosave));
    ASSERT_EQ(said.size(), 1);

    ASSERT_TRUE(QFile::remove(base));
    ASSERT_TRUE(QDir().rename(away, base));
    now = kStart.addSecs(120);
    autosave.tryBegin();
    ASSERT_TRUE(autosavePassEnded(autosave));
    EXPECT_EQ(saves(day), QStringList({"2026-05-14 09-40-00.xml", "2026-05-14 09-42-00.xml"}));
    EXPECT_EQ(again, QStringList({QDir::toNativeSeparators(day + "/2026-05-14 09-42-00.xml")}))
        << "the failure was not said to be over";
    autosave.setSwitcher(nullptr);
}

} // namespace

// The setup utility's window with the real plug-ins loaded from the build tree, as the program
// loads them, and a simulated device of each plug-in on loopback: a card opened from the
// device's tile and given a live edit, then the window closed (and deleted, as the program does
// once its loop ends). Each case runs in a process of its own: the plug-ins stay loaded once
// loaded, and a double free ends the process.
#include "AdminUtilityWindow.h"
#include "AppSettingsStore.h"
#include "BonjourDevice.h"
#include "CommonGui.h"
#include "FakeDNSSD.h"
#include "PluginLoading.h"
#include "SimLegacyUnit.h"
#include "SimSetupDevice.h"
#include "SingleApplication.h"
#include "UtilityRun.h"
#include "VisibleDevice.h"

#include "AnotherBlockClient.h"
#include "OwnLoopback.h"
#include "OwnProcess.h"
#include "Waits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

using testsupport::waitUntil;

namespace {

enum class Kind { Switcher, FerryLink };

struct Case {
    const char* name;
    Kind kind;
    // The live slider of the card, told by its range, and the setting it changes on the device.
    int minimum;
    int maximum;
    const char* block;
    const char* key;
    const char* row; // the setting as its row names it
    // Another live slider (0, 0 for none), its row and its setting's key in the same block.
    int otherMinimum;
    int otherMaximum;
    const char* otherRow;
    const char* otherKey;
};

const Case kCases[] = {
    {"switcher, Button Brightness", Kind::Switcher, 1, 100, "IXOR MINI PANEL SETTINGS", "Button led backlight level",
     "Button Brightness", 0, 0, nullptr, nullptr},
    {"Ferry Link, Lines", Kind::FerryLink, -540, 540, "REFERENCE", "Line Offset", "Lines", -960, 960, "Pixels",
     "Pixel Offset"},
};

// The record the add-by-address dialog gives for the simulated device (its DNS-SD answer).
BonjourInfo recordOf(Kind kind, const SetupSim::SimSetupDevice& sim)
{
    BonjourInfo info;
    info.domain = "local.";
    info.hostName = QHostAddress(sim.address()).toString().toStdString();
    info.port = sim.port();
    if (kind == Kind::Switcher) {
        info.name = "Sim Switcher";
        info.type = "_corvane._tcp";
        info.text = {{"txtvers", "1"}, {"class", "IxorSwitcher"}, {"name", "Corvane IXOR Extreme"},
                     {"product id", "5105"}, {"unique id", "5153494d000000000000000000000001"},
                     {"release version", "8.10"}};
    } else {
        info.name = "Ferry Link Sim";
        info.type = "_vyn_blockcfg._tcp";
        info.text = {{"txtvers", "1"}, {"class", "FerryLink"}, {"name", "Ferry Link Sim"}, {"product id", "5301"},
                     {"unique id", "464c4e4b0001"}};
    }
    return info;
}

// The product cards over the window, of whichever plug-in.
QList<QWidget*> cardsOf(const QMainWindow& window)
{
    QList<QWidget*> cards;
    for (QObject* child : window.children())
        if (child->isWidgetType() && child->inherits("ProductCardBase"))
            cards << static_cast<QWidget*>(child);
    return cards;
}

QSlider* sliderOf(QWidget* card, int minimum, int maximum)
{
    for (QSlider* slider : card->findChildren<QSlider*>())
        if (slider->minimum() == minimum && slider->maximum() == maximum && slider->isEnabled())
            return slider;
    return nullptr;
}

QSlider* liveSlider(QWidget* card, const Case& c) { return sliderOf(card, c.minimum, c.maximum); }

// The window with every plug-in, the device's tile and its card open: the card's live slider.
QSlider* openCard(AdminUtilityWindow& window, const BonjourInfo& record, const Case& c)
{
    // The build tree's plug-in folders, as the program inside the build finds them.
    QStringList folders;
    for (const QFileInfo& sub : QDir(QStringLiteral(IXOR_SETUP_PLUGIN_DIR)).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders << sub.absoluteFilePath();
    EXPECT_EQ(loadPlugins(folders, window).size(), 3);
    window.show();
    if (!waitUntil([&] { return window.started(); }))
        return nullptr;
    window.newDeviceAddedByIP(record);
    if (!waitUntil([&] { return window.deviceList().numberOfDevice() == 1; })) {
        ADD_FAILURE() << "no tile";
        return nullptr;
    }
    window.showDevice(window.deviceList().deviceAt(0));
    QSlider* slider = nullptr;
    waitUntil([&] {
        const QList<QWidget*> cards = cardsOf(window);
        slider = cards.size() == 1 ? liveSlider(cards.front(), c) : nullptr;
        return slider != nullptr;
    }, 15000);
    EXPECT_TRUE(slider) << "the card's settings page with its live slider";
    return slider;
}

// What every case runs in its process: the application, the device of the case and the window.
struct Run {
    // `key`: the application is the utility's own one-instance application under that key.
    explicit Run(const Case& c, const QString& key = QString())
        : app(key.isEmpty() ? new QApplication(argc, argv) : new SingleApplication(argc, argv, key)), kind(c.kind)
    {
        EXPECT_TRUE(CommonGui::registerFonts());
        FakeDNSSD::install();
        EXPECT_TRUE(settings.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        if (c.kind == Kind::Switcher) {
            sim.enableSwitcher(0x5105, "IXOR Extreme");
        } else {
            sim.enableFerryLink();
            sim.setVersion("3c4d5e01", "0100");
        }
        started = testsupport::startOnOwnLoopback(sim, 83, 9977);
        EXPECT_TRUE(started);
    }
    ~Run()
    {
        delete window;
        // What the families left behind goes before the application does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The one-instance application's key files and socket, in a folder of the run's own that goes
    // after the application: a key another program's segment holds already leaves its file.
    struct OwnTempPath {
        OwnTempPath() { qputenv("TMPDIR", dir.path().toLocal8Bit()); }
        ~OwnTempPath() { qputenv("TMPDIR", before); }
        const QByteArray before = qgetenv("TMPDIR");
        QTemporaryDir dir;
    } temp;
    int argc = 1;
    char name[17] = "setup-host-cards";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    Kind kind;
    QTemporaryDir settings;
    SetupSim::SimSetupDevice sim{"1.0"};
    bool started = false;
    AdminUtilityWindow* window = new AdminUtilityWindow;
};

// Another value of the slider than the one it shows.
int otherValue(const QSlider* slider, int step)
{
    return slider->value() + step <= slider->maximum() ? slider->value() + step : slider->value() - step;
}

// What the utility writes on standard error through Qt's messages, kept for the case to read.
struct Messages {
    Messages()
    {
        lines().clear();
        previous() = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            lines() << text;
            if (previous())
                previous()(type, context, text);
        });
    }
    ~Messages() { qInstallMessageHandler(previous()); }
    static QStringList& lines()
    {
        static QStringList kept;
        return kept;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    QString all() const { return lines().join(QLatin1Char('\n')); }
};

// Standard error names a setting whose put-back the device did not confirm, or refused.
bool namesAPutBackNotTaken(const QString& all)
{
    return all.contains(QStringLiteral("Not confirmed as put back")) || all.contains(QStringLiteral("refused to put"));
}

// How the device answers once the window closes.
enum class Answers { AtOnce, Slowly, Never };

void closeWithALiveEdit(const Case& c, Answers answers)
{
    Run run(c);
    ASSERT_TRUE(run.started);
    const std::string before = run.sim.stateValue(c.block, c.key);
    ASSERT_FALSE(before.empty());
    QSlider* slider = openCard(*run.window, recordOf(c.kind, run.sim), c);
    ASSERT_TRUE(slider);
    const int edited = otherValue(slider, 7);
    slider->setValue(edited);
    ASSERT_TRUE(waitUntil([&] { return run.sim.stateValue(c.block, c.key) == std::to_string(edited); }))
        << "the live edit reaches the device";

    run.sim.faults().answerDelayMs = answers == Answers::Slowly ? 1500 : 0;
    run.sim.faults().dropAnswers = answers == Answers::Never;
    if (answers == Answers::Never) {
        // A second edit waits for its answer when the window closes.
        run.sim.clearTranscript();
        slider->setValue(otherValue(slider, 3));
        ASSERT_TRUE(waitUntil([&] { return !run.sim.received().empty(); }));
    }
    QElapsedTimer clock;
    clock.start();
    const Messages messages;
    EXPECT_TRUE(run.window->close());
    EXPECT_TRUE(cardsOf(*run.window).isEmpty());
    if (answers == Answers::Never) {
        // The unanswered revert ends the connection within the protocol's answer time-out.
        EXPECT_LT(clock.elapsed(), 6000) << "the close does not wait its whole bound";
        EXPECT_TRUE(messages.all().contains(QStringLiteral("Not confirmed as put back: the device had not answered "
                                                           "when the card closed, and may still take the put-back: %1.")
                                                .arg(QLatin1String(c.row))))
            << "standard error names the setting left on the device:\n"
            << messages.all().toStdString();
        return;
    }
    EXPECT_FALSE(namesAPutBackNotTaken(messages.all())) << messages.all().toStdString();
    EXPECT_LT(clock.elapsed(), 6000) << "the card closed by itself";
    EXPECT_EQ(run.sim.stateValue(c.block, c.key), before) << "the device is as the card found it";
}

QAbstractButton* buttonOf(QWidget* card, const QString& text)
{
    for (QAbstractButton* button : card->findChildren<QAbstractButton*>())
        if (button->text() == text && button->isVisible())
            return button;
    return nullptr;
}

void editAfterCancel(const Case& c)
{
    Run run(c);
    ASSERT_TRUE(run.started);
    const std::string before = run.sim.stateValue(c.block, c.key);
    QSlider* slider = openCard(*run.window, recordOf(c.kind, run.sim), c);
    ASSERT_TRUE(slider);
    QPointer<QWidget> card = cardsOf(*run.window).value(0);
    const int edited = otherValue(slider, 7);
    slider->setValue(edited);
    ASSERT_TRUE(waitUntil([&] { return run.sim.stateValue(c.block, c.key) == std::to_string(edited); }));

    run.sim.faults().answerDelayMs = 800;
    QAbstractButton* cancel = buttonOf(card, QStringLiteral("Cancel"));
    QAbstractButton* save = buttonOf(card, QStringLiteral("Save"));
    ASSERT_TRUE(cancel && save);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(card) << "the device answers slowly: the card is still putting it back";
    // The operator types another value into the slider's field and presses Save.
    auto* field = slider->parentWidget()->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    const std::string typed = std::to_string(otherValue(slider, 13));
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromStdString(typed));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(save->isEnabled()) << "no Save is taken and dropped";
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !card; }, 15000));
    EXPECT_EQ(run.sim.stateValue(c.block, c.key), before) << "the device is put back";
    for (const auto& block : run.sim.received())
        for (const auto& kv : block.keyValues())
            EXPECT_FALSE(kv.first == c.key && kv.second == typed) << "the edit after Cancel reached the device";
}

// The line of the card's settings page that holds `text`; empty when none is on show.
QString shownLineWith(QWidget* card, const QString& text)
{
    for (QLabel* label : card->findChildren<QLabel*>())
        if (label->isVisible() && label->text().contains(text))
            return label->text();
    return QString();
}

void editsLostWithTheConnection(const Case& c)
{
    Run run(c);
    ASSERT_TRUE(run.started);
    QSlider* slider = openCard(*run.window, recordOf(c.kind, run.sim), c);
    ASSERT_TRUE(slider);
    QPointer<QWidget> card = cardsOf(*run.window).value(0);
    QSlider* other = c.otherRow ? sliderOf(card, c.otherMinimum, c.otherMaximum) : nullptr;
    ASSERT_TRUE(other || !c.otherRow);

    // The device holds back its answers; the first edit is sent, the other waits behind it.
    run.sim.faults().answerDelayMs = 60000;
    run.sim.clearTranscript();
    slider->setValue(otherValue(slider, 7));
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& block : run.sim.received())
            for (const auto& kv : block.keyValues())
                if (kv.first == c.key)
                    return true;
        return false;
    })) << "the first edit is on its way";
    if (other)
        other->setValue(otherValue(other, 5));
    const uint16_t port = run.sim.port();
    run.sim.stop();
    ASSERT_TRUE(waitUntil([&] { return card && !liveSlider(card, c); }, 15000)) << "the page goes with the connection";
    run.sim.faults().answerDelayMs = 0;
    ASSERT_TRUE(run.sim.start(port));
    // The connection-lost dialog's Close connects again.
    QAbstractButton* close = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QAbstractButton* button : run.window->findChildren<QAbstractButton*>())
            if (button->text() == QStringLiteral("Close") && button->isVisible())
                close = button;
        return close != nullptr;
    }));
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return card && liveSlider(card, c); }, 15000)) << "a new page";
    const QString note = shownLineWith(card, QStringLiteral("they were dropped: "));
    ASSERT_FALSE(note.isEmpty()) << "the new page names the edits dropped";
    EXPECT_TRUE(note.contains(QLatin1String(c.row))) << note.toStdString();
    if (c.otherRow) {
        EXPECT_TRUE(note.contains(QLatin1String(c.otherRow))) << "queued: " << note.toStdString();
    }
}

// A legacy unit over the network: its card changes nothing before Save (name and network settings
// are changed over USB only). The window closed over its card goes without a fault.
void closeOverALegacyCard()
{
    int argc = 1;
    char name[] = "setup-host-cards";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ASSERT_TRUE(CommonGui::registerFonts());
    FakeDNSSD::install();
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    SetupSim::SimLegacyUnit::Options options;
    options.productId = 0x6311;
    struct Unit {
        SetupSim::SimLegacyUnit::Options options;
        std::unique_ptr<SetupSim::SimLegacyUnit> sim;
        void setAddress(uint32_t address) { options.address = address; }
        bool start(uint16_t port)
        {
            sim = std::make_unique<SetupSim::SimLegacyUnit>(options);
            return sim->start(port) && sim->startDnsSd();
        }
    } unit{options, nullptr};
    ASSERT_TRUE(testsupport::startOnOwnLoopback(unit, 84, uint16_t(9994)));
    BonjourInfo info;
    info.name = "Legacy Sim";
    info.type = "_corvane._tcp";
    info.domain = "local.";
    info.hostName = QHostAddress(unit.options.address).toString().toStdString();
    info.port = unit.sim->unit().port();
    for (const QString& pair : unit.sim->txt())
        info.text[pair.section(QLatin1Char('='), 0, 0).toStdString()] = pair.section(QLatin1Char('='), 1).toStdString();

    auto* window = new AdminUtilityWindow;
    QStringList folders;
    for (const QFileInfo& sub : QDir(QStringLiteral(IXOR_SETUP_PLUGIN_DIR)).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders << sub.absoluteFilePath();
    EXPECT_EQ(loadPlugins(folders, *window).size(), 3);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->started(); }));
    window->newDeviceAddedByIP(info);
    ASSERT_TRUE(waitUntil([&] { return window->deviceList().numberOfDevice() == 1; }));
    window->showDevice(window->deviceList().deviceAt(0));
    ASSERT_TRUE(waitUntil([&] {
        const QList<QWidget*> cards = cardsOf(*window);
        return cards.size() == 1 && buttonOf(cards.front(), QStringLiteral("Save"));
    }, 15000)) << "the legacy unit's settings page";
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(cardsOf(*window).isEmpty());
    delete window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The card's live sliders given an edit each (the other one where the card has it), the device
// then answering slowly: what each setting held before.
std::vector<std::pair<std::string, std::string>> editSlowly(Run& run, const Case& c)
{
    std::vector<std::pair<std::string, std::string>> before;
    QSlider* slider = openCard(*run.window, recordOf(c.kind, run.sim), c);
    if (!slider)
        return before;
    QWidget* card = cardsOf(*run.window).value(0);
    QSlider* other = c.otherRow ? sliderOf(card, c.otherMinimum, c.otherMaximum) : nullptr;
    EXPECT_TRUE(other || !c.otherRow);
    for (const auto& edit : {std::make_pair(slider, c.key), std::make_pair(other, c.otherKey)}) {
        if (!edit.first)
            continue;
        before.emplace_back(edit.second, run.sim.stateValue(c.block, edit.second));
        const int edited = otherValue(edit.first, 7);
        edit.first->setValue(edited);
        EXPECT_TRUE(waitUntil([&] { return run.sim.stateValue(c.block, edit.second) == std::to_string(edited); }))
            << "the live edit of " << edit.second << " reaches the device";
    }
    // Each block of the put-back waits for its answer: the second is still queued a while.
    run.sim.faults().answerDelayMs = 700;
    return before;
}

void expectPutBack(const Run& run, const Case& c, const std::vector<std::pair<std::string, std::string>>& before)
{
    for (const auto& setting : before)
        EXPECT_EQ(run.sim.stateValue(c.block, setting.first), setting.second) << setting.first << " is put back";
}

// A termination signal (and, 0.2 s later while the put-back runs, another) ends the utility's run:
// the window closes as a user's close does and the device is as the card found it.
void endedBySignals(const Case& c, int first, int second)
{
    Run run(c, QStringLiteral("setup-host-cards-%1").arg(::getpid()));
    ASSERT_TRUE(run.started);
    const auto before = editSlowly(run, c);
    ASSERT_FALSE(before.empty());
    QTimer::singleShot(0, [first] { ::kill(::getpid(), first); });
    if (second) {
        // Once the put-back is under way.
        QTimer::singleShot(200, [second] { ::kill(::getpid(), second); });
    }
    auto* app = static_cast<SingleApplication*>(run.app.get());
    const int code = runUtility(*app, *run.window);
    EXPECT_EQ(code, first);
    EXPECT_TRUE(cardsOf(*run.window).isEmpty());
    EXPECT_FALSE(run.window->isVisible());
    expectPutBack(run, c, before);
}

// The window system asks the window to close twice, 0.2 s apart (Alt+F4 pressed twice): the second
// request waits for the put-back the first started.
void closedTwice(const Case& c)
{
    Run run(c);
    ASSERT_TRUE(run.started);
    const auto before = editSlowly(run, c);
    ASSERT_FALSE(before.empty());
    QWindow* handle = run.window->windowHandle();
    ASSERT_TRUE(handle);
    bool secondAccepted = true;
    QTimer::singleShot(200, [&] {
        QCloseEvent again;
        QCoreApplication::sendEvent(handle, &again);
        secondAccepted = again.isAccepted();
    });
    QCloseEvent close;
    QCoreApplication::sendEvent(handle, &close);
    EXPECT_TRUE(close.isAccepted());
    EXPECT_FALSE(secondAccepted) << "the second request is refused while the device is put back";
    EXPECT_TRUE(cardsOf(*run.window).isEmpty());
    expectPutBack(run, c, before);
}

// The ways the utility ends with a card open: the window's close (Alt+F4) or a signal.
struct Ending {
    const char* name;
    int signal; // 0: the window's close
};
const Ending kEndings[] = {{"the window's close", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};

// Runs the utility until the ending ends it; the card's put-back is over when this returns.
void endThe(Run& run, const Ending& ending)
{
    if (!ending.signal) {
        EXPECT_TRUE(run.window->close());
        return;
    }
    QTimer::singleShot(0, [&ending] { ::kill(::getpid(), ending.signal); });
    EXPECT_EQ(runUtility(*static_cast<SingleApplication*>(run.app.get()), *run.window), ending.signal);
}

// A visible button of the card with one of the texts that is not checked.
QAbstractButton* uncheckedButton(QWidget* card, const QStringList& texts)
{
    for (QAbstractButton* button : card->findChildren<QAbstractButton*>())
        if (texts.contains(button->text()) && button->isVisibleTo(card) && !button->isChecked())
            return button;
    return nullptr;
}

bool receivedKey(const SetupSim::SimSetupDevice& sim, const char* key)
{
    for (const auto& block : sim.received())
        for (const auto& kv : block.keyValues())
            if (kv.first == key)
                return true;
    return false;
}

// Ferry Link on a device that takes two seconds to answer: Lines sent, Return Audio queued behind
// it before Lines is answered, then the utility ends: both are put back, the one queued behind the
// unanswered edit included, and nothing is named as left on the device.
void putBackBehindAnUnansweredEdit(const Ending& ending)
{
    const Case& c = kCases[1];
    Run run(c, QStringLiteral("setup-host-cards-%1").arg(::getpid()));
    ASSERT_TRUE(run.started);
    const std::string lines = run.sim.stateValue("REFERENCE", "Line Offset");
    const std::string talkback = run.sim.stateValue("STREAM SETTINGS", "Talkback Channels");
    ASSERT_FALSE(lines.empty() || talkback.empty());
    QSlider* slider = openCard(*run.window, recordOf(c.kind, run.sim), c);
    ASSERT_TRUE(slider);
    QWidget* card = cardsOf(*run.window).value(0);
    QAbstractButton* returnAudio = uncheckedButton(
        card, {QStringLiteral("1 and 2 program audio"), QStringLiteral("13 and 14 engineering audio")});
    ASSERT_TRUE(returnAudio) << "a Return Audio choice the device does not hold";

    run.sim.faults().answerDelayMs = 1800;
    run.sim.clearTranscript();
    slider->setValue(otherValue(slider, 7));
    ASSERT_TRUE(waitUntil([&] { return receivedKey(run.sim, "Line Offset"); })) << "Lines is on its way";
    returnAudio->click();
    ASSERT_FALSE(receivedKey(run.sim, "Talkback Channels")) << "Return Audio waits behind the unanswered Lines";
    const Messages messages;
    endThe(run, ending);
    EXPECT_TRUE(cardsOf(*run.window).isEmpty());
    EXPECT_EQ(run.sim.stateValue("REFERENCE", "Line Offset"), lines) << "Lines is put back";
    EXPECT_EQ(run.sim.stateValue("STREAM SETTINGS", "Talkback Channels"), talkback)
        << "Return Audio, queued behind Lines, is put back";
    EXPECT_FALSE(namesAPutBackNotTaken(messages.all())) << messages.all().toStdString();
}

// The switcher on a slowed device: Mobile and Cut Bus staged, Save, and the utility ends once the
// first block of the priority pair has reached the device: the pair is completed, the switching
// mode is not sent, and standard error says both.
void endedDuringASwitcherSave(const Ending& ending)
{
    const Case& c = kCases[0];
    Run run(c, QStringLiteral("setup-host-cards-%1").arg(::getpid()));
    ASSERT_TRUE(run.started);
    const std::string mode = run.sim.stateValue("IXOR MINI PANEL SETTINGS", "Switching Mode");
    ASSERT_TRUE(openCard(*run.window, recordOf(c.kind, run.sim), c));
    QWidget* card = cardsOf(*run.window).value(0);
    QAbstractButton* mobile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        mobile = uncheckedButton(card, {QStringLiteral("Mobile")});
        return mobile && mobile->isEnabled();
    })) << "the connection priority as the device reports it";
    QAbstractButton* cutBus = uncheckedButton(card, {QStringLiteral("Cut Bus")});
    QAbstractButton* save = buttonOf(card, QStringLiteral("Save"));
    ASSERT_TRUE(cutBus && save);
    mobile->click();
    cutBus->click();
    run.sim.faults().answerDelayMs = 1500;
    run.sim.clearTranscript();
    save->click();
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& block : run.sim.received())
            if (block.name() == "NETWORK INTERFACE 0")
                return true;
        return false;
    })) << "the first half of the priority pair is on its way";
    const Messages messages;
    endThe(run, ending);
    EXPECT_TRUE(cardsOf(*run.window).isEmpty());
    EXPECT_EQ(run.sim.stateValue("NETWORK INTERFACE 1", "Priority"), "1") << "the pair is completed";
    EXPECT_EQ(run.sim.stateValue("IXOR MINI PANEL SETTINGS", "Switching Mode"), mode) << "Switching Mode is not sent";
    for (const char* line :
         {"Connection Priority had been partly handed to the device when Cancel came; the rest was sent to complete it.",
          "The device took these changes: Connection Priority.", "These changes were not sent: Switching Mode."})
        EXPECT_TRUE(messages.all().contains(QLatin1String(line)))
            << "standard error says: " << line << "\n" << messages.all().toStdString();
}

// The line edit of the card's row with the caption ("Name:").
QLineEdit* fieldOf(QWidget* card, const QString& caption)
{
    for (QLabel* label : card->findChildren<QLabel*>())
        if (label->text() == caption && label->parentWidget())
            if (auto* field = label->parentWidget()->findChild<QLineEdit*>())
                return field;
    return nullptr;
}

// The changes the card's settings page has sent and the device not yet answered; -1 without a page.
int changesInFlight(QWidget* card)
{
    for (QWidget* child : card->findChildren<QWidget*>())
        if (child->inherits("KavoSettingsPage")) {
            int count = -1;
            QMetaObject::invokeMethod(child, "watchedChangesInFlight", Qt::DirectConnection, Q_RETURN_ARG(int, count));
            return count;
        }
    return -1;
}

// Typed into the field as the operator does, the edit ended with Tab.
void typeAndTab(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
}

// The lines of standard error that start with the text.
QStringList linesStartingWith(const QString& all, const QString& start)
{
    QStringList found;
    for (const QString& line : all.split(QLatin1Char('\n')))
        if (line.contains(start))
            found << line;
    return found;
}

// Ferry Link: Lines typed and ended with Tab (the device confirms it), then a new Name, Save, and the
// utility ends while the Name waits for its answer (with `cancelFirst`, once Cancel has stopped the
// Save): the device keeps the Name standard error says it took, and Lines, changed before the
// Save, is put back; nothing is named as left on the device.
void endedDuringASaveAfterALiveEdit(const Ending& ending, bool cancelFirst, bool anotherClientSince = false)
{
    const Case& c = kCases[1];
    Run run(c, QStringLiteral("setup-host-cards-%1").arg(::getpid()));
    ASSERT_TRUE(run.started);
    const std::string lines = run.sim.stateValue("REFERENCE", "Line Offset");
    ASSERT_NE(lines, "77");
    QSlider* slider = openCard(*run.window, recordOf(c.kind, run.sim), c);
    ASSERT_TRUE(slider);
    QWidget* card = cardsOf(*run.window).value(0);
    auto* linesField = slider->parentWidget()->findChild<QLineEdit*>();
    QLineEdit* name = fieldOf(card, QStringLiteral("Name:"));
    QAbstractButton* save = buttonOf(card, QStringLiteral("Save"));
    ASSERT_TRUE(linesField && name && save);
    run.sim.clearTranscript();
    typeAndTab(linesField, QStringLiteral("77"));
    // The device's answer to Lines comes before Save: the edit is confirmed.
    ASSERT_TRUE(waitUntil([&] {
        return run.sim.stateValue("REFERENCE", "Line Offset") == "77" && changesInFlight(card) == 0;
    })) << "the device confirms Lines";
    const std::string theirs = "200";
    if (anotherClientSince) {
        std::string why;
        ASSERT_TRUE(testsupport::setAsAnotherClient(run.sim.address(), run.sim.port(), "REFERENCE", "Line Offset",
                                                    theirs, &why))
            << why;
        ASSERT_TRUE(waitUntil([&] { return slider->value() == 200; })) << "the card shows the other client's Lines";
    }
    run.sim.faults().answerDelayMs = 700;
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Ended During Save"));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return receivedKey(run.sim, "Label"); })) << "the Name is on its way";
    if (cancelFirst) {
        QAbstractButton* cancel = buttonOf(card, QStringLiteral("Cancel"));
        ASSERT_TRUE(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
    }
    const Messages messages;
    endThe(run, ending);
    EXPECT_TRUE(cardsOf(*run.window).isEmpty());
    EXPECT_EQ(run.sim.stateValue("IDENTITY", "Label"), "Ended During Save") << "the Name the device took stays";
    EXPECT_TRUE(messages.all().contains(QStringLiteral("The device took these changes: Name.")))
        << messages.all().toStdString();
    EXPECT_FALSE(namesAPutBackNotTaken(messages.all())) << messages.all().toStdString();
    const QString back = QStringLiteral("The card puts back what it changed on the device before: Lines.");
    if (!anotherClientSince) {
        EXPECT_EQ(run.sim.stateValue("REFERENCE", "Line Offset"), lines) << "Lines is put back";
        EXPECT_TRUE(messages.all().contains(back)) << messages.all().toStdString();
        return;
    }
    EXPECT_EQ(run.sim.stateValue("REFERENCE", "Line Offset"), theirs) << "the other client's Lines stays";
    EXPECT_FALSE(messages.all().contains(back)) << "nothing says Lines goes back:\n" << messages.all().toStdString();
    EXPECT_TRUE(messages.all().contains(QStringLiteral("Left as another client set it: Lines.")))
        << messages.all().toStdString();
}

// Ferry Link answering in 1.5 s: Lines sent, Pixels and Return Audio changed while it waits for its
// answer, the utility ends, and the device answers Lines and then stops answering: the next change
// reaches it unanswered, the last never does. Standard error names as not put back the two the
// device may hold, and not the third.
void endedAsTheDeviceStopsAnswering(const Ending& ending)
{
    const Case& c = kCases[1];
    Run run(c, QStringLiteral("setup-host-cards-%1").arg(::getpid()));
    ASSERT_TRUE(run.started);
    struct Setting {
        const char* block;
        const char* key;
        const char* row;
        std::string before;
    };
    std::vector<Setting> settings = {{"REFERENCE", "Line Offset", "Lines", {}},
                                     {"REFERENCE", "Pixel Offset", "Pixels", {}},
                                     {"STREAM SETTINGS", "Talkback Channels", "Return Audio", {}}};
    for (Setting& setting : settings)
        setting.before = run.sim.stateValue(setting.block, setting.key);
    QSlider* slider = openCard(*run.window, recordOf(c.kind, run.sim), c);
    ASSERT_TRUE(slider);
    QWidget* card = cardsOf(*run.window).value(0);
    QSlider* pixels = sliderOf(card, c.otherMinimum, c.otherMaximum);
    QAbstractButton* returnAudio = uncheckedButton(
        card, {QStringLiteral("1 and 2 program audio"), QStringLiteral("13 and 14 engineering audio")});
    ASSERT_TRUE(pixels && returnAudio);
    run.sim.faults().answerDelayMs = 1500;
    run.sim.clearTranscript();
    slider->setValue(otherValue(slider, 7));
    ASSERT_TRUE(waitUntil([&] { return receivedKey(run.sim, "Line Offset"); })) << "Lines is on its way";
    // Its answer is on the way; the device answers nothing after it.
    run.sim.faults().dropAnswers = true;
    pixels->setValue(otherValue(pixels, 5));
    returnAudio->click();
    auto reached = [&] {
        QStringList rows;
        for (const Setting& setting : settings)
            if (receivedKey(run.sim, setting.key))
                rows << QLatin1String(setting.row);
        return rows;
    };
    const Messages messages;
    endThe(run, ending);
    EXPECT_TRUE(cardsOf(*run.window).isEmpty());
    const QStringList held = reached();
    ASSERT_EQ(held.size(), 2) << held.join(", ").toStdString();
    const QStringList named = linesStartingWith(messages.all(), QStringLiteral("Not confirmed as put back"));
    ASSERT_EQ(named.size(), 1) << messages.all().toStdString();
    const QString list = named.front().section(QStringLiteral("put-back: "), 1);
    QStringList names = list.left(list.size() - 1).split(QStringLiteral(", "));
    names.sort();
    QStringList expected = held;
    expected.sort();
    EXPECT_EQ(names.join(", ").toStdString(), expected.join(", ").toStdString())
        << "the two the device may hold, and only those: " << named.front().toStdString();
    for (const Setting& setting : settings)
        if (!held.contains(QLatin1String(setting.row))) {
            EXPECT_EQ(run.sim.stateValue(setting.block, setting.key), setting.before)
                << setting.row << " never reached the device";
        }
}

// How the device answers a slider held while its first step waits 500 ms for an answer, and when
// the utility ends.
enum class HeldAnswers {
    Always,        // every block, the put-back included; the end comes while the newest step waits
    RefusesFirst,  // refuses the first step and answers nothing after it; the end comes while the
                   // newest step waits
    TakesNewest,   // the same, but the end comes once the newest step, sent at the refusal, has
                   // reached the device
};

int blocksWithKey(const SetupSim::SimSetupDevice& sim, const char* key)
{
    int count = 0;
    for (const auto& block : sim.received())
        for (const auto& kv : block.keyValues())
            if (kv.first == key)
                ++count;
    return count;
}

// The card's live slider held on a device answering in 500 ms: a first step on its way, then
// several more (only the newest waits for its answer), and the utility ends. A device that answers
// ends on its value as the card found it and nothing is named as left on it. One that refused the
// first step holds no change while the newest waits: it gets the put-back and nothing is named.
// One that took the newest step, sent at the refusal, unanswered is named as holding that setting,
// and holds it.
void heldThenEnded(const Case& c, const Ending& ending, HeldAnswers answers)
{
    Run run(c, QStringLiteral("setup-host-cards-%1").arg(::getpid()));
    ASSERT_TRUE(run.started);
    const std::string before = run.sim.stateValue(c.block, c.key);
    ASSERT_FALSE(before.empty());
    QSlider* slider = openCard(*run.window, recordOf(c.kind, run.sim), c);
    ASSERT_TRUE(slider);
    run.sim.faults().answerDelayMs = 500;
    if (answers != HeldAnswers::Always)
        run.sim.faults().refuseBlock = c.block;
    run.sim.clearTranscript();
    const int step = slider->value() + 6 <= slider->maximum() ? 1 : -1;
    slider->setValue(slider->value() + step);
    ASSERT_TRUE(waitUntil([&] { return receivedKey(run.sim, c.key); })) << "the first step is on its way";
    // The device's answer to the first step is decided; what follows it is taken and not answered.
    if (answers != HeldAnswers::Always) {
        run.sim.faults().refuseBlock.clear();
        run.sim.faults().dropAnswers = true;
    }
    for (int i = 0; i < 5; ++i)
        slider->setValue(slider->value() + step);
    const int newest = slider->value();
    EXPECT_EQ(blocksWithKey(run.sim, c.key), 1) << "the newest step waits for the first one's answer";
    if (answers == HeldAnswers::TakesNewest) {
        ASSERT_TRUE(waitUntil([&] { return blocksWithKey(run.sim, c.key) == 2; })) << "the newest step goes out";
    }
    const Messages messages;
    endThe(run, ending);
    EXPECT_TRUE(cardsOf(*run.window).isEmpty());
    const QStringList named = linesStartingWith(messages.all(), QStringLiteral("Not confirmed as put back"));
    EXPECT_TRUE(linesStartingWith(messages.all(), QStringLiteral("These changes stay on the device")).isEmpty())
        << messages.all().toStdString();
    if (answers != HeldAnswers::TakesNewest) {
        EXPECT_EQ(run.sim.stateValue(c.block, c.key), before) << "the device is as the card found it";
        EXPECT_TRUE(named.isEmpty()) << "nothing the device does not hold is named:\n" << messages.all().toStdString();
        return;
    }
    EXPECT_EQ(run.sim.stateValue(c.block, c.key), std::to_string(newest))
        << "the device holds the newest step, sent once the first was refused";
    ASSERT_EQ(named.size(), 1) << messages.all().toStdString();
    EXPECT_EQ(named.front().section(QStringLiteral("put-back: "), 1).toStdString(), std::string(c.row) + ".")
        << "the setting the device holds changed, and only it: " << named.front().toStdString();
}

// The note over the window that names what a Cancel left changed; null when none is on show. (The
// plug-in has its own copy of the dialog classes: the note is told by its property.)
QWidget* putBackNote(const QMainWindow& window)
{
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (widget->property("settingsNote").toString() == QLatin1String("putBack") && widget->isVisible())
            return widget;
    return nullptr;
}

// What the note says, its lines as they are shown.
QString noteText(QWidget* note)
{
    QStringList texts;
    for (QLabel* label : note->findChildren<QLabel*>())
        if (label->isVisible())
            texts << label->text();
    return texts.join(QLatin1Char('\n'));
}

// Presses the card's Cancel and waits until the card has closed.
void cancelAndWait(QWidget* card, int deadlineMs = 15000)
{
    QPointer<QWidget> open = card;
    QAbstractButton* cancel = buttonOf(card, QStringLiteral("Cancel"));
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }, deadlineMs)) << "the card closes";
}

// The card's live slider given an edit the device confirms, then another client (a second
// utility, the control program) sets the setting, and the card shows its value; then the ending
// (null: the card's Cancel). The other client's value stays on the device, the ending names it on
// standard error, and a Cancel names it in a note over the window as well.
void anotherClientSetItSince(const Case& c, const Ending* ending)
{
    Run run(c, QStringLiteral("setup-host-cards-%1").arg(::getpid()));
    ASSERT_TRUE(run.started);
    QSlider* slider = openCard(*run.window, recordOf(c.kind, run.sim), c);
    ASSERT_TRUE(slider);
    QWidget* card = cardsOf(*run.window).value(0);
    const int edited = otherValue(slider, 7);
    slider->setValue(edited);
    ASSERT_TRUE(waitUntil([&] { return run.sim.stateValue(c.block, c.key) == std::to_string(edited); }))
        << "the live edit reaches the device";
    const int theirs = otherValue(slider, 19);
    std::string why;
    ASSERT_TRUE(testsupport::setAsAnotherClient(run.sim.address(), run.sim.port(), c.block, c.key,
                                                std::to_string(theirs), &why))
        << why;
    ASSERT_TRUE(waitUntil([&] { return slider->value() == theirs; })) << "the card shows the other client's value";
    run.sim.clearTranscript();
    const Messages messages;
    if (ending)
        endThe(run, *ending);
    else
        cancelAndWait(card);
    EXPECT_TRUE(cardsOf(*run.window).isEmpty() || !cardsOf(*run.window).front()->isVisible());
    EXPECT_EQ(run.sim.stateValue(c.block, c.key), std::to_string(theirs)) << "the other client's value stays";
    EXPECT_FALSE(receivedKey(run.sim, c.key)) << "nothing of the setting was sent over it";
    const QString line = QStringLiteral("Left as another client set it: %1.").arg(QLatin1String(c.row));
    EXPECT_TRUE(messages.all().contains(line)) << messages.all().toStdString();
    EXPECT_FALSE(namesAPutBackNotTaken(messages.all())) << messages.all().toStdString();
    if (ending)
        return;
    QWidget* note = putBackNote(*run.window);
    ASSERT_TRUE(note) << "a note over the window names what the Cancel left";
    EXPECT_TRUE(noteText(note).contains(line.toHtmlEscaped())) << noteText(note).toStdString();
}

// Ferry Link: Lines and Pixels edited and confirmed, then the device stops answering and Cancel is
// pressed: the card closes once the connection gives up, and the note over the window (as well as
// standard error) names both as not put back; the note stays until it is closed.
void cancelNeverAnswered()
{
    const Case& c = kCases[1];
    Run run(c);
    ASSERT_TRUE(run.started);
    const auto before = editSlowly(run, c);
    ASSERT_EQ(before.size(), 2u);
    QWidget* card = cardsOf(*run.window).value(0);
    ASSERT_TRUE(card);
    run.sim.faults().dropAnswers = true;
    const Messages messages;
    cancelAndWait(card);
    const QStringList named = linesStartingWith(messages.all(), QStringLiteral("Not confirmed as put back"));
    ASSERT_EQ(named.size(), 1) << messages.all().toStdString();
    QWidget* note = putBackNote(*run.window);
    ASSERT_TRUE(note) << "the settings left changed are named on screen";
    const QString shown = noteText(note);
    for (const char* row : {"Lines", "Pixels"}) {
        EXPECT_TRUE(named.front().contains(QLatin1String(row))) << named.front().toStdString();
        EXPECT_TRUE(shown.contains(QLatin1String(row))) << shown.toStdString();
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("Not confirmed as put back"))) << shown.toStdString();
    // It stays until it is read.
    testsupport::settle(300);
    ASSERT_EQ(putBackNote(*run.window), note);
    QAbstractButton* close = buttonOf(note, QStringLiteral("Close"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !putBackNote(*run.window); })) << "Close takes the note away";
}

// The window's close, then SIGTERM once the put-back's first block has reached the device (its
// answer waits 700 ms): the put-back completes and the utility exits as the close does, with 0.
void closedThenSignalled(const Case& c)
{
    Run run(c, QStringLiteral("setup-host-cards-%1").arg(::getpid()));
    ASSERT_TRUE(run.started);
    const auto before = editSlowly(run, c);
    ASSERT_FALSE(before.empty());
    run.sim.clearTranscript();
    bool signalled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (signalled || !receivedKey(run.sim, c.key))
            return;
        signalled = true;
        ::kill(::getpid(), SIGTERM);
    });
    QTimer::singleShot(0, [&] {
        poll.start(5);
        run.window->close();
    });
    const int code = runUtility(*static_cast<SingleApplication*>(run.app.get()), *run.window);
    poll.stop();
    ASSERT_TRUE(signalled) << "SIGTERM came while the put-back waited";
    EXPECT_EQ(SingleApplication::terminationSignal(), SIGTERM);
    EXPECT_EQ(code, 0) << "the close came first";
    EXPECT_TRUE(cardsOf(*run.window).isEmpty());
    expectPutBack(run, c, before);
}

// The Ferry Link card opened on the run's device, "Lines:" typed to 77 (Tab) and confirmed by the
// device, then a new Name typed, its field keeping the focus: the card's widgets; save is null when
// a step failed.
struct LinesThenName {
    QWidget* card = nullptr;
    QSlider* lines = nullptr;
    QLineEdit* name = nullptr;
    QAbstractButton* save = nullptr;
};

LinesThenName typeLinesThenName(Run& run, const QString& name)
{
    LinesThenName edit;
    edit.lines = openCard(*run.window, recordOf(Kind::FerryLink, run.sim), kCases[1]);
    if (!edit.lines)
        return edit;
    edit.card = cardsOf(*run.window).value(0);
    edit.name = fieldOf(edit.card, QStringLiteral("Name:"));
    auto* linesField = edit.lines->parentWidget()->findChild<QLineEdit*>();
    if (!edit.name || !linesField)
        return edit;
    typeAndTab(linesField, QStringLiteral("77"));
    if (!waitUntil([&] {
            return run.sim.stateValue("REFERENCE", "Line Offset") == "77" && changesInFlight(edit.card) == 0;
        })) {
        ADD_FAILURE() << "the device confirms Lines";
        return edit;
    }
    edit.name->setFocus();
    edit.name->selectAll();
    QTest::keyClicks(edit.name, name);
    edit.save = buttonOf(edit.card, QStringLiteral("Save"));
    return edit;
}

// Ferry Link: Lines edited live, then a new Name and Save; the device takes the name and hangs up
// before its answer (with `anotherClientsLines`, another client then sets Lines). Once connected
// again the card names the Name as on the device, from what the device reports, and Cancel leaves
// it there and puts Lines back (or leaves the other client's Lines and names it): nothing of the
// card's own is named as another client's.
void saveCutShortAtTheHangUp(bool anotherClientsLines)
{
    const Case& c = kCases[1];
    Run run(c);
    ASSERT_TRUE(run.started);
    run.sim.faults().closeOnSaveBlock = "IDENTITY";
    run.sim.faults().loseAnswerAtClose = true;
    const std::string lines = run.sim.stateValue("REFERENCE", "Line Offset");
    const LinesThenName edit = typeLinesThenName(run, QStringLiteral("Cut Short"));
    ASSERT_TRUE(edit.save);
    QWidget* card = edit.card;
    QSlider* slider = edit.lines;
    QLineEdit* name = edit.name;
    // Save takes the focus: the name goes out with the Save.
    QTest::mouseClick(edit.save, Qt::LeftButton);
    const QString again = QStringLiteral("connected again");
    ASSERT_TRUE(waitUntil([&] { return !shownLineWith(card, again).isEmpty(); }, 15000))
        << "the card connects again; it says: " << shownLineWith(card, QStringLiteral("device")).toStdString();
    ASSERT_EQ(run.sim.stateValue("IDENTITY", "Label"), "Cut Short") << "the device took the name";
    const QString report = shownLineWith(card, again);
    EXPECT_TRUE(report.contains(QStringLiteral("The device has these changes: Name."))) << report.toStdString();
    for (const char* untrue : {"not saved", "did not answer", "does not have"})
        EXPECT_FALSE(report.contains(QLatin1String(untrue))) << report.toStdString();
    EXPECT_EQ(name->text(), QStringLiteral("Cut Short"));
    if (anotherClientsLines) {
        std::string why;
        ASSERT_TRUE(
            testsupport::setAsAnotherClient(run.sim.address(), run.sim.port(), "REFERENCE", "Line Offset", "200", &why))
            << why;
        ASSERT_TRUE(waitUntil([&] { return slider->value() == 200; })) << "the card shows the other client's Lines";
    }
    const Messages messages;
    cancelAndWait(card);
    EXPECT_EQ(run.sim.stateValue("IDENTITY", "Label"), "Cut Short") << "the Name the report named stays";
    const QStringList left = linesStartingWith(messages.all(), QStringLiteral("Left as another client set it"));
    if (!anotherClientsLines) {
        EXPECT_TRUE(left.isEmpty()) << messages.all().toStdString();
        EXPECT_FALSE(putBackNote(*run.window)) << "Cancel has nothing to name";
        EXPECT_EQ(run.sim.stateValue("REFERENCE", "Line Offset"), lines) << "Lines is put back";
        return;
    }
    ASSERT_EQ(left.size(), 1) << messages.all().toStdString();
    EXPECT_TRUE(left.front().endsWith(QStringLiteral("Left as another client set it: Lines.")))
        << left.front().toStdString();
    EXPECT_EQ(run.sim.stateValue("REFERENCE", "Line Offset"), "200");
}

// Ferry Link: Lines and Pixels edited and confirmed, another client sets Lines, then the device
// stops (as by SIGSTOP) and Cancel is pressed: once the answer limit has passed the card closes
// and the note names Pixels as not confirmed as put back, Lines as left. The device continues and
// takes the Pixels put-back that reached it meanwhile: the note then says so and no longer names
// Pixels as unconfirmed.
void putBackTakenLate()
{
    const Case& c = kCases[1];
    Run run(c);
    ASSERT_TRUE(run.started);
    QSlider* lines = openCard(*run.window, recordOf(c.kind, run.sim), c);
    ASSERT_TRUE(lines);
    QWidget* card = cardsOf(*run.window).value(0);
    QSlider* pixels = sliderOf(card, c.otherMinimum, c.otherMaximum);
    ASSERT_TRUE(pixels);
    const std::string pixelsBefore = run.sim.stateValue("REFERENCE", "Pixel Offset");
    for (const auto& edit : {std::make_pair(lines, "Line Offset"), std::make_pair(pixels, "Pixel Offset")}) {
        const int edited = otherValue(edit.first, 7);
        edit.first->setValue(edited);
        ASSERT_TRUE(waitUntil([&] { return run.sim.stateValue("REFERENCE", edit.second) == std::to_string(edited); }))
            << edit.second << " reaches the device";
    }
    ASSERT_TRUE(waitUntil([&] { return changesInFlight(card) == 0; })) << "the device confirms both";
    std::string why;
    ASSERT_TRUE(
        testsupport::setAsAnotherClient(run.sim.address(), run.sim.port(), "REFERENCE", "Line Offset", "200", &why))
        << why;
    ASSERT_TRUE(waitUntil([&] { return lines->value() == 200; })) << "the card shows the other client's Lines";
    run.sim.freeze();
    cancelAndWait(card);
    QWidget* note = putBackNote(*run.window);
    ASSERT_TRUE(note) << "a note names what the Cancel left";
    const QString first = noteText(note);
    EXPECT_TRUE(first.contains(QStringLiteral("Not confirmed as put back")) &&
                first.contains(QStringLiteral(": Pixels.")))
        << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Left as another client set it: Lines."))) << first.toStdString();
    EXPECT_NE(run.sim.stateValue("REFERENCE", "Pixel Offset"), pixelsBefore) << "the stopped device has taken nothing";
    run.sim.thaw();
    ASSERT_TRUE(waitUntil([&] { return run.sim.stateValue("REFERENCE", "Pixel Offset") == pixelsBefore; }))
        << "the continued device takes the Pixels put-back";
    const QString taken = QStringLiteral("The device has taken the put-back since the card closed: Pixels.");
    ASSERT_TRUE(waitUntil([&] { return putBackNote(*run.window) == note && noteText(note).contains(taken); }, 15000))
        << noteText(note).toStdString();
    const QString corrected = noteText(note);
    EXPECT_FALSE(corrected.contains(QStringLiteral("Not confirmed"))) << corrected.toStdString();
    EXPECT_TRUE(corrected.contains(QStringLiteral("Left as another client set it: Lines."))) << corrected.toStdString();
    EXPECT_EQ(run.sim.stateValue("REFERENCE", "Line Offset"), "200") << "the other client's Lines stays";
    QAbstractButton* close = buttonOf(note, QStringLiteral("Close"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !putBackNote(*run.window); }));
}

// Ferry Link: Lines typed and confirmed, a new Name, the device stops (as by SIGSTOP), Save, and the
// window closes while the Save waits: standard error names the Name and the Lines put-back as not
// confirmed, since both reached the device; once continued the device takes both.
void closedOverAStoppedDeviceDuringASave()
{
    const Case& c = kCases[1];
    Run run(c);
    ASSERT_TRUE(run.started);
    const std::string lines = run.sim.stateValue("REFERENCE", "Line Offset");
    const LinesThenName edit = typeLinesThenName(run, QStringLiteral("Stopped Link"));
    ASSERT_TRUE(edit.save);
    run.sim.freeze();
    QTest::mouseClick(edit.save, Qt::LeftButton);
    const Messages messages;
    EXPECT_TRUE(run.window->close());
    EXPECT_TRUE(cardsOf(*run.window).isEmpty());
    for (const char* line :
         {"Not confirmed: the device had not answered these when the card closed, and may still take "
          "them: Name.",
          "Not confirmed as put back: the device had not answered when the card closed, and may "
          "still take the put-back: Lines."})
        EXPECT_TRUE(messages.all().contains(QLatin1String(line))) << line << "\n" << messages.all().toStdString();
    run.sim.thaw();
    EXPECT_TRUE(waitUntil([&] { return run.sim.stateValue("REFERENCE", "Line Offset") == lines; }))
        << "the continued device takes the Lines put-back";
    EXPECT_EQ(run.sim.stateValue("IDENTITY", "Label"), "Stopped Link") << "and the Name";
}

} // namespace

// A live edit, then another client sets the setting: every ending (the utility's and the card's
// Cancel) leaves the other client's value and names it.
TEST(HostCards, EveryEndingLeavesASettingAnotherClientSetSinceAndNamesIt)
{
    for (const Case& c : kCases) {
        for (const Ending& ending : kEndings) {
            SCOPED_TRACE(std::string(c.name) + ", " + ending.name);
            testsupport::inItsOwnProcess([&] { anotherClientSetItSince(c, &ending); });
        }
        SCOPED_TRACE(std::string(c.name) + ", Cancel");
        testsupport::inItsOwnProcess([&] { anotherClientSetItSince(c, nullptr); });
    }
}

// A Ferry Link Save whose answer the device's hang-up loses: once connected again the card names the
// change as on the device, and Cancel names nothing of the card's own as another client's.
TEST(HostCards, ASaveCutShortAtTheHangUpNamesWhatTheDeviceReportsAndCancelLeavesIt)
{
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another client's Lines since" : "nothing else changed");
        testsupport::inItsOwnProcess([&] { saveCutShortAtTheHangUp(another); });
    }
}

// A Cancel whose put-back a stopped device takes once it continues: the note on screen says so.
TEST(HostCards, ANoteOfAPutBackNotConfirmedIsCorrectedOnceTheDeviceTakesIt)
{
    testsupport::inItsOwnProcess(putBackTakenLate);
}

// The window closes during a Save on a stopped device: what reached it is named as not confirmed.
TEST(HostCards, AnEndingOverAStoppedDeviceNamesWhatReachedItAsNotConfirmed)
{
    testsupport::inItsOwnProcess(closedOverAStoppedDeviceDuringASave);
}

// A Cancel whose put-back the device never answers names the settings left changed on screen.
TEST(HostCards, ACancelWhosePutBackIsNeverAnsweredNamesTheSettingsOnScreen)
{
    testsupport::inItsOwnProcess(cancelNeverAnswered);
}

// The window's close, then a termination signal while the put-back waits: the first ending tells
// the exit status.
TEST(HostCards, ASignalWhileTheWindowsCloseWaitsExitsAsTheClose)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::inItsOwnProcess([&] { closedThenSignalled(c); });
    }
}

// Every way the utility ends during a Ferry Link Save (and while a cancelled Save waits for its
// answers) puts back the live edit confirmed before the Save and leaves the change standard error
// says the device took.
TEST(HostCards, EveryEndingDuringASavePutsBackALiveEditConfirmedBeforeIt)
{
    for (const Ending& ending : kEndings) {
        SCOPED_TRACE(ending.name);
        testsupport::inItsOwnProcess([&] { endedDuringASaveAfterALiveEdit(ending, false); });
    }
    // Cancel pressed first: the utility ends while the cancelled Save waits for its answers.
    for (const Ending& ending : {kEndings[0], kEndings[1]}) {
        SCOPED_TRACE(std::string("Cancel, then ") + ending.name);
        testsupport::inItsOwnProcess([&] { endedDuringASaveAfterALiveEdit(ending, true); });
    }
    // Another client sets Lines after the card's edit and before the Save: its value stays.
    for (const Ending& ending : {kEndings[0], kEndings[1]}) {
        SCOPED_TRACE(std::string("another client's Lines, then ") + ending.name);
        testsupport::inItsOwnProcess([&] { endedDuringASaveAfterALiveEdit(ending, false, true); });
    }
}

// What an ending names as not put back is what the device may hold: a live edit that never reached
// it is not named.
TEST(HostCards, AnEndingNamesAsNotPutBackOnlyWhatTheDeviceMayHold)
{
    for (const Ending& ending : {kEndings[0], kEndings[1]}) {
        SCOPED_TRACE(ending.name);
        testsupport::inItsOwnProcess([&] { endedAsTheDeviceStopsAnswering(ending); });
    }
}

// A live slider held on a device answering in 500 ms, then the utility ends while the newest value
// waits behind the unanswered step: the setting is put back, or named when the device may hold it.
TEST(HostCards, EveryEndingWhileAHeldSliderWaitsPutsItBackOrNamesWhatTheDeviceHolds)
{
    const std::pair<HeldAnswers, const char*> ways[] = {
        {HeldAnswers::Always, "the device answers"},
        {HeldAnswers::RefusesFirst, "the device refuses the first step and answers nothing after it"},
        {HeldAnswers::TakesNewest, "the device takes the newest step unanswered"}};
    for (const Case& c : kCases) {
        for (const Ending& ending : {kEndings[0], kEndings[1]}) {
            for (const auto& way : ways) {
                SCOPED_TRACE(std::string(c.name) + ", " + ending.name + ", " + way.second);
                testsupport::inItsOwnProcess([&] { heldThenEnded(c, ending, way.first); });
            }
        }
    }
}

// Every way the utility ends puts back a live edit queued behind one the device has not answered.
TEST(HostCards, EveryEndingPutsBackALiveEditQueuedBehindAnUnansweredOne)
{
    for (const Ending& ending : kEndings) {
        SCOPED_TRACE(ending.name);
        testsupport::inItsOwnProcess([&] { putBackBehindAnUnansweredEdit(ending); });
    }
}

// Every way the utility ends during a switcher card's Save says on standard error what the device
// took and what was not sent.
TEST(HostCards, EveryEndingDuringASaveNamesWhatTheDeviceTookAndWhatWasNotSent)
{
    for (const Ending& ending : kEndings) {
        SCOPED_TRACE(ending.name);
        testsupport::inItsOwnProcess([&] { endedDuringASwitcherSave(ending); });
    }
}

// SIGHUP (a closed terminal, the session's end) ends the utility as SIGTERM does, and a second
// signal while the cards put their devices back waits for them: every live edit is put back.
TEST(HostCards, EveryTerminationSignalPutsTheLiveEditsBackEvenWhenAnotherFollows)
{
    const std::pair<int, int> ways[] = {{SIGHUP, 0}, {SIGTERM, SIGHUP}, {SIGHUP, SIGTERM}, {SIGINT, SIGINT}};
    for (const Case& c : kCases) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(c.name) + ", " + strsignal(way.first) + (way.second ? " then " : "") +
                         (way.second ? strsignal(way.second) : ""));
            testsupport::inItsOwnProcess([&] { endedBySignals(c, way.first, way.second); });
        }
    }
}

// Two close requests of the window system 0.2 s apart: the device is put back all the same.
TEST(HostCards, ASecondCloseWhileTheDeviceIsPutBackIsIgnored)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::inItsOwnProcess([&] { closedTwice(c); });
    }
}

// The window closed with a card of each plug-in open and a live edit on it: the edit is put back
// (also on a device that answers slowly), the close ends soon on a device that stopped answering,
// and the window goes without a fault.
TEST(HostCards, ClosingTheWindowPutsACardsLiveEditBackAndEndsCleanly)
{
    const std::pair<Answers, const char*> ways[] = {
        {Answers::AtOnce, "answers at once"}, {Answers::Slowly, "answers slowly"}, {Answers::Never, "stops answering"}};
    for (const Case& c : kCases) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(c.name) + ", the device " + way.second);
            testsupport::inItsOwnProcess([&] { closeWithALiveEdit(c, way.first); });
        }
    }
    SCOPED_TRACE("legacy unit");
    testsupport::inItsOwnProcess(closeOverALegacyCard);
}

// Cancel on a device that answers slowly: while the card puts the device back, what the operator
// types and a Save do not reach the device.
TEST(HostCards, AnEditAfterCancelOnASlowDeviceNeverReachesIt)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::inItsOwnProcess([&] { editAfterCancel(c); });
    }
}

// The connection ends while a live edit waits for its answer (and, on the Ferry Link, another
// waits behind it): the page built on the next connection names both with the edits dropped.
TEST(HostCards, LiveEditsUnansweredOrQueuedAtALostConnectionAreNamedOnTheNextPage)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::inItsOwnProcess([&] { editsLostWithTheConnection(c); });
    }
}

// The Ferry Link card's sections over handlers fed by a recording client (what each edit sends,
// what a report changes, what Cancel re-sends), the streaming-service export through the file
// dialog, the statistics applet and the update dialog, and the card end to end against the
// simulated Ferry Link.
#include "AnotherBlockClient.h"
#include "BlockProtocolClient.h"
#include "CardButtons.h"
#include "FerryLinkConnectedDevice.h"
#include "FerryLinkFactories.h"
#include "FerryLinkFamily.h"
#include "FerryLinkFirmwareUpdateDialog.h"
#include "FerryLinkProducts.h"
#include "FerryLinkSections.h"
#include "FerryLinkTabs.h"
#include "FerryLinkTestSupport.h"
#include "KavoProductCard.h"
#include "KavoVisibleDevice.h"
#include "NetworkBlock.h"
#include "NetworkInterfaceBlock.h"
#include "OutsideTool.h"
#include "RecordingBlockClient.h"
#include "SetupValidators.h"
#include "SimSetupDevice.h"
#include "StatsApplet.h"
#include "UnicastResponder.h"
#include "Waits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <arpa/inet.h>
#include "TestFolder.h"

using namespace BlockProtocol;
using ferrylinktest::cards;
using ferrylinktest::closeCards;
using testsupport::waitUntil;
using Status = Protocols::StreamStatusBlock::Status;
using VideoMode = Protocols::StreamStatusBlock::VideoMode;
using StreamMode = Protocols::StreamSettingsBlock::StreamMode;

namespace {

// The smallest tab that can host sections. Both overrides do nothing, so a test that wants Save or
// Cancel calls applyChanges or revertChanges on the section itself, and whatever then reaches the
// client came from that section alone. The inherited constructors let it stand without a parent or
// sit in a window, as the reset test needs.
class TestTab : public KavoSettingsTab {
public:
    using KavoSettingsTab::KavoSettingsTab;
    void revertChanges() override {}
    void applyChanges() override {}
};

// Builds a block with just the pairs given, in the order given. Tests use this for partial reports
// as well: a block naming a single key changes that value in the handler and leaves the values of
// earlier reports in force, which several tests below rely on.
Block blockOf(const std::string& name, const std::vector<KeyValuePair>& pairs)
{
    Block b(name);
    b.addKeyValues(pairs);
    return b;
}

// Feeds a block to a handler as a report of the device, through the handler's own decoder and past
// the client, so the delivery itself adds nothing to client->sent. It fits handlers with one block
// description; the network interface handler has one for each interface and is decoded by index in
// reportNetwork.
template <typename H>
void deliver(H& handler, Block block)
{
    handler.getBlockDescription().decode(block, Captures(), ClientInfo());
}

// "NAME: key=value; ..." of a sent block, for readable comparisons.
std::string describe(const Block& b)
{
    // Pairs are appended in the order they hold in the block, each closed by a semicolon. One pair
    // gives "STREAM SETTINGS: Stream Mode=Internet;", and a block without pairs gives its name and
    // colon alone, "STREAM XML:", which is how the export's request reads in a comparison.
    std::string text = b.name() + ":";
    for (const auto& kv : b.keyValues())
        text += " " + kv.first + "=" + kv.second + ";";
    return text;
}

// Keeps the order of sending, so comparing the result with an expected vector checks the number of
// blocks, their contents and their order in one step.
std::vector<std::string> describeAll(const std::vector<Block>& blocks)
{
    std::vector<std::string> out;
    for (const Block& b : blocks)
        out.push_back(describe(b));
    return out;
}

// Ends an edit without focus or key events. QLineEdit::setText does not run the validator and
// resets the modified flag, so the flag has to be set after the text for the field to count as
// typed in; the other way round it would be lost. Since the validator is passed by, a test can put
// in text that keystrokes could not, such as port 70000.
void finishEdit(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    edit->setModified(true);
    emit edit->editingFinished();
}

// A slider set as the operator's hand leaves it.
void slideTo(KavoSettingsSliderWithEditableValue* slider, double value)
{
    // The value has to stand before the change is announced, because listeners read the slider
    // when they are told. The tests pass real values here (lines or pixels), not positions of the
    // inner integer slider.
    slider->setRealValue(value);
    slider->notifyValueChanged();
}

// The dialogs keep the last two words together with a no-break space.
QString spaced(QString text)
{
    // Turns each no-break space (0xA0) into a plain one, so that dialog texts can be compared with
    // ordinary string literals.
    return text.replace(QChar(0xA0), QLatin1Char(' '));
}

// Asks about the row's own hidden flag and not isVisible(), because most tests never show the tab,
// and a child of a window that is not shown is never visible. A control that sits in no row of the
// tab counts as not shown.
bool rowShown(KavoSettingsTab* tab, QWidget* control)
{
    QWidget* row = tab->findRowContaining(control);
    return row && !row->isHidden();
}

// Real block handlers over one shared recording client, made anew for each test. Because the
// client is shared, client->sent holds the blocks of all handlers in one sequence. Members are
// initialised in the order declared, so the client has to come before the handlers that take it.
// Tests create their sections as locals, which go before the handlers and the tab they refer to.
class Sections : public testing::Test {
protected:
    std::shared_ptr<RecordingBlockClient> client = std::make_shared<RecordingBlockClient>();
    AdministrationBlockHandler administration{client};
    IdentityBlockHandler identity{client};
    InternetStatusBlockHandler internet{client};
    NetworkBlockHandler network{client};
    // One interface, so index 0 is the index the tests report for and edit.
    NetworkInterfaceBlockHandler interfaces{1, client};
    ReferenceBlockHandler reference{client};
    ShutdownBlockHandler shutdown{client};
    StreamSettingsBlockHandler settings{client};
    StreamXMLBlockHandler xml{client};
    UISettingsBlockHandler ui{client};
    TestTab tab{nullptr};

    void reportSettings(const char* mode = "Internet", const std::string& service = "Svc", const std::string& key = "key-1")
    {
        deliver(settings, blockOf("STREAM SETTINGS", {{"Service Name", service},
                                                      {"Stream Key", key},
                                                      {"Available Quality Levels", "High, Low"},
                                                      {"Preferred Quality Level", "High"},
                                                      {"Stream Mode", mode},
                                                      {"Local Address", "10.0.0.2"},
                                                      {"Internet Address", "198.51.100.4"},
                                                      {"Internet Port", "1935"},
                                                      {"Talkback Channels", "Off"}}));
    }
    void reportNetwork(bool dhcp, bool interfaceDns = true)
    {
        deliver(network, blockOf("NETWORK", {{"Interface Count", "1"},
                                             {"Default Interface", "0"},
                                             {"Static DNS Servers", "9.9.9.9"},
                                             {"Current DNS Servers", "1.1.1.1"}}));
        std::vector<KeyValuePair> pairs = {{"Name", "eth0"},
                                           {"Dynamic IP", dhcp ? "true" : "false"},
                                           {"Static Addresses", "192.168.1.50/255.255.255.0"},
                                           {"Static Gateway", "192.168.1.1"},
                                           {"Current Addresses", "10.1.2.3/255.255.0.0"},
                                           {"Current Gateway", "10.1.0.1"}};
        if (interfaceDns) {
            pairs.push_back({"Static DNS Servers", "192.168.1.1, 8.8.8.8"});
            pairs.push_back({"Current DNS Servers", "10.1.0.1"});
        }
        // The block's name carries the interface index ("NETWORK INTERFACE 0"), so both the block
        // and the description that decodes it are asked for by index 0.
        Block b = Protocols::NetworkInterfaceBlock::block(0);
        b.addKeyValues(pairs);
        interfaces.getBlockDescription(0).decode(b, Captures(), ClientInfo());
    }
    // Everything sent since the test last cleared client->sent. A test clears it between steps so
    // that each comparison covers one step.
    std::vector<std::string> sent() const { return describeAll(client->sent); }
    // The device takes every block sent so far: a put-back goes out behind the answer to the edit
    // still on its way.
    void answerAll()
    {
        // The count is read again on every pass, so a block that goes out because of an answer is
        // answered as well; the loop ends once nothing is waiting.
        while (client->unanswered() > 0)
            client->answer(AbstractBlockProtocolClient::Ack);
    }
};

} // namespace

// ---- stream service ----------------------------------------------------------------------------

TEST_F(Sections, StreamServiceRowsFollowTheModeAndEditsSendOneBlockEach)
{
    // Starting in the mode without extra rows lets the first click be a real change that both
    // sends a block and makes a row appear.
    reportSettings("Local without Key");
    StreamSettingsSection section(settings, internet, &tab);
    EXPECT_TRUE(client->sent.empty()) << "building sends nothing";
    EXPECT_EQ(section.modeButtons()->checkedId(), 0);

    // The id is at once the id of the mode's radio button and the value of StreamMode. Mode 0
    // shows neither group, mode 1 adds the key row, and mode 2 adds the key row and the address,
    // port, retry and status rows.
    struct Case {
        int id;
        bool key;
        bool internet;
    };
    for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
        SCOPED_TRACE(c.id);
        // Sets the rows directly, without a click or a report, so all three modes can be walked
        // through while the handler still holds "Local without Key" and nothing is sent.
        section.updateRowVisibility(StreamMode(c.id));
        EXPECT_EQ(rowShown(&tab, section.keyEdit()), c.key);
        EXPECT_EQ(rowShown(&tab, section.generateKeyButton()), c.key) << "the button sits in the key row";
        for (QWidget* w : std::initializer_list<QWidget*>{section.addressEdit(), section.portEdit(),
                                                         section.retryButton(), section.statusLabel()})
            EXPECT_EQ(rowShown(&tab, w), c.internet);
        // The mode row itself stays in each mode; hidden, it would leave no way back to another
        // one.
        EXPECT_TRUE(rowShown(&tab, section.modeButtons()->button(0)));
    }
    // Brings the rows back in line with the mode the handler holds, since the loop ended on the
    // Internet rows. The click that follows then starts from the same state as a freshly built
    // section.
    section.updateRowVisibility(StreamMode::LocalWithoutKey);

    // A click sends the mode and shows its rows at once.
    section.modeButtons()->button(1)->click();
    EXPECT_EQ(sent(), std::vector<std::string>{"STREAM SETTINGS: Stream Mode=Local with Key;"});
    EXPECT_TRUE(rowShown(&tab, section.keyEdit()));
    EXPECT_FALSE(rowShown(&tab, section.addressEdit()));
    client->sent.clear();

    // The spaces round the key are dropped before sending, so "  new-key  " goes out as "new-key".
    // Each finished edit sends one block holding one pair; address and port are not sent along
    // with the key.
    finishEdit(section.keyEdit(), QStringLiteral("  new-key  "));
    finishEdit(section.addressEdit(), QStringLiteral("203.0.113.9"));
    finishEdit(section.portEdit(), QStringLiteral("8080"));
    finishEdit(section.keyEdit(), QString()); // empty: nothing
    finishEdit(section.portEdit(), QString());
    // Generating a key and detecting the address are commands: their pairs carry "true", not a
    // value of the card. They have no value at build either, so Cancel below has nothing to send
    // back for them.
    section.generateKeyButton()->click();
    section.retryButton()->click();
    EXPECT_EQ(sent(), (std::vector<std::string>{"STREAM SETTINGS: Stream Key=new-key;",
                                                "STREAM SETTINGS: Internet Address=203.0.113.9;",
                                                "STREAM SETTINGS: Internet Port=8080;",
                                                "STREAM SETTINGS: Generate Stream Key=true;",
                                                "STREAM SETTINGS: Detect Internet Address=true;"}));
    client->sent.clear();
    // The device takes the mode and the key (and reports them); address and port it has not taken.
    deliver(settings, blockOf("STREAM SETTINGS", {{"Stream Mode", "Local with Key"}, {"Stream Key", "new-key"}}));
    EXPECT_TRUE(client->sent.empty());

    // Cancel re-sends the values at build, those the device has not reported taking too: it was
    // asked for the address and the port and may take them yet.
    answerAll();

    section.revertChanges();
    EXPECT_EQ(sent(), (std::vector<std::string>{"STREAM SETTINGS: Stream Mode=Local without Key;",
                                                "STREAM SETTINGS: Stream Key=key-1;",
                                                "STREAM SETTINGS: Internet Address=198.51.100.4;",
                                                "STREAM SETTINGS: Internet Port=1935;"}));
}

TEST_F(Sections, StreamServiceReportsUpdateTheControlsAndSendNothing)
{
    // The section is built in the mode with the fewest rows, so the report of "Internet" has to
    // move the checked button and bring the hidden rows up as well.
    reportSettings("Local without Key");
    StreamSettingsSection section(settings, internet, &tab);
    deliver(settings, blockOf("STREAM SETTINGS", {{"Stream Mode", "Internet"},
                                                  {"Stream Key", "abcdefghijklmnopqrstuvwxyz"},
                                                  {"Internet Address", "192.0.2.1"},
                                                  {"Internet Port", "554"}}));
    EXPECT_TRUE(client->sent.empty());
    EXPECT_EQ(section.modeButtons()->checkedId(), 2);
    EXPECT_TRUE(rowShown(&tab, section.retryButton()));
    EXPECT_EQ(section.keyEdit()->text(), "abcdefghijklmnopqrstuvwxyz") << "shown whole, never cut";
    // The reported key has 26 letters and the device takes 20. A report is shown as it came, even
    // when the field would not accept it as typed input, so the text and the mark are checked
    // separately.
    EXPECT_FALSE(section.keyEdit()->hasAcceptableInput()) << "marked: longer than the device takes";
    EXPECT_EQ(section.addressEdit()->text(), "192.0.2.1");
    EXPECT_EQ(section.portEdit()->text(), "554");
    // A port outside the range never reaches the handler: the validator refuses it.
    QString text = QStringLiteral("70000");
    int pos = 0;
    // validate() takes both arguments by reference, hence the two locals. The check allows Invalid
    // as well as Intermediate, since either keeps hasAcceptableInput() false; what must not happen
    // is that 70000 counts as a port.
    EXPECT_NE(section.portEdit()->validator()->validate(text, pos), QValidator::Acceptable);
}

// A port is an edit by the number it sends, not by its text: "01935" sends the port the device
// holds.
TEST_F(Sections, APortIsAnEditByTheNumberItSends)
{
    reportSettings();
    StreamSettingsSection section(settings, internet, &tab);
    struct Case {
        const char* typed;
        bool edited;
    };
    // The cases run on one section in turn against the reported 1935. "01935", " 1935 " and "1935"
    // all read as 1935 and are no edits; "01936" reads as 1936 and is sent without the zero. The
    // emptied field last is no number, so it is not listed as an edit even though 1936 was sent
    // before.
    for (const Case c : {Case{"01935", false}, Case{" 1935 ", false}, Case{"1935", false}, Case{"01936", true},
                         Case{"", false}}) {
        SCOPED_TRACE(c.typed);
        finishEdit(section.portEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(section.editedSettings().contains(QStringLiteral("Worldwide Port")), c.edited);
    }
    EXPECT_EQ(sent(), std::vector<std::string>{"STREAM SETTINGS: Internet Port=1936;"}) << "the port held is not sent";
}

TEST_F(Sections, InternetStatusTextsAndTheirLabelModes)
{
    using C = InternetStatusBlockHandler::InternetConnectivityStatus;
    using P = InternetStatusBlockHandler::PortMappingStatus;
    struct Case {
        C c;
        P p;
        const char* text;
        bool error;
    };
    // The connectivity is looked at first, and the port mapping matters for the inaccessible rows.
    // Accessible is paired with a failed mapping and still reads "Visible worldwide"; Offline is
    // paired with a good one and still reads as an error. The values 9 and 7 stand outside the
    // named ones and give an empty text that is no error, so an unknown report does not alarm the
    // operator.
    const Case cases[] = {
        {C::Accessible, P::Failed, "Visible worldwide", false},
        {C::Inaccessible, P::Mapped, "Port forwarding error", true},
        {C::Inaccessible, P::Configuring, "Analysing your connection...", false},
        {C::Inaccessible, P::NoGateway, "Port forwarding error", true},
        {C::Inaccessible, P::Failed, "UPnP error", true},
        {C::Inaccessible, P::Disabled, "Port forwarding error", true},
        {C::Inaccessible, P(9), "", false},
        {C::Testing, P::Failed, "Analysing your connection...", false},
        {C::Offline, P::Mapped, "No internet access", true},
        {C(7), P::Mapped, "", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so DisplayFormat has to write the flag in
        // every case; one that left it untouched would fail here.
        bool error = !c.error;
        EXPECT_EQ(StreamSettingsSection::DisplayFormat(c.c, c.p, error), QString::fromLatin1(c.text));
        EXPECT_EQ(error, c.error) << c.text;
    }

    // The label follows the device's reports, in the error mode where the text is an error.
    StreamSettingsSection section(settings, internet, &tab);
    // Before any report the section shows the handler's starting state, which reads as no internet
    // access. Mode 2 is the label's error look and mode 0 its plain one, as the checks below pair
    // them with the texts.
    EXPECT_EQ(section.statusLabel()->text(), "No internet access");
    EXPECT_EQ(section.statusMode(), 2);
    deliver(internet, blockOf("INTERNET STATUS", {{"Internet Connectivity Status", "Inaccessible"},
                                                  {"Port Mapping Status", "Configuring"}}));
    EXPECT_EQ(section.statusLabel()->text(), "Analysing your connection...");
    EXPECT_EQ(section.statusMode(), 0);
    // Only the port mapping is reported. The connectivity stays Inaccessible from the report
    // before, and the pair of the two gives "UPnP error".
    deliver(internet, blockOf("INTERNET STATUS", {{"Port Mapping Status", "Failed"}}));
    EXPECT_EQ(section.statusLabel()->text(), "UPnP error");
    EXPECT_EQ(section.statusMode(), 2);
    EXPECT_TRUE(client->sent.empty());
}

// ---- instructions, talkback, reference timing ---------------------------------------------------

TEST_F(Sections, InstructionsShowTheDevicesTextsLiterally)
{
    // The service name and the key come from the device and are put into rich text, so their angle
    // brackets and ampersands have to be escaped. Unescaped, "<b>Svc</b>" would turn into bold
    // text and the operator would read a name the device does not hold.
    reportSettings("Local with Key", "<b>Svc</b> & co", "<i>k</i>");
    InstructionsSection section(settings, &tab);
    const QString text = section.textLabel()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("&lt;b&gt;Svc&lt;/b&gt; &amp; co"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("&lt;i&gt;k&lt;/i&gt;"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("<b>")));
    deliver(settings, blockOf("STREAM SETTINGS", {{"Stream Mode", "Internet"}}));
    EXPECT_TRUE(section.textLabel()->text().startsWith(QStringLiteral("Connecting to an IXOR Solen via Internet")));
    deliver(settings, blockOf("STREAM SETTINGS", {{"Stream Mode", "Local without Key"}, {"Service Name", "%2 Name"}}));
    // The text is made by filling placeholders. A name put in before a later placeholder is filled
    // would have its own "%2" replaced, so a name that holds one shows whether the filling is done
    // in a way that leaves it alone. The brackets in the search are those of the surrounding tags.
    EXPECT_TRUE(section.textLabel()->text().contains(QStringLiteral(">%2 Name<"))) << "a % in the name is no placeholder";
}

TEST_F(Sections, TalkbackButtonsReportsAndCancel)
{
    reportSettings();
    TalkbackSection section(settings, &tab);
    // A button's id is the value of TalkbackChannels for its pair of channels: 13 and 14 are pair
    // 7, 15 and 16 are pair 8. Pairs 2 to 6 exist as values but have no button, which the "3 & 4"
    // report below makes use of.
    const QList<QAbstractButton*> buttons = section.talkbackButtons()->buttons();
    ASSERT_EQ(buttons.size(), 4);
    std::vector<std::pair<QString, int>> rows;
    for (QAbstractButton* b : buttons)
        rows.emplace_back(b->text(), section.talkbackButtons()->id(b));
    EXPECT_EQ(rows, (std::vector<std::pair<QString, int>>{{"Off", 0},
                                                          {"1 and 2 program audio", 1},
                                                          {"13 and 14 engineering audio", 7},
                                                          {"15 and 16 talkback audio", 8}}));
    EXPECT_EQ(section.talkbackButtons()->checkedId(), 0);

    section.talkbackButtons()->button(8)->click();
    EXPECT_EQ(sent(), std::vector<std::string>{"STREAM SETTINGS: Talkback Channels=15 & 16;"});
    client->sent.clear();
    deliver(settings, blockOf("STREAM SETTINGS", {{"Talkback Channels", "13 & 14"}}));
    EXPECT_EQ(section.talkbackButtons()->checkedId(), 7);
    // The device may report a pair the card has no button for. The row then keeps the button it
    // had and sends nothing; checking some other button would look like an edit by the operator.
    deliver(settings, blockOf("STREAM SETTINGS", {{"Talkback Channels", "3 & 4"}}));
    EXPECT_EQ(section.talkbackButtons()->checkedId(), 7) << "no button for 3 & 4";
    EXPECT_TRUE(client->sent.empty());
    answerAll();

    // What goes back is the value at build, Off, and neither of the two values reported since.
    section.revertChanges();
    EXPECT_EQ(sent(), std::vector<std::string>{"STREAM SETTINGS: Talkback Channels=Off;"});
}

TEST_F(Sections, ReferenceTimingSlidersRangesStepsAndReports)
{
    // The offsets reported here are the values at build; both differ from zero, so sliders that
    // merely stood at their default would fail the checks below.
    deliver(reference, blockOf("REFERENCE", {{"Line Offset", "-2"}, {"Pixel Offset", "6"}}));
    GenlockOffsetSection section(reference, &tab);
    EXPECT_TRUE(client->sent.empty());
    // The ranges are symmetric round zero and fixed by the section. A device can report values
    // beyond them, as the 700 further down does.
    EXPECT_EQ(section.linesSlider()->minimum(), -540);
    EXPECT_EQ(section.linesSlider()->maximum(), 540);
    EXPECT_EQ(section.pixelsSlider()->minimum(), -960);
    EXPECT_EQ(section.pixelsSlider()->maximum(), 960);
    EXPECT_EQ(section.linesSlider()->decimalPlaces(), 0);
    EXPECT_EQ(section.linesSlider()->realValue(), -2);
    EXPECT_EQ(section.pixelsSlider()->realValue(), 6);

    // Each step goes to the handler; only values that differ from the device's are sent.
    section.linesSlider()->slider()->setValue(section.linesSlider()->slider()->value() + 1);
    slideTo(section.pixelsSlider(), 10);
    // Only the first and the last block are pinned, which leaves open how many blocks lie between
    // them. What counts is that the line step went out first and that the pixel value finally sent
    // is 10.
    const auto edits = sent();
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(edits.front(), "REFERENCE: Line Offset=-1;");
    EXPECT_EQ(edits.back(), "REFERENCE: Pixel Offset=10;");
    client->sent.clear();

    // The slider cannot show 700 and stops at 540. Setting it changes its value to one that
    // differs from the device's, so this is where an echo would arise: sent back, the 540 would
    // overwrite the device's own setting merely because a card was open.
    deliver(reference, blockOf("REFERENCE", {{"Line Offset", "700"}, {"Pixel Offset", "-20"}}));
    EXPECT_EQ(section.linesSlider()->realValue(), 540) << "clamped to the slider's range";
    EXPECT_EQ(section.pixelsSlider()->realValue(), -20);
    EXPECT_TRUE(client->sent.empty()) << "a report is not sent back";
    answerAll();

    // Both rows were edited, so both go back to the values found at build, -2 and 6, and not to
    // the later reports of 700 and -20.
    section.revertChanges();
    EXPECT_EQ(sent(), (std::vector<std::string>{"REFERENCE: Line Offset=-2;", "REFERENCE: Pixel Offset=6;"}));
}

// ---- identity ------------------------------------------------------------------------------------

TEST_F(Sections, IdentityLanguagesInTableOrderOnlyWithAChoiceAndTheNameIsValidated)
{
    deliver(identity, blockOf("IDENTITY", {{"Label", "Unit <b>1</b>"}}));
    // Three locales are offered, but only two are in the card's table; xx_XX is left out without a
    // trace. The combo follows the table's order, English first, although the device names German
    // first. A single audio meter leaves nothing to choose, so no combo is made for it.
    deliver(ui, blockOf("UI SETTINGS", {{"Available Locales", "de_DE.UTF-8, xx_XX.UTF-8, en_US.UTF-8"},
                                        {"Current Locale", "de_DE.UTF-8"},
                                        {"Available Audio Meters", "VU -18dB"},
                                        {"Current Audio Meter", "VU -18dB"}}));
    IdentitySection section(nullptr, identity, ui, &tab);
    EXPECT_EQ(section.nameEdit()->text(), "Unit <b>1</b>") << "a line edit shows the name as it stands";
    ASSERT_TRUE(section.languageCombo());
    ASSERT_EQ(section.languageCombo()->count(), 2);
    EXPECT_EQ(section.languageCombo()->itemText(0), "English");
    EXPECT_EQ(section.languageCombo()->itemText(1), "Deutsch");
    EXPECT_EQ(section.languageCombo()->currentText(), "Deutsch");
    EXPECT_FALSE(section.audioMeterCombo()) << "one meter type: no row";
    EXPECT_TRUE(client->sent.empty());

    struct NameCase {
        QString text;
        QValidator::State state;
    };
    // The limit of 63 counts UTF-8 bytes and not characters: 21 euro signs of three bytes make
    // exactly 63 and pass, as do 63 letters. Refused names give Intermediate and never Invalid,
    // because a line edit drops input that is Invalid, while Intermediate leaves the text in place
    // to be corrected and only makes the field unacceptable.
    const NameCase names[] = {
        {QString(63, QLatin1Char('a')), QValidator::Acceptable},
        {QString(64, QLatin1Char('a')), QValidator::Intermediate}, // kept as typed, marked
        {QString(21, QChar(0x20AC)), QValidator::Acceptable}, // 63 bytes
        {QString(), QValidator::Intermediate},
        {QStringLiteral(" lead"), QValidator::Intermediate},
        // Control characters and line breaks keep the field wrong, as typed.
        {QStringLiteral("Ferry\tLink"), QValidator::Intermediate},
        {QStringLiteral("Ferry\aLink"), QValidator::Intermediate},
        {QStringLiteral("Ferry\x7fLink"), QValidator::Intermediate},
        {QStringLiteral("Ferry\nLink"), QValidator::Intermediate},
        {QStringLiteral("Ferry") + QChar(QChar::LineSeparator) + QStringLiteral("Link"), QValidator::Intermediate},
    };
    for (const NameCase& c : names) {
        QString text = c.text;
        int pos = 0;
        EXPECT_EQ(section.nameEdit()->validator()->validate(text, pos), c.state) << qPrintable(c.text);
    }

    QStringList announced;
    // The signal feeds places that show the device's name outside this section. Collecting the
    // names in a list makes it possible to check that refused names are not announced.
    QObject::connect(&section, &IdentitySection::deviceNameChanged, [&](const QString& n) { announced << n; });
    finishEdit(section.nameEdit(), QString());
    EXPECT_TRUE(client->sent.empty()) << "an empty name sends nothing";
    finishEdit(section.nameEdit(), QStringLiteral("Ferry\tLink"));
    EXPECT_TRUE(client->sent.empty()) << "a name with a control character sends nothing";
    finishEdit(section.nameEdit(), QStringLiteral("Studio"));
    // Index 0 is English in the combo; what goes out is the device's locale string "en_US.UTF-8",
    // not the text on show.
    section.languageCombo()->setCurrentIndex(0);
    EXPECT_EQ(sent(), (std::vector<std::string>{"IDENTITY: Label=Studio;", "UI SETTINGS: Current Locale=en_US.UTF-8;"}));
    client->sent.clear();
    // Both reports repeat what was just sent, as a device does after taking a change. Setting the
    // controls from them must not count as a new edit, or card and device would answer each other
    // without end.
    deliver(identity, blockOf("IDENTITY", {{"Label", "Studio"}}));
    deliver(ui, blockOf("UI SETTINGS", {{"Current Locale", "en_US.UTF-8"}}));
    EXPECT_TRUE(client->sent.empty()) << "reports are not sent back";
    answerAll();

    section.revertChanges();
    EXPECT_EQ(sent(), (std::vector<std::string>{"IDENTITY: Label=Unit <b>1</b>;",
                                                "UI SETTINGS: Current Locale=de_DE.UTF-8;"}));
    // The empty name and the one with the tab are not among the announcements. The last entry is
    // the name at build, announced again at Cancel so that other places showing the name follow
    // the put-back.
    EXPECT_EQ(announced, (QStringList{"Studio", "Studio", "Unit <b>1</b>"}));

    // A report moves the selection without sending it back.
    client->sent.clear();
    deliver(ui, blockOf("UI SETTINGS", {{"Current Locale", "de_DE.UTF-8"}}));
    EXPECT_EQ(section.languageCombo()->currentText(), "Deutsch");
    EXPECT_TRUE(client->sent.empty());
}

TEST_F(Sections, IdentityAudioMetersInTableOrderAndOneLocaleGivesNoRow)
{
    // The device lists its meters in another order than the card's table; the combo follows the
    // table: VU, PPM at -18, PPM at -20. With one locale only there is no language combo, so the
    // accessor returns null.
    deliver(ui, blockOf("UI SETTINGS", {{"Available Locales", "en_US.UTF-8"},
                                        {"Current Locale", "en_US.UTF-8"},
                                        {"Available Audio Meters", "PPM -20dB, VU -18dB, PPM -18dB"},
                                        {"Current Audio Meter", "PPM -18dB"}}));
    IdentitySection section(nullptr, identity, ui, &tab);
    EXPECT_FALSE(section.languageCombo());
    ASSERT_TRUE(section.audioMeterCombo());
    QStringList items;
    for (int i = 0; i < section.audioMeterCombo()->count(); ++i)
        items << section.audioMeterCombo()->itemText(i);
    EXPECT_EQ(items, (QStringList{"VU (-18dbFS)", "PPM (-18dbFS)", "PPM (-20dbFS)"}));
    EXPECT_EQ(section.audioMeterCombo()->currentText(), "PPM (-18dbFS)");
    // The combo shows "VU (-18dbFS)", but the block carries the device's own name for the meter,
    // "VU -18dB".
    section.audioMeterCombo()->setCurrentIndex(0);
    EXPECT_EQ(sent(), std::vector<std::string>{"UI SETTINGS: Current Audio Meter=VU -18dB;"});
}

// ---- network ----------------------------------------------------------------------------------------

TEST_F(Sections, NetworkEditsStayPendingUntilSaveAndGoAsOneBlock)
{
    reportNetwork(false);
    // The check box is the inverse of the reported flag: access enabled gives an unchecked box,
    // since the box disables remote configuration. The checks further down read the other way
    // round for the same reason.
    deliver(administration, blockOf("ADMINISTRATION", {{"Network Access Enabled", "true"}}));
    FerryLinkNetworkSection section(administration, network, interfaces, &tab);
    EXPECT_EQ(section.addressEdit()->text(), "192.168.1.50");
    EXPECT_EQ(section.maskEdit()->text(), "255.255.255.0");
    EXPECT_EQ(section.gatewayEdit()->text(), "192.168.1.1");
    EXPECT_EQ(section.primaryDnsEdit()->text(), "192.168.1.1");
    EXPECT_EQ(section.secondaryDnsEdit()->text(), "8.8.8.8");
    EXPECT_FALSE(section.addressEdit()->isReadOnly());
    EXPECT_FALSE(section.primaryDnsEdit()->isReadOnly());
    EXPECT_FALSE(section.remoteConfigurationBox()->isChecked());

    // Editing only the mask stores the address field's text with it.
    finishEdit(section.maskEdit(), QStringLiteral("255.255.0.0"));
    // Three fields are edited and nothing goes out. Network settings are held back because sending
    // them one at a time could leave the device between two addresses, for instance with the new
    // mask and the old gateway.
    finishEdit(section.gatewayEdit(), QStringLiteral("192.168.1.254"));
    finishEdit(section.secondaryDnsEdit(), QString());
    EXPECT_TRUE(client->sent.empty()) << "pending until Save";
    EXPECT_EQ(section.secondaryDnsEdit()->text(), "");
    EXPECT_EQ(section.maskEdit()->text(), "255.255.0.0") << "pending edits show over the reports";

    section.applyChanges();
    ASSERT_EQ(client->sent.size(), 1u);
    EXPECT_EQ(client->sent[0].name(), "NETWORK INTERFACE 0");
    const std::string block = describe(client->sent[0]);
    EXPECT_NE(block.find("Static Addresses=192.168.1.50/255.255.0.0;"), std::string::npos) << block;
    EXPECT_NE(block.find("Static Gateway=192.168.1.254;"), std::string::npos) << block;
    EXPECT_NE(block.find("Static DNS Servers=192.168.1.1;"), std::string::npos) << block;

    // The check box sends at once; Cancel drops pending edits and restores the flag at build.
    client->sent.clear();
    // A pending edit on one row and an immediate one on another: the address stays in the card,
    // while the check box sends its block at once. Cancel has to undo the two in different ways.
    finishEdit(section.addressEdit(), QStringLiteral("192.168.1.60"));
    section.remoteConfigurationBox()->click();
    EXPECT_EQ(sent(), std::vector<std::string>{"ADMINISTRATION: Network Access Enabled=false;"});
    client->sent.clear();
    deliver(administration, blockOf("ADMINISTRATION", {{"Network Access Enabled", "false"}}));
    EXPECT_TRUE(section.remoteConfigurationBox()->isChecked());
    answerAll();

    section.revertChanges();
    EXPECT_EQ(sent(), std::vector<std::string>{"ADMINISTRATION: Network Access Enabled=true;"});
    EXPECT_FALSE(section.remoteConfigurationBox()->isChecked());
    EXPECT_FALSE(interfaces.hasPendingEdits(0));
    EXPECT_EQ(section.addressEdit()->text(), "192.168.1.50");
}

TEST_F(Sections, NetworkDnsListsAreTrimmedAndDhcpShowsTheCurrentValuesReadOnly)
{
    struct Case {
        const char* start; // the interface's static list
        int index;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"1.1.1.1, 2.2.2.2", 1, "", "1.1.1.1"},
        {"1.1.1.1, 2.2.2.2", 0, "", "0.0.0.0, 2.2.2.2"},
        {"", 1, "3.3.3.3", "0.0.0.0, 3.3.3.3"},
        {"1.1.1.1", 0, "4.4.4.4", "4.4.4.4"},
        {"", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " [" + std::to_string(c.index) + "] " + c.text);
        // A handler of its own for each case, as pending edits are kept in the handler; with the
        // fixture's one, the list left by one case would be the start of the next.
        NetworkInterfaceBlockHandler own(1, client);
        deliver(network, blockOf("NETWORK", {{"Interface Count", "1"}, {"Default Interface", "0"}}));
        Block b = Protocols::NetworkInterfaceBlock::block(0);
        b.addKeyValues({{"Dynamic IP", "false"}, {"Static DNS Servers", c.start}, {"Current DNS Servers", ""}});
        own.getBlockDescription(0).decode(b, Captures(), ClientInfo());
        TestTab t(nullptr);
        NetworkSection section(network, own, &t, {NetworkSection::DnsServers});
        section.setDNSServerByIndex(c.index, QString::fromLatin1(c.text));
        std::string list;
        // Reads the list the handler would send, with the pending edit in it, as no Save is made
        // here. Sixteen bytes hold the longest dotted address, 15 characters, and the terminating
        // zero.
        for (in_addr a : own.getStaticDnsServers(0)) {
            char buffer[16] = {};
            inet_ntop(AF_INET, &a, buffer, sizeof buffer);
            list += (list.empty() ? "" : ", ") + std::string(buffer);
        }
        EXPECT_EQ(list, c.expected);
    }

    reportNetwork(false);
    NetworkSection section(network, interfaces, &tab, {NetworkSection::DnsServers});
    // Button 1 is DHCP and button 0 the static protocol. Choosing DHCP is itself a pending edit,
    // so nothing is sent, but the fields switch at once to the current values and become
    // read-only, as those are the network's and not the operator's.
    section.protocolButtons()->button(1)->click();
    EXPECT_TRUE(client->sent.empty());
    EXPECT_EQ(section.addressEdit()->text(), "10.1.2.3");
    EXPECT_EQ(section.gatewayEdit()->text(), "10.1.0.1");
    EXPECT_EQ(section.primaryDnsEdit()->text(), "10.1.0.1");
    EXPECT_TRUE(section.addressEdit()->isReadOnly());
    EXPECT_TRUE(section.primaryDnsEdit()->isReadOnly());
    // Back on the static protocol the static values return and can be edited again; having looked
    // at DHCP cost nothing.
    section.protocolButtons()->button(0)->click();
    EXPECT_EQ(section.addressEdit()->text(), "192.168.1.50");
    EXPECT_FALSE(section.addressEdit()->isReadOnly());
}

TEST_F(Sections, NetworkWithoutInterfaceDnsShowsTheNetworkBlocksServersReadOnly)
{
    // The interface block comes without any DNS keys. The section then falls back to the NETWORK
    // block and shows its static server, 9.9.9.9. There is no interface value to edit in that
    // case, so the DNS row is read-only while the address row stays editable.
    reportNetwork(false, false);
    NetworkSection section(network, interfaces, &tab, {NetworkSection::DnsServers});
    EXPECT_EQ(section.primaryDnsEdit()->text(), "9.9.9.9");
    EXPECT_TRUE(section.primaryDnsEdit()->isReadOnly());
    EXPECT_FALSE(section.addressEdit()->isReadOnly());

    // A default interface beyond the count empties the address rows and ignores edits.
    deliver(network, blockOf("NETWORK", {{"Default Interface", "3"}}));
    // The count is still 1 from the earlier report, so a default interface of 3 names none that
    // exists. The row is emptied, and neither Save nor Cancel sends anything, since the typed
    // gateway has no interface to belong to.
    EXPECT_EQ(section.addressEdit()->text(), "");
    finishEdit(section.gatewayEdit(), QStringLiteral("1.2.3.4"));
    section.applyChanges();
    answerAll();

    section.revertChanges();
    EXPECT_TRUE(client->sent.empty());
}

// ---- reset ----------------------------------------------------------------------------------------------

TEST_F(Sections, FactoryResetAsksFirstAndSendsOneShutdownBlock)
{
    // The dialog's isVisible() is asked for below, which is true only when its window is shown as
    // well; this test therefore needs a real, shown window. The window is declared before the tab,
    // so the tab, a local that the window has adopted as its central widget, is destroyed first
    // and takes itself out of its parent.
    QMainWindow window;
    TestTab onWindow(&window);
    window.setCentralWidget(&onWindow);
    window.show();
    ResetSection section(shutdown, nullptr, nullptr, &onWindow);
    ASSERT_TRUE(section.dialog());
    EXPECT_EQ(section.dialog()->headingLabel()->text(), "Reset Settings?");
    section.resetButton()->click();
    EXPECT_TRUE(section.dialog()->isVisible());
    // The dialog's answers are given by emitting its signals, without pressing its buttons. No
    // hides the dialog and sends nothing; after that the button has to be able to open the same
    // dialog again.
    emit section.dialog()->noClicked();
    EXPECT_FALSE(section.dialog()->isVisible());
    EXPECT_TRUE(client->sent.empty());
    section.resetButton()->click();
    emit section.dialog()->yesClicked();
    EXPECT_EQ(sent(), std::vector<std::string>{"SHUTDOWN: Action=Factory Reset;"});
    EXPECT_FALSE(section.dialog()->isVisible());
}

TEST_F(Sections, CancelSendsBackOnlyWhatTheCardEdited)
{
    reportSettings();
    // The interface is on DHCP here and no network field is edited, so no NETWORK INTERFACE block
    // may turn up in either of the two Cancels below.
    reportNetwork(true);
    deliver(administration, blockOf("ADMINISTRATION", {{"Network Access Enabled", "true"}}));
    deliver(reference, blockOf("REFERENCE", {{"Line Offset", "-2"}, {"Pixel Offset", "6"}}));
    deliver(identity, blockOf("IDENTITY", {{"Label", "Ferry Eight"}}));
    deliver(ui, blockOf("UI SETTINGS", {{"Available Locales", "de_DE.UTF-8, en_US.UTF-8"},
                                        {"Current Locale", "de_DE.UTF-8"},
                                        {"Available Audio Meters", "VU -18dB, PPM -20dB"},
                                        {"Current Audio Meter", "VU -18dB"}}));
    IdentitySection identitySection(nullptr, identity, ui, &tab);
    FerryLinkNetworkSection networkSection(administration, network, interfaces, &tab);
    StreamSettingsSection streamSection(settings, internet, &tab);
    GenlockOffsetSection genlockSection(reference, &tab);
    TalkbackSection talkbackSection(settings, &tab);
    LiveStreamSection liveSection(settings, xml, identity, &tab);
    // The order of this list is the order in which the sections are reverted, and so the order of
    // the blocks expected further down: identity, stream, reference, talkback.
    const std::vector<SectionBase*> all{&identitySection, &networkSection,  &streamSection,
                                        &genlockSection,  &talkbackSection, &liveSection};
    QStringList announced;
    QObject::connect(&identitySection, &IdentitySection::deviceNameChanged, [&](const QString& n) { announced << n; });
    // Another utility saves every value meanwhile; this card edits nothing.
    auto otherUtilitySaves = [&] {
        // Changes every value the sections show, by reports alone. It runs twice: first on an
        // untouched card, then between the card's own edits.
        deliver(identity, blockOf("IDENTITY", {{"Label", "Ferry Nine"}}));
        deliver(ui, blockOf("UI SETTINGS", {{"Current Locale", "en_US.UTF-8"}, {"Current Audio Meter", "PPM -20dB"}}));
        deliver(administration, blockOf("ADMINISTRATION", {{"Network Access Enabled", "false"}}));
        deliver(reference, blockOf("REFERENCE", {{"Line Offset", "4"}, {"Pixel Offset", "-8"}}));
        deliver(settings, blockOf("STREAM SETTINGS", {{"Service Name", "Other"},
                                                      {"Stream Key", "key-2"},
                                                      {"Preferred Quality Level", "Low"},
                                                      {"Stream Mode", "Local with Key"},
                                                      {"Internet Address", "203.0.113.7"},
                                                      {"Internet Port", "1936"},
                                                      {"Talkback Channels", "13 & 14"}}));
    };
    otherUtilitySaves();
    EXPECT_EQ(identitySection.nameEdit()->text(), "Ferry Nine");
    client->sent.clear();
    // Reports of a new name are announced as well, so the list is emptied here for the check to
    // see just what Cancel announces.
    announced.clear();
    for (SectionBase* section : all)
        section->revertChanges();
    // Every control now shows a value other than the one at build. Comparing the two would make
    // Cancel undo the work of the other utility; what counts is whether this card made the edit.
    EXPECT_EQ(sent(), std::vector<std::string>{}) << "an untouched card sends nothing back";
    EXPECT_EQ(announced, QStringList{});

    // Edited fields go back to their values at build, edited before or after the other save;
    // the rest keeps what the other utility saved.
    finishEdit(identitySection.nameEdit(), QStringLiteral("Mine"));
    // Name, talkback and port are edited before the other utility saves again, so its reports
    // overwrite all three on show. The pixel offset is edited after it. Either way the card has
    // touched the setting and owes it the value at build.
    talkbackSection.talkbackButtons()->button(8)->click();
    finishEdit(streamSection.portEdit(), QStringLiteral("8080"));
    otherUtilitySaves();
    genlockSection.pixelsSlider()->setRealValue(10);
    answerAll();
    client->sent.clear();
    announced.clear();
    for (SectionBase* section : all)
        section->revertChanges();
    // Exactly four settings go back, to the values at build: the port to 1935 and not to the other
    // utility's 1936, the pixels to 6 and not to -8. Line offset, locale, key, mode, address,
    // platform and quality were not edited here and keep what the other utility saved.
    EXPECT_EQ(sent(), (std::vector<std::string>{"IDENTITY: Label=Ferry Eight;", "STREAM SETTINGS: Internet Port=1935;",
                                                "REFERENCE: Pixel Offset=6;",
                                                "STREAM SETTINGS: Talkback Channels=Off;"}));
    EXPECT_EQ(announced, QStringList{"Ferry Eight"});
}

TEST(FerryLinkResetDialog, NamesTheModel)
{
    QMainWindow window;
    // The model's name is put into the body text. The comparison goes through spaced(), because
    // the raw text holds a no-break space between its last two words.
    FactoryResetDialog dialog(QStringLiteral("IXOR Ferry Link"), &window);
    EXPECT_EQ(spaced(dialog.bodyLabel()->text()),
              "Your IXOR Ferry Link will be restored to the default factory settings and will reboot.");
}

// ---- live stream section and the export ---------------------------------------------------------------

// A text field sent when its edit ends, typed in again while the device's report of what it sent
// comes: the report leaves what is typed, and the new text goes out when the edit ends. Typed in
// while another value is reported and then typed back to what it sent, the end of the edit shows
// the device's value and sends nothing. Not typed in, a report is shown at once.
TEST_F(Sections, AReportWhileATextFieldIsTypedInAgainLeavesTheTypedText)
{
    deliver(identity, blockOf("IDENTITY", {{"Label", "Unit 1"}}));
    deliver(ui, blockOf("UI SETTINGS", {{"Available Locales", "en_US.UTF-8"}, {"Current Locale", "en_US.UTF-8"}}));
    reportSettings("Internet");
    IdentitySection identitySection(nullptr, identity, ui, &tab);
    StreamSettingsSection streamSection(settings, internet, &tab);
    LiveStreamSection liveSection(settings, xml, identity, &tab);
    tab.show();
    // Focus belongs to the active window. Without activation hasFocus() would stay false, the Tab
    // key would end no edit, and the test would exercise something other than typing by hand.
    QApplication::setActiveWindow(&tab);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tab));

    struct Case {
        const char* name;
        QLineEdit* edit;
        const char* block;
        const char* key;
        const char* mode; // the stream mode that shows the row
        const char* values[3]; // sent, then typed again and sent, then another utility's
    };
    // The key's case runs in "Local with Key" and the others in "Internet", so that the row of
    // each field is shown; a field in a hidden row cannot take the focus. The three values of a
    // field all differ, which makes it possible to tell from the text alone which step put it
    // there.
    const Case cases[] = {
        {"Name", identitySection.nameEdit(), "IDENTITY", "Label", "Internet", {"Unit A", "Unit B", "Unit C"}},
        {"Platform", liveSection.platformEdit(), "STREAM SETTINGS", "Service Name", "Internet",
         {"Platform A", "Platform B", "Platform C"}},
        {"Key", streamSection.keyEdit(), "STREAM SETTINGS", "Stream Key", "Local with Key",
         {"key-aaaa", "key-bbbb", "key-cccc"}},
        {"Worldwide Address", streamSection.addressEdit(), "STREAM SETTINGS", "Internet Address", "Internet",
         {"203.0.113.9", "203.0.113.10", "203.0.113.11"}},
        {"Worldwide Port", streamSection.portEdit(), "STREAM SETTINGS", "Internet Port", "Internet",
         {"8080", "8081", "8082"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deliver(settings, blockOf("STREAM SETTINGS", {{"Stream Mode", c.mode}}));
        // Name and stream settings live in different handlers, so the block's name decides which
        // one gets the report.
        auto report = [&](const char* value) {
            if (std::string(c.block) == "IDENTITY")
                deliver(identity, blockOf(c.block, {{c.key, value}}));
            else
                deliver(settings, blockOf(c.block, {{c.key, value}}));
        };
        // Types with real key events, which set the field's modified flag as an operator's typing
        // does; setText would clear it. Selecting everything first makes the new text replace the
        // old one.
        auto typeIn = [&](const char* value) {
            c.edit->setFocus();
            EXPECT_TRUE(QTest::qWaitFor([&] { return c.edit->hasFocus(); }));
            c.edit->selectAll();
            QTest::keyClicks(c.edit, QString::fromUtf8(value));
        };
        auto sentLine = [&](const char* value) { return std::string(c.block) + ": " + c.key + "=" + value + ";"; };
        client->sent.clear();
        typeIn(c.values[0]);
        // Tab moves the focus on, which ends the edit and sends it. The focus check after it makes
        // sure that the next typeIn really enters the field again.
        QTest::keyClick(c.edit, Qt::Key_Tab);
        ASSERT_EQ(sent(), std::vector<std::string>{sentLine(c.values[0])});
        ASSERT_FALSE(c.edit->hasFocus());

        // Typed in again while the device takes and reports what was sent.
        typeIn(c.values[1]);
        answerAll();
        // The device confirms the first value while the second is already in the field. Taking the
        // report over would throw away what is being typed, so the field has to tell typed text
        // from text it merely shows.
        report(c.values[0]);
        EXPECT_EQ(c.edit->text().toStdString(), c.values[1]) << "the report of the earlier send leaves the typing";
        QTest::keyClick(c.edit, Qt::Key_Tab);
        EXPECT_EQ(sent(), (std::vector<std::string>{sentLine(c.values[0]), sentLine(c.values[1])}));
        EXPECT_EQ(c.edit->text().toStdString(), c.values[1]);
        answerAll();
        report(c.values[1]);
        EXPECT_EQ(c.edit->text().toStdString(), c.values[1]);

        // Another utility's value comes while the field is typed in; the typing goes back to what
        // was sent: the edit's end shows the device's value.
        typeIn(c.values[0]);
        report(c.values[2]);
        EXPECT_EQ(c.edit->text().toStdString(), c.values[0]) << "the typing stays";
        c.edit->selectAll();
        QTest::keyClicks(c.edit, QString::fromUtf8(c.values[1]));
        QTest::keyClick(c.edit, Qt::Key_Tab);
        EXPECT_EQ(c.edit->text().toStdString(), c.values[2]) << "the device's value once the edit ends unchanged";
        EXPECT_EQ(sent().size(), 2u) << "nothing is sent";

        // Not typed in: a report is shown at once, also with the focus in the field.
        c.edit->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.edit->hasFocus(); }));
        report(c.values[1]);
        EXPECT_EQ(c.edit->text().toStdString(), c.values[1]);
        c.edit->clearFocus();
        report(c.values[0]);
        EXPECT_EQ(c.edit->text().toStdString(), c.values[0]);
        EXPECT_EQ(sent().size(), 2u);
    }
}

TEST_F(Sections, LiveStreamDisplaysAndEdits)
{
    // Name and key both look like markup. The platform field and the key label have to show them
    // character for character.
    reportSettings("Local without Key", "<b>Svc</b>", "<script>k</script>");
    LiveStreamSection section(settings, xml, identity, &tab);
    EXPECT_TRUE(client->sent.empty());
    EXPECT_EQ(section.platformEdit()->text(), "<b>Svc</b>");
    EXPECT_EQ(section.serverLabel()->text(), "10.0.0.2");
    EXPECT_EQ(section.keyLabel()->text(), "");
    EXPECT_EQ(section.keyLabel()->textFormat(), Qt::PlainText);
    ASSERT_EQ(section.qualityCombo()->count(), 2);
    EXPECT_EQ(section.qualityCombo()->currentText(), "High");

    deliver(settings, blockOf("STREAM SETTINGS", {{"Stream Mode", "Local with Key"}}));
    EXPECT_EQ(section.keyLabel()->text(), "<script>k</script>") << "shown literally, as plain text";
    deliver(settings, blockOf("STREAM SETTINGS", {{"Stream Mode", "Internet"}}));
    EXPECT_EQ(section.serverLabel()->text(), "198.51.100.4");
    // "Ultra" is not among the levels reported as available, so the combo has no entry for it and
    // keeps "High". An unknown level must not clear the combo, for that would look like a choice.
    deliver(settings, blockOf("STREAM SETTINGS", {{"Preferred Quality Level", "Ultra"}}));
    EXPECT_EQ(section.qualityCombo()->currentText(), "High") << "a level it does not hold changes nothing";
    deliver(settings, blockOf("STREAM SETTINGS", {{"Preferred Quality Level", "Low"}}));
    EXPECT_EQ(section.qualityCombo()->currentText(), "Low");
    EXPECT_TRUE(client->sent.empty());

    // Spaces alone are trimmed to nothing and count as an emptied field. The name after it shows
    // the same trimming on a real text: " Studio A " is sent as "Studio A".
    finishEdit(section.platformEdit(), QStringLiteral("   "));
    EXPECT_TRUE(client->sent.empty()) << "clearing the platform sends nothing";
    finishEdit(section.platformEdit(), QStringLiteral(" Studio A "));
    // Index 0 is "High", the level at build. The device holds "Low" by its report, so this choice
    // is sent.
    section.qualityCombo()->setCurrentIndex(0);
    EXPECT_EQ(sent(), (std::vector<std::string>{"STREAM SETTINGS: Service Name=Studio A;",
                                                "STREAM SETTINGS: Preferred Quality Level=High;"}));
    client->sent.clear();
    deliver(settings, blockOf("STREAM SETTINGS", {{"Service Name", "Studio A"}}));
    EXPECT_EQ(section.platformEdit()->text(), "Studio A");
    // The level at build is the one the device was last asked for: only the name goes back.
    answerAll();

    // The quality was edited too, but the last thing asked for was "High", the very value at
    // build, and sending it once more would change nothing. The platform name goes back with its
    // markup characters unchanged.
    section.revertChanges();
    EXPECT_EQ(sent(), (std::vector<std::string>{"STREAM SETTINGS: Service Name=<b>Svc</b>;"}));
}

TEST(FerryLinkExport, ProposedFileNamesAreOneSafeComponent)
{
    struct Case {
        std::string name;
        const char* expected;
    };
    // Slashes, backslashes and control characters each become an underscore, and dots at the start
    // are dropped: "../../etc/passwd" first reads ".._.._etc_passwd" and then "_.._etc_passwd". An
    // empty name leaves just the extension. Letters beyond ASCII are kept. The literal with \x01
    // is split because the following "d" is a hex digit and would be read as part of the escape.
    const Case cases[] = {
        {"Studio", "Studio.xml"},
        {"", ".xml"},
        {"../../etc/passwd", "_.._etc_passwd.xml"},
        {"a/b\\c\x01" "d\n", "a_b_c_d_.xml"},
        {"Caf\xc3\xa9 \xe4\xb8\xad", "Café 中.xml"},
    };
    for (const Case& c : cases) {
        const QString name = LiveStreamSection::proposedFileName(c.name);
        EXPECT_EQ(name, QString::fromUtf8(c.expected)) << c.name;
        // A slash would make the proposal a path, and the file dialog would start out in another
        // folder than the one it opened in.
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
    }
}

TEST(FerryLinkExport, AFileThatCannotBeWrittenLeavesNothingBehind)
{
    QTemporaryDir dir;
    QString error;
    // None of the folders on this path exist. Writing has to fail with a reason and must not
    // create them on the way.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/x.xml"));
    EXPECT_FALSE(LiveStreamSection::writeXml(missing, "<a/>\n", error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(missing));

    // A file where a folder should be fails for every user.
    const QString plain = dir.filePath(QStringLiteral("plain"));
    // Writes an ordinary file and then uses it as a folder in the next path. Unlike missing
    // permissions this fails for root as well, so the check holds wherever the tests run.
    ASSERT_TRUE(LiveStreamSection::writeXml(plain, "x", error));
    EXPECT_FALSE(LiveStreamSection::writeXml(plain + QStringLiteral("/x.xml"), "<a/>\n", error));

    // A read-only folder: the old file stays whole.
    const QString folder = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(testsupport::madeFolder(folder));
    const QString existing = folder + QStringLiteral("/old.xml");
    // Puts a complete file in place first, so that a failed attempt to replace it can be told from
    // one that damaged it. Group and others have no read permission on it.
    ASSERT_TRUE(LiveStreamSection::writeXml(existing, "<old/>\n", error));
    EXPECT_EQ(QFile::permissions(existing) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0)
        << "the file carries the stream key";
    // Takes the write permission from the folder, not from the file: entries can no longer be
    // added or replaced in it, while the old file can still be read for the comparison.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // (Only where permissions hold: root writes anyway.)
    if (!QFileInfo(folder).isWritable()) {
        EXPECT_FALSE(LiveStreamSection::writeXml(existing, "<new/>\n", error));
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("<old/>\n"));
    }
    // Gives the write permission back, so that the temporary folder can be removed together with
    // its contents at the end.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(Sections, ExportWithoutAnswerTimesOutAndTellsTheUser)
{
    reportSettings();
    LiveStreamSection section(settings, xml, identity, &tab);
    // Shortens the wait for the device's answer to 50 ms. The recording client never delivers a
    // STREAM XML block here, so the time runs out each time.
    section.setXmlAnswerTimeoutForTesting(50);
    section.exportButton()->click();
    // The second press comes while the first request is pending. The button is disabled by then,
    // so one request is sent and not two.
    section.exportButton()->click();
    EXPECT_EQ(sent(), std::vector<std::string>{"STREAM XML:"});
    EXPECT_FALSE(section.exportButton()->isEnabled());
    // The time running out has to bring the section fully back: button enabled, no longer busy, a
    // reason in lastError() and no file dialog. With any of these left over, the operator could
    // not try again.
    ASSERT_TRUE(waitUntil([&] { return section.exportButton()->isEnabled(); }));
    EXPECT_FALSE(section.busy());
    EXPECT_FALSE(section.lastError().isEmpty());
    EXPECT_FALSE(section.fileDialog());
    // The message box that tells the operator is a window of its own and would outlive the
    // section's test, so any that are open are closed here.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w))
            box->close();
}

TEST_F(Sections, AnXmlBlockWithoutAPendingExportOpensNoDialog)
{
    LiveStreamSection section(settings, xml, identity, &tab);
    // A complete document arrives although the button was not pressed, for example because another
    // client asked for it. No dialog may come up over the operator's work.
    deliver(xml, blockOf("STREAM XML", {{"0", "<a>"}, {"1", "</a>"}}));
    // The dialog is opened from the event loop, so the loop has to turn once before the check;
    // right after the delivery there would be none in any case, and the test would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_FALSE(section.fileDialog());
}

TEST_F(Sections, ANewerXmlBlockReplacesTheOpenSaveDialog)
{
    LiveStreamSection section(settings, xml, identity, &tab);
    section.exportButton()->click();
    deliver(xml, blockOf("STREAM XML", {{"0", "<a>"}, {"1", "</a>"}}));
    EXPECT_FALSE(section.fileDialog()) << "opened from the event loop, not inside the callback";
    ASSERT_TRUE(waitUntil([&] { return section.fileDialog() != nullptr; }));
    // A guarded pointer, which turns null when the dialog is deleted. That is how the wait below
    // tells a replaced dialog from the same one still open.
    QPointer<QFileDialog> first = section.fileDialog();
    // The second document arrives while the first dialog is up. Saving from the old dialog would
    // write a text the device has already superseded, so the dialog goes and a new one opens for
    // the new text. The section stays busy throughout, as this is still one export.
    deliver(xml, blockOf("STREAM XML", {{"0", "<b>"}, {"1", "</b>"}}));
    ASSERT_TRUE(waitUntil([&] { return first.isNull() && section.fileDialog(); }));
    EXPECT_TRUE(section.busy());
    static_cast<QDialog*>(section.fileDialog())->reject();
    EXPECT_FALSE(section.busy());
    EXPECT_TRUE(section.exportButton()->isEnabled());
}

// ---- statistics applet and update dialog ------------------------------------------------------------------

TEST(FerryLinkStatsApplet, FormatsAndStates)
{
    struct Rate {
        int bits;
        const char* text;
    };
    // From 10,000,000 bits on there is one decimal, below it there are two. The choice is made on
    // the bits and not on the rounded figure: 9999999 is below the limit and rounds to "10.00",
    // while 10000000 reads "10.0". Zero and negative rates are not known and give two dashes.
    for (const Rate r : {Rate{9999999, "10.00 Mb/s"}, Rate{10000000, "10.0 Mb/s"}, Rate{0, "--"}, Rate{-5, "--"},
                         Rate{1500000, "1.50 Mb/s"}, Rate{45670000, "45.7 Mb/s"}})
        EXPECT_EQ(StatsApplet::bitrateToString(r.bits), QString::fromLatin1(r.text)) << r.bits;
    EXPECT_EQ(StatsApplet::videoModeToString(VideoMode::Unknown), "--");
    // The numbers are values of the enumeration; 8 is the last one here with a text, and 9 lies
    // beyond it and reads as not known.
    EXPECT_EQ(StatsApplet::videoModeToString(VideoMode(4)), "1080p29.97");
    EXPECT_EQ(StatsApplet::videoModeToString(VideoMode(8)), "1080p60");
    EXPECT_EQ(StatsApplet::videoModeToString(VideoMode(9)), "--");

    StatsApplet applet(nullptr, nullptr);
    EXPECT_EQ(applet.size(), QSize(340, 80));
    EXPECT_EQ(applet.liveValue()->text(), "--") << "nothing reported: not known, never OFF";
    EXPECT_EQ(applet.videoValue()->text(), "--");
    EXPECT_FALSE(applet.pollTimer()->isActive());
    // Connected is not streaming, so the applet shows OFF. The bitrate is hidden even though
    // 5,000,000 is passed in: a rate beside OFF would suggest that something is still being sent.
    applet.updateStats(Status::Connected, VideoMode(5), 5000000, 0);
    EXPECT_EQ(applet.liveValue()->text(), "OFF");
    EXPECT_EQ(applet.bitrateValue()->text(), "--");
    // Flushing still counts as on air, as data is going out. The red of the text is checked
    // because it is what the operator sees from afar; the same colour must be absent in the
    // offline state tested further down.
    applet.updateStats(Status::Flushing, VideoMode::Unknown, 5000000, 0);
    EXPECT_EQ(applet.liveValue()->text(), "ON AIR");
    EXPECT_EQ(applet.liveValue()->palette().color(QPalette::WindowText), QColor(0xFE, 0x01, 0x28));
    EXPECT_EQ(applet.videoValue()->text(), "--");
    EXPECT_EQ(applet.bitrateValue()->text(), "5.00 Mb/s");
    // The connection's state alone starts and stops the polling, once a second. An interrupted
    // connection has to stop the timer, or requests would pile up towards a device that cannot be
    // reached.
    applet.handleConnectionStateChanged(ConnectionState::Connected);
    EXPECT_TRUE(applet.pollTimer()->isActive());
    EXPECT_EQ(applet.pollTimer()->interval(), 1000);
    applet.handleConnectionStateChanged(ConnectionState::Interrupted);
    EXPECT_FALSE(applet.pollTimer()->isActive());
    // Drawn: the dark rounded panel.
    const QImage shot = applet.grab().toImage();
    // Looks at a point in the middle near the upper edge, inside the panel and clear of its
    // rounded corners. The position is taken from the picture's own width, which can differ from
    // the widget's on a scaled screen.
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 3), QColor(0x19, 0x19, 0x19));
}

TEST(FerryLinkUpdateDialog, WarnsOnlyWhileStreaming)
{
    QMainWindow window;
    // The second argument says whether the device is streaming. This dialog is not, so it keeps
    // the ordinary heading of an available update.
    FerryLinkFirmwareUpdateDialog quiet(&window, false);
    quiet.setDeviceName(QStringLiteral("Ferry Link"));
    quiet.setStatus(FirmwareUpdateDialog::Available);
    EXPECT_EQ(quiet.headingLabel()->text(), "Update Available!");

    FerryLinkFirmwareUpdateDialog live(&window, true);
    struct Case {
        FirmwareUpdateDialog::UpdateStatus status;
        const char* heading;
        const char* no;
    };
    // While streaming, the offered and the required update share the warning and its body text,
    // but differ in the way out: "Continue" where the update can be put off, "Cancel" where it
    // cannot. Once the update runs there is no choice left, so the null entry skips the button
    // checks. One dialog goes through all three, so each status has to replace the texts of the
    // one before.
    for (const Case c : {Case{FirmwareUpdateDialog::Available, "Your IXOR Ferry Link is streaming", "Continue"},
                         Case{FirmwareUpdateDialog::Required, "Your IXOR Ferry Link is streaming", "Cancel"},
                         Case{FirmwareUpdateDialog::Updating, "Updating Software...", nullptr}}) {
        live.setStatus(c.status);
        EXPECT_EQ(live.headingLabel()->text(), QString::fromLatin1(c.heading));
        if (c.no) {
            EXPECT_EQ(spaced(live.bodyLabel()->text()), "Updating will stop your stream and update the software.");
            EXPECT_EQ(live.cancelButton()->text(), QString::fromLatin1(c.no));
            EXPECT_EQ(live.saveButton()->text(), "Update");
        }
    }
}

// ---- against the simulated Ferry Link -------------------------------------------------------------------

namespace {

// A card as the setup utility opens it, talking over a real local connection to a simulated
// device. SetUp starts the device and announces it to the family; a test then calls openCard(),
// which fills card, page, setup and external. The raw pointers belong to the card and end with it,
// so a test that opens a second card or loses the page has to fetch them again.
class FerryLinkCard : public testing::Test {
protected:
    void SetUp() override
    {
        family = new FerryLinkFamily(&window);
        manager = ferrylinktest::addBonjourManager(family);
        // The simulator is made a Ferry Link and given its version before it starts, so that the
        // first connection already finds all its blocks.
        sim.enableFerryLink();
        sim.setVersion("3c4d5e01", "0100");
        // Port 0 lets the system choose a free port, so tests can run side by side; the real
        // number is read from the simulator afterwards and goes into the service record.
        ASSERT_TRUE(sim.start(0));
        ASSERT_TRUE(family->handlesBonjourArrival(ferrylinktest::record("127.0.0.1", sim.port())));
        visible = family->devices().front().get();
    }
    // The cards have to go while the simulator and the window still exist; both are members and
    // are destroyed after this.
    void TearDown() override { closeCards(); }

    // Opens the card and returns its two tabs.
    bool openCard()
    {
        // Waits for exactly one card whose pages are built. A card of an earlier opening that is
        // still alive makes the count two and lets the wait run out, which is why tests that open
        // a second card close or delete the first.
        family->showDevice(visible, true);
        if (!waitUntil([] { return cards().size() == 1 && cards().front()->pagesBuilt(); }))
            return false;
        card = cards().front();
        page = card->findChild<KavoSettingsPage*>();
        setup = page ? dynamic_cast<FerryLinkSetupTab*>(page->getTab(QStringLiteral("Setup"))) : nullptr;
        external = page ? dynamic_cast<ExternalIxorTab*>(page->getTab(QStringLiteral("External IXOR Solen"))) : nullptr;
        return setup && external;
    }

    // Copies the matching blocks out of the simulator's transcript, which starts at the last
    // clearTranscript(). A test that wants to count the blocks of one step has to clear first,
    // because the opening of the connection fills it as well.
    std::vector<Block> receivedNamed(const std::string& name) const
    {
        std::vector<Block> out;
        for (const Block& b : sim.received())
            if (b.name() == name)
                out.push_back(b);
        return out;
    }

    // No block of STREAM SETTINGS carried `key`, and the device still holds `held`.
    void expectStreamSettingNotSent(const char* key, const std::string& held) const
    {
        // Looks for the key in the text of every STREAM SETTINGS block of the transcript. Blocks
        // still under way are not in it yet, so callers first wait a short time or for a later
        // block to arrive.
        for (const Block& b : receivedNamed("STREAM SETTINGS"))
            EXPECT_EQ(describe(b).find(key), std::string::npos) << describe(b);
        EXPECT_EQ(sim.stateValue("STREAM SETTINGS", key), held);
    }

    // The Ethernet statistics applet of the shown device, as the setup utility builds it.
    std::unique_ptr<QWidget> ethernetApplet()
    {
        return std::unique_ptr<QWidget>(FerryLink::EthernetAppletBuilder(
            visible, std::dynamic_pointer_cast<BonjourPotentialDevice>(visible->currentPotentialDevice())));
    }

    void holdLiveControls(int answerDelayMs);

    QMainWindow window;
    FerryLinkFamily* family = nullptr;
    std::shared_ptr<BonjourConnectionManager> manager;
    SetupSim::SimSetupDevice sim{"1.0"};
    KavoVisibleDevice* visible = nullptr;
    // A guarded pointer: a closed card is deleted later from the event loop, so the tests take
    // either a null pointer or an invisible card as closed.
    QPointer<KavoProductCard> card;
    KavoSettingsPage* page = nullptr;
    FerryLinkSetupTab* setup = nullptr;
    ExternalIxorTab* external = nullptr;
};

} // namespace

TEST_F(FerryLinkCard, TabsHoldTheirSectionsInOrder)
{
    ASSERT_TRUE(openCard());
    // The class names show the kinds of the sections and their order at once. The order is that of
    // the page from top to bottom, and also the one in which the sections are listed.
    std::vector<std::string> kinds;
    for (SectionBase* s : setup->sections())
        kinds.push_back(s->metaObject()->className());
    EXPECT_EQ(kinds, (std::vector<std::string>{"IdentitySection", "FerryLinkNetworkSection", "StreamSettingsSection",
                                               "GenlockOffsetSection", "TalkbackSection", "ResetSection"}));
    kinds.clear();
    for (SectionBase* s : external->sections())
        kinds.push_back(s->metaObject()->className());
    EXPECT_EQ(kinds, (std::vector<std::string>{"InstructionsSection", "LiveStreamSection"}));
    auto* identity = setup->section<IdentitySection>();
    ASSERT_TRUE(identity && identity->languageCombo());
    EXPECT_EQ(identity->languageCombo()->count(), 3);
    EXPECT_TRUE(identity->firmwareRow());
    // The value proves that the section was built after the device's first reports had come in;
    // built earlier, the slider would stand at its default.
    EXPECT_EQ(setup->section<GenlockOffsetSection>()->linesSlider()->realValue(), -2);
}

TEST_F(FerryLinkCard, ChangesOfStreamServiceAndNetworkReachTheDeviceAndAFactoryResetClosesTheCard)
{
    ASSERT_TRUE(openCard());
    sim.clearTranscript();
    auto* stream = setup->section<StreamSettingsSection>();
    auto* net = setup->section<FerryLinkNetworkSection>();
    ASSERT_TRUE(stream && net);

    stream->modeButtons()->button(1)->click();
    ASSERT_TRUE(waitUntil([&] { return sim.stateValue("STREAM SETTINGS", "Stream Mode") == "Local with Key"; }));
    EXPECT_EQ(receivedNamed("STREAM SETTINGS").size(), 1u);
    // The device's report comes back and changes nothing else: no echo.
    QCoreApplication::processEvents();
    EXPECT_EQ(receivedNamed("STREAM SETTINGS").size(), 1u);

    // The interface starts on DHCP; a static address stays pending until Save.
    net->protocolButtons()->button(0)->click();
    finishEdit(net->addressEdit(), QStringLiteral("192.168.10.99"));
    EXPECT_TRUE(receivedNamed("NETWORK INTERFACE 0").empty());
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return !receivedNamed("NETWORK INTERFACE 0").empty(); }));
    const auto blocks = receivedNamed("NETWORK INTERFACE 0");
    ASSERT_EQ(blocks.size(), 1u);
    const std::string text = describe(blocks[0]);
    EXPECT_NE(text.find("Dynamic IP=false;"), std::string::npos) << text;
    EXPECT_NE(text.find("Static Addresses=192.168.10.99/255.255.255.0;"), std::string::npos) << text;
    EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Dynamic IP"), "false");
    EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Static Addresses"), "192.168.10.99/255.255.255.0");
    EXPECT_EQ(sim.stateValue("STREAM SETTINGS", "Stream Mode"), "Local with Key");
    ASSERT_TRUE(waitUntil([&] { return card.isNull() || !card->isVisible(); })) << "Save closes the card";
    // Save has hidden the card, but it may not be deleted yet, and openCard() waits for exactly
    // one card. Deleting it here lets the second opening succeed.
    for (KavoProductCard* c : cards())
        delete c;

    // Opened again, the factory reset goes out once and closes the card.
    ASSERT_TRUE(openCard());
    auto* reset = setup->section<ResetSection>();
    ASSERT_TRUE(reset);
    // Starts a fresh transcript so that the count of SHUTDOWN blocks covers just this reset.
    sim.clearTranscript();
    reset->resetButton()->click();
    EXPECT_EQ(spaced(reset->dialog()->bodyLabel()->text()),
              "Your IXOR Ferry Link will be restored to the default factory settings and will reboot.");
    emit reset->dialog()->yesClicked();
    ASSERT_TRUE(waitUntil([&] { return sim.lastShutdownAction() == "Factory Reset"; }));
    EXPECT_EQ(receivedNamed("SHUTDOWN").size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return card.isNull() || !card->isVisible(); }));
}

TEST_F(FerryLinkCard, CancelResendsTheValuesFoundAtBuild)
{
    ASSERT_TRUE(openCard());
    auto* talkback = setup->section<TalkbackSection>();
    auto* live = external->section<LiveStreamSection>();
    talkback->talkbackButtons()->button(7)->click();
    finishEdit(live->platformEdit(), QStringLiteral("Renamed"));
    // The simulator holding the value is not enough: its report may still be on the way to the
    // card, which is why the card's own copy is awaited next.
    ASSERT_TRUE(waitUntil([&] { return sim.stateValue("STREAM SETTINGS", "Service Name") == "Renamed"; }));
    ASSERT_TRUE(waitUntil([&] { return sim.stateValue("STREAM SETTINGS", "Talkback Channels") == "13 & 14"; }));
    // Cancel re-sends what differs from the device's reports: wait until they are back.
    auto device = std::dynamic_pointer_cast<FerryLinkConnectedDevice>(family->heldDevice());
    ASSERT_TRUE(device);
    ASSERT_TRUE(waitUntil([&] {
        return device->streamSettings().getServiceName() == "Renamed" &&
            device->streamSettings().getTalkbackChannels() == Protocols::StreamSettingsBlock::TalkbackChannels(7);
    }));
    // Both tabs have one edit each, and Cancel on the page reverts them together: the platform
    // name goes back from the second tab and the talkback from the first.
    page->onCancelPressed();
    ASSERT_TRUE(waitUntil([&] { return sim.stateValue("STREAM SETTINGS", "Service Name") == "Ferry Link Sim"; }));
    EXPECT_TRUE(waitUntil([&] { return sim.stateValue("STREAM SETTINGS", "Talkback Channels") == "Off"; }));
}

// A device slow to answer has not reported the edits when Cancel comes: the values at build go
// back all the same, after the edits, and the tile shows the name at build.
TEST_F(FerryLinkCard, CancelBeforeTheDeviceReportsTheEditsStillPutsItBack)
{
    ASSERT_TRUE(openCard());
    struct Field {
        const char* block;
        const char* key;
        std::string atBuild;
    };
    std::vector<Field> fields = {{"IDENTITY", "Label", {}},
                                 {"STREAM SETTINGS", "Stream Key", {}},
                                 {"STREAM SETTINGS", "Internet Address", {}},
                                 {"STREAM SETTINGS", "Stream Mode", {}}};
    // The values at build are read from the simulator and not written into the test, so it holds
    // for whatever the simulator starts with.
    for (Field& f : fields)
        f.atBuild = sim.stateValue(f.block, f.key);
    const QString nameAtBuild = visible->deviceName();
    auto* identity = setup->section<IdentitySection>();
    auto* stream = setup->section<StreamSettingsSection>();
    ASSERT_TRUE(identity && stream);
    const int modeAtBuild = stream->modeButtons()->checkedId();

    // With 300 ms for each answer, the four edits are still waiting when Cancel is pressed a
    // moment later. The card knows nothing of their fate then and has to queue the old values
    // behind them.
    sim.faults().answerDelayMs = 300;
    sim.clearTranscript();
    finishEdit(identity->nameEdit(), QStringLiteral("Cancelled Name"));
    finishEdit(stream->keyEdit(), QStringLiteral("typed-key"));
    finishEdit(stream->addressEdit(), QStringLiteral("203.0.113.77"));
    // Picks a mode other than the one at build: 2 if that was 1, otherwise 1. Clicking the checked
    // button would be no change, and the counts below would be one edit short.
    stream->modeButtons()->button(modeAtBuild == 1 ? 2 : 1)->click();
    page->onCancelPressed();
    ASSERT_TRUE(waitUntil([&] { return card.isNull() || !card->isVisible(); }, 20000));
    // The connection ends once every block queued has been answered.
    ASSERT_TRUE(waitUntil([&] { return sim.connectionCount() == 0; }, 20000));

    for (const Field& f : fields) {
        SCOPED_TRACE(f.key);
        EXPECT_EQ(sim.stateValue(f.block, f.key), f.atBuild);
    }
    // Two blocks prove the order of things: the edit was not taken out of the queue, and the
    // put-back followed it. Sending just the old name could be overtaken by an edit already on its
    // way.
    EXPECT_EQ(receivedNamed("IDENTITY").size(), 2u) << "the edit, then the name at build";
    EXPECT_EQ(receivedNamed("STREAM SETTINGS").size(), 6u) << "three edits, then the three values at build";
    EXPECT_EQ(visible->deviceName(), nameAtBuild) << "the tile shows the name at build";
}

// A key longer than the device's 20 characters stays whole in the field, is named, and nothing of
// it is sent: not at the end of the edit, not at Save.
TEST_F(FerryLinkCard, AKeyPastedLongerThanTheDeviceTakesIsNamedAndNeverSentCut)
{
    ASSERT_TRUE(openCard());
    auto* stream = setup->section<StreamSettingsSection>();
    ASSERT_TRUE(stream);
    const std::string keyAtBuild = sim.stateValue("STREAM SETTINGS", "Stream Key");
    const QString pasted = QStringLiteral("live_4f9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c");
    ASSERT_EQ(pasted.size(), 37);
    sim.clearTranscript();
    // Pastes through the clipboard, the way in which a long key usually arrives. A field with a
    // length limit would cut it to 20 characters without a word, and the device would hold a key
    // that no service accepts.
    QApplication::clipboard()->setText(pasted);
    stream->keyEdit()->setFocus();
    stream->keyEdit()->selectAll();
    stream->keyEdit()->paste();
    EXPECT_EQ(stream->keyEdit()->text(), pasted) << "nothing cut";
    EXPECT_TRUE(stream->keyEdit()->toolTip().contains("37 characters")) << stream->keyEdit()->toolTip().toStdString();
    // Ends the edit while the field is marked; this alone must not send anything, even before Save
    // is pressed.
    emit stream->keyEdit()->editingFinished();

    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return !page->errorLabel()->isHidden(); }));
    const QString note = page->errorLabel()->text();
    EXPECT_TRUE(note.contains("The Key is 37 characters long, and the device takes at most 20")) << note.toStdString();
    EXPECT_FALSE(page->isClosing()) << "the card stays open with the key";
    EXPECT_EQ(stream->keyEdit()->text(), pasted);
    // A ping round trip: anything sent before it has arrived.
    const size_t before = sim.received().size();
    auto device = std::dynamic_pointer_cast<FerryLinkConnectedDevice>(family->heldDevice());
    ASSERT_TRUE(device);
    // Serves as a marker: the request travels on the same connection behind anything sent earlier.
    // Once it is in the transcript, a key that had been sent would be there too. Its own block
    // belongs to STREAM SETTINGS but does not carry the key's name.
    device->streamSettings().detectInternetAddress();
    ASSERT_TRUE(waitUntil([&] { return sim.received().size() > before; }));
    expectStreamSettingNotSent("Stream Key", keyAtBuild);

    // The note goes once the field holds a key the device takes.
    stream->keyEdit()->selectAll();
    // This text has exactly 20 characters, the most the device takes, so it also checks that the
    // limit itself is allowed.
    QTest::keyClicks(stream->keyEdit(), QStringLiteral("live_4f9a8b7c6d5e4f3"));
    EXPECT_TRUE(page->errorLabel()->isHidden()) << page->errorLabel()->text().toStdString();
}

// A Worldwide Port outside 1-65535 is named at Save, which stops there; nothing of it is sent, and
// the note goes once the field holds a port.
TEST_F(FerryLinkCard, AWorldwidePortTheDeviceCannotTakeIsNamedAtSave)
{
    ASSERT_TRUE(openCard());
    auto* stream = setup->section<StreamSettingsSection>();
    ASSERT_TRUE(stream);
    // The port row is shown only in the Internet mode. If the simulator already is in that mode
    // the click changes nothing, and the wait is over at once.
    stream->modeButtons()->button(int(StreamMode::Internet))->click();
    ASSERT_TRUE(waitUntil([&] { return sim.stateValue("STREAM SETTINGS", "Stream Mode") == "Internet"; }))
        << sim.stateValue("STREAM SETTINGS", "Stream Mode");
    const std::string portAtBuild = sim.stateValue("STREAM SETTINGS", "Internet Port");
    sim.clearTranscript();
    // Set past the validator, since keystrokes could not produce 70000. Save has to check the
    // value itself and cannot rely on what the field lets through.
    finishEdit(stream->portEdit(), QStringLiteral("70000"));
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return !page->errorLabel()->isHidden(); }));
    const QString note = page->errorLabel()->text();
    EXPECT_TRUE(note.contains("The Worldwide Port 70000 is no port number from 1 to 65535")) << note.toStdString();
    EXPECT_FALSE(page->isClosing()) << "the card stays open with the port";
    expectStreamSettingNotSent("Internet Port", portAtBuild);

    stream->portEdit()->selectAll();
    QTest::keyClicks(stream->portEdit(), QStringLiteral("1936"));
    EXPECT_TRUE(page->errorLabel()->isHidden()) << page->errorLabel()->text().toStdString();
}

// Every text field of the stream sections whose text the device cannot take as shown (emptied, a
// line break pasted in, shown as a space, a keystroke refused outright) stops Save with its reason:
// the card stays open, nothing of it is sent, the device keeps its value, and the note goes once
// the field holds a value the device takes.
TEST_F(FerryLinkCard, ATextFieldTheDeviceCannotTakeAsShownStopsSaveWithItsReason)
{
    ASSERT_TRUE(openCard());
    auto* stream = setup->section<StreamSettingsSection>();
    auto* live = external->section<LiveStreamSection>();
    ASSERT_TRUE(stream && live);
    // A precondition: key, address and port rows are all shown in this mode, and a hidden field
    // could not take the focus or be typed in.
    ASSERT_EQ(sim.stateValue("STREAM SETTINGS", "Stream Mode"), "Internet") << "every row of the section is shown";
    // A real paste through the clipboard, because the way the fields treat line breaks differs
    // between pasted and assigned text.
    auto paste = [](QLineEdit* edit, const QString& text) {
        QApplication::clipboard()->setText(text);
        edit->setFocus();
        edit->selectAll();
        edit->paste();
    };
    auto erase = [](QLineEdit* edit) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
    };
    const QString keyBreak = QStringLiteral(
        "The Key holds a control character or a line break, which a key cannot hold; remove it to save the key.");
    const QString addressBreak = QStringLiteral("The Worldwide IP holds a control character or a line break, which an "
                                                "address cannot hold; remove it to save the address.");
    const QString platformBreak = QStringLiteral("The Platform holds a control character or a line break, which a "
                                                 "platform name cannot hold; remove it to save the platform.");
    struct Case {
        const char* what;
        KavoSettingsLineEdit* edit;
        const char* key; // of STREAM SETTINGS
        // Each case makes its edit in its own way, by paste, by keys or by emptying the field; a
        // function keeps the loop below the same for all of them.
        std::function<void()> type;
        QString shown; // what the field holds after the edit
        QString reason;
        QString mended; // typed over the field: a value the device takes
    };
    const QString held = QString::fromStdString(sim.stateValue("STREAM SETTINGS", "Internet Port"));
    // Two kinds of outcome: where the field keeps what was entered, the reason names what is wrong
    // with the text; where the port field refuses the input outright, the field still holds the
    // old port, so the note says that a part was refused and names the port to check. Without that
    // note the operator would take the old port for the new one.
    const Case cases[] = {
        {"a key pasted with a line break", stream->keyEdit(), "Stream Key",
         [&] { paste(stream->keyEdit(), QStringLiteral("abc\ndef")); }, QStringLiteral("abc\ndef"), keyBreak,
         QStringLiteral("abc-def")},
        {"a key pasted with CR LF", stream->keyEdit(), "Stream Key",
         [&] { paste(stream->keyEdit(), QStringLiteral("abc\r\ndef")); }, QStringLiteral("abc\r\ndef"), keyBreak,
         QStringLiteral("abc-def")},
        {"an emptied key", stream->keyEdit(), "Stream Key", [&] { erase(stream->keyEdit()); }, QString(),
         QStringLiteral("The Key is empty; type a key to save it."), QStringLiteral("abc-def")},
        {"a worldwide IP pasted with a line break", stream->addressEdit(), "Internet Address",
         [&] { paste(stream->addressEdit(), QStringLiteral("203.0.113.9\n")); }, QStringLiteral("203.0.113.9\n"),
         addressBreak, QStringLiteral("203.0.113.9")},
        {"an emptied worldwide IP", stream->addressEdit(), "Internet Address", [&] { erase(stream->addressEdit()); },
         QString(), QStringLiteral("The Worldwide IP is empty; type an address to save it."),
         QStringLiteral("203.0.113.9")},
        {"an emptied worldwide port", stream->portEdit(), "Internet Port", [&] { erase(stream->portEdit()); },
         QString(), QStringLiteral("The Worldwide Port is empty; type a port number from 1 to 65535 to save it."),
         QStringLiteral("1936")},
        {"a port pasted with a line break, refused outright", stream->portEdit(), "Internet Port",
         [&] { paste(stream->portEdit(), QStringLiteral("19\n36")); }, held,
         QStringLiteral("Part of what was typed into the Worldwide Port was refused; check the port %1.").arg(held),
         QStringLiteral("1936")},
        {"a zero typed over the selected port, refused outright", stream->portEdit(), "Internet Port",
         [&] {
             // A single zero typed over the whole text would leave the port 0, which is outside 1
             // to 65535, so the key is refused and the selected port stays.
             stream->portEdit()->setFocus();
             stream->portEdit()->selectAll();
             QTest::keyClick(stream->portEdit(), Qt::Key_0);
         },
         held, QStringLiteral("Part of what was typed into the Worldwide Port was refused; check the port %1.").arg(held),
         QStringLiteral("1936")},
        {"a platform pasted with a line break", live->platformEdit(), "Service Name",
         [&] { paste(live->platformEdit(), QStringLiteral("Svc\nTwo")); }, QStringLiteral("Svc\nTwo"), platformBreak,
         QStringLiteral("Svc Two")},
        {"an emptied platform", live->platformEdit(), "Service Name", [&] { erase(live->platformEdit()); }, QString(),
         QStringLiteral("The Platform is empty; type a platform to save it."), QStringLiteral("Svc Two")},
    };
    auto device = std::dynamic_pointer_cast<FerryLinkConnectedDevice>(family->heldDevice());
    ASSERT_TRUE(device);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = sim.stateValue("STREAM SETTINGS", c.key);
        sim.clearTranscript();
        c.type();
        ASSERT_EQ(c.edit->text(), c.shown);
        // Also holds for the cases where the text is a perfectly good port: the refused keystroke
        // alone is enough to mark the field.
        EXPECT_FALSE(c.edit->hasValidInput()) << "marked, never shown as taken";
        page->onSavePressed();
        ASSERT_TRUE(waitUntil([&] { return !page->errorLabel()->isHidden(); }));
        EXPECT_EQ(page->errorLabel()->text(), "The settings were not saved. " + c.reason);
        EXPECT_FALSE(page->isClosing()) << "the card stays open with the field";
        EXPECT_EQ(c.edit->text(), c.shown);
        // A round trip: anything sent before it has arrived.
        const size_t count = sim.received().size();
        // A request of another block serves as the marker here, so it cannot be mistaken for a
        // change of STREAM SETTINGS in the check that follows.
        device->streamXml().requestXMLStream();
        ASSERT_TRUE(waitUntil([&] { return sim.received().size() > count; }));
        expectStreamSettingNotSent(c.key, before);

        c.edit->setFocus();
        c.edit->selectAll();
        // Types the good value without ending the edit. The note has to go as soon as the text is
        // acceptable, not at the next Save.
        QTest::keyClicks(c.edit, c.mended);
        EXPECT_TRUE(page->errorLabel()->isHidden()) << page->errorLabel()->text().toStdString();
        // Back on the device's value for the next case.
        c.edit->setText(QString::fromStdString(before));
        // Leaves the field with the device's own value in it, so the edit ends with nothing to
        // send and the next case starts from an untouched field.
        page->footer()->setFocus();
    }
}

// The note of what stopped a Save stays above a later live edit's refusal, whether a field's value
// stopped it (it goes once the field takes a port) or the device refused it (the row still shows
// the port the device does not hold).
TEST_F(FerryLinkCard, ANoteThatStoppedASaveSurvivesALaterRefusedEdit)
{
    struct Case {
        const char* what;
        const char* refusedBlock; // at Save
        QString port;
        QString saveNote;
    };
    // The two notes come from different places: the first from the field itself, before anything
    // is sent, the second from the device's refusal of a port that is fine in itself. An empty
    // block name means that the simulator refuses nothing.
    const Case cases[] = {
        {"a port the device cannot take", "", QStringLiteral("70000"),
         QStringLiteral("The settings were not saved. The Worldwide Port 70000 is no port number from 1 to 65535.")},
        {"a port the device refused", "STREAM SETTINGS", QStringLiteral("2000"),
         QStringLiteral("The settings were not saved. The device refused the change of Worldwide Port.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(openCard());
        auto* stream = setup->section<StreamSettingsSection>();
        auto* reference = setup->section<GenlockOffsetSection>();
        ASSERT_TRUE(stream && reference);
        const std::string held = sim.stateValue("STREAM SETTINGS", "Internet Port");
        sim.faults().refuseBlock = c.refusedBlock;
        stream->portEdit()->setFocus();
        stream->portEdit()->selectAll();
        QTest::keyClicks(stream->portEdit(), c.port);
        page->onSavePressed();
        // In the second case a note may come up while answers are still awaited, so both
        // conditions are needed before the text is final.
        ASSERT_TRUE(waitUntil([&] { return !page->errorLabel()->isHidden() && !page->isAwaitingAnswers(); }));
        ASSERT_EQ(page->errorLabel()->text(), c.saveNote);
        ASSERT_EQ(stream->portEdit()->text(), c.port);

        // A live edit the device refuses: its note comes below, the Save's stays.
        sim.faults().refuseBlock = "REFERENCE";
        // The refused block is changed to REFERENCE just before, so this one edit fails whatever
        // stopped the Save. Its note goes below, and the first line stays, because its cause is
        // still there.
        slideTo(reference->linesSlider(), 12);
        const QString live = QStringLiteral("The device refused the change of Lines. The device's value is shown again.");
        ASSERT_TRUE(waitUntil([&] { return page->errorLabel()->text().contains(live); }))
            << page->errorLabel()->text().toStdString();
        EXPECT_EQ(page->errorLabel()->text(), c.saveNote + "\n" + live);
        EXPECT_EQ(stream->portEdit()->text(), c.port);
        EXPECT_EQ(sim.stateValue("STREAM SETTINGS", "Internet Port"), held);
        // The refusal is lifted before the card closes, so that whatever Cancel or closing may
        // send is taken and the next round starts from a device that answers normally.
        sim.faults().refuseBlock.clear();
        closeCards();
    }

    // Mended, the Save's note goes and the live one stays.
    ASSERT_TRUE(openCard());
    auto* stream = setup->section<StreamSettingsSection>();
    auto* reference = setup->section<GenlockOffsetSection>();
    stream->portEdit()->setFocus();
    stream->portEdit()->selectAll();
    QTest::keyClicks(stream->portEdit(), QStringLiteral("70000"));
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return !page->errorLabel()->isHidden(); }));
    sim.faults().refuseBlock = "REFERENCE";
    slideTo(reference->linesSlider(), 12);
    const QString live = QStringLiteral("The device refused the change of Lines. The device's value is shown again.");
    ASSERT_TRUE(waitUntil([&] { return page->errorLabel()->text().contains(live); }));
    stream->portEdit()->selectAll();
    // Typing a good port removes the Save's line only. The refused slider edit is a finished event
    // and not a state of the port field, so its line remains.
    QTest::keyClicks(stream->portEdit(), QStringLiteral("1936"));
    EXPECT_EQ(page->errorLabel()->text(), live);
    sim.faults().refuseBlock.clear();
}

// A port typed past what the field takes ("655350" keeps "65535") is marked and never sent as if
// whole: Save names it and stops; deleting and typing it right sends it. A zero typed before the
// digits loses nothing: no mark, and the port the device holds is no edit.
TEST_F(FerryLinkCard, APartlyRefusedWorldwidePortIsMarkedAndNotSent)
{
    ASSERT_TRUE(openCard());
    auto* stream = setup->section<StreamSettingsSection>();
    ASSERT_TRUE(stream);
    ASSERT_EQ(sim.stateValue("STREAM SETTINGS", "Stream Mode"), "Internet");
    const std::string held = sim.stateValue("STREAM SETTINGS", "Internet Port");
    KavoSettingsLineEdit* port = stream->portEdit();
    port->setFocus();
    port->setCursorPosition(0);
    // A zero in front of the port changes nothing in its number, so the field simply drops it. No
    // digit the operator meant is lost, and the field is not marked.
    QTest::keyClick(port, Qt::Key_0);
    EXPECT_EQ(port->text().toStdString(), held);
    EXPECT_FALSE(port->inputRefused());

    sim.clearTranscript();
    port->selectAll();
    // The sixth digit would make 655350, above 65535, and is refused. What is left is a port in
    // range that the operator never typed in full, which is why the mark and not the text decides
    // whether it may be sent.
    QTest::keyClicks(port, QStringLiteral("655350"));
    EXPECT_EQ(port->text(), "65535");
    EXPECT_TRUE(port->inputRefused());
    emit port->editingFinished();
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return !page->errorLabel()->isHidden(); }));
    const QString note = page->errorLabel()->text();
    EXPECT_TRUE(note.contains("Part of what was typed into the Worldwide Port was refused; check the port 65535."))
        << note.toStdString();
    EXPECT_FALSE(page->isClosing());
    testsupport::settle(100);
    expectStreamSettingNotSent("Internet Port", held);

    port->setFocus();
    port->end(false);
    // Backspace leaves 6553 and the 4 makes 65534. Deleting and typing on clears the mark, because
    // the operator has evidently looked at the text again.
    QTest::keyClick(port, Qt::Key_Backspace);
    QTest::keyClicks(port, QStringLiteral("4"));
    EXPECT_FALSE(port->inputRefused());
    EXPECT_TRUE(page->errorLabel()->isHidden()) << page->errorLabel()->text().toStdString();
    emit port->editingFinished();
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return sim.stateValue("STREAM SETTINGS", "Internet Port") == "65534"; }))
        << sim.stateValue("STREAM SETTINGS", "Internet Port");
}

// A Save refused for a field's value says why; the note goes once the field holds a value it
// takes, and a note of another field stays.
TEST_F(FerryLinkCard, ANoteOfARefusedFieldGoesOnceTheFieldHoldsAValueItTakes)
{
    ASSERT_TRUE(openCard());
    auto* identity = setup->section<IdentitySection>();
    auto* stream = setup->section<StreamSettingsSection>();
    ASSERT_TRUE(identity && stream);
    // Both texts are set without ending an edit, so it is Save that has to find them. Two refusals
    // at once show that each reason is kept apart and can leave on its own.
    identity->nameEdit()->setText(QString());
    stream->keyEdit()->setText(QStringLiteral("live_4f9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c"));
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return !page->errorLabel()->isHidden(); }));
    EXPECT_TRUE(page->errorLabel()->text().contains("The Name is empty")) << page->errorLabel()->text().toStdString();
    EXPECT_TRUE(page->errorLabel()->text().contains("The Key is 37 characters long"));

    identity->nameEdit()->setFocus();
    QTest::keyClicks(identity->nameEdit(), QStringLiteral("Link A"));
    const QString left = page->errorLabel()->text();
    EXPECT_FALSE(left.contains("The Name is empty")) << left.toStdString();
    // The opening words belong to the whole note and stay as long as one reason is left; the
    // remaining reason moves up behind them.
    EXPECT_TRUE(left.startsWith("The settings were not saved. The Key is 37 characters long")) << left.toStdString();
    stream->keyEdit()->setFocus();
    stream->keyEdit()->selectAll();
    QTest::keyClicks(stream->keyEdit(), QStringLiteral("short-key"));
    EXPECT_TRUE(page->errorLabel()->isHidden()) << page->errorLabel()->text().toStdString();
}

// A notice shown after a refused Save stays whole once the field is mended: the line that said the
// settings were not saved goes with the last refusal and takes nothing of the notice along.
TEST_F(FerryLinkCard, ANoticeAfterARefusedSaveStaysWholeOnceTheRefusalGoes)
{
    ASSERT_TRUE(openCard());
    auto* identity = setup->section<IdentitySection>();
    ASSERT_TRUE(identity);
    const QString reason = QStringLiteral("The Name is empty; type a name to save it.");
    // The second notice quotes the very sentence of the refusal. If the refusal were taken out of
    // the label by searching its text, the quotation would go too; the notice has to survive
    // whole.
    for (const QString& notice : {QStringLiteral("A notice of the device."),
                                  QStringLiteral("A notice that quotes \"%1\"").arg(reason)}) {
        SCOPED_TRACE(notice.toStdString());
        identity->nameEdit()->setText(QString());
        page->onSavePressed();
        ASSERT_TRUE(waitUntil([&] { return !page->errorLabel()->isHidden(); }));
        ASSERT_EQ(page->errorLabel()->text().toStdString(), "The settings were not saved. " + reason.toStdString());
        page->showNotice(notice);
        identity->nameEdit()->setFocus();
        QTest::keyClicks(identity->nameEdit(), QStringLiteral("Link A"));
        EXPECT_FALSE(page->errorLabel()->isHidden());
        EXPECT_EQ(page->errorLabel()->text().toStdString(), notice.toStdString());
    }
}

// A refusal mended after a Save whose connection was lost is gone from what the page says of the
// connection: mended while the device is away, from what it says once the device is back; mended
// once it is back, from what it says when the connection is lost again.
TEST_F(FerryLinkCard, ARefusalMendedAfterALostSaveIsGoneFromWhatThePageSaysOfTheConnection)
{
    // First pause, longest pause and the time after which a device counts as not answering, all
    // shortened for the test. They are shared by all cards, so the last statement of the test puts
    // the usual ones back.
    KavoProductCard::setRetryTimesForTesting(100, 400, 10000);
    ASSERT_TRUE(openCard());
    auto* identity = setup->section<IdentitySection>();
    auto* stream = setup->section<StreamSettingsSection>();
    auto* net = setup->section<FerryLinkNetworkSection>();
    ASSERT_TRUE(identity && stream && net);
    QPointer<KavoSettingsPage> kept = page;
    auto device = card->connectedDevice();
    auto shows = [&](const char* text) { return kept && kept->errorLabel()->text().contains(QLatin1String(text)); };
    auto key = [&](const QString& text) {
        stream->keyEdit()->setFocus();
        stream->keyEdit()->selectAll();
        QTest::keyClicks(stream->keyEdit(), text);
    };
    // The static protocol is chosen once. It never reaches the device in either round, so it stays
    // pending and appears both times among the changes the device does not have.
    net->protocolButtons()->button(0)->click();
    for (const bool whileAway : {true, false}) {
        SCOPED_TRACE(whileAway ? "mended while the device is away" : "mended once it is back");
        // The name reaches the device, which goes away before it answers the address.
        sim.faults().closeOnSaveBlock = "IDENTITY";
        // Ten minutes, far longer than any wait here, so the device stays away until the test sets
        // the time back to 0.
        sim.faults().awayAfterCloseMs = 600000;
        // Name and address differ in each round; the device keeps the name of the first one, and
        // the same name again would be no change and would not set off the drop.
        finishEdit(identity->nameEdit(), whileAway ? QStringLiteral("Link A") : QStringLiteral("Link B"));
        finishEdit(net->addressEdit(), whileAway ? QStringLiteral("192.168.10.94") : QStringLiteral("192.168.10.93"));
        key(QStringLiteral("live_4f9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c"));
        page->onSavePressed();
        ASSERT_TRUE(waitUntil([&] { return kept && kept->keepsEditsForRetry() && !kept->isAwaitingAnswers()
                                           && shows("Connecting again"); }, 20000));
        // The note has to hold three things apart: the name that arrived before the drop, the key
        // that the field could not send, and the address that went without an answer.
        for (const char* line : {"These changes reached the device: Name.\nThe rest was not saved. The Key is 37 "
                                 "characters long",
                                 "did not answer the change of"})
            EXPECT_TRUE(shows(line)) << line << "\n" << page->errorLabel()->text().toStdString();

        if (whileAway) {
            // Mending the key takes its sentence out of the middle of the note. What surrounds it,
            // the changes that arrived and the lost connection, has to close up without a trace.
            key(QStringLiteral("short-key"));
            const QString text = page->errorLabel()->text();
            EXPECT_FALSE(text.contains("The Key is")) << text.toStdString();
            EXPECT_TRUE(
                text.startsWith("These changes reached the device: Name.\nThe rest was not saved. The device did not "
                                "answer the change of"))
                << text.toStdString();
            EXPECT_TRUE(text.contains("The connection to the device was lost.")) << text.toStdString();
        }
        sim.faults().awayAfterCloseMs = 0;
        ASSERT_TRUE(waitUntil([&] { return kept && device->getConnectionState() == ConnectionState::Connected
                                           && shows("connected again"); }, 20000));
        // What the device reports tells what it holds: the name, not the address.
        const char* held = "The device has these changes: Name.\nThe device does not have these changes: Protocol, "
                           "IP Address and Subnet Mask.";
        if (whileAway) {
            const QString text = page->errorLabel()->text();
            EXPECT_FALSE(text.contains("The Key is")) << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String(held))) << text.toStdString();
            continue;
        }
        EXPECT_TRUE(shows("The Key is")) << "the key still cannot be sent:\n"
                                         << page->errorLabel()->text().toStdString();
        key(QStringLiteral("short-key"));
        EXPECT_FALSE(shows("The Key is")) << page->errorLabel()->text().toStdString();
        EXPECT_TRUE(shows(held)) << page->errorLabel()->text().toStdString();
        // In the second round the key is mended while connected, and the connection is then lost
        // again by stopping the device. The new text is made from what the page remembers, so a
        // key kept there by mistake would show up at this point.
        sim.stop();
        ASSERT_TRUE(waitUntil([&] { return shows("Connecting again"); }, 20000));
        const QString text = page->errorLabel()->text();
        EXPECT_FALSE(text.contains("The Key is")) << text.toStdString();
        EXPECT_TRUE(text.startsWith(QLatin1String(held))) << text.toStdString();
    }
    KavoProductCard::setRetryTimesForTesting(KavoProductCard::kRetryFirstMs, KavoProductCard::kRetryLongestMs,
                                             KavoProductCard::kNotAnsweringMs);
}

// Edits made before the connection was lost go with the page; the page built on the next
// connection names them as the switcher's card does.
TEST_F(FerryLinkCard, EditsDroppedWithALostConnectionAreNamedOnTheNewPage)
{
    ASSERT_TRUE(openCard());
    auto* net = setup->section<FerryLinkNetworkSection>();
    auto* identity = setup->section<IdentitySection>();
    ASSERT_TRUE(net && identity);
    ASSERT_EQ(net->protocolButtons()->checkedId(), 1) << "the interface starts on DHCP";
    net->protocolButtons()->button(0)->click();
    net->addressEdit()->setFocus();
    net->addressEdit()->selectAll();
    QTest::keyClicks(net->addressEdit(), QStringLiteral("192.168.10.62"));
    // Set but not finished: the name is an edit on show that was never sent. It is lost with the
    // page just as the pending network edits are, and has to be named with them.
    identity->nameEdit()->setText(QStringLiteral("Lost Link"));
    // The port the device holds, typed with a leading zero, is no edit.
    auto* stream = setup->section<StreamSettingsSection>();
    ASSERT_TRUE(stream);
    const std::string portHeld = sim.stateValue("STREAM SETTINGS", "Internet Port");
    ASSERT_FALSE(portHeld.empty());
    // "0" before the port the device holds gives the same number. It must not be listed among the
    // dropped edits, for nothing was lost.
    finishEdit(stream->portEdit(), QLatin1Char('0') + QString::fromStdString(portHeld));
    // The device is stopped and started again; the card's dialog is closed.
    const SetupSim::Port port = sim.port();
    sim.stop();
    ASSERT_TRUE(waitUntil([&] { return !card->pagesBuilt(); }, 15000));
    ASSERT_TRUE(sim.start(port));
    // Stands for the operator closing the dialog about the lost connection.
    emit card->connectionLostDialog().closeClicked();
    ASSERT_TRUE(waitUntil([&] { return card && card->pagesBuilt(); }, 15000));
    // The old page went with the connection, and with it the sections fetched above. From here on
    // only the new page may be used.
    page = card->findChild<KavoSettingsPage*>();
    ASSERT_TRUE(page);
    const QString note = page->errorLabel()->text();
    EXPECT_FALSE(page->errorLabel()->isHidden());
    EXPECT_TRUE(note.contains("The connection was lost before these edits were saved, and they were dropped: "))
        << note.toStdString();
    for (const char* name : {"Name", "Protocol", "IP Address and Subnet Mask"})
        EXPECT_TRUE(note.contains(QLatin1String(name))) << name << ": " << note.toStdString();
    EXPECT_FALSE(note.contains("Worldwide Port")) << note.toStdString();
    EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Dynamic IP"), "true") << "nothing of it was sent";
}

// A key the card had the device generate is the card's own: Cancel puts the key at build back. A
// key another client set since stays, and Cancel names it as left.
TEST_F(FerryLinkCard, CancelPutsBackAGeneratedKeyUnlessAnotherClientSetOneSince)
{
    const QString caption = FerryLinkSettingCaption("STREAM SETTINGS", "Stream Key");
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another client sets a key since" : "no other client");
        ASSERT_TRUE(openCard());
        auto* stream = setup->section<StreamSettingsSection>();
        ASSERT_TRUE(stream);
        const std::string atBuild = sim.stateValue("STREAM SETTINGS", "Stream Key");
        stream->generateKeyButton()->click();
        // Waits for two things: the key on show has changed, and it is the one the device holds.
        // The first alone could be met before the report is complete, the second is also true
        // before anything happens.
        ASSERT_TRUE(waitUntil([&] {
            const std::string shown = stream->keyEdit()->text().toStdString();
            return shown != atBuild && shown == sim.stateValue("STREAM SETTINGS", "Stream Key");
        })) << "the card shows the generated key";
        const std::string theirs = "their-key-7";
        if (another) {
            std::string why;
            // Uses a connection of its own, so for the card this key comes from somebody else,
            // although it arrives by the same kind of report as the generated one.
            ASSERT_TRUE(testsupport::setAsAnotherClient(sim.address(), sim.port(), "STREAM SETTINGS", "Stream Key",
                                                        theirs, &why))
                << why;
            ASSERT_TRUE(waitUntil([&] { return stream->keyEdit()->text().toStdString() == theirs; }));
        }
        page->onCancelPressed();
        // Read at once, because the page goes with the card. The list is made when Cancel decides
        // what to put back.
        const QStringList left = page->leftAsAnotherClientSet();
        ASSERT_TRUE(waitUntil([&] { return sim.connectionCount() == 0; }, 15000)) << "the card closes";
        // Without another client the generated key counts as this card's own edit and is undone,
        // even though its text was never typed here. With one, the card's own key is no longer on
        // the device, and putting back the old one would destroy the other client's.
        EXPECT_EQ(sim.stateValue("STREAM SETTINGS", "Stream Key"), another ? theirs : atBuild);
        EXPECT_EQ(left, another ? QStringList{caption} : QStringList{}) << left.join(", ").toStdString();
        closeCards();
    }
}

TEST_F(FerryLinkCard, CancelOfAnUntouchedCardKeepsTheNameAnotherUtilitySaved)
{
    ASSERT_TRUE(openCard());
    auto* identitySection = setup->section<IdentitySection>();
    ASSERT_TRUE(identitySection);
    // Another utility renames the device and sets its talkback; the device reports both.
    Block identity("IDENTITY");
    // Copies the whole identity block with just the label changed, so that the other values of the
    // device stay as they were.
    for (const KeyValuePair& pair : sim.stateBlock("IDENTITY")->keyValues())
        identity.addKeyValue(pair.first, pair.first == "Label" ? std::string("Ferry Nine") : pair.second);
    sim.setStateBlock(identity);
    sim.sendToClients(identity);
    Block talkback("STREAM SETTINGS");
    talkback.addKeyValue("Talkback Channels", "13 & 14");
    sim.setStateBlock(talkback);
    sim.sendToClients(talkback);
    ASSERT_TRUE(waitUntil([&] { return identitySection->nameEdit()->text() == "Ferry Nine"; }));
    ASSERT_TRUE(waitUntil([&] { return setup->section<TalkbackSection>()->talkbackButtons()->checkedId() == 7; }));
    // From here on the transcript holds only what Cancel sends. Both settings now differ from the
    // values at build, yet the card edited neither, so it has to stay empty.
    sim.clearTranscript();
    page->onCancelPressed();
    ASSERT_TRUE(waitUntil([&] { return card.isNull() || !card->isVisible(); }));
    EXPECT_TRUE(receivedNamed("IDENTITY").empty());
    EXPECT_TRUE(receivedNamed("STREAM SETTINGS").empty());
    EXPECT_EQ(sim.stateValue("IDENTITY", "Label"), "Ferry Nine");
    EXPECT_EQ(visible->deviceName(), "Ferry Nine") << "the device list keeps the device's name";
}

TEST_F(FerryLinkCard, TheSimulatedDeviceAnnouncesItsNameAfterARename)
{
    SetupSim::ServiceProfile profile;
    profile.instance = QStringLiteral("Ferry Link Sim");
    profile.types = QStringList{QStringLiteral("_vyn_blockcfg._tcp")};
    SetupSim::UnicastResponder responder(0x7F000001, profile);
    // The responder asks for the name each time it replies, so a rename shows in the next reply
    // without a restart of the announcement.
    responder.setInstanceSource([this] { return QString::fromStdString(sim.renamedLabel()); });
    const QByteArray query = QByteArray::fromHex("abcd00000001000000000000") + "\x0d_vyn_blockcfg\x04_tcp\x05local" +
        QByteArray::fromHex("00000c0001");
    // Builds the name with its length in front and the service type behind it. Searching for this
    // and not for the bare name makes sure that the whole instance name matches and not just a
    // part of a longer one.
    auto instanceLabel = [](const char* name) { return char(std::strlen(name)) + QByteArray(name) + "\x0d_vyn_blockcfg"; };
    EXPECT_TRUE(responder.replyTo(query).contains(instanceLabel("Ferry Link Sim")));

    ASSERT_TRUE(openCard());
    auto* identitySection = setup->section<IdentitySection>();
    ASSERT_TRUE(identitySection);
    finishEdit(identitySection->nameEdit(), QStringLiteral("Ferry Three"));
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return card.isNull() || !card->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return sim.stateValue("IDENTITY", "Label") == "Ferry Three"; }));
    const QByteArray reply = responder.replyTo(query);
    EXPECT_TRUE(reply.contains(instanceLabel("Ferry Three")));
    // The old name must be gone as well; a device announced under both would appear twice in the
    // list of every utility.
    EXPECT_FALSE(reply.contains(instanceLabel("Ferry Link Sim")));
}

TEST_F(FerryLinkCard, TheExportWritesTheDevicesTextThroughTheFileDialog)
{
    ASSERT_TRUE(openCard());
    auto* live = external->section<LiveStreamSection>();
    ASSERT_TRUE(live);
    sim.clearTranscript();
    live->exportButton()->click();
    // Pressed twice on purpose, as a double click does.
    live->exportButton()->click();
    ASSERT_TRUE(waitUntil([&] { return live->fileDialog() != nullptr; }));
    EXPECT_EQ(receivedNamed("STREAM XML").size(), 1u) << "a second press while pending sends nothing";
    QFileDialog* dialog = live->fileDialog();
    EXPECT_EQ(dialog->windowTitle(), "Save XML");
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"XML Files (*.xml)", "All File Types (*)"}));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith(QStringLiteral("/Ferry Link Sim.xml")))
        << qPrintable(dialog->selectedFiles().value(0));

    QTemporaryDir dir;
    // The proposed name, in a folder of the test's own.
    const QString path = dir.filePath(QStringLiteral("Ferry Link Sim.xml"));
    // Changing the folder keeps the proposed file name, which the next check confirms before
    // anything is written.
    dialog->setDirectory(dir.path());
    ASSERT_EQ(dialog->selectedFiles().value(0), path);
    // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the call
    // through the base class still runs the file dialog's own version with its checks.
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(waitUntil([&] { return live->exportButton()->isEnabled(); }));
    EXPECT_FALSE(live->busy());
    EXPECT_TRUE(live->lastError().isEmpty()) << qPrintable(live->lastError());

    // Byte for byte the device's document, and well-formed XML.
    QTemporaryDir expectedDir;
    const QString expected = expectedDir.filePath(QStringLiteral("expected.xml"));
    QFile out(expected);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::fromStdString(SetupSim::SimSetupDevice::defaultStreamXml()));
    out.close();
    // Two outside programs judge the file, so the check does not lean on the code that wrote it:
    // one compares the bytes, the other parses the document.
    EXPECT_TRUE(outsidetool::ran(outsidetool::run(QStringLiteral("cmp"), {expected, path})));
    EXPECT_TRUE(outsidetool::ran(outsidetool::run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path})));
    // The exported text contains the stream key, so others on the same computer get no permission
    // to read it.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    // Rejected, the export ends without writing.
    live->exportButton()->click();
    ASSERT_TRUE(waitUntil([&] { return live->fileDialog() != nullptr; }));
    static_cast<QDialog*>(live->fileDialog())->reject();
    EXPECT_TRUE(live->exportButton()->isEnabled());
}

TEST_F(FerryLinkCard, TheAppletPollsWhileConnectedAndStopsWhenTheDeviceGoes)
{
    std::unique_ptr<QWidget> widget = ethernetApplet();
    auto* applet = qobject_cast<StatsApplet*>(widget.get());
    ASSERT_TRUE(applet);
    // The state is set before the applet's first poll is awaited, so whichever request comes first
    // already finds the device streaming.
    sim.setStreamState("Streaming", "1080p50", 8500000, 128000);
    ASSERT_TRUE(waitUntil([&] { return applet->pollTimer()->isActive(); }));
    ASSERT_TRUE(waitUntil([&] { return applet->liveValue()->text() == "ON AIR"; }, 5000));
    EXPECT_EQ(applet->videoValue()->text(), "1080p50");
    EXPECT_EQ(applet->bitrateValue()->text(), "8.50 Mb/s");
    sim.stop();
    // With the device gone the timer has to stop by itself; nobody tells the applet.
    EXPECT_TRUE(waitUntil([&] { return !applet->pollTimer()->isActive(); }, 5000));
}

// A device that goes away (stopped, or hung so that its answers stop) is shown as offline, with no
// values and the time of its last answer, for as long as it does not answer, never with its last
// values as live; once it answers again, with the same values as before, they are shown as today.
TEST_F(FerryLinkCard, TheAppletShowsADeviceThatWentAwayAsOfflineUntilItAnswersAgain)
{
    // Pauses from 20 up to 160 ms between attempts to connect, and 1.5 seconds for a connection to
    // open. The hung device accepts connections but never completes the opening, so without the
    // second limit each attempt would take its full usual time.
    StatsApplet::setReconnectTimesForTesting(20, 160);
    BlockProtocolClient::setPreludeTimeoutMsForTesting(1500);
    struct Case {
        const char* what;
        bool hung;
    };
    const Case cases[] = {{"stopped", false}, {"hung", true}};
    std::unique_ptr<QWidget> widget = ethernetApplet();
    auto* applet = qobject_cast<StatsApplet*>(widget.get());
    ASSERT_TRUE(applet);
    const SetupSim::Port port = sim.port();
    sim.setStreamState("Streaming", "1080p50", 8500000, 128000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(waitUntil([&] { return applet->liveValue()->text() == "ON AIR"; }, 10000));
        EXPECT_FALSE(applet->isAway());
        EXPECT_TRUE(applet->toolTip().isEmpty());
        // Taken while the applet still shows live values, so the device's last answer lies close
        // to this moment.
        const QTime seen = QTime::currentTime();
        if (c.hung)
            sim.faults().mute = true;
        else
            sim.stop();
        ASSERT_TRUE(waitUntil([&] { return applet->isAway(); }, 10000));
        EXPECT_EQ(applet->liveValue()->text(), "OFFLINE");
        // The word alone would not do: in the red of ON AIR, OFFLINE could be taken for a running
        // stream at a glance.
        EXPECT_NE(applet->liveValue()->palette().color(QPalette::WindowText), QColor(0xFE, 0x01, 0x28));
        EXPECT_EQ(applet->videoValue()->text(), "--");
        EXPECT_EQ(applet->bitrateValue()->text(), "--");
        EXPECT_TRUE(applet->toolTip().startsWith("The Ferry Link has not answered since ")) << applet->toolTip().toStdString();
        // The time is the last word of the tooltip and is followed by a full stop; the last
        // space-separated part without its final character is what gets parsed.
        const QTime told = QTime::fromString(applet->toolTip().section(' ', -1).chopped(1), QStringLiteral("HH:mm:ss"));
        ASSERT_TRUE(told.isValid()) << applet->toolTip().toStdString();
        EXPECT_LE(std::abs(told.secsTo(seen)), 5) << "the time of the last answer";
        // Attempts to connect again that fail keep it offline.
        const int attempts = applet->reconnectAttempts();
        // Two more attempts have to fail while the display stays as it is. An applet that cleared
        // its offline state on each new attempt would flicker back to the old values.
        ASSERT_TRUE(waitUntil([&] { return applet->reconnectAttempts() >= attempts + 2; }, 15000));
        EXPECT_TRUE(applet->isAway());
        EXPECT_EQ(applet->liveValue()->text(), "OFFLINE");
        if (c.hung)
            sim.faults().mute = false;
        else
            ASSERT_TRUE(sim.start(port));
    }
    ASSERT_TRUE(waitUntil([&] { return applet->liveValue()->text() == "ON AIR"; }, 15000));
    EXPECT_EQ(applet->videoValue()->text(), "1080p50");
    EXPECT_EQ(applet->bitrateValue()->text(), "8.50 Mb/s");
    EXPECT_TRUE(applet->toolTip().isEmpty());
    // The applet goes before the times are restored, so no attempt is running under mixed
    // settings. The times are shared by all applets and would otherwise affect later tests.
    widget.reset();
    BlockProtocolClient::setPreludeTimeoutMsForTesting(BlockProtocolClient::kPreludeTimeoutMs);
    StatsApplet::setReconnectTimesForTesting(StatsApplet::kReconnectFirstMs, StatsApplet::kReconnectLongestMs);
}

// The applet's connection ends, hung up by the device or with the device gone for a while: the
// applet connects again with pauses that double up to the longest and shows the values the device
// reports on the new connection once it answers, the pauses back at the first; a video mode it
// has no text for is shown as not known, never as the mode reported before.
TEST_F(FerryLinkCard, TheAppletConnectsAgainAfterAHangUpAndShowsTheValuesOnceTheDeviceAnswers)
{
    StatsApplet::setReconnectTimesForTesting(20, 160);
    struct Case {
        const char* what;
        bool deviceGone;
        const char* mode;
        const char* modeText;
        int bitrate;
        const char* bitrateText;
    };
    // The modes alternate between ones the applet can name and ones it cannot. Each case has a
    // bitrate of its own, so the wait below cannot be met by a value left over from the case
    // before.
    const Case cases[] = {
        {"hung up by the device", false, "1080p25", "1080p25", 4200000, "4.20 Mb/s"},
        {"the device gone and back", true, "1080p60", "1080p60", 12000000, "12.0 Mb/s"},
        {"back with a mode the applet has no text for", true, "720p30", "--", 3000000, "3.00 Mb/s"},
        {"hung up, then a mode the applet has no text for", false, "576i50", "--", 2500000, "2.50 Mb/s"},
    };
    std::unique_ptr<QWidget> widget = ethernetApplet();
    auto* applet = qobject_cast<StatsApplet*>(widget.get());
    ASSERT_TRUE(applet);
    const SetupSim::Port port = sim.port();
    sim.setStreamState("Streaming", "1080p50", 8500000, 128000);
    ASSERT_TRUE(waitUntil([&] { return applet->liveValue()->text() == "ON AIR"; }, 5000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.deviceGone) {
            sim.stop();
            // Refused attempts: each pause doubles until the longest.
            ASSERT_TRUE(waitUntil([&] { return applet->reconnectAttempts() >= 4; }, 10000));
            // The pauses run 20, 40, 80, 160 and then stay there, so after four failed attempts
            // the longest has been reached.
            EXPECT_EQ(applet->nextReconnectMs(), 160);
            EXPECT_FALSE(applet->pollTimer()->isActive());
            sim.setStreamState("Streaming", c.mode, c.bitrate, 128000);
            ASSERT_TRUE(sim.start(port));
        } else {
            // The next poll's STREAM STATE makes the device hang up.
            sim.faults().closeAfterBlock = "STREAM STATE";
            ASSERT_TRUE(waitUntil([&] { return !applet->pollTimer()->isActive(); }, 5000));
            sim.faults().closeAfterBlock.clear();
            sim.setStreamState("Streaming", c.mode, c.bitrate, 128000);
        }
        // The values may come with the opening of the connection, before it is up: polling again.
        ASSERT_TRUE(waitUntil(
            [&] {
                return applet->liveValue()->text() == "ON AIR"
                    && applet->bitrateValue()->text() == QString::fromLatin1(c.bitrateText)
                    && applet->pollTimer()->isActive();
            },
            10000));
        EXPECT_EQ(applet->videoValue()->text(), QString::fromLatin1(c.modeText));
        EXPECT_EQ(applet->bitrateValue()->text(), QString::fromLatin1(c.bitrateText));
        // Success puts the pause back to 20 ms and the count to 0. Left at 160, the next short
        // break would be met with the patience meant for a device that has long been gone.
        EXPECT_EQ(applet->nextReconnectMs(), 20);
        EXPECT_EQ(applet->reconnectAttempts(), 0);
        // A second connection would mean that an old one was never closed; each reconnect would
        // then add one.
        EXPECT_EQ(sim.connectionCount(), 1u) << "one connection, the applet's";
    }
    widget.reset();
    StatsApplet::setReconnectTimesForTesting(StatsApplet::kReconnectFirstMs, StatsApplet::kReconnectLongestMs);
}

// A Ferry Link that refuses every request for its stream state (and leaves it out of the opening of
// a connection) is shown with its state not known, the refusal in the tooltip, never as OFF; once
// it reports its state, that is shown.
TEST_F(FerryLinkCard, TheAppletShowsAStreamStateTheDeviceNeverReportsAsNotKnown)
{
    // Set before the applet is made, as the state may otherwise already arrive with the opening of
    // the connection.
    sim.faults().refuseStreamState = true;
    sim.setStreamState("Streaming", "1080p50", 8500000, 128000);
    std::unique_ptr<QWidget> widget = ethernetApplet();
    auto* applet = qobject_cast<StatsApplet*>(widget.get());
    ASSERT_TRUE(applet);
    ASSERT_TRUE(waitUntil([&] { return applet->pollTimer()->isActive(); }));
    // Two refused requests show that the applet goes on asking after the first refusal, which is
    // what lets it recover further down.
    ASSERT_TRUE(waitUntil([&] { return receivedNamed("STREAM STATE").size() >= 2; }, 10000));
    EXPECT_EQ(applet->liveValue()->text(), "--");
    EXPECT_EQ(applet->videoValue()->text(), "--");
    EXPECT_EQ(applet->bitrateValue()->text(), "--");
    // The device does answer, if only with a refusal, so it is not away; not known and offline are
    // two different states with different tooltips.
    EXPECT_FALSE(applet->isAway());
    EXPECT_EQ(applet->toolTip(), "The Ferry Link does not report its stream state.");

    sim.faults().refuseStreamState = false;
    ASSERT_TRUE(waitUntil([&] { return applet->liveValue()->text() == "ON AIR"; }, 10000));
    EXPECT_EQ(applet->videoValue()->text(), "1080p50");
    EXPECT_TRUE(applet->toolTip().isEmpty());
}

// The Key, sent as its field lost the focus, waits for its answer when Save comes, and the
// Worldwide IP waits behind it (its edit finished before Save, or as Save takes the focus); Cancel
// comes before the Key is answered: the address is never sent, the device keeps its own, and the
// card names what it took and what was not sent.
TEST_F(FerryLinkCard, CancelDuringSaveSendsNothingThatWasNotYetHandedToTheDevice)
{
    for (const bool finishedBeforeSave : {true, false}) {
        SCOPED_TRACE(finishedBeforeSave ? "the address's edit finished before Save" : "the address typed at Save");
        ASSERT_TRUE(openCard());
        auto* stream = setup->section<StreamSettingsSection>();
        ASSERT_TRUE(stream);
        ASSERT_EQ(sim.stateValue("STREAM SETTINGS", "Stream Mode"), "Internet");
        const std::string address = sim.stateValue("STREAM SETTINGS", "Internet Address");
        // Each round uses another key, because the device keeps the one from the round before, and
        // the same key again would be no change and would not be sent.
        const QString key = finishedBeforeSave ? QStringLiteral("cancelled-key-1") : QStringLiteral("cancelled-key-2");
        sim.faults().answerDelayMs = 700;
        sim.clearTranscript();
        finishEdit(stream->keyEdit(), key);
        // Makes sure that the key has reached the device and now waits for its 700 ms answer.
        // Everything after it queues behind this one block.
        ASSERT_TRUE(waitUntil([&] { return !receivedNamed("STREAM SETTINGS").empty(); })) << "the Key is on its way";
        if (finishedBeforeSave) {
            finishEdit(stream->addressEdit(), QStringLiteral("203.0.113.9"));
        } else {
            // Here the address is typed but not finished; it becomes a change only when Save takes
            // the focus from the field.
            stream->addressEdit()->setFocus();
            stream->addressEdit()->selectAll();
            QTest::keyClicks(stream->addressEdit(), QStringLiteral("203.0.113.9"));
        }
        page->onSavePressed();
        ASSERT_TRUE(page->isAwaitingAnswers());
        // The key's block is already in the transcript and is removed here, so any block found
        // later was sent after Cancel.
        sim.clearTranscript();
        page->onCancelPressed();
        ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingAnswers(); }, 15000));
        testsupport::settle(100);
        for (const Block& b : sim.received())
            ADD_FAILURE() << "sent after Cancel: " << describe(b);
        // The key cannot be called back once it has arrived, so it stays and is reported as taken,
        // while the address waiting behind it is dropped and its field returns to the device's
        // value.
        EXPECT_EQ(sim.stateValue("STREAM SETTINGS", "Stream Key"), key.toStdString());
        EXPECT_EQ(sim.stateValue("STREAM SETTINGS", "Internet Address"), address);
        // The address not sent is named once, and its field shows what the device holds.
        EXPECT_EQ(page->errorLabel()->text().toStdString(),
                  "Save was cancelled.\nThe device took these changes: Key.\nThese changes were not sent: Worldwide "
                  "IP.\nThe controls show the device's values; Cancel again closes the card.");
        EXPECT_EQ(stream->addressEdit()->text().toStdString(), address);
        sim.faults().answerDelayMs = 0;
        closeCards();
    }
}

// Static IP and the Name changed, Save, and Cancel while the Name waits for its answer: the
// network change was never handed to the device, and the note names it once, as not sent; the
// Protocol row shows the DHCP the device holds, and a Save after that sends no network change.
TEST_F(FerryLinkCard, CancelDuringSaveNamesANetworkChangeNotSentOnceAndShowsTheDevicesProtocol)
{
    for (const bool finishedBeforeSave : {true, false}) {
        SCOPED_TRACE(finishedBeforeSave ? "the name's edit finished before Save" : "the name typed at Save");
        ASSERT_TRUE(openCard());
        auto* identity = setup->section<IdentitySection>();
        auto* net = setup->section<FerryLinkNetworkSection>();
        ASSERT_TRUE(identity && net);
        ASSERT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Dynamic IP"), "true");
        ASSERT_EQ(net->protocolButtons()->checkedId(), 1) << "the interface starts on DHCP";
        const QString name = finishedBeforeSave ? QStringLiteral("Renamed Link 1") : QStringLiteral("Renamed Link 2");
        sim.faults().answerDelayMs = 700;
        sim.clearTranscript();
        // Choosing the static protocol is pending until Save, and Save sends the name first.
        // Cancel comes before the name is answered, so the network block is still in the card.
        net->protocolButtons()->button(0)->click();
        if (finishedBeforeSave) {
            finishEdit(identity->nameEdit(), name);
        } else {
            identity->nameEdit()->setFocus();
            identity->nameEdit()->selectAll();
            QTest::keyClicks(identity->nameEdit(), name);
        }
        page->onSavePressed();
        ASSERT_TRUE(page->isAwaitingAnswers());
        ASSERT_TRUE(waitUntil([&] { return !receivedNamed("IDENTITY").empty(); })) << "the Name is on its way";
        page->onCancelPressed();
        ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingAnswers(); }, 15000));
        EXPECT_TRUE(receivedNamed("NETWORK INTERFACE 0").empty()) << "the network change is not sent";
        EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Dynamic IP"), "true");
        EXPECT_EQ(sim.stateValue("IDENTITY", "Label"), name.toStdString());
        EXPECT_EQ(page->errorLabel()->text().toStdString(),
                  "Save was cancelled.\nThe device took these changes: Name.\nThese changes were not sent: "
                  "Protocol.\nThe controls show the device's values; Cancel again closes the card.");
        EXPECT_EQ(net->protocolButtons()->checkedId(), 1) << "the Protocol row shows the device's DHCP";
        EXPECT_TRUE(net->addressEdit()->isReadOnly());
        // Nothing may count as an edit any more: the name is on the device and the protocol has
        // been taken back. Otherwise the next Save would send a change the operator had cancelled.
        EXPECT_TRUE(page->unsavedEdits().isEmpty()) << page->unsavedEdits().join(", ").toStdString();

        // Nothing of the cancelled network change is kept for a later Save.
        sim.faults().answerDelayMs = 0;
        sim.clearTranscript();
        page->onSavePressed();
        ASSERT_TRUE(waitUntil([&] {
            // The card is removed by a deferred deletion, which is carried out here by hand on
            // each turn of the wait. Only a null pointer shows that it is really gone and not just
            // hidden.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return card.isNull();
        }, 15000)) << "the Save closes the card";
        ASSERT_TRUE(waitUntil([&] { return sim.connectionCount() == 0; }, 15000));
        EXPECT_TRUE(receivedNamed("NETWORK INTERFACE 0").empty()) << "a later Save sends no network change";
    }
}

// The Name changed, Save, and Cancel while the Name waits for its answer (with and without Lines
// changed live and confirmed before the Save): the note says the device took the Name and what
// Cancel again does, and Cancel again does that: the Name stays, Lines goes back.
TEST_F(FerryLinkCard, CancelAgainAfterACancelledSaveLeavesWhatTheNoteSaysTheDeviceTook)
{
    for (const bool liveEdit : {false, true}) {
        SCOPED_TRACE(liveEdit ? "Lines changed live before the Save" : "the Name alone");
        ASSERT_TRUE(openCard());
        auto* identity = setup->section<IdentitySection>();
        auto* genlock = setup->section<GenlockOffsetSection>();
        ASSERT_TRUE(identity && genlock);
        const std::string lines = sim.stateValue("REFERENCE", "Line Offset");
        if (liveEdit) {
            // Changed outside any Save and confirmed before it. The wait covers the device's value
            // and the card's own bookkeeping, so the change is settled when the Save begins.
            slideTo(genlock->linesSlider(), 77);
            ASSERT_TRUE(waitUntil([&] {
                return sim.stateValue("REFERENCE", "Line Offset") == "77" && page->watchedChangesInFlight() == 0;
            })) << "the device confirms Lines";
        }
        const QString name = liveEdit ? QStringLiteral("Kept Link 2") : QStringLiteral("Kept Link 1");
        sim.faults().answerDelayMs = 700;
        sim.clearTranscript();
        finishEdit(identity->nameEdit(), name);
        page->onSavePressed();
        ASSERT_TRUE(page->isAwaitingAnswers());
        ASSERT_TRUE(waitUntil([&] { return !receivedNamed("IDENTITY").empty(); })) << "the Name is on its way";
        page->onCancelPressed();
        ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingAnswers(); }, 15000));
        ASSERT_EQ(sim.stateValue("IDENTITY", "Label"), name.toStdString());
        EXPECT_EQ(identity->nameEdit()->text(), name) << "the Name shows what the device took";
        // The last sentence depends on what a second Cancel would do: with the live edit it
        // announces that Lines goes back, without it that the card just closes.
        EXPECT_EQ(page->errorLabel()->text().toStdString(),
                  std::string("Save was cancelled.\nThe device took these changes: Name.\nThe controls show the "
                              "device's values; ")
                      + (liveEdit ? "Cancel again puts these back on the device and closes the card: Lines."
                                  : "Cancel again closes the card."));

        sim.faults().answerDelayMs = 0;
        page->onCancelPressed();
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return card.isNull();
        }, 15000)) << "Cancel again closes the card";
        ASSERT_TRUE(waitUntil([&] { return sim.connectionCount() == 0; }, 15000));
        EXPECT_EQ(sim.stateValue("IDENTITY", "Label"), name.toStdString()) << "the Name the device took stays";
        EXPECT_EQ(sim.stateValue("REFERENCE", "Line Offset"), lines) << "Lines is put back";
        // If the name was sent again at all, then with the same text; a block with any other name
        // would mean that the old one was put back against what the note said.
        for (const Block& b : receivedNamed("IDENTITY"))
            EXPECT_NE(describe(b).find(name.toStdString()), std::string::npos) << "sent again: " << describe(b);
    }
}

// After a cancelled Save whose Name the device took, the Name changed again and Cancel: the Name
// goes back to the one the device took, not to the one the card found.
TEST_F(FerryLinkCard, CancelAfterACancelledSavePutsBackWhatTheDeviceTookOnceEditedAgain)
{
    ASSERT_TRUE(openCard());
    auto* identity = setup->section<IdentitySection>();
    ASSERT_TRUE(identity);
    sim.faults().answerDelayMs = 700;
    finishEdit(identity->nameEdit(), QStringLiteral("Taken Link"));
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return !receivedNamed("IDENTITY").empty(); })) << "the Name is on its way";
    // The first edit's block has been seen; it is cleared away before Cancel so that the
    // transcript starts with what follows.
    sim.clearTranscript();
    page->onCancelPressed();
    ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingAnswers(); }, 15000));
    ASSERT_EQ(sim.stateValue("IDENTITY", "Label"), "Taken Link");
    sim.faults().answerDelayMs = 0;
    // A new edit after the cancelled Save. The value to return to is now the one the device took
    // then, so Cancel has to give "Taken Link" and not the name of the first opening.
    finishEdit(identity->nameEdit(), QStringLiteral("Edited After Cancel"));
    ASSERT_TRUE(waitUntil([&] {
        return sim.stateValue("IDENTITY", "Label") == "Edited After Cancel" && page->watchedChangesInFlight() == 0;
    }));
    page->onCancelPressed();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return card.isNull();
    }, 15000));
    ASSERT_TRUE(waitUntil([&] { return sim.connectionCount() == 0; }, 15000));
    EXPECT_EQ(sim.stateValue("IDENTITY", "Label"), "Taken Link");
}

// A Save that stopped at a field after the Key reached the device, then Cancel: the Key the note
// says reached the device stays there; the Return Audio changed live is put back.
TEST_F(FerryLinkCard, CancelAfterASaveThatStoppedLeavesWhatReachedTheDevice)
{
    ASSERT_TRUE(openCard());
    auto* identity = setup->section<IdentitySection>();
    auto* stream = setup->section<StreamSettingsSection>();
    auto* talkback = setup->section<TalkbackSection>();
    ASSERT_TRUE(identity && stream && talkback);
    const std::string channels = sim.stateValue("STREAM SETTINGS", "Talkback Channels");
    QAbstractButton* other = nullptr;
    // Takes the last button that is not checked; any other than the current one will do, as long
    // as clicking it is a change.
    for (QAbstractButton* button : talkback->talkbackButtons()->buttons())
        if (!button->isChecked())
            other = button;
    ASSERT_TRUE(other);
    other->click();
    ASSERT_TRUE(waitUntil([&] {
        return sim.stateValue("STREAM SETTINGS", "Talkback Channels") != channels && page->watchedChangesInFlight() == 0;
    })) << "the device confirms Return Audio";
    // Emptying the name gives Save a reason to stop, while the key typed next goes out as its
    // field loses the focus. The Save thus ends half done, with one change on the device and one
    // refused by its field.
    identity->nameEdit()->setFocus();
    identity->nameEdit()->selectAll();
    QTest::keyClick(identity->nameEdit(), Qt::Key_Backspace);
    stream->keyEdit()->setFocus();
    stream->keyEdit()->selectAll();
    QTest::keyClicks(stream->keyEdit(), QStringLiteral("reached-key"));
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingAnswers() && !page->errorLabel()->isHidden(); }));
    ASSERT_TRUE(page->errorLabel()->text().startsWith("These changes reached the device: Key.\n"))
        << page->errorLabel()->text().toStdString();
    ASSERT_EQ(sim.stateValue("STREAM SETTINGS", "Stream Key"), "reached-key");
    // The two edits are treated differently although both are on the device: the key was part of a
    // Save and was named as arrived, so it stays; the talkback was changed live and is undone.
    page->onCancelPressed();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return card.isNull();
    }, 15000));
    ASSERT_TRUE(waitUntil([&] { return sim.connectionCount() == 0; }, 15000));
    EXPECT_EQ(sim.stateValue("STREAM SETTINGS", "Stream Key"), "reached-key") << "the Key that reached the device stays";
    EXPECT_EQ(sim.stateValue("STREAM SETTINGS", "Talkback Channels"), channels) << "Return Audio is put back";
}

// A Save that sent some changes and stopped at a field says what reached the device, then that
// the rest was not saved and why; never that the settings were not saved.
TEST_F(FerryLinkCard, ASaveThatSentSomeChangesNamesThemAndWhatWasNotSaved)
{
    ASSERT_TRUE(openCard());
    auto* identity = setup->section<IdentitySection>();
    auto* stream = setup->section<StreamSettingsSection>();
    ASSERT_TRUE(identity && stream);
    identity->nameEdit()->setFocus();
    identity->nameEdit()->selectAll();
    QTest::keyClick(identity->nameEdit(), Qt::Key_Backspace);
    stream->keyEdit()->setFocus();
    stream->keyEdit()->selectAll();
    QTest::keyClicks(stream->keyEdit(), QStringLiteral("sent-key"));
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingAnswers() && !page->errorLabel()->isHidden(); }));
    EXPECT_EQ(sim.stateValue("STREAM SETTINGS", "Stream Key"), "sent-key");
    // The second line opens with "The rest was not saved". The usual opening, that the settings
    // were not saved, would contradict the line above it.
    EXPECT_EQ(page->errorLabel()->text(), "These changes reached the device: Key.\n"
                                          "The rest was not saved. The Name is empty; type a name to save it.");
    EXPECT_FALSE(page->isClosing());
}

// A paste the Worldwide Port refuses, then a port pasted over the field: the refusal note goes and
// Save sends the port, as the same port typed does.
TEST_F(FerryLinkCard, APortPastedAfterARefusedPasteIsSaved)
{
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed after the refused paste" : "pasted after the refused paste");
        ASSERT_TRUE(openCard());
        auto* stream = setup->section<StreamSettingsSection>();
        ASSERT_TRUE(stream);
        KavoSettingsLineEdit* port = stream->portEdit();
        const QString held = port->text();
        // One or two above the port on show, so the port differs from the device's in each round,
        // also after the first round has changed it.
        const QString wanted = QString::number(held.toInt() + (typed ? 2 : 1));
        port->setFocus();
        port->selectAll();
        // A text with a tab and letters, of which a port can take nothing; the old port stays and
        // the field is marked.
        QApplication::clipboard()->setText(QStringLiteral("a\tb"));
        port->paste();
        ASSERT_EQ(port->text(), held);
        ASSERT_TRUE(port->inputRefused());
        page->onSavePressed();
        ASSERT_TRUE(waitUntil([&] { return !page->errorLabel()->isHidden(); }));
        EXPECT_TRUE(page->errorLabel()->text().contains("Part of what was typed into the Worldwide Port was refused"))
            << page->errorLabel()->text().toStdString();

        port->setFocus();
        port->selectAll();
        if (typed) {
            QTest::keyClick(port, Qt::Key_Backspace);
            QTest::keyClicks(port, wanted);
        } else {
            // A paste over the whole selection replaces everything the refused paste had been
            // aimed at, so the mark has to go just as it does after deleting and typing.
            QApplication::clipboard()->setText(wanted);
            port->paste();
        }
        EXPECT_EQ(port->text(), wanted);
        EXPECT_FALSE(port->inputRefused());
        EXPECT_TRUE(page->errorLabel()->isHidden()) << page->errorLabel()->text().toStdString();
        page->onSavePressed();
        ASSERT_TRUE(waitUntil([&] {
            return sim.stateValue("STREAM SETTINGS", "Internet Port") == wanted.toStdString();
        })) << sim.stateValue("STREAM SETTINGS", "Internet Port");
        ASSERT_TRUE(waitUntil([&] { return card.isNull() || !card->isVisible(); })) << "Save closes the card";
        closeCards();
    }
}

// A device that refuses every change: a live edit says so and shows the device's value again;
// Save keeps the card open naming the network fields and keeps what was typed, and the next Save
// sends the same fields once the device takes them.
TEST_F(FerryLinkCard, RefusedChangesKeepTheCardOpenWithTheEditsAndSayWhat)
{
    ASSERT_TRUE(openCard());
    auto* stream = setup->section<StreamSettingsSection>();
    auto* net = setup->section<FerryLinkNetworkSection>();
    ASSERT_TRUE(stream && net);
    sim.faults().refuseChanges = true;

    // A live edit outside Save: its refusal brings up the note at once, in the caption the page
    // uses and not in the device's key.
    stream->modeButtons()->button(1)->click();
    ASSERT_TRUE(waitUntil([&] { return !page->errorLabel()->isHidden(); }));
    EXPECT_TRUE(page->errorLabel()->text().contains("Broadcast From")) << page->errorLabel()->text().toStdString();

    net->protocolButtons()->button(0)->click();
    finishEdit(net->addressEdit(), QStringLiteral("192.168.10.99"));
    // The name is still being typed when Save is pressed: it goes out as Save takes the focus.
    auto* identity = setup->section<IdentitySection>();
    ASSERT_TRUE(identity);
    identity->nameEdit()->setFocus();
    identity->nameEdit()->selectAll();
    // The edit is left unfinished so that its refusal falls into the Save. It is then handled as
    // part of the Save: the typed name stays in the field, where a live edit would have been set
    // back.
    QTest::keyClicks(identity->nameEdit(), QStringLiteral("Renamed Link"));
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingAnswers(); }, 15000));
    EXPECT_FALSE(page->isClosing());
    const QString error = page->errorLabel()->text();
    EXPECT_TRUE(error.contains("not saved") && error.contains("IP Address")) << error.toStdString();
    EXPECT_TRUE(error.contains("Name")) << error.toStdString();
    EXPECT_EQ(net->addressEdit()->text(), "192.168.10.99") << "the edit stays";
    EXPECT_EQ(net->protocolButtons()->checkedId(), 0);
    EXPECT_EQ(identity->nameEdit()->text(), "Renamed Link") << "the refused name stays in its field";

    sim.faults().refuseChanges = false;
    sim.clearTranscript();
    // Nothing is typed again in between. The Save itself has to know which changes the device does
    // not hold and send all of them.
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return page->isClosing(); }, 15000));
    EXPECT_EQ(sim.stateValue("IDENTITY", "Label"), "Renamed Link") << "sent again at the next Save";
    EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Dynamic IP"), "false");
    EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Static Addresses"), "192.168.10.99/255.255.255.0");
    EXPECT_EQ(receivedNamed("NETWORK INTERFACE 0").size(), 1u);
}

// Every setting applied as it is changed, refused by the device outside Save: the note names it
// in the page's words and its control shows the device's value again; the device holds its own.
TEST_F(FerryLinkCard, ARefusedLiveEditIsNamedAndItsControlShowsTheDevicesValue)
{
    ASSERT_TRUE(openCard());
    auto* identity = setup->section<IdentitySection>();
    auto* net = setup->section<FerryLinkNetworkSection>();
    auto* stream = setup->section<StreamSettingsSection>();
    auto* reference = setup->section<GenlockOffsetSection>();
    auto* talkback = setup->section<TalkbackSection>();
    auto* live = external->section<LiveStreamSection>();
    ASSERT_TRUE(identity && net && stream && reference && talkback && live);
    // Turns the checked button into text, so that the table can compare every kind of control as a
    // string.
    auto checked = [](QButtonGroup* group) { return QString::number(group->checkedId()); };
    struct Case {
        const char* block;
        const char* key;
        const char* caption;
        // edit makes the change as the operator would, and shown reads the control's present
        // value. The pair allows one loop to cover sliders, radio rows, combos, text fields and a
        // check box.
        std::function<void()> edit;
        std::function<QString()> shown;
    };
    const Case cases[] = {
        {"REFERENCE", "Line Offset", "Lines", [&] { slideTo(reference->linesSlider(), 12); },
         [&] { return QString::number(reference->linesSlider()->realValue()); }},
        {"REFERENCE", "Pixel Offset", "Pixels", [&] { slideTo(reference->pixelsSlider(), -40); },
         [&] { return QString::number(reference->pixelsSlider()->realValue()); }},
        {"ADMINISTRATION", "Network Access Enabled", "Disable remote configuration via Ethernet",
         [&] { net->remoteConfigurationBox()->click(); },
         [&] { return QString::number(net->remoteConfigurationBox()->isChecked()); }},
        {"STREAM SETTINGS", "Stream Mode", "Broadcast From", [&] { stream->modeButtons()->button(1)->click(); },
         [&] { return checked(stream->modeButtons()); }},
        {"STREAM SETTINGS", "Stream Key", "Key", [&] { finishEdit(stream->keyEdit(), QStringLiteral("refused-key")); },
         [&] { return stream->keyEdit()->text(); }},
        {"STREAM SETTINGS", "Internet Address", "Worldwide IP",
         [&] { finishEdit(stream->addressEdit(), QStringLiteral("203.0.113.77")); },
         [&] { return stream->addressEdit()->text(); }},
        {"STREAM SETTINGS", "Internet Port", "Worldwide Port",
         [&] { finishEdit(stream->portEdit(), QStringLiteral("8080")); }, [&] { return stream->portEdit()->text(); }},
        {"STREAM SETTINGS", "Talkback Channels", "Return Audio",
         [&] { talkback->talkbackButtons()->button(7)->click(); },
         [&] { return checked(talkback->talkbackButtons()); }},
        {"STREAM SETTINGS", "Service Name", "Platform",
         [&] { finishEdit(live->platformEdit(), QStringLiteral("Refused Platform")); },
         [&] { return live->platformEdit()->text(); }},
        {"STREAM SETTINGS", "Preferred Quality Level", "Quality", [&] { live->qualityCombo()->setCurrentIndex(2); },
         [&] { return live->qualityCombo()->currentText(); }},
        {"IDENTITY", "Label", "Name", [&] { finishEdit(identity->nameEdit(), QStringLiteral("Refused Name")); },
         [&] { return identity->nameEdit()->text(); }},
        {"UI SETTINGS", "Current Locale", "Language", [&] { identity->languageCombo()->setCurrentIndex(2); },
         [&] { return identity->languageCombo()->currentText(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // Only the block of this case is refused, so a change sent by mistake for another block
        // would get through and could be seen in the device's state.
        sim.faults().refuseBlock = c.block;
        const QString before = c.shown();
        const std::string held = sim.stateValue(c.block, c.key);
        // Hides the note of the case before; the wait below would otherwise be met by the old one.
        page->errorLabel()->hide();
        c.edit();
        // The control has to show the new value first. Without this check a control that ignored
        // the edit would pass as having been set back.
        ASSERT_NE(c.shown(), before) << "the edit is on show while it is sent";
        const std::string note =
            std::string("The device refused the change of ") + c.caption + ". The device's value is shown again.";
        ASSERT_TRUE(waitUntil([&] { return !page->errorLabel()->isHidden(); }));
        EXPECT_EQ(page->errorLabel()->text().toStdString(), note);
        EXPECT_TRUE(waitUntil([&] { return c.shown() == before; })) << c.shown().toStdString();
        EXPECT_EQ(sim.stateValue(c.block, c.key), held);
    }
    sim.faults().refuseBlock.clear();
    EXPECT_TRUE(page->unsavedEdits().isEmpty()) << page->unsavedEdits().join(", ").toStdString();
}

// Live edits whose refusal comes while the page waits for a Save's answers stay on show with the
// page's note, and the next Save sends them: the card never closes as saved while a control shows
// a value the device does not hold.
TEST_F(FerryLinkCard, LiveEditsRefusedDuringASaveAreSentByTheNextSave)
{
    ASSERT_TRUE(openCard());
    auto* stream = setup->section<StreamSettingsSection>();
    auto* reference = setup->section<GenlockOffsetSection>();
    auto* live = external->section<LiveStreamSection>();
    ASSERT_TRUE(stream && reference && live);
    sim.faults().refuseChanges = true;
    // With 300 ms for each answer the three live edits are still open when Save is pressed, so
    // their refusals come while the page is waiting.
    sim.faults().answerDelayMs = 300;
    finishEdit(stream->keyEdit(), QStringLiteral("kept-key"));
    slideTo(reference->linesSlider(), 12);
    finishEdit(live->platformEdit(), QStringLiteral("Kept Platform"));
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingAnswers(); }, 15000));
    EXPECT_FALSE(page->isClosing());
    const QString note = page->errorLabel()->text();
    for (const char* name : {"Key", "Lines", "Platform"})
        EXPECT_TRUE(note.contains(QStringLiteral("The device refused the change of %1.").arg(QLatin1String(name))))
            << name << ": " << note.toStdString();
    // Outside a Save these controls would return to the device's values. During one they keep the
    // edits, because the next Save is meant to send them.
    EXPECT_EQ(stream->keyEdit()->text(), "kept-key") << "the edits stay on show";
    EXPECT_EQ(reference->linesSlider()->realValue(), 12);
    EXPECT_EQ(live->platformEdit()->text(), "Kept Platform");

    sim.faults().refuseChanges = false;
    sim.faults().answerDelayMs = 0;
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return page->isClosing(); }, 15000)) << page->errorLabel()->text().toStdString();
    EXPECT_EQ(sim.stateValue("STREAM SETTINGS", "Stream Key"), "kept-key");
    EXPECT_EQ(sim.stateValue("REFERENCE", "Line Offset"), "12");
    EXPECT_EQ(sim.stateValue("STREAM SETTINGS", "Service Name"), "Kept Platform");
}

// A live control moved by the hand in bursts on a device that answers slowly, each burst followed
// by the device's next report: what the control shows is the hand's last move after every move and
// every report; the values the device took are the hand's, in the hand's order, never one it had
// left; and once the hand lets go the device ends on its value with at most the block on its way
// and the newest behind it still to come. The slider is held with the Right key; the value field
// and the text field are typed into, the radio row clicked through.
void FerryLinkCard::holdLiveControls(int answerDelayMs)
{
    // Runs the same course for four kinds of controls. On each, the hand makes six bursts of three
    // moves; after every burst a report arrives and must not pull the control back. At the end the
    // blocks the device received are compared with the list of the hand's moves.
    ASSERT_TRUE(openCard());
    auto device = std::dynamic_pointer_cast<FerryLinkConnectedDevice>(family->heldDevice());
    auto* reference = setup->section<GenlockOffsetSection>();
    auto* talkback = setup->section<TalkbackSection>();
    auto* live = external->section<LiveStreamSection>();
    ASSERT_TRUE(device && reference && talkback && live);
    window.show();
    QApplication::setActiveWindow(&window);
    auto focus = [](QWidget* w) {
        w->setFocus(Qt::OtherFocusReason);
        return waitUntil([w] { return w->hasFocus(); });
    };
    KavoSettingsSliderWithEditableValue* lines = reference->linesSlider();
    KavoSettingsSliderWithEditableValue* pixels = reference->pixelsSlider();
    // The ids the radio row is clicked through, starting from Off. No two neighbours are equal,
    // also from the end back to the start, so every click is a change.
    const int channels[] = {1, 7, 8, 0};
    struct Case {
        const char* name;
        const char* block;
        const char* key;
        // The returned value is what the control must show right after the move, in the form that
        // shown and reported use.
        std::function<std::string(int)> move; // makes the hand's i-th move (from 1), returns its value
        std::function<std::string()> shown;
        std::function<std::string()> reported; // the card's knowledge of the device's value
    };
    const Case cases[] = {
        {"Lines slider held with the Right key", "REFERENCE", "Line Offset",
         [&](int) {
             // Takes the focus only when the slider has lost it; during the burst the key stays on
             // the same slider, as with a key held down.
             if (!lines->slider()->hasFocus())
                 focus(lines->slider());
             QTest::keyClick(lines->slider(), Qt::Key_Right);
             return QString::number(lines->realValue()).toStdString();
         },
         [&] { return QString::number(lines->realValue()).toStdString(); },
         [&] { return std::to_string(device->reference().getLineOffset()); }},
        {"Pixels value field", "REFERENCE", "Pixel Offset",
         [&](int i) {
             const QString text = QString::number(10 * i);
             focus(pixels->valueEdit());
             pixels->valueEdit()->selectAll();
             QTest::keyClicks(pixels->valueEdit(), text);
             QTest::keyClick(pixels->valueEdit(), Qt::Key_Return);
             return text.toStdString();
         },
         [&] { return QString::number(pixels->realValue()).toStdString(); },
         [&] { return std::to_string(device->reference().getPixelOffset()); }},
        {"Return Audio radio row", "STREAM SETTINGS", "Talkback Channels",
         [&](int i) {
             // The moves count from 1: move 1 gives the first id, move 4 the last, move 5 the
             // first again. The eighteenth and last move lands on id 7.
             const int id = channels[(i - 1) % 4];
             talkback->talkbackButtons()->button(id)->click();
             return std::to_string(id);
         },
         [&] { return std::to_string(talkback->talkbackButtons()->checkedId()); },
         [&] { return std::to_string(int(device->streamSettings().getTalkbackChannels())); }},
        {"Platform text field", "STREAM SETTINGS", "Service Name",
         [&](int i) {
             const QString text = QStringLiteral("Platform %1").arg(i);
             finishEdit(live->platformEdit(), text);
             return text.toStdString();
         },
         [&] { return live->platformEdit()->text().toStdString(); },
         [&] { return device->streamSettings().getServiceName(); }},
    };
    // The device's texts of the talkback channels by button id.
    auto deviceText = [&](const Case& c, const std::string& value) -> std::string {
        // The hand's values are button ids, while the device holds texts. For the talkback the id
        // is encoded as a block would carry it, so 7 becomes "13 & 14"; the other controls use the
        // same text on both sides.
        if (std::string(c.key) != "Talkback Channels")
            return value;
        using TC = Protocols::StreamSettingsBlock::TalkbackChannels;
        return Protocols::StreamSettingsBlock::encode(Protocols::StreamSettingsBlock::Tags::TalkbackChannels,
                                                      TC(std::stoi(value)))
            .second;
    };
    // Every value of this key the device has received since the transcript was cleared, in the
    // order of arrival.
    auto received = [&](const Case& c) {
        std::vector<std::string> values;
        for (const Block& b : receivedNamed(c.block))
            for (const auto& kv : b.keyValues())
                if (kv.first == c.key)
                    values.push_back(kv.second);
        return values;
    };
    sim.faults().answerDelayMs = answerDelayMs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearTranscript();
        std::vector<std::string> hand;
        for (int burst = 0; burst < 6; ++burst) {
            // The card's knowledge of the device before the burst. The wait further down ends when
            // it changes, which is the moment when a report of an older move could overwrite the
            // control.
            const std::string before = c.reported();
            for (int k = 0; k < 3; ++k) {
                hand.push_back(c.move(int(hand.size()) + 1));
                ASSERT_EQ(c.shown(), hand.back()) << "the control shows the hand's move";
            }
            // The device's next report comes while the hand is on the control.
            ASSERT_TRUE(waitUntil([&] { return c.reported() != before; }, 10000)) << "burst " << burst;
            ASSERT_EQ(c.shown(), hand.back()) << "a report of an earlier move pulled the control back, burst " << burst;
        }
        // Counted right after the hand's last move was checked, so that the blocks which still
        // arrive can be limited below.
        const size_t blocksWhenLetGo = received(c).size();
        const std::string last = deviceText(c, hand.back());
        ASSERT_TRUE(waitUntil([&] { return sim.stateValue(c.block, c.key) == last; }, 15000))
            << "the device holds " << sim.stateValue(c.block, c.key) << ", the hand left " << last;
        ASSERT_TRUE(waitUntil([&] { return c.reported() == hand.back(); }, 15000));
        EXPECT_EQ(c.shown(), hand.back());
        const std::vector<std::string> took = received(c);
        // At most the block already under way and one more with the newest value. A larger number
        // would mean that every move is queued, and on a slow device the value would crawl on long
        // after the hand has let go.
        EXPECT_LE(took.size() - blocksWhenLetGo, 2u) << "blocks still to come when the hand let go";
        // What the device took is the hand's values in the hand's order: it never went back to one
        // the hand had left.
        size_t at = 0;
        // Walks through both lists together: moves may be skipped but not reordered. With the
        // hand's 10, 20, 30, 40 the device may take 10, 30, 40; after 10 and 30 a 20 would not be
        // found any more, and the search would run off the end.
        for (const std::string& value : took) {
            while (at < hand.size() && deviceText(c, hand[at]) != value)
                ++at;
            ASSERT_LT(at, hand.size()) << "the device took " << value << " out of the hand's order";
            // Steps past the matched move, so one move of the hand can account for one block only.
            ++at;
        }
        EXPECT_EQ(took.back(), last);
    }
}

TEST_F(FerryLinkCard, LiveControlsHeldOnADeviceAnsweringIn100msFollowTheHand)
{
    // A quick answer lets most bursts overlap with a report, which tries the control's hold on its
    // own value.
    holdLiveControls(100);
}

TEST_F(FerryLinkCard, LiveControlsHeldOnADeviceAnsweringIn500msFollowTheHand)
{
    // A slow answer leaves several moves behind each block, which tries the joining of waiting
    // values into the newest.
    holdLiveControls(500);
}

// Two seconds per answer: live edits still in flight and the network change at Save are all
// answered before the card closes, and each reaches the device.
TEST_F(FerryLinkCard, SlowAnswersLoseNothing)
{
    ASSERT_TRUE(openCard());
    auto* talkback = setup->section<TalkbackSection>();
    auto* live = external->section<LiveStreamSection>();
    auto* net = setup->section<FerryLinkNetworkSection>();
    // Two edits are sent at once and the network change follows at Save, so the card needs several
    // answers of two seconds each before it may close.
    sim.faults().answerDelayMs = 2000;
    talkback->talkbackButtons()->button(7)->click();
    finishEdit(live->platformEdit(), QStringLiteral("Renamed"));
    net->protocolButtons()->button(0)->click();
    finishEdit(net->addressEdit(), QStringLiteral("192.168.10.98"));
    page->onSavePressed();
    ASSERT_TRUE(page->isAwaitingAnswers());
    // The operator sees that the card is waiting; without a sign the long pause would look like a
    // card that hangs.
    EXPECT_FALSE(page->progressLabel()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return card.isNull() || page->isClosing(); }, 30000));
    EXPECT_TRUE(page->errorLabel()->isHidden()) << page->errorLabel()->text().toStdString();
    EXPECT_EQ(sim.stateValue("STREAM SETTINGS", "Talkback Channels"), "13 & 14");
    EXPECT_EQ(sim.stateValue("STREAM SETTINGS", "Service Name"), "Renamed");
    EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Static Addresses"), "192.168.10.98/255.255.255.0");
}

// Static settings the device cannot use are never sent: Save stays on the card and says which
// field is wrong, whether or not the field finished its edit.
TEST_F(FerryLinkCard, InvalidStaticSettingsAreNotSentAndSaveSaysWhy)
{
    struct Case {
        const char* address;
        const char* mask;
        const char* gateway;
        const char* named; // a word of the reason
    };
    // In turn: a mask whose set bits are not in one run, a multicast address, a gateway outside
    // the address's network of 192.168.10.x, and an address with its last part left out. The last
    // column is a word the reason has to contain, whatever the rest of its wording.
    const Case cases[] = {
        {"192.168.10.99", "255.0.255.0", "192.168.10.1", "subnet mask"},
        {"224.0.0.1", "255.255.255.0", "224.0.0.2", "224.0.0.1"},
        {"192.168.10.99", "255.255.255.0", "10.0.0.1", "gateway"},
        {"192.168.10.", "255.255.255.0", "192.168.10.1", "IP address"},
    };
    ASSERT_TRUE(openCard());
    auto* net = setup->section<FerryLinkNetworkSection>();
    ASSERT_TRUE(net);
    net->protocolButtons()->button(0)->click();
    for (const Case& c : cases) {
        sim.clearTranscript();
        finishEdit(net->addressEdit(), QString::fromLatin1(c.address));
        finishEdit(net->maskEdit(), QString::fromLatin1(c.mask));
        finishEdit(net->gatewayEdit(), QString::fromLatin1(c.gateway));
        // At least one of the three fields has to show the fault. Which one is left open, since a
        // gateway can be wrong only in relation to the other two.
        EXPECT_FALSE(net->addressEdit()->hasAcceptableInput() && net->maskEdit()->hasAcceptableInput() &&
                     net->gatewayEdit()->hasAcceptableInput())
            << c.address << " " << c.mask << " " << c.gateway << ": a field shows it is wrong";
        page->onSavePressed();
        ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingAnswers(); }));
        EXPECT_FALSE(page->isClosing()) << c.address;
        EXPECT_TRUE(page->errorLabel()->text().contains(QString::fromLatin1(c.named), Qt::CaseInsensitive))
            << c.address << ": " << page->errorLabel()->text().toStdString();
        testsupport::settle(100);
        EXPECT_TRUE(receivedNamed("NETWORK INTERFACE 0").empty()) << c.address;
    }
}

// A keystroke refused in an emptied address field is named with the field, and the note says the
// field is empty, in place of naming an address it does not hold.
TEST_F(FerryLinkCard, AKeystrokeRefusedInAnEmptiedAddressFieldNamesTheFieldAndThatItIsEmpty)
{
    ASSERT_TRUE(openCard());
    auto* net = setup->section<FerryLinkNetworkSection>();
    ASSERT_TRUE(net);
    net->protocolButtons()->button(0)->click();
    const std::pair<KavoSettingsLineEdit*, const char*> fields[] = {{net->addressEdit(), "IP Address"},
                                                                    {net->maskEdit(), "Subnet Mask"},
                                                                    {net->gatewayEdit(), "Gateway"},
                                                                    {net->primaryDnsEdit(), "Primary DNS"},
                                                                    {net->secondaryDnsEdit(), "Secondary DNS"}};
    for (const auto& field : fields) {
        SCOPED_TRACE(field.second);
        KavoSettingsLineEdit* edit = field.first;
        ASSERT_FALSE(edit->isReadOnly());
        const QString shown = edit->text();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // The field is empty when the letter is refused, so there is no remaining address to name;
        // the note has to end with the statement that the field is empty.
        QTest::keyClick(edit, Qt::Key_X);
        ASSERT_TRUE(edit->text().isEmpty());
        ASSERT_TRUE(edit->inputRefused());
        sim.clearTranscript();
        page->onSavePressed();
        ASSERT_TRUE(waitUntil([&] { return !page->errorLabel()->isHidden(); }));
        EXPECT_EQ(page->errorLabel()->text(),
                  QStringLiteral("The settings were not saved. Part of what was typed into the %1 was refused; the "
                                 "field is empty.")
                      .arg(QLatin1String(field.second)));
        EXPECT_FALSE(page->isClosing());
        // Puts the earlier text back, which also clears the mark, so that the next field is the
        // only one for Save to stop at.
        edit->setText(shown);
        page->footer()->setFocus();
    }
    EXPECT_TRUE(receivedNamed("NETWORK INTERFACE 0").empty());
}

// Typing that the address fields refuse in part never passes for another address: the field
// shows the alert icon and Save names the address to check; deleting and typing it right sends it.
TEST_F(FerryLinkCard, APartlyRefusedAddressIsMarkedAndNotSent)
{
    ASSERT_TRUE(openCard());
    window.show();
    QApplication::setActiveWindow(&window);
    auto* net = setup->section<FerryLinkNetworkSection>();
    ASSERT_TRUE(net);
    net->protocolButtons()->button(0)->click();
    finishEdit(net->maskEdit(), QStringLiteral("255.255.255.0"));
    finishEdit(net->gatewayEdit(), QStringLiteral("192.168.10.1"));
    // Each text holds something no address can take: a part above 255, and a dot after the fourth
    // part. What remains in the field can still look like a proper address, only not the one that
    // was meant.
    const char* typed[] = {"192.168.10.256", "192.168.10.5.5"};
    for (const char* text : typed) {
        KavoSettingsLineEdit* edit = net->addressEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        EXPECT_NE(edit->text(), QString::fromLatin1(text)) << "a keystroke was refused";
        EXPECT_TRUE(edit->inputRefused()) << text;
        EXPECT_FALSE(edit->statusIcon()->isHidden()) << text;
        sim.clearTranscript();
        page->onSavePressed();
        ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingAnswers(); }));
        EXPECT_FALSE(page->isClosing()) << text;
        // Names the address that is really in the field, so the operator can compare it with the
        // one intended.
        EXPECT_TRUE(page->errorLabel()->text().contains(edit->text())) << page->errorLabel()->text().toStdString();
        testsupport::settle(100);
        EXPECT_TRUE(receivedNamed("NETWORK INTERFACE 0").empty()) << text;
    }
    // A report from the device replaces the text and the mark.
    net->addressEdit()->setText(QStringLiteral("192.168.10.20"));
    EXPECT_FALSE(net->addressEdit()->inputRefused());
    net->addressEdit()->setFocus();
    QTest::keyClicks(net->addressEdit(), QStringLiteral("1"));
    QTest::keyClick(net->addressEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(net->addressEdit()->inputRefused());
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return page->isClosing(); }));
    EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Static Addresses"), "192.168.10.20/255.255.255.0");
}

// The device falls silent during Save: the card keeps the page and what was typed while the same
// connection is made again, and a Save once the device answers again closes the card.
TEST_F(FerryLinkCard, AConnectionLostDuringSaveKeepsThePageWhileItConnectsAgain)
{
    // The pauses between attempts are shortened, while a device still has ten seconds before it
    // counts as not answering. The usual times return at the end of the test.
    KavoProductCard::setRetryTimesForTesting(100, 400, 10000);
    ASSERT_TRUE(openCard());
    auto* net = setup->section<FerryLinkNetworkSection>();
    ASSERT_TRUE(net);
    // Guards against the page being replaced: if the card built a new page on the new connection,
    // this pointer would turn null and the waits would fail.
    QPointer<KavoSettingsPage> kept = page;
    auto device = card->connectedDevice();
    net->protocolButtons()->button(0)->click();
    finishEdit(net->addressEdit(), QStringLiteral("192.168.10.97"));
    // The connection stays open but no answer comes, so the loss is noticed only when the time for
    // an answer runs out.
    sim.faults().mute = true;
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return kept && kept->keepsEditsForRetry() && !kept->isAwaitingAnswers(); }, 20000));
    EXPECT_TRUE(kept->errorLabel()->text().contains("did not answer")) << kept->errorLabel()->text().toStdString();
    // Nothing to save to while the device is away (it cannot come back while it is silent).
    ASSERT_TRUE(waitUntil([&] { return kept && !kept->footer()->saveButton()->isEnabled(); }, 15000));
    EXPECT_TRUE(kept->errorLabel()->text().contains("connection to the device was lost"))
        << kept->errorLabel()->text().toStdString();
    sim.faults().mute = false;

    ASSERT_TRUE(waitUntil([&] { return kept && device->getConnectionState() == ConnectionState::Connected
                                       && kept->footer()->saveButton()->isEnabled(); }, 30000));
    // The same connection object has to be in use again. The page and its sections refer to its
    // handlers, so a new one would leave them attached to nothing.
    EXPECT_EQ(card->connectedDevice(), device) << "the same connection, connected again";
    EXPECT_EQ(net->addressEdit()->text(), "192.168.10.97");
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return card.isNull() || page->isClosing(); }, 15000));
    EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Static Addresses"), "192.168.10.97/255.255.255.0");
    KavoProductCard::setRetryTimesForTesting(KavoProductCard::kRetryFirstMs, KavoProductCard::kRetryLongestMs,
                                             KavoProductCard::kNotAnsweringMs);
}

// The device hangs up at the first block of a Save (the opening exchange is left alone): the page
// keeps the edits, names the change that reached the device and the one that did not, the same
// connection is made again, and the next Save sends only what the device does not have yet.
TEST_F(FerryLinkCard, AConnectionDroppedAtASaveBlockKeepsTheEditsNotTakenForTheNextSave)
{
    KavoProductCard::setRetryTimesForTesting(100, 400, 10000);
    // Set before the card opens, to show that the opening exchange does not trigger it. The
    // simulator empties the name when the drop has happened, which the later check uses as proof.
    sim.faults().closeOnSaveBlock = "IDENTITY";
    ASSERT_TRUE(openCard()) << "nothing of the opening exchange is a change of that block";
    ASSERT_EQ(sim.faults().closeOnSaveBlock, "IDENTITY");
    auto* identity = setup->section<IdentitySection>();
    auto* net = setup->section<FerryLinkNetworkSection>();
    ASSERT_TRUE(identity && net);
    QPointer<KavoSettingsPage> kept = page;
    auto device = card->connectedDevice();
    const std::string addressBefore = sim.stateValue("NETWORK INTERFACE 0", "Static Addresses");
    net->protocolButtons()->button(0)->click();
    finishEdit(net->addressEdit(), QStringLiteral("192.168.10.96"));
    identity->nameEdit()->setFocus();
    identity->nameEdit()->selectAll();
    QTest::keyClicks(identity->nameEdit(), QStringLiteral("Dropped Link"));
    sim.clearTranscript();
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return kept && kept->keepsEditsForRetry() && !kept->isAwaitingAnswers(); }, 20000));
    EXPECT_TRUE(sim.faults().closeOnSaveBlock.empty()) << "the drop happened";
    const QString error = kept->errorLabel()->text();
    EXPECT_TRUE(error.contains("reached the device: Name.")) << error.toStdString();
    EXPECT_TRUE(error.startsWith("These changes reached the device: Name.\n")) << error.toStdString();
    // The second line of the note lists what went unanswered. The name must not be in it, because
    // the line before has already said that it arrived.
    const QString missed = error.section(QLatin1Char('\n'), 1, 1);
    EXPECT_TRUE(missed.contains("did not answer the change of") && missed.contains("IP Address")
                && !missed.contains("Name")) << error.toStdString();
    // The name arrived although the connection broke at that very block, while the network change
    // never got out; the next Save has to treat the two differently.
    EXPECT_EQ(sim.stateValue("IDENTITY", "Label"), "Dropped Link");
    EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Static Addresses"), addressBefore);

    ASSERT_TRUE(waitUntil([&] { return kept && device->getConnectionState() == ConnectionState::Connected
                                       && kept->footer()->saveButton()->isEnabled(); }, 20000));
    EXPECT_EQ(card->connectedDevice(), device) << "the same connection, connected again";
    // The device answers again: nothing is left waiting for its report, which tells what it holds.
    const QString again = kept->errorLabel()->text();
    EXPECT_TRUE(again.contains("the device is connected again.\nThe device has these changes: Name.\nThe device does "
                               "not have these changes: Protocol, IP Address and Subnet Mask.\nSave sends the edits "
                               "that were not saved."))
        << again.toStdString();
    EXPECT_FALSE(again.contains("Not known yet")) << again.toStdString();
    EXPECT_EQ(net->addressEdit()->text(), "192.168.10.96") << "the edit not taken is still on show";
    EXPECT_EQ(identity->nameEdit()->text(), "Dropped Link");
    // Cleared so that the last check can show which blocks the second Save sends: the network
    // change and no identity block.
    sim.clearTranscript();
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return card.isNull() || page->isClosing(); }, 15000));
    EXPECT_TRUE(page->errorLabel()->isHidden()) << page->errorLabel()->text().toStdString();
    EXPECT_EQ(sim.stateValue("NETWORK INTERFACE 0", "Static Addresses"), "192.168.10.96/255.255.255.0");
    EXPECT_TRUE(receivedNamed("IDENTITY").empty()) << "what the device took is not sent again";
    KavoProductCard::setRetryTimesForTesting(KavoProductCard::kRetryFirstMs, KavoProductCard::kRetryLongestMs,
                                             KavoProductCard::kNotAnsweringMs);
}

// After a connection made again under a kept page, an update asked for on the card (as "Force
// Update" asks) still reaches the family's update.
TEST_F(FerryLinkCard, AnUpdateAskedForAfterTheConnectionCameBackIsStarted)
{
    KavoProductCard::setRetryTimesForTesting(100, 400, 10000);
    ASSERT_TRUE(openCard());
    auto* identity = setup->section<IdentitySection>();
    auto* net = setup->section<FerryLinkNetworkSection>();
    ASSERT_TRUE(identity && net);
    QPointer<KavoSettingsPage> kept = page;
    auto device = card->connectedDevice();
    net->protocolButtons()->button(0)->click();
    finishEdit(net->addressEdit(), QStringLiteral("192.168.10.95"));
    identity->nameEdit()->setFocus();
    identity->nameEdit()->selectAll();
    QTest::keyClicks(identity->nameEdit(), QStringLiteral("Updated Link"));
    sim.faults().closeOnSaveBlock = "IDENTITY";
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return kept && kept->keepsEditsForRetry() && !kept->isAwaitingAnswers(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return kept && device->getConnectionState() == ConnectionState::Connected
                                       && kept->footer()->saveButton()->isEnabled(); }, 20000));
    // The signal the card emits when an update is asked for. The card was connected to its family
    // before the connection broke, and that link has to hold for the connection made again.
    emit card->firmwareUpdateRequested(false);
    ASSERT_TRUE(waitUntil([&] { return bool(family->updateController()); }));
    // The update runs on the connection already held; a second one beside it would compete with it
    // for the device.
    EXPECT_EQ(family->heldDevice(), device);
    EXPECT_TRUE(waitUntil([&] { return card.isNull() || !card->isVisible(); }));
    KavoProductCard::setRetryTimesForTesting(KavoProductCard::kRetryFirstMs, KavoProductCard::kRetryLongestMs,
                                             KavoProductCard::kNotAnsweringMs);
}

// The card's hidden device-information view offers "Force Update" enabled for a Ferry Link, and
// pressing it closes the card and starts the family's update.
TEST_F(FerryLinkCard, TheDeviceInformationViewAlwaysOffersAForcedUpdate)
{
    ASSERT_TRUE(openCard());
    bool enabled = false;
    // Presses the force button of the modal box once it is up.
    auto* poll = new QTimer(&window);
    // The modal box runs an event loop of its own, so the call that opens it does not return until
    // the box is closed. The timer goes on firing inside that loop, finds the box and presses the
    // button from there.
    QObject::connect(poll, &QTimer::timeout, [poll, &enabled] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->stop();
        auto* force = box->findChild<QPushButton*>(QStringLiteral("forceUpdateButton"));
        enabled = force && force->isEnabled();
        if (enabled)
            force->click();
        else
            box->button(QMessageBox::Close)->click();
    });
    poll->start(10);
    QMetaObject::invokeMethod(card, "onShowProductEasterEgg");
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(waitUntil([&] { return bool(family->updateController()); }));
    EXPECT_TRUE(waitUntil([&] { return card.isNull() || !card->isVisible(); }));
}

// A name with a control character or a line break, pasted into the field: Save sends none of it
// and says why, naming the field, not the device; the text stays in the field.
TEST_F(FerryLinkCard, ANameWithControlCharactersIsRefusedInTheField)
{
    ASSERT_TRUE(openCard());
    auto* identity = setup->section<IdentitySection>();
    ASSERT_TRUE(identity);
    const std::string before = sim.stateValue("IDENTITY", "Label");
    // A tab, a bell, a delete character and a line break: the same texts that the validator is
    // tested with directly, here along the whole way through the page.
    for (const QString& name : {QStringLiteral("Ferry\tLink"), QStringLiteral("Ferry\aLink"),
                                QStringLiteral("Ferry\x7fLink"), QStringLiteral("Ferry\nLink")}) {
        SCOPED_TRACE(name.toStdString());
        sim.clearTranscript();
        identity->nameEdit()->setFocus();
        identity->nameEdit()->selectAll();
        identity->nameEdit()->insert(name); // as a paste
        EXPECT_EQ(identity->nameEdit()->text(), name);
        EXPECT_FALSE(identity->nameEdit()->hasAcceptableInput());
        page->onSavePressed();
        ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingAnswers(); }, 15000));
        EXPECT_FALSE(page->isClosing());
        const QString error = page->errorLabel()->text();
        EXPECT_TRUE(error.contains(IdentitySection::nameRefusal())) << error.toStdString();
        // The reason has to speak of the field. Blaming the device would send the operator looking
        // in the wrong place, as the name never left the card.
        EXPECT_FALSE(error.contains("device refused")) << error.toStdString();
        EXPECT_TRUE(receivedNamed("IDENTITY").empty());
        EXPECT_EQ(sim.stateValue("IDENTITY", "Label"), before);
        EXPECT_EQ(identity->nameEdit()->text(), name) << "the text stays to be corrected";
    }
}

// A name longer than the 63 bytes the device takes, pasted or typed: it stays in the field as
// typed, marked, with the reason in its tooltip; leaving the field sends nothing, and Save sends
// none of it and says the same reason. Shortened to 63 bytes it is saved.
TEST_F(FerryLinkCard, ANameLongerThanTheDeviceTakesIsKeptAsTypedAndRefusedWithItsReason)
{
    ASSERT_TRUE(openCard());
    window.show();
    QApplication::setActiveWindow(&window);
    auto* identity = setup->section<IdentitySection>();
    ASSERT_TRUE(identity);
    auto* net = setup->section<FerryLinkNetworkSection>();
    ASSERT_TRUE(net);
    const std::string before = sim.stateValue("IDENTITY", "Label");
    struct Case {
        QString name;
        int bytes;
    };
    // The first name has 33 characters but 64 bytes: 31 letters of two bytes and two of one. It is
    // one byte too long, and a check that counted characters would let it through.
    const Case cases[] = {
        {QString(31, QChar(0x00E9)) + QStringLiteral("ab"), 64}, // 33 characters
        {QString(80, QLatin1Char('n')), 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        sim.clearTranscript();
        identity->nameEdit()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return identity->nameEdit()->hasFocus(); }));
        identity->nameEdit()->selectAll();
        identity->nameEdit()->insert(c.name); // as a paste
        EXPECT_EQ(identity->nameEdit()->text(), c.name) << "kept as pasted";
        EXPECT_FALSE(identity->nameEdit()->hasValidInput());
        EXPECT_FALSE(identity->nameEdit()->statusIcon()->isHidden()) << "marked";
        EXPECT_EQ(identity->nameEdit()->toolTip(), IdentitySection::nameLengthRefusal(c.bytes));

        // Leaving the field keeps it as it is, marked, and sends nothing.
        net->addressEdit()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return net->addressEdit()->hasFocus(); }));
        EXPECT_EQ(identity->nameEdit()->text(), c.name);
        EXPECT_FALSE(identity->nameEdit()->statusIcon()->isHidden());
        page->onSavePressed();
        ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingAnswers(); }, 15000));
        EXPECT_FALSE(page->isClosing());
        const QString error = page->errorLabel()->text();
        EXPECT_TRUE(error.contains(IdentitySection::nameLengthRefusal(c.bytes))) << error.toStdString();
        EXPECT_TRUE(receivedNamed("IDENTITY").empty()) << "a marked field is never sent";
        EXPECT_EQ(sim.stateValue("IDENTITY", "Label"), before);
        EXPECT_EQ(identity->nameEdit()->text(), c.name) << "the text stays to be corrected";
    }

    // 63 bytes: taken.
    const QString longest = QString(31, QChar(0x00E9)) + QStringLiteral("a");
    // 31 letters of two bytes and one of one make exactly 63 bytes, the longest name the device
    // takes.
    identity->nameEdit()->setFocus();
    identity->nameEdit()->selectAll();
    identity->nameEdit()->insert(longest);
    EXPECT_TRUE(identity->nameEdit()->hasValidInput());
    EXPECT_TRUE(identity->nameEdit()->toolTip().isEmpty());
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return sim.stateValue("IDENTITY", "Label") == longest.toStdString(); }, 15000));
}

// The card's header names the device as the device reports itself: a unit renamed in an earlier
// run (its service record still carries the old name) when the card opens, a name saved, and the
// name it keeps when it refuses the next one.
TEST_F(FerryLinkCard, TheHeaderShowsTheNameTheDeviceReports)
{
    Block identity("IDENTITY");
    for (const KeyValuePair& pair : sim.stateBlock("IDENTITY")->keyValues())
        identity.addKeyValue(pair.first, pair.first == "Label" ? std::string("Studio Link") : pair.second);
    // Changes the device's state before any connection exists; the service record that SetUp
    // announced still carries the first name.
    sim.setStateBlock(identity);
    ASSERT_EQ(visible->deviceName(), "Ferry Link Sim") << "the name of the service record";
    ASSERT_TRUE(openCard());
    auto* identitySection = setup->section<IdentitySection>();
    ASSERT_TRUE(identitySection);
    EXPECT_EQ(identitySection->nameEdit()->text(), "Studio Link");
    EXPECT_EQ(card->header()->nameLabel()->text(), "Studio Link");
    // Opening the card corrects the device list too, so the list and the card do not show one
    // device under two names.
    EXPECT_EQ(visible->deviceName(), "Studio Link") << "the device list shows it too";

    finishEdit(identitySection->nameEdit(), QStringLiteral("Control Room"));
    ASSERT_TRUE(waitUntil([&] { return sim.stateValue("IDENTITY", "Label") == "Control Room"; }, 15000));
    EXPECT_EQ(card->header()->nameLabel()->text(), "Control Room");

    sim.faults().refuseChanges = true;
    identitySection->nameEdit()->setFocus();
    identitySection->nameEdit()->selectAll();
    QTest::keyClicks(identitySection->nameEdit(), QStringLiteral("Refused Name"));
    page->onSavePressed();
    ASSERT_TRUE(waitUntil([&] { return !page->isAwaitingAnswers(); }, 15000));
    EXPECT_FALSE(page->isClosing());
    EXPECT_EQ(sim.stateValue("IDENTITY", "Label"), "Control Room");
    // The field keeps the refused text so it can be corrected, but the header speaks for the
    // device and stays with the name it really holds.
    EXPECT_EQ(card->header()->nameLabel()->text(), "Control Room");
    EXPECT_EQ(visible->deviceName(), "Control Room");
}

namespace {

// One utility's window on the Ferry Link: its own family, connection and card.
struct Utility {
    explicit Utility(const SetupSim::SimSetupDevice& sim)
    {
        // Shown: a card that closes is hidden at once (it goes at a later turn of the loop).
        window.show();
        family = new FerryLinkFamily(&window);
        manager = ferrylinktest::addBonjourManager(family);
        // An EXPECT and not an ASSERT, because the latter returns from its function and cannot be
        // used in a constructor. A failure here shows again as a null pointer in open().
        EXPECT_TRUE(family->handlesBonjourArrival(ferrylinktest::record("127.0.0.1", sim.port())));
        visible = family->devices().empty() ? nullptr : family->devices().front().get();
    }
    // Opens the card and returns its Lines slider.
    KavoSettingsSliderWithEditableValue* open()
    {
        if (!visible)
            return nullptr;
        family->showDevice(visible, true);
        // cards() lists the cards of all windows in the process, so the one belonging to this
        // window is picked out; with two utilities open, taking the first could give the other's
        // card.
        waitUntil([&] {
            for (KavoProductCard* c : cards())
                if (c->window() == &window && c->pagesBuilt())
                    card = c;
            return !card.isNull();
        });
        page = card ? card->findChild<KavoSettingsPage*>() : nullptr;
        auto* setup = page ? dynamic_cast<FerryLinkSetupTab*>(page->getTab(QStringLiteral("Setup"))) : nullptr;
        auto* genlock = setup ? setup->section<GenlockOffsetSection>() : nullptr;
        return genlock ? genlock->linesSlider() : nullptr;
    }
    // Cancel, and what the card said it left as another client set it. Returns once the card has
    // gone with its connection: the device has had every block it sent.
    QStringList cancel(const SetupSim::SimSetupDevice& sim)
    {
        // Counts the connections before Cancel and waits for fewer. The other utility may still
        // hold its own, so waiting for none would never end.
        const size_t connections = sim.connectionCount();
        page->onCancelPressed();
        // Taken before the wait, since the page is gone once the card has closed.
        const QStringList left = page->leftAsAnotherClientSet();
        EXPECT_TRUE(waitUntil([&] { return (card.isNull() || !card->isVisible()) && sim.connectionCount() < connections; },
                              15000))
            << "the card closes with its connection";
        return left;
    }

    QMainWindow window;
    FerryLinkFamily* family = nullptr;
    std::shared_ptr<BonjourConnectionManager> manager;
    KavoVisibleDevice* visible = nullptr;
    QPointer<KavoProductCard> card;
    KavoSettingsPage* page = nullptr;
};

} // namespace

// Two utilities on one Ferry Link: A sets Lines 77; B opens, finds 77 and sets 200; then each
// Cancels, in both orders. A card puts a setting back only while the device holds its own value:
// one closed over the other's value leaves it and names it, and the device ends at what the last
// client to put back set (B's 77 found at open when A goes first, A's -2 when B goes first).
TEST(FerryLinkTwoCards, EachCancelTakesBackOnlyItsOwnEditAndTheDeviceEndsAtWhatTheLastClientSet)
{
    // The two orders share the same beginning and differ only in who cancels first, which is all
    // it takes to make the device end at 77 or at -2.
    for (const bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst ? "A cancels first" : "B cancels first");
        SetupSim::SimSetupDevice sim{"1.0"};
        sim.enableFerryLink();
        sim.setVersion("3c4d5e01", "0100");
        ASSERT_TRUE(sim.start(0));
        const std::string atStart = sim.stateValue("REFERENCE", "Line Offset");
        ASSERT_EQ(atStart, "-2");
        Utility a(sim);
        Utility b(sim);
        KavoSettingsSliderWithEditableValue* linesA = a.open();
        ASSERT_TRUE(linesA);
        slideTo(linesA, 77);
        ASSERT_TRUE(waitUntil([&] { return sim.stateValue("REFERENCE", "Line Offset") == "77"; }));
        // B opens only after the device holds 77, so for B that is the value at build, while for A
        // it is -2. Opening both cards first would give them the same value to go back to.
        KavoSettingsSliderWithEditableValue* linesB = b.open();
        ASSERT_TRUE(linesB);
        EXPECT_EQ(linesB->realValue(), 77) << "B finds A's value";
        slideTo(linesB, 200);
        ASSERT_TRUE(waitUntil([&] { return sim.stateValue("REFERENCE", "Line Offset") == "200"; }));
        // A has to know of B's 200 before it cancels; otherwise it would still believe its own 77
        // to be on the device and put -2 over B's value.
        ASSERT_TRUE(waitUntil([&] { return linesA->realValue() == 200; })) << "A shows B's value";
        if (aFirst) {
            EXPECT_EQ(a.cancel(sim), QStringList{QStringLiteral("Lines")}) << "A names B's value as left";
            EXPECT_EQ(sim.stateValue("REFERENCE", "Line Offset"), "200") << "A leaves B's value";
            EXPECT_TRUE(b.cancel(sim).isEmpty());
            EXPECT_TRUE(waitUntil([&] { return sim.stateValue("REFERENCE", "Line Offset") == "77"; }))
                << "B's own value stood: it puts back what it found";
        } else {
            EXPECT_TRUE(b.cancel(sim).isEmpty());
            ASSERT_TRUE(waitUntil([&] { return sim.stateValue("REFERENCE", "Line Offset") == "77"; }))
                << "B puts back what it found";
            // B's put-back brings the device to 77, the very value A had sent last. A then finds
            // its own edit in place again and may undo it, which leads back to the -2 of the
            // start.
            ASSERT_TRUE(waitUntil([&] { return linesA->realValue() == 77; })) << "A shows the device's value";
            EXPECT_TRUE(a.cancel(sim).isEmpty()) << "the device holds the value A last sent";
            EXPECT_TRUE(waitUntil([&] { return sim.stateValue("REFERENCE", "Line Offset") == atStart; }))
                << "A puts back what it found";
        }
        const std::string end = sim.stateValue("REFERENCE", "Line Offset");
        EXPECT_EQ(end, aFirst ? "77" : atStart);
        closeCards();
    }
}

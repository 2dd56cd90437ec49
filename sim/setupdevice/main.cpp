// Simulated setup device: a block-protocol server on a loopback address (127.0.0.1 and port 9977
// unless given) that also answers unicast DNS-SD questions on port 5353 of that address.
#include "LegacySwitcherSim.h"
#include "SimLegacyUnit.h"
#include "SimSetupDevice.h"
#include "UnicastResponder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTimer>

#include <climits>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("ixor-sim-setupdevice");

    QCommandLineParser parser;
    parser.setApplicationDescription("Simulated block-protocol setup device on a loopback address");
    parser.addHelpOption();
    QCommandLineOption addressOption({"a", "address"}, "Loopback address to listen on (127.0.0.N).", "address",
                                     "127.0.0.1");
    QCommandLineOption portOption({"p", "port"}, "TCP port (0 picks a free one).", "port", "9977");
    QCommandLineOption noDnsOption("no-dnssd", "Do not answer unicast DNS-SD questions.");
    QCommandLineOption typeOption("service-type", "A service type answered (repeatable; default _corvane._tcp).",
                                  "type");
    QCommandLineOption nameOption("name", "Service instance name.", "name", "IXOR Sim Setup Device");
    QCommandLineOption versionOption("protocol-version", "Version sent in the preamble.", "version", "1.0");
    QCommandLineOption crlfOption("crlf", "Send CR LF line ends.");
    QCommandLineOption nakOption("nak", "Answer every block with NAK.");
    QCommandLineOption silentOption("no-answers", "Never answer a block.");
    QCommandLineOption delayOption("answer-delay", "Wait this long before each answer (ACK or NAK).", "ms", "0");
    QCommandLineOption refuseOption("refuse-changes",
                                    "Refuse (NAK) every change of a setting and apply nothing; requests are answered.");
    QCommandLineOption closeAfterOption("close-after-blocks",
                                        "Close each connection once this many blocks arrived from the host (PINGs "
                                        "included).",
                                        "count");
    QCommandLineOption closeAfterBlockOption("close-after-block",
                                             "Close a connection once a block of this name arrived from the host.",
                                             "name");
    QCommandLineOption closeOnSaveOption("close-on-save-block",
                                         "Close the connection once, when the first change (a block with keys) of "
                                         "this name arrives from the host; the next connection takes it.",
                                         "name");
    QCommandLineOption closeInOpeningOption("close-in-opening",
                                            "Close each of the next this many connections before the end of its "
                                            "prelude; later connections are served.",
                                            "count");
    QCommandLineOption withholdPreludeOption("withhold-prelude",
                                             "The next this many connections never get their prelude; their blocks "
                                             "are answered as usual.",
                                             "count");
    QCommandLineOption loseAnswerOption("lose-answer-at-close",
                                        "With --close-after-block or --close-on-save-block: apply the named block "
                                        "and close before its answer goes out.");
    QCommandLineOption closeAtArrivalOption("close-at-arrival",
                                            "With --close-after-block or --close-on-save-block: close at the Nth "
                                            "such block of a connection instead of the first (a block sent again, "
                                            "as an undo).",
                                            "n", "1");
    QCommandLineOption awayOption("away-after-close",
                                  "With --close-after-block or --close-on-save-block: after that close, hang up "
                                  "every new connection at once for this long, as a device that reboots.",
                                  "ms");
    QCommandLineOption refuseBlockOption("refuse-block",
                                         "Refuse (NAK) changes to the block of this name alone and apply nothing.",
                                         "name");
    QCommandLineOption silentForOption("silent-for",
                                       "Send nothing for this long after starting; connections accepted meanwhile "
                                       "never get their preamble.",
                                       "ms");
    QCommandLineOption basicOption("basic", "Only IDENTITY and VERSION, kept as sent (no common blocks).");
    QCommandLineOption interfacesOption("interfaces", "Number of network interfaces (0 to 16).", "count", "2");
    QCommandLineOption ferryLinkOption("ferrylink", "Be a Ferry Link streaming device (one interface).");
    QCommandLineOption switcherOption("switcher",
                                      "Be a switcher or panel of the switcher plug-in with this product id (hex, "
                                      "for example 5105).",
                                      "product id");
    QCommandLineOption softwareOption("software-version",
                                      "VERSION \"Software Version\" of the Ferry Link (with --ferrylink; default the "
                                      "plug-in's current build 3c4d5e01).",
                                      "build id", "3c4d5e01");
    QCommandLineOption hardwareOption("hardware-version", "VERSION \"Hardware Version\" of the Ferry Link (hex).",
                                      "revision", "0100");
    QCommandLineOption streamOption("stream-state",
                                    "STREAM STATE of the Ferry Link (with --ferrylink): status, video mode and video "
                                    "bitrate joined by \",\", for example Streaming,1080p50,8500000.",
                                    "state");
    QCommandLineOption refuseStreamStateOption("refuse-stream-state",
                                               "With --ferrylink: refuse (NAK) every request for the STREAM STATE "
                                               "and leave it out of the opening of a connection.");
    QCommandLineOption modelOption("model", "Model name of the switcher (with --switcher).", "name", "IXOR Extreme");
    QCommandLineOption recordReleaseOption("record-without-release",
                                           "With --switcher: the DNS-SD record names no release; the switcher "
                                           "reports it in its VERSION block only.");
    QCommandLineOption legacyOption("legacy",
                                    "Be the older switcher that keeps its languages itself (older block protocol; "
                                    "with --nak and --no-answers).");
    QCommandLineOption languagesOption("languages", "Language codes of --legacy, joined by \";\".", "codes",
                                       "en-us;de-de;ja-jp");
    QCommandLineOption legacyUnitOption(
        "legacy-unit",
        "Be an older unit on the network with this product id (hex, for example 6311): the update protocol on "
        "port 9994 reporting the current firmware, and the legacy TXT class and name in its DNS-SD answer.",
        "product id");
    QCommandLineOption uniqueIdOption("unique-id", "TXT \"unique id\" of --legacy-unit.", "id", "021c7a000001");
    QCommandLineOption outdatedOption("outdated", "With --legacy-unit: report an older firmware release.");
    QCommandLineOption unchangedOption("update-changes-nothing",
                                       "With --legacy-unit: take an update and come back reporting the same release.");
    parser.addOptions({delayOption, refuseOption, closeAfterOption, closeAfterBlockOption, closeOnSaveOption,
                       closeInOpeningOption, refuseBlockOption, silentForOption, withholdPreludeOption,
                       loseAnswerOption, closeAtArrivalOption, awayOption});
    parser.addOptions({legacyOption, languagesOption, legacyUnitOption, uniqueIdOption, outdatedOption, unchangedOption});
    parser.addOptions(
        {addressOption, portOption, noDnsOption, typeOption, nameOption, versionOption, crlfOption, nakOption, silentOption, basicOption, interfacesOption, ferryLinkOption, switcherOption, modelOption, recordReleaseOption, softwareOption, hardwareOption, streamOption, refuseStreamStateOption});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "invalid port: %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    const QHostAddress address(parser.value(addressOption));
    if (address.protocol() != QAbstractSocket::IPv4Protocol || !address.isLoopback()) {
        std::fprintf(stderr, "not a loopback IPv4 address: %s\n", qPrintable(parser.value(addressOption)));
        return 2;
    }

    if (parser.isSet(legacyUnitOption)) {
        const uint id = parser.value(legacyUnitOption).toUInt(&ok, 16);
        if (!ok || id > 0xffff || !SetupSim::SimLegacyUnit::isLegacyProduct(uint16_t(id))) {
            std::fprintf(stderr, "not a legacy product id: %s\n", qPrintable(parser.value(legacyUnitOption)));
            return 2;
        }
        SetupSim::SimLegacyUnit::Options options;
        options.productId = uint16_t(id);
        options.outdated = parser.isSet(outdatedOption);
        options.updateChangesNothing = parser.isSet(unchangedOption);
        options.address = address.toIPv4Address();
        if (parser.isSet(nameOption))
            options.instance = parser.value(nameOption);
        if (parser.isSet(typeOption))
            options.types = parser.values(typeOption);
        options.uniqueId = parser.value(uniqueIdOption);
        auto* unit = new SetupSim::SimLegacyUnit(options, &app);
        const uint updatePort = parser.isSet(portOption) ? port : 9994;
        if (!unit->start(static_cast<uint16_t>(updatePort))) {
            std::fprintf(stderr, "cannot listen on %s:%u\n", qPrintable(address.toString()), updatePort);
            return 1;
        }
        std::printf("ixor-sim-setupdevice (legacy unit %04x) listening on %s:%u\n", id, qPrintable(address.toString()),
                    static_cast<unsigned>(unit->unit().port()));
        if (unit->startDnsSd())
            std::printf("answering unicast DNS-SD on %s:5353\n", qPrintable(address.toString()));
        else
            std::fprintf(stderr, "cannot answer DNS-SD on %s:5353\n", qPrintable(address.toString()));
        std::fflush(stdout);
        return app.exec();
    }

    if (parser.isSet(legacyOption)) {
        auto* legacy = new SetupSim::LegacySwitcherSim;
        legacy->setParent(&app);
        legacy->setAddress(address.toIPv4Address());
        legacy->setProtocolVersion(parser.value(versionOption).toStdString());
        legacy->setLanguages(parser.value(languagesOption).toStdString(), 0);
        legacy->nakEverything = parser.isSet(nakOption);
        legacy->silent = parser.isSet(silentOption);
        if (!legacy->start(static_cast<uint16_t>(port))) {
            std::fprintf(stderr, "cannot listen on %s:%u\n", qPrintable(address.toString()), port);
            return 1;
        }
        std::printf("ixor-sim-setupdevice (legacy) listening on %s:%u\n", qPrintable(address.toString()),
                    static_cast<unsigned>(legacy->port()));
        std::fflush(stdout);
        return app.exec();
    }

    SetupSim::SimSetupDevice device(parser.value(versionOption).toStdString());
    device.setAddress(address.toIPv4Address());
    SetupSim::Faults& faults = device.faults();
    faults.crlf = parser.isSet(crlfOption);
    // A device that refuses a block does not apply it either.
    faults.nakEverything = parser.isSet(nakOption);
    faults.refuseChanges = parser.isSet(nakOption) || parser.isSet(refuseOption);
    faults.dropAnswers = parser.isSet(silentOption);
    // A whole number within bounds, or a message and false; an option not given keeps `out`.
    auto ranged = [&parser](const QCommandLineOption& option, int low, int high, const char* what, int& out) {
        if (!parser.isSet(option) && option.defaultValues().isEmpty())
            return true;
        bool valid = false;
        const int value = parser.value(option).toInt(&valid);
        if (!valid || value < low || value > high) {
            std::fprintf(stderr, "invalid %s: %s\n", what, qPrintable(parser.value(option)));
            return false;
        }
        out = value;
        return true;
    };
    int silence = 0;
    if (!ranged(delayOption, 0, 600000, "answer delay", faults.answerDelayMs)
        || !ranged(closeAfterOption, 1, INT_MAX, "block count", faults.closeAfterBlocks)
        || !ranged(closeInOpeningOption, 1, INT_MAX, "connection count", faults.closeInOpening)
        || !ranged(withholdPreludeOption, 1, INT_MAX, "connection count", faults.withholdPrelude)
        || !ranged(closeAtArrivalOption, 1, INT_MAX, "arrival", faults.closeAtArrival)
        || !ranged(awayOption, 1, 3600000, "time away", faults.awayAfterCloseMs)
        || !ranged(silentForOption, 1, 3600000, "silence", silence))
        return 2;
    faults.closeAfterBlock = parser.value(closeAfterBlockOption).toStdString();
    faults.closeOnSaveBlock = parser.value(closeOnSaveOption).toStdString();
    faults.loseAnswerAtClose = parser.isSet(loseAnswerOption);
    faults.refuseBlock = parser.value(refuseBlockOption).toStdString();
    if (silence > 0) {
        faults.mute = true;
        QTimer::singleShot(silence, &app, [&device] {
            device.faults().mute = false;
            std::printf("ixor-sim-setupdevice answers again\n");
            std::fflush(stdout);
        });
    }
    uint16_t switcherId = 0;
    if (parser.isSet(switcherOption)) {
        const uint id = parser.value(switcherOption).toUInt(&ok, 16);
        if (!ok || id == 0 || id > 0xffff) {
            std::fprintf(stderr, "invalid product id: %s\n", qPrintable(parser.value(switcherOption)));
            return 2;
        }
        switcherId = static_cast<uint16_t>(id);
    }
    if (switcherId) {
        device.enableSwitcher(switcherId, parser.value(modelOption).toStdString());
    } else if (parser.isSet(ferryLinkOption)) {
        device.enableFerryLink();
        device.setVersion(parser.value(softwareOption).toStdString(), parser.value(hardwareOption).toStdString());
        // An update restarts the unit, which comes back running the carried build.
        device.setFirmwareReboot(2000, softwareOption.defaultValues().value(0).toStdString());
        device.faults().refuseStreamState = parser.isSet(refuseStreamStateOption);
        if (parser.isSet(streamOption)) {
            const QStringList parts = parser.value(streamOption).split(QLatin1Char(','));
            const int bitrate = parts.value(2).toInt(&ok);
            if (parts.size() != 3 || !ok || bitrate < 0) {
                std::fprintf(stderr, "invalid stream state: %s\n", qPrintable(parser.value(streamOption)));
                return 2;
            }
            device.setStreamState(parts[0].toStdString(), parts[1].toStdString(), bitrate, 128000);
        }
    } else if (!parser.isSet(basicOption)) {
        const int interfaces = parser.value(interfacesOption).toInt(&ok);
        if (!ok || interfaces < 0 || interfaces > 16) {
            std::fprintf(stderr, "invalid interface count: %s\n", qPrintable(parser.value(interfacesOption)));
            return 2;
        }
        device.enableCommonBlocks(interfaces);
    }
    const QString where = address.toString();
    if (!device.start(static_cast<BlockProtocol::Port>(port))) {
        std::fprintf(stderr, "cannot listen on %s:%u\n", qPrintable(where), port);
        return 1;
    }
    std::printf("ixor-sim-setupdevice listening on %s:%u\n", qPrintable(where), static_cast<unsigned>(device.port()));
    std::fflush(stdout);
    if (!parser.isSet(noDnsOption)) {
        SetupSim::ServiceProfile profile;
        profile.port = device.port();
        profile.instance = parser.value(nameOption);
        if (parser.isSet(typeOption))
            profile.types = parser.values(typeOption);
        if (switcherId) {
            if (!parser.isSet(nameOption))
                profile.instance = QStringLiteral("Sim Switcher");
            const QString model = parser.value(modelOption);
            profile.txt = QStringList{QStringLiteral("txtvers=1"), QStringLiteral("class=IxorSwitcher"),
                                      QStringLiteral("name=Corvane ") + model,
                                      QStringLiteral("product id=%1").arg(switcherId, 4, 16, QLatin1Char('0')),
                                      QStringLiteral("unique id=5153494d000000000000000000000001")};
            if (!parser.isSet(recordReleaseOption))
                profile.txt << QStringLiteral("release version=8.10");
        }
        if (!switcherId && parser.isSet(ferryLinkOption)) {
            if (!parser.isSet(nameOption))
                profile.instance = QStringLiteral("Ferry Link Sim");
            if (!parser.isSet(typeOption))
                profile.types = QStringList{QStringLiteral("_vyn_blockcfg._tcp")};
            profile.txt = QStringList{QStringLiteral("txtvers=1"), QStringLiteral("class=FerryLink"),
                                      QStringLiteral("name=Ferry Link Sim"), QStringLiteral("product id=5301"),
                                      QStringLiteral("unique id=464c4e4b0001")};
        }
        auto* responder = new SetupSim::UnicastResponder(address.toIPv4Address(), profile, &app);
        responder->setInstanceSource([&device] { return QString::fromStdString(device.renamedLabel()); });
        if (responder->start())
            std::printf("answering unicast DNS-SD on %s:5353\n", qPrintable(where)), std::fflush(stdout);
        else
            std::fprintf(stderr, "cannot answer DNS-SD on %s:5353\n", qPrintable(where));
    }
    std::fflush(stdout);
    return app.exec();
}

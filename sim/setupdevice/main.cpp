// Simulated setup device: a block-protocol server on 127.0.0.1 (port 9977 unless given).
#include "SimSetupDevice.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("ixor-sim-setupdevice");

    QCommandLineParser parser;
    parser.setApplicationDescription("Simulated block-protocol setup device on 127.0.0.1");
    parser.addHelpOption();
    QCommandLineOption portOption({"p", "port"}, "TCP port on 127.0.0.1 (0 picks a free one).", "port", "9977");
    QCommandLineOption versionOption("protocol-version", "Version sent in the preamble.", "version", "1.0");
    QCommandLineOption crlfOption("crlf", "Send CR LF line ends.");
    QCommandLineOption nakOption("nak", "Answer every block with NAK.");
    QCommandLineOption silentOption("no-answers", "Never answer a block.");
    QCommandLineOption basicOption("basic", "Only IDENTITY and VERSION, kept as sent (no common blocks).");
    QCommandLineOption interfacesOption("interfaces", "Number of network interfaces (0 to 16).", "count", "2");
    QCommandLineOption ferryLinkOption("ferrylink", "Be a Ferry Link streaming device (one interface).");
    parser.addOptions(
        {portOption, versionOption, crlfOption, nakOption, silentOption, basicOption, interfacesOption, ferryLinkOption});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "invalid port: %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    SetupSim::SimSetupDevice device(parser.value(versionOption).toStdString());
    device.faults().crlf = parser.isSet(crlfOption);
    device.faults().nakEverything = parser.isSet(nakOption);
    device.faults().dropAnswers = parser.isSet(silentOption);
    if (parser.isSet(ferryLinkOption)) {
        device.enableFerryLink();
    } else if (!parser.isSet(basicOption)) {
        const int interfaces = parser.value(interfacesOption).toInt(&ok);
        if (!ok || interfaces < 0 || interfaces > 16) {
            std::fprintf(stderr, "invalid interface count: %s\n", qPrintable(parser.value(interfacesOption)));
            return 2;
        }
        device.enableCommonBlocks(interfaces);
    }
    if (!device.start(static_cast<BlockProtocol::Port>(port))) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("ixor-sim-setupdevice listening on 127.0.0.1:%u\n", static_cast<unsigned>(device.port()));
    std::fflush(stdout);
    return app.exec();
}

// The update protocol codec: every request line, every reply kind in every awaited state, split
// lines and CR LF, device-info keys, and the prepare line's signature against openssl's HMAC.
#include "Loop.h"
#include "Sha1.h"
#include "ToolRun.h"
#include "UpdateProtocolCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class Recorder : public IUpdateProtocolClientRxTextSink {
public:
    void rxText(const char* text, unsigned) override { lines.emplace_back(text); }
    void welcomeText(unsigned major, unsigned minor) override { add("welcome " + std::to_string(major) + "." + std::to_string(minor)); }
    void ack() override { add("ack"); }
    void error(UpdateProtocolErrorCodeId code) override { add("error " + std::to_string(code)); }
    void deviceInfo(const UpdateProtocolDeviceInfo& i) override
    {
        info = i;
        add("deviceInfo");
    }
    void invalidResponse() override { add("invalid"); }
    void unexpectedResponse(UpdateProtocolRespCmdId kind) override { add("unexpected " + std::to_string(kind)); }
    void invalidParameter() override { add("invalidParameter"); }
    void verifyReport(unsigned p) override { add("verify " + std::to_string(p)); }
    void eraseReport(unsigned p) override { add("erase " + std::to_string(p)); }
    void writeReport(unsigned p) override { add("write " + std::to_string(p)); }
    void add(const std::string& e) { events += (events.empty() ? "" : ",") + e; }

    std::string events;
    std::vector<std::string> lines;
    UpdateProtocolDeviceInfo info;
};

class Capture : public IUpdateProtocolSender {
public:
    bool send(const unsigned char* data, unsigned length) override
    {
        sent.emplace_back(reinterpret_cast<const char*>(data), length);
        return ok;
    }
    std::vector<std::string> sent;
    bool ok = true;
};

std::string feed(UpdateProtocolReqCmdId expected, std::string text, Recorder& r)
{
    UpdateProtocolClientDecoder decoder(&r);
    decoder.setExpected(expected);
    std::vector<char> buffer(text.begin(), text.end());
    decoder.acceptText(buffer.data(), static_cast<unsigned>(buffer.size()));
    return r.events;
}

std::string feed(UpdateProtocolReqCmdId expected, const std::string& text)
{
    Recorder r;
    return feed(expected, text, r);
}

const char* kChallenge = "00112233445566778899AABBCCDDEEFF01234567";
const std::string kInfo = std::string("ok: protocolVersion=1 productIdType=\"USB\" productId=3A7C12AB uniqueId=\"SIM 0001\" challenge=") + kChallenge;

} // namespace

TEST(UpdateCodec, RepliesByAwaitedState)
{
    const struct {
        UpdateProtocolReqCmdId expected;
        const char* line;
        const char* events;
    } cases[] = {
        {kReqPing, "ok\r\n", "ack"},
        {kReqPing, "OK\n", "ack"},
        {kReqPrepare, "Ok\r\n", "ack"},
        {kReqFinish, "ok\n", "ack"},
        {kReqReset, "error: rejected\n", "error 10"},
        {kReqPrepare, "error: checksum mismatch\n", "error 8"},
        {kReqPrepare, "error: something else\n", "error 12"},
        {kReqPing, "ok: protocolVersion=1\n", "unexpected 1"},
        {kReqPing, "status: verify=40\n", "unexpected 4"},
        {kReqPing, "Update Protocol Version: 1.0\n", "unexpected 0"},
        {kReqPing, "unknown\n", "unexpected 5"},
        {kReqDeviceInfo, "ok\n", "unexpected 2"},
        {kReqDeviceInfo, "error: syntax\n", "unexpected 3"},
        {kReqDeviceInfo, "ok:\n", "unexpected 1"},
        {kReqDeviceInfo, "ok: versionless=1\n", "unexpected 1"},
        {kReqCommit, "status: erase=30 write=0\n", "erase 30,write 0"},
        {kReqCommit, "status: verify=40\n", "unexpected 4"},
        {kReqCommit, "error: commit failed\n", "error 9"},
        {kReqCommit, "ok\n", "ack"},
        {kReqImageSent, "status: verify=40\n", "verify 40"},
        {kReqImageSent, "status: erase=40\n", "unexpected 4"},
        {kReqImageSent, "error: checksum mismatch\n", "error 8"},
        {kReqImageSent, "ok\n", "ack"},
        {kReqConnectionOpened, "Update Protocol Version: 1.0\n", "welcome 1.0"},
        {kReqConnectionOpened, "update protocol version: 2\n", "welcome 2.0"},
        {kReqConnectionOpened, "Update Protocol Version:\n", "welcome 0.0"},
        {kReqConnectionOpened, "ok\n", "unexpected 2"},
        {kReqNone, "ok\n", "unexpected 2"},
        {kReqNone, "status: verify=40\n", "unexpected 4"},
        {kReqPing, "\n", "invalid"},
        {kReqPing, "hello\n", "invalid"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(feed(c.expected, c.line), c.events) << c.line;
}

TEST(UpdateCodec, DeviceInfoKeysAndCompleteness)
{
    Recorder r;
    EXPECT_EQ(feed(kReqDeviceInfo, kInfo + " internalVersions=\"abc123 def\" releaseVersion=\"2.1\" maxBlobsAllowed=\"12345\"\r\n", r),
              "deviceInfo");
    EXPECT_EQ(r.info.protocolVersion, 1u);
    EXPECT_EQ(r.info.productIdType, kTypeUSB);
    EXPECT_EQ(r.info.productId[0], 0x3A);
    EXPECT_EQ(r.info.productId[3], 0xAB);
    EXPECT_STREQ(r.info.uniqueId, "SIM 0001");
    EXPECT_STREQ(r.info.internalVersions, "abc123 def");
    EXPECT_STREQ(r.info.releaseVersion, "2.1");
    EXPECT_STREQ(r.info.maxBlobsAllowed, "123");
    EXPECT_EQ(r.info.challenge[0], 0x00);
    EXPECT_EQ(r.info.challenge[19], 0x67);

    const std::string noChallenge =
        "ok: protocolVersion=1 productIdType=\"USB\" productId=3A7C12AB uniqueId=\"SIM 0001\"\n";
    EXPECT_EQ(feed(kReqDeviceInfo, noChallenge), "invalidParameter");
    EXPECT_EQ(feed(kReqConnectionOpened, kInfo + "\n"), "deviceInfo");

    const struct {
        const char* type;
        UpdateProtocolProductIdType value;
        bool stored;
    } types[] = {{"USB_HW", kTypeUSB_HW, true}, {"US", kTypeUSB, true}, {"PCI", kTypePCI, true},
                 {"USBX", kTypeUnknown, false}, {"usb", kTypeUnknown, false}};
    for (const auto& t : types) {
        Recorder rt;
        const std::string line = std::string("ok: protocolVersion=1 productIdType=\"") + t.type +
                                 "\" productId=3A7C12AB uniqueId=\"u\" challenge=" + kChallenge + "\n";
        EXPECT_EQ(feed(kReqDeviceInfo, line, rt), t.stored ? "deviceInfo" : "invalidParameter") << t.type;
        if (t.stored) {
            EXPECT_EQ(rt.info.productIdType, t.value) << t.type;
        }
    }
    // Keys in any case; a blank before "=" leaves the key unrecognised.
    Recorder rc;
    EXPECT_EQ(feed(kReqDeviceInfo,
                   std::string("ok: PROTOCOLVERSION=3 producttypeid=\"USB\" productIdType=\"REV\" ProductId=01020304 "
                               "uniqueid=\"x y z\" CHALLENGE=") + kChallenge + "\n",
                   rc),
              "deviceInfo");
    EXPECT_EQ(rc.info.protocolVersion, 3u);
    EXPECT_STREQ(rc.info.uniqueId, "x y z");
    EXPECT_EQ(feed(kReqDeviceInfo, std::string("ok: protocolVersion =1 productIdType=\"USB\" productId=3A7C12AB "
                                               "uniqueId=\"u\" challenge=") + kChallenge + "\n"),
              "invalidParameter");
    EXPECT_EQ(feed(kReqDeviceInfo, "ok: uniqueId=\"never closed\n"), "unexpected 1");
}

TEST(UpdateCodec, SplitLinesAndLineEnds)
{
    Recorder r;
    UpdateProtocolClientDecoder decoder(&r);
    decoder.setExpected(kReqCommit);
    char part1[] = "status: era";
    EXPECT_EQ(decoder.acceptText(part1, static_cast<unsigned>(std::strlen(part1))), 0u);
    EXPECT_EQ(r.events, "");
    char whole[] = "status: erase=10\r\n  ok  \r\nstatus: wri";
    const unsigned consumed = decoder.acceptText(whole, static_cast<unsigned>(std::strlen(whole)));
    EXPECT_EQ(consumed, std::strlen("status: erase=10\r\n  ok  \r\n"));
    EXPECT_EQ(r.events, "erase 10,ack");
    EXPECT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[1], "ok");
    EXPECT_EQ(decoder.acceptText(whole, 0), 0u);
    // A decoder without a sink ignores everything.
    UpdateProtocolClientDecoder silent(nullptr);
    char line[] = "ok\n";
    EXPECT_EQ(silent.acceptText(line, 3), 3u);
}

TEST(UpdateCodec, RequestLines)
{
    Capture c;
    UpdateProtocolClientEncoder encoder(&c);
    EXPECT_TRUE(encoder.sendPingReq());
    EXPECT_TRUE(encoder.sendDeviceInfoReq());
    EXPECT_TRUE(encoder.sendCommitToFlashReq());
    EXPECT_TRUE(encoder.sendDownloadFinishReq());
    EXPECT_TRUE(encoder.sendResetReq());
    UpdateProtocolDownloadInfo info;
    info.chipId = 2;
    info.address = 4096;
    info.size = 70000;
    for (int i = 0; i < 20; ++i)
        info.signature[i] = static_cast<unsigned char>(0xA0 + i);
    EXPECT_TRUE(encoder.sendDownloadPrepareReq(info));
    const std::vector<std::string> expected = {
        "ping\r\n", "deviceInfo\r\n", "commit\r\n", "finish\r\n", "reset\r\n",
        "prepare: chipId=2 address=4096 size=70000 signature=A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3\r\n"};
    EXPECT_EQ(c.sent, expected);
    c.ok = false;
    EXPECT_FALSE(encoder.sendPingReq());
    UpdateProtocolClientEncoder unsent(nullptr);
    EXPECT_FALSE(unsent.sendPingReq());
    EXPECT_STREQ(UploadErrorCodeStr(kUploadRejected), "Rejected");
    EXPECT_STREQ(UploadErrorCodeStr(static_cast<UploadErrorCodeId>(8)), "Unknown");
    EXPECT_STREQ(ProductIdTypeName(kTypeUSB_HW), "USB_HW");
    EXPECT_EQ(ProductIdTypeName(kTypeUnknown), nullptr);
}

TEST(UpdateCodec, PrepareSignatureIsOpensslHmacInUpperCase)
{
    testloop::app();
    QByteArray key = QByteArray::fromHex(kChallenge);
    key += QByteArray(20, '\x5a');
    QByteArray image(12345, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 7 + 3);
    UpdateProtocolDownloadInfo info;
    info.size = static_cast<uint32_t>(image.size());
    Sha1 sha;
    sha.getSha1(reinterpret_cast<const unsigned char*>(key.constData()), 40,
                reinterpret_cast<const unsigned char*>(image.constData()), static_cast<unsigned>(image.size()), info.signature);
    Capture c;
    UpdateProtocolClientEncoder encoder(&c);
    ASSERT_TRUE(encoder.sendDownloadPrepareReq(info));
    const QByteArray digest = toolrun::digest(
        QStringLiteral("openssl"),
        {QStringLiteral("dgst"), QStringLiteral("-sha1"), QStringLiteral("-mac"), QStringLiteral("HMAC"),
         QStringLiteral("-macopt"), QStringLiteral("hexkey:") + QString::fromLatin1(key.toHex())},
        image, true);
    ASSERT_FALSE(digest.isEmpty());
    const std::string expected = "signature=" + digest.toUpper().toStdString() + "\r\n";
    ASSERT_GE(c.sent.at(0).size(), expected.size());
    EXPECT_EQ(c.sent[0].substr(c.sent[0].size() - expected.size()), expected);
}

// The update protocol's codec: the tag tables that hold its vocabulary, an encoder that formats
// request lines into a fixed 512-byte buffer and hands each finished line to a sender, and a
// decoder that cuts received bytes into lines in the caller's buffer, recognises each reply by
// the state its owner says is awaited and reports typed results to a sink. No socket, no timer,
// no allocation. UpdateProtocolConnection drives it.
#pragma once

#include <cstdint>

struct TagInfo {
    const char* text;
    unsigned length;
    unsigned id;
};

enum UpdateProtocolReqCmdId : unsigned {
    kReqNone = 0,
    kReqPing = 1,
    kReqDeviceInfo = 2,
    kReqPrepare = 3,
    kReqCommit = 4,
    kReqFinish = 5,
    kReqReset = 6,
    kReqConnectionOpened = 7, // the welcome line is awaited
    kReqImageSent = 8,        // the verification is awaited
    kReqUnknown = 9,
};

enum UpdateProtocolReqKeyId : unsigned { kKeyChipId = 0, kKeyAddress = 1, kKeySize = 2, kKeySignature = 3, kKeyUnknown = 4 };

enum UpdateProtocolRespCmdId : unsigned {
    kRespWelcome = 0,
    kRespOkData = 1,
    kRespOk = 2,
    kRespError = 3,
    kRespStatus = 4,
    kRespUnknown = 5,
};

enum UpdateProtocolRespKeyId : unsigned {
    kRespKeyProtocolVersion = 0,
    kRespKeyProductIdType = 1,
    kRespKeyProductId = 2,
    kRespKeyUniqueId = 3,
    kRespKeyInternalVersions = 4,
    kRespKeyReleaseVersion = 5,
    kRespKeyChallenge = 6,
    kRespKeyVerify = 7,
    kRespKeyErase = 8,
    kRespKeyWrite = 9,
    kRespKeyMaxBlobs = 10,
    kRespKeyUnknown = 11,
};

enum UpdateProtocolErrorCodeId : unsigned {
    kErrOk = 0,
    kErrSyntax = 1,
    kErrInvalidValue = 2,
    kErrUnsupportedRequest = 3,
    kErrUnsupportedParameter = 4,
    kErrNoResource = 5,
    kErrInvalidSize = 6,
    kErrInvalidState = 7,
    kErrChecksumMismatch = 8,
    kErrCommitFailed = 9,
    kErrRejected = 10,
    kErrUnrecognised = 12,
};

enum UpdateProtocolProductIdType : unsigned { kTypePCI = 0, kTypeUSB = 1, kTypeREV = 2, kTypeUSB_HW = 3, kTypeUnknown = 4 };

enum UploadErrorCodeId : unsigned {
    kUploadSuccess = 0,
    kUploadFailedToSend = 1,
    kUploadProtocolMismatch = 2,
    kUploadWrongState = 3,
    kUploadNoResource = 4,
    kUploadFailedVerify = 5,
    kUploadFailedToCommit = 6,
    kUploadRejected = 7,
    kUploadDeviceError = 8,
};

extern const TagInfo kReqCmdTags[];
extern const unsigned kReqCmdTagCount;
extern const TagInfo kReqKeyTags[];
extern const unsigned kReqKeyTagCount;
extern const TagInfo kRespCmdTags[];
extern const unsigned kRespCmdTagCount;
extern const TagInfo kRespKeyTags[];
extern const unsigned kRespKeyTagCount;
extern const TagInfo kErrorCodeTags[];
extern const unsigned kErrorCodeTagCount;

struct ProductIdTypeInfo {
    UpdateProtocolProductIdType id;
    const char* name;
};
extern const ProductIdTypeInfo kProductIdTypeInfoList[4];

const char* ProductIdTypeName(UpdateProtocolProductIdType type);
UpdateProtocolProductIdType ProductIdTypeValue(const char* text, int length);
const char* UploadErrorCodeStr(UploadErrorCodeId code);

struct UpdateProtocolDownloadInfo {
    uint32_t chipId = 0;
    uint32_t address = 0;
    uint32_t size = 0;
    unsigned char signature[20] = {};
};

struct UpdateProtocolDeviceInfo {
    uint32_t protocolVersion = 0;
    UpdateProtocolProductIdType productIdType = kTypeUnknown;
    unsigned char productId[4] = {};
    char uniqueId[24] = {};
    char internalVersions[256] = {};
    unsigned char challenge[20] = {};
    char releaseVersion[16] = {};
    char maxBlobsAllowed[4] = {};
};

class KeyValuePointersMap {
public:
    static constexpr unsigned kEntries = 40;
    struct Entry {
        const char* key = nullptr;
        const char* value = nullptr;
    };
    void clear();
    bool enter(const char* key, const char* value);
    void eraseKey(const char* key);
    const Entry* begin();
    const Entry* next();
    bool empty() const;

private:
    Entry m_entries[kEntries];
    unsigned m_index = 0;
};

class IUpdateProtocolSender {
public:
    virtual ~IUpdateProtocolSender() = default;
    virtual bool send(const unsigned char* data, unsigned length) = 0;
};

class IUpdateProtocolClientRxTextSink {
public:
    virtual ~IUpdateProtocolClientRxTextSink() = default;
    virtual void rxText(const char* text, unsigned length) = 0;
    virtual void welcomeText(unsigned major, unsigned minor) = 0;
    virtual void ack() = 0;
    virtual void error(UpdateProtocolErrorCodeId code) = 0;
    virtual void deviceInfo(const UpdateProtocolDeviceInfo& info) = 0;
    virtual void invalidResponse() = 0;
    virtual void unexpectedResponse(UpdateProtocolRespCmdId kind) = 0;
    virtual void invalidParameter() = 0;
    virtual void verifyReport(unsigned percent) = 0;
    virtual void eraseReport(unsigned percent) = 0;
    virtual void writeReport(unsigned percent) = 0;
};

class IUpdateProtocolEncoder {
public:
    virtual ~IUpdateProtocolEncoder() = default;
    virtual bool sendPingReq() = 0;
    virtual bool sendDeviceInfoReq() = 0;
    virtual bool sendDownloadPrepareReq(const UpdateProtocolDownloadInfo& info) = 0;
    virtual bool sendDownloadFinishReq() = 0;
    virtual bool sendCommitToFlashReq() = 0;
    virtual bool sendResetReq() = 0;
    virtual bool sendAck() { return false; }
    virtual bool sendError(UpdateProtocolErrorCodeId) { return false; }
    virtual bool sendDeviceInfoResp(const UpdateProtocolDeviceInfo&) { return false; }
    virtual bool sendStartupText() { return false; }
    virtual bool sendVerifyReport(unsigned) { return false; }
    virtual bool sendEraseReport(unsigned) { return false; }
    virtual bool sendWriteReport(unsigned) { return false; }
};

class UpdateProtocolEncoderBase : public IUpdateProtocolEncoder {
public:
    void setSender(IUpdateProtocolSender* sender) { m_sender = sender; }
    void setBuffer(char* buffer, unsigned size);
    void resetBuffer();
    bool checkBuffer(unsigned n);
    bool sendBuffer();
    void advanceBuffer(int n);
    bool bufferLine(const char* text);
    bool bufferMore(unsigned value);
    bool bufferMore(unsigned short value);
    bool bufferMore(unsigned char value);
    bool bufferMore(char value);
    bool bufferMore(const char* key, unsigned value);
    bool bufferMore(const char* key, const char* text);
    bool bufferCmd(const char* text, bool complete);
    bool commandComplete(const char* a, const char* b);
    bool commandEnd();
    // What is buffered and not yet sent.
    const char* buffered() const { return m_buffer; }

protected:
    bool flush();
    bool room(unsigned needed);
    void advanceBy(int written);

    char* m_position = nullptr;
    unsigned m_left = 0;
    IUpdateProtocolSender* m_sender = nullptr;
    char* m_buffer = nullptr;
    unsigned m_size = 0;
};

class UpdateProtocolClientEncoder : public UpdateProtocolEncoderBase {
public:
    static constexpr unsigned kBufferSize = 512;
    explicit UpdateProtocolClientEncoder(IUpdateProtocolSender* sender = nullptr);

    bool sendPingReq() override;
    bool sendDeviceInfoReq() override;
    bool sendDownloadPrepareReq(const UpdateProtocolDownloadInfo& info) override;
    bool sendDownloadFinishReq() override;
    bool sendCommitToFlashReq() override;
    bool sendResetReq() override;

    bool command(UpdateProtocolReqCmdId id, bool complete);
    bool commandKey(UpdateProtocolReqKeyId id, unsigned value);
    bool commandKey(UpdateProtocolReqKeyId id, const unsigned char* bytes, unsigned n);

private:
    char m_storage[kBufferSize];
};

class UpdateProtocolDecoderBase {
public:
    virtual ~UpdateProtocolDecoderBase() = default;
    // Returns the bytes consumed: the start of the unterminated last line.
    unsigned acceptText(char* buffer, unsigned length);

    bool scanTag(const TagInfo* table, unsigned count);
    bool scanForTag(unsigned index, const TagInfo* table);
    static bool scanTag(unsigned& id, const TagInfo* table, unsigned count, const char* text);
    bool scanUInt32(unsigned& value);
    static bool scanUInt32(unsigned& value, const char* text);
    static bool scanIntValue(int& value, const char* text);
    static bool scanInt(int& value, const char* text);
    static bool scanStringQuoted(char** start, unsigned& length, const char* text);
    static bool scanUInt8Array(unsigned char* bytes, unsigned count, const char* text);

protected:
    virtual void parseLine() = 0;
    // Splits the rest of the line into pairs; the count of pairs.
    unsigned parseKeyValuePairs();
    void skipSpace();

    char* m_line = nullptr;
    unsigned m_lineLength = 0;
    KeyValuePointersMap m_pairs;
    unsigned m_tagIndex = 0;
    unsigned m_tagId = 0;
};

class UpdateProtocolClientDecoder : public UpdateProtocolDecoderBase {
public:
    explicit UpdateProtocolClientDecoder(IUpdateProtocolClientRxTextSink* sink = nullptr) : m_sink(sink) {}
    void setSink(IUpdateProtocolClientRxTextSink* sink) { m_sink = sink; }
    void setExpected(UpdateProtocolReqCmdId id) { m_expected = id; }
    UpdateProtocolReqCmdId expected() const { return m_expected; }
    unsigned welcomeMajor() const { return m_major; }
    unsigned welcomeMinor() const { return m_minor; }

protected:
    void parseLine() override;

private:
    void parseCommand();
    void parseWelcomeInfo();
    bool parseCommandKey_deviceInfo();
    bool parseCommandKey_verify();
    bool parseCommandKey_commit();
    void parseError();
    void deviceInfoPath();

    IUpdateProtocolClientRxTextSink* m_sink;
    UpdateProtocolReqCmdId m_expected = kReqNone;
    UpdateProtocolDeviceInfo m_info;
    unsigned char m_present = 0;
    unsigned m_major = 0;
    unsigned m_minor = 0;
};

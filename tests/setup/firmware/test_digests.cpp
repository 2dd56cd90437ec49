// SHA-1, HMAC-SHA1 and SHA-256 against sha1sum, sha256sum, openssl and libmd: the empty input,
// short texts, lengths around the padding boundaries, a multi-MiB input fed in uneven pieces, the
// RFC 2202 vectors and the two-part SHA-256.
#include "Loop.h"
#include "Sha1.h"
#include "Sha2.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <sha1.h>
#include <sha2.h>

#include <QByteArray>

#include <string>
#include <vector>

namespace {

// Hashes generated and fixed inputs with Sha1 and Sha2 and compares the results, as lowercase hex
// text, with answers from command-line tools, libmd or published vectors. The small helpers each
// build a fresh hash object, run it once and return the hex, so the tests only compare strings.
// The inputs come from a seeded generator, so a failing length can be reproduced from its length
// and seed alone. One test uses the init, update and finish calls directly, in that order, to
// cover input that arrives in pieces.
QByteArray pattern(int length, int seed = 1)
{
    QByteArray data(length, '\0');
    uint32_t x = static_cast<uint32_t>(seed);
    for (int i = 0; i < length; ++i) {
        x = x * 1664525u + 1013904223u;
        data[i] = static_cast<char>(x >> 24);
    }
    return data;
}

// The pointer is borrowed from the array, so it holds only while that array lives and is not
// modified. The helpers use it within the full expression or on named arrays.
const unsigned char* bytes(const QByteArray& a) { return reinterpret_cast<const unsigned char*>(a.constData()); }

QByteArray sha1Of(const QByteArray& data)
{
    unsigned char d[20];
    Sha1 sha;
    sha.getSha1(bytes(data), static_cast<unsigned>(data.size()), d);
    // The length is given explicitly because raw digest bytes may contain zeros; 20 bytes become
    // 40 hex characters, the form the tools' answers are compared in.
    return QByteArray(reinterpret_cast<char*>(d), 20).toHex();
}

QByteArray sha2Of(const QByteArray& data)
{
    unsigned char d[32];
    Sha2 sha;
    sha.getSha2(bytes(data), static_cast<unsigned>(data.size()), d);
    return QByteArray(reinterpret_cast<char*>(d), 32).toHex();
}

QByteArray hmacOf(const QByteArray& key, const QByteArray& data)
{
    unsigned char d[20];
    Sha1 sha;
    // This is the overload of getSha1 with five arguments: key and key length come first, then the
    // data. Swapping the pairs would still compile and give a different MAC.
    sha.getSha1(bytes(key), static_cast<unsigned>(key.size()), bytes(data), static_cast<unsigned>(data.size()), d);
    return QByteArray(reinterpret_cast<char*>(d), 20).toHex();
}

QByteArray libmdSha1(const QByteArray& data)
{
    SHA1_CTX ctx;
    // The context must be initialised before the update, and the final call writes the digest and
    // ends its use, so each call here has its own context.
    SHA1Init(&ctx);
    SHA1Update(&ctx, bytes(data), static_cast<size_t>(data.size()));
    uint8_t d[SHA1_DIGEST_LENGTH];
    SHA1Final(d, &ctx);
    return QByteArray(reinterpret_cast<char*>(d), SHA1_DIGEST_LENGTH).toHex();
}

QByteArray libmdSha256(const QByteArray& data)
{
    SHA2_CTX ctx;
    SHA256Init(&ctx);
    SHA256Update(&ctx, bytes(data), static_cast<size_t>(data.size()));
    uint8_t d[SHA256_DIGEST_LENGTH];
    SHA256Final(d, &ctx);
    return QByteArray(reinterpret_cast<char*>(d), SHA256_DIGEST_LENGTH).toHex();
}

// Lengths on both sides of every padding decision.
const std::vector<int> kLengths = {0, 1, 3, 55, 56, 57, 63, 64, 65, 111, 119, 120, 127, 128, 129, 1000};

} // namespace

TEST(Digests, AgreeWithTheCoreutilsTools)
{
    testloop::app();
    std::vector<QByteArray> inputs = {QByteArray(), QByteArray("abc"), QByteArray("The quick brown fox")};
    // SHA-1 and SHA-256 padding needs one marker byte and eight length bytes. 55 bytes of input
    // therefore fill one 64-byte block exactly (55 + 1 + 8), while 56 need a second; 119 and 120
    // are the same step one block later.
    for (int n : kLengths)
        inputs.push_back(pattern(n, n + 7));
    for (const auto& input : inputs) {
        EXPECT_EQ(sha1Of(input), toolrun::digest(QStringLiteral("sha1sum"), {}, input)) << input.size();
        EXPECT_EQ(sha2Of(input), toolrun::digest(QStringLiteral("sha256sum"), {}, input)) << input.size();
        // Leaves the test at the first input that disagrees, so the tools are not started again
        // for the remaining ones.
        ASSERT_FALSE(HasFailure());
    }
}

TEST(Digests, AgreeWithLibmdOnEveryLengthUpTo300)
{
    // Reaches from the empty input to a fifth block, and the seed changes with the length, so no
    // input is just a longer copy of the previous one.
    for (int n = 0; n <= 300; ++n) {
        const QByteArray input = pattern(n, n);
        EXPECT_EQ(sha1Of(input), libmdSha1(input)) << n;
        EXPECT_EQ(sha2Of(input), libmdSha256(input)) << n;
    }
}

TEST(Digests, MultiMebibyteInputInUnevenPiecesMatchesOneCallAndTheTools)
{
    testloop::app();
    // 3 MiB is a multiple of the 64-byte block, so the extra 17 bytes leave a partial last block
    // for finish to pad.
    const QByteArray input = pattern(3 * 1024 * 1024 + 17, 99);
    Sha1 sha1;
    Sha2 sha2;
    sha1.init();
    sha2.init();
    // The sizes add up to 104299, which is 43 more than a multiple of 64, so each round of eight
    // starts at another place within a block. The first two pieces, 1 and 63, complete a block
    // between them.
    const int pieces[] = {1, 63, 64, 65, 4096, 7, 100000, 3};
    int at = 0, i = 0;
    while (at < input.size()) {
        // The last piece is cut to what is left: after 30 full rounds and six more pieces 12479
        // bytes remain, so the 100000 entry becomes 12479 and the loop ends exactly at the input's
        // size.
        const int n = std::min(pieces[i++ % 8], input.size() - at);
        sha1.update(bytes(input) + at, static_cast<unsigned>(n));
        sha2.update(bytes(input) + at, static_cast<unsigned>(n));
        at += n;
    }
    unsigned char d1[20], d2[32];
    sha1.finish(d1);
    sha2.finish(d2);
    const QByteArray s1 = toolrun::digest(QStringLiteral("sha1sum"), {}, input);
    const QByteArray s2 = toolrun::digest(QStringLiteral("sha256sum"), {}, input);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(d1), 20).toHex(), s1);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(d2), 32).toHex(), s2);
    EXPECT_EQ(sha1Of(input), s1);
}

TEST(Digests, TwoPartSha256IsTheDigestOfTheConcatenation)
{
    const QByteArray a = pattern(20, 5), b = pattern(1001, 6);
    unsigned char d[32];
    Sha2 sha;
    // The parts make 1021 bytes, and the first ends at byte 20, inside a block. Padding after the
    // first part, or starting the second in a new block, would change the digest.
    sha.getSha2(bytes(a), 20, bytes(b), 1001, d);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(d), 32).toHex(), sha2Of(a + b));
}

TEST(Digests, HmacSha1PassesRfc2202)
{
    struct Case {
        QByteArray key, data;
        const char* mac;
    };
    // The 80-byte keys exceed the 64-byte block, so HMAC hashes them to 20 bytes first; the
    // shorter ones are only padded with zeros. The full 20-byte MAC is compared in all cases, the
    // truncation text included.
    const std::vector<Case> cases = {
        {QByteArray(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {QByteArray(20, '\xaa'), QByteArray(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), QByteArray(50, '\xcd'),
         "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {QByteArray(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {QByteArray(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {QByteArray(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hmacOf(c.key, c.data), QByteArray(c.mac)) << c.data.constData();
}

TEST(Digests, HmacSha1AgreesWithOpenssl)
{
    testloop::app();
    // Each pair is key length, then data length. Keys of 64 and 65 bytes sit on either side of the
    // point where HMAC hashes the key first, and {40, 0} covers an empty message.
    const std::vector<std::pair<int, int>> shapes = {{40, 0}, {40, 5}, {40, 64}, {64, 100}, {65, 55}, {200, 70000}};
    for (const auto& s : shapes) {
        const QByteArray key = pattern(s.first, 3), data = pattern(s.second, 4);
        // The key goes over as hex because its generated bytes can take any value, including ones
        // that a command-line argument cannot carry, such as zero.
        EXPECT_EQ(hmacOf(key, data),
                  toolrun::digest(QStringLiteral("openssl"),
                                  {QStringLiteral("dgst"), QStringLiteral("-sha1"), QStringLiteral("-mac"),
                                   QStringLiteral("HMAC"), QStringLiteral("-macopt"),
                                   QStringLiteral("hexkey:") + QString::fromLatin1(key.toHex())},
                                  data, true))
            << s.first << " " << s.second;
        ASSERT_FALSE(HasFailure());
    }
}

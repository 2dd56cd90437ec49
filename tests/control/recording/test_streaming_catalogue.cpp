// The streaming-service catalogue on the hand-written fixtures of tests/data/streaming: lists,
// lookups, merges, renames up to the name cap, the config choice for video modes and the change
// callback; the fixtures are checked independently against the RelaxNG schema with xmllint.
#include "OutsideTool.h"
#include "StreamingSettings.h"
#include "VynSwitcherCodes.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Streaming::Settings;

// The data directory is a macro that the build must define as a string literal. All fixture paths
// go through here, so a missing directory shows up as failed imports rather than a build error.
std::string fixture(const std::string& name) { return std::string(IXOR_TEST_DATA_DIR) + "/streaming/" + name; }

// Copies the names in list order, so comparing the result with a vector checks the order of
// services as well as their presence.
std::vector<std::string> names(const std::vector<Settings::Service>& list)
{
    std::vector<std::string> out;
    for (const auto& s : list)
        out.push_back(s.name);
    return out;
}

// The smallest service these tests treat as importable: one server "S", one profile "P" and one
// config with a bitrate of 1000. Name and URL go into the XML unescaped, so a caller must not pass
// characters such as "&" or "<".
std::string service(const std::string& name, const std::string& url = "rtmp://x.example/live")
{
    return "<service><name>" + name + "</name><servers><server><name>S</name><url>" + url +
           "</url></server></servers><profiles><profile><name>P</name><config><bitrate>1000</bitrate></config>"
           "</profile></profiles></service>";
}

std::string list(const std::string& services) { return "<streaming>" + services + "</streaming>"; }

// A catalogue that counts its change notifications. The callback holds the address of this object,
// so a Counted must stay where it was built: a copy's callback would still raise the count of the
// original.
struct Counted {
    Settings catalogue{false};
    int calls = 0;
    Counted()
    {
        catalogue.setChangedCallback([this] { ++calls; });
    }
};

TEST(StreamingCatalogue, ApplicationFileGivesItsServicesAsWritten)
{
    Counted c;
    std::vector<std::string> added;
    // The catalogue starts empty, so each service in the file is an addition. That is why the list
    // of added names can be compared below with the full list of permanent services, in the same
    // order.
    ASSERT_TRUE(c.catalogue.importFromFile(fixture("Streaming.xml"), Settings::kImportApplicationFile, &added));
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(added, (std::vector<std::string>{"Twitchy", "  Padded & Co ", "Shared"}));
    EXPECT_EQ(names(c.catalogue.permanentServices()), added);
    EXPECT_TRUE(c.catalogue.dynamicServices().empty());

    // The reference points into the catalogue itself and is not a copy. The identity check on
    // service() further down needs this, as it compares addresses and not contents.
    const Settings::Service& t = c.catalogue.findServiceByName("Twitchy");
    EXPECT_EQ(t.key, "app-key-1");
    ASSERT_EQ(t.servers.size(), 2u);
    EXPECT_EQ(t.servers[0].url, "rtmp://live.twitchy.example/app");
    EXPECT_EQ(t.servers[0].backupUrl, "rtmp://backup.twitchy.example/app");
    EXPECT_EQ(t.servers[1].url, "rtmp://two.twitchy.example/app/"); // only one slash goes
    // Every server can lead back to the service that owns it. Comparing addresses proves that it
    // refers to the object stored in the catalogue and not to a temporary one used while parsing.
    EXPECT_EQ(&t.servers[0].service(), &t);
    ASSERT_EQ(t.profiles.size(), 2u);
    EXPECT_FALSE(t.profiles[0].lowLatency);
    EXPECT_TRUE(t.profiles[1].lowLatency); // "false" as content still counts
    ASSERT_EQ(t.profiles[0].configs.size(), 2u);
    EXPECT_EQ(t.profiles[0].configs[0].bitrate, 9000000u);
    EXPECT_EQ(t.profiles[0].configs[0].audioBitrate, 192000u);
    EXPECT_EQ(t.profiles[0].configs[0].keyFrameInterval, 2u);
    EXPECT_EQ(t.profiles[0].configs[1].audioBitrate, 128000u);
    EXPECT_EQ(t.profiles[0].configs[1].keyFrameInterval, 0u);
    // defaultProfile() returns a pointer that may be null, as it is for the padded service below,
    // so it is asserted before it is dereferenced.
    ASSERT_NE(t.defaultProfile(), nullptr);
    EXPECT_EQ(t.defaultProfile()->name, "Streaming High");

    // Blanks at both ends belong to a service name and to a server name: they survive the import
    // and must be given again in a lookup. URLs differ, as their outer blanks are dropped.
    const Settings::Service& p = c.catalogue.findServiceByName("  Padded & Co ");
    EXPECT_EQ(p.servers[0].name, " Edge ");
    EXPECT_EQ(p.credentials.username, "app-user");
    EXPECT_EQ(p.credentials.password, "app-pass");
    EXPECT_EQ(p.defaultProfile(), nullptr);
    EXPECT_TRUE(p.profiles[0].configs[0].resolution.empty());
}

TEST(StreamingCatalogue, LookupsByNameAndUrl)
{
    Counted c;
    ASSERT_TRUE(c.catalogue.importFromFile(fixture("Streaming.xml"), Settings::kImportApplicationFile));
    // By URL: blanks and one trailing slash do not matter; backup URLs never match.
    for (const char* url : {"rtmp://live.twitchy.example/app", " rtmp://live.twitchy.example/app/ \n",
                            "\trtmp://live.twitchy.example/app"})
        EXPECT_EQ(c.catalogue.findServerByUrl(url).name, "Primary") << url;
    EXPECT_EQ(&c.catalogue.findServerByUrl("rtmp://padded.example/live").service(),
              &c.catalogue.findServiceByName("  Padded & Co "));
    // A try block is used instead of EXPECT_THROW because the message is checked too, including
    // its closing line break. FAIL() returns from the test when the call does not throw, so a
    // missing exception cannot pass unnoticed.
    try {
        c.catalogue.findServerByUrl("rtmp://backup.twitchy.example/app");
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Could not find server with url: 'rtmp://backup.twitchy.example/app'\n");
    }
    try {
        // Name lookup is exact. The same name without its outer blanks does not find "  Padded &
        // Co ", and the message quotes the name as it was asked for.
        c.catalogue.findServiceByName("Padded & Co");
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Could not find service with name: 'Padded & Co'\n");
    }
    // A service searches its own servers with a message that differs from the catalogue's: "URL"
    // is in capitals here. The address is quoted as given, with its blanks, although blanks do not
    // count in the comparison.
    const Settings::Service& t = c.catalogue.findServiceByName("Twitchy");
    try {
        t.findServerByUrl(" rtmp://nowhere/ ");
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Could not find server with URL: ' rtmp://nowhere/ '\n");
    }
    // Profile names are case-sensitive: "streaming high" does not find "Streaming High".
    EXPECT_THROW(t.findProfileByName("streaming high"), std::out_of_range);
    EXPECT_EQ(t.findProfileByName("Streaming Low").configs[0].bitrate, 2500000u);

    // A device announcing a file service's URL does not take its lookups.
    ASSERT_TRUE(c.catalogue.importFromString(list(service("Impostor", "rtmp://live.twitchy.example/app/")),
                                             Settings::kImportFerryLinkDevice));
    EXPECT_EQ(c.catalogue.findServerByUrl("rtmp://live.twitchy.example/app").service().name, "Twitchy");
    ASSERT_TRUE(c.catalogue.importFromString(list(service("DeviceOnly", "rtmp://device.example/x")),
                                             Settings::kImportFerryLinkDevice));
    // Device services are searched too when no file service has the address. The trailing slash in
    // the question is dropped here just as for a file service.
    EXPECT_EQ(c.catalogue.findServerByUrl("rtmp://device.example/x/").service().name, "DeviceOnly");
}

TEST(StreamingCatalogue, UserFileMergesIntoTheApplicationFile)
{
    Counted c;
    ASSERT_TRUE(c.catalogue.importFromFile(fixture("Streaming.xml"), Settings::kImportApplicationFile));
    std::vector<std::string> added;
    ASSERT_TRUE(c.catalogue.importFromFile(fixture("user-merge.xml"), Settings::kImportUserFile, &added));
    EXPECT_EQ(c.calls, 2);
    EXPECT_EQ(added, std::vector<std::string>{"Newcomer"}); // a merge is not an addition
    // A merged service keeps its place in the list and a new one goes to the end, so "Twitchy"
    // stays first and "Newcomer" comes fourth.
    EXPECT_EQ(names(c.catalogue.permanentServices()),
              (std::vector<std::string>{"Twitchy", "  Padded & Co ", "Shared", "Newcomer"}));
    const Settings::Service& t = c.catalogue.findServiceByName("Twitchy");
    std::vector<std::string> servers, profiles;
    for (const auto& s : t.servers)
        servers.push_back(s.name);
    for (const auto& p : t.profiles)
        profiles.push_back(p.name);
    // Servers and profiles merge by name. One with a known name is replaced where it stands, and
    // one with a new name is appended, so "Primary" stays first with its new address and "Third"
    // follows "Secondary".
    EXPECT_EQ(servers, (std::vector<std::string>{"Primary", "Secondary", "Third"}));
    EXPECT_EQ(profiles, (std::vector<std::string>{"Streaming High", "Streaming Low", "Streaming Mid"}));
    EXPECT_EQ(t.servers[0].url, "rtmp://new-primary.twitchy.example/app");
    // A server of the same name is replaced as a whole and not field by field: the backup address
    // that the application file gave to "Primary" is gone, not kept beside the new main address.
    EXPECT_EQ(t.servers[0].backupUrl, "");
    EXPECT_EQ(t.profiles[1].configs.size(), 1u);
    EXPECT_EQ(t.profiles[1].configs[0].resolution, "480p");
    EXPECT_FALSE(t.profiles[1].lowLatency);
    EXPECT_EQ(t.key, ""); // replaced even by an empty one
    EXPECT_EQ(t.credentials.username, "");
    // The default follows the later file and names a profile that arrived with the same merge, so
    // the name has to be resolved against the merged profiles.
    EXPECT_EQ(t.defaultProfileName, "Streaming Mid");
    EXPECT_EQ(t.importDestination, Settings::kImportUserFile);
    // Servers and profiles taken over from the user file must refer to the surviving service. If
    // they kept the reference to the service they were parsed into, service() would lead to an
    // object that is no longer the owner.
    for (const auto& s : t.servers)
        EXPECT_EQ(&s.service(), &t);
    for (const auto& p : t.profiles)
        EXPECT_EQ(&p.service(), &t);

    // A file that only merges still counts as a success.
    std::vector<std::string> again;
    EXPECT_TRUE(c.catalogue.importFromFile(fixture("user-merge.xml"), Settings::kImportUserFile, &again));
    EXPECT_TRUE(again.empty());
    // The listener is told about a merge as well, though no name was added. The count goes from 2
    // to 3 because the contents of existing services may have changed.
    EXPECT_EQ(c.calls, 3);
}

TEST(StreamingCatalogue, CopiesRebindTheirServersAndProfiles)
{
    Counted c;
    ASSERT_TRUE(c.catalogue.importFromFile(fixture("Streaming.xml"), Settings::kImportApplicationFile));
    // A plain memberwise copy would leave the servers and profiles of the copy referring to the
    // service in the catalogue. Copy construction and assignment both have to bind them to the new
    // owner, and the two are checked separately.
    Settings::Service copy = c.catalogue.findServiceByName("Twitchy");
    EXPECT_EQ(&copy.servers[1].service(), &copy);
    EXPECT_EQ(&copy.profiles[1].service(), &copy);
    // The target already has servers and profiles of its own before it is assigned to. This covers
    // replacing existing contents, which copy construction does not reach.
    Settings::Service assigned = c.catalogue.findServiceByName("Shared");
    assigned = copy;
    EXPECT_EQ(&assigned.servers[0].service(), &assigned);
    EXPECT_EQ(&assigned.profiles[0].service(), &assigned);
    // Both sides are the same object here, so a merge that appended while reading the other side
    // would walk over a vector it is changing. All names are already present, and the count must
    // stay at 2.
    copy += copy; // merging into itself changes nothing
    EXPECT_EQ(copy.servers.size(), 2u);
}

// One rejected fixture and the piece of text that must appear in the error output of xmllint.
// Tying each file to its complaint shows that the schema refuses it for the intended reason.
struct BadFile {
    const char* file;
    const char* complaint; // what xmllint names in its complaint
};

// GoogleTest finds this function through the namespace of BadFile and uses it to print the
// parameter. Without it, a failure would show the raw bytes of the two pointers.
void PrintTo(const BadFile& b, std::ostream* os) { *os << b.file; }

class RejectedFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(RejectedFiles, ImportNothingAndFailTheSchema)
{
    Counted c;
    // One service is put in first, so that the test can tell an untouched catalogue from an
    // emptied one. This import also accounts for the single callback expected at the end; the
    // refused file must not add a second.
    ASSERT_TRUE(c.catalogue.importFromString(list(service("Existing")), Settings::kImportApplicationFile));
    std::vector<std::string> added;
    EXPECT_FALSE(c.catalogue.importFromFile(fixture(GetParam().file), Settings::kImportUserFile, &added));
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(names(c.catalogue.permanentServices()), std::vector<std::string>{"Existing"});
    EXPECT_EQ(c.calls, 1);

    // The same file goes to the schema check, so the importer and the schema are held to the same
    // verdict. A fixture that only one of them refuses fails this test.
    const outsidetool::Result lint =
        outsidetool::run("xmllint",
                         {"--noout", "--relaxng", QString::fromStdString(fixture("streaming.rng")),
                          QString::fromStdString(fixture(GetParam().file))},
                         outsidetool::within(10000));
    // The exit code and the error output mean something only when the tool ended by itself, so a
    // tool that did not start or did not finish stops the test here with its reason.
    ASSERT_EQ(lint.end, outsidetool::Result::End::Exited) << lint.why;
    EXPECT_NE(lint.exitCode, 0);
    const QString complaint = QString::fromUtf8(lint.err);
    // A non-zero exit code alone would also come from a fixture that cannot be read. Looking for
    // the named element in the output rules that out.
    EXPECT_TRUE(complaint.contains(GetParam().complaint)) << complaint.toStdString();
}

// Each entry becomes a test of its own. The last one fails before the schema is applied: the
// truncated file is a parse error, in which xmllint names the tag that was left open, so its text
// reads "in tag" and not "element".
INSTANTIATE_TEST_SUITE_P(Fixtures, RejectedFiles,
                         ::testing::Values(BadFile{"reject-no-name.xml", "element service"},
                                           BadFile{"reject-empty-name.xml", "element name"},
                                           BadFile{"reject-empty-key.xml", "element key"},
                                           BadFile{"reject-no-servers.xml", "element service"},
                                           BadFile{"reject-server-no-url.xml", "element server"},
                                           BadFile{"reject-server-empty-name.xml", "element name"},
                                           BadFile{"reject-server-empty-backup.xml", "element backup-url"},
                                           BadFile{"reject-no-server.xml", "element servers"},
                                           BadFile{"reject-no-profiles.xml", "element service"},
                                           BadFile{"reject-no-profile.xml", "element profiles"},
                                           BadFile{"reject-profile-empty-name.xml", "element name"},
                                           BadFile{"reject-credentials-no-password.xml", "element credentials"},
                                           BadFile{"reject-credentials-empty-user.xml", "element credentials"},
                                           BadFile{"broken-no-root.xml", "element services"},
                                           BadFile{"broken-empty-root.xml", "element streaming"},
                                           BadFile{"broken-truncated.xml", "in tag url"}),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             // GoogleTest accepts only letters, digits and underscores in the name
                             // of a parameterised test, and the names must be unique. The
                             // extension is cut at the first dot and hyphens are replaced:
                             // "reject-no-name.xml" becomes "reject_no_name".
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

TEST(StreamingCatalogue, GoodFixturesPassTheSchema)
{
    // The three "drop" files satisfy the schema although the importer leaves part of them out.
    // They are therefore checked here among the good files and not in the rejected set.
    for (const char* f : {"Streaming.xml", "user-merge.xml", "drop-profile-no-name.xml", "drop-profile-no-config.xml",
                          "drop-config-bitrate.xml"}) {
        const outsidetool::Result lint =
            outsidetool::run("xmllint",
                             {"--noout", "--relaxng", QString::fromStdString(fixture("streaming.rng")),
                              QString::fromStdString(fixture(f))},
                             outsidetool::within(10000));
        EXPECT_TRUE(lint) << lint.why;
    }
}

TEST(StreamingCatalogue, DropRulesKeepTheService)
{
    for (const char* f : {"drop-profile-no-name.xml", "drop-profile-no-config.xml", "drop-config-bitrate.xml"}) {
        // The catalogue must be new in each pass. All three files call their service "D", so in a
        // shared catalogue the second one would merge into the first and the counts below would no
        // longer describe one file.
        Counted c;
        ASSERT_TRUE(c.catalogue.importFromFile(fixture(f), Settings::kImportUserFile)) << f;
        const Settings::Service& d = c.catalogue.findServiceByName("D");
        // Exactly one profile with one config remains. The unusable profile or config disappears
        // alone, without taking the service or its usable neighbour along.
        ASSERT_EQ(d.profiles.size(), 1u) << f;
        EXPECT_EQ(d.profiles[0].name, "Kept");
        ASSERT_EQ(d.profiles[0].configs.size(), 1u) << f;
        EXPECT_EQ(d.profiles[0].configs[0].bitrate, 2000u);
    }
}

TEST(StreamingCatalogue, BadServicesAreSkippedOneByOne)
{
    Counted c;
    // The first service has no servers. The third has a profile without any config; that profile
    // is dropped, which leaves the service without a profile, so it is skipped as well. Only the
    // middle one is usable, and one usable service is enough for the import to succeed.
    const std::string mixed = list("<service><name>NoServers</name></service>" + service("Good") +
                                   "<service><name>NoUsableProfile</name><servers><server><name>S</name><url>u</url>"
                                   "</server></servers><profiles><profile><name>P</name></profile></profiles></service>");
    std::vector<std::string> added;
    EXPECT_TRUE(c.catalogue.importFromString(mixed, Settings::kImportUserFile, &added));
    EXPECT_EQ(added, std::vector<std::string>{"Good"});
    EXPECT_FALSE(c.catalogue.importFromString("", Settings::kImportUserFile));
    // The number 7 is cast to a destination that the import does not accept. The list itself is
    // fine, so the refusal can come only from the destination.
    EXPECT_FALSE(c.catalogue.importFromString(list(service("X")), Settings::ImportDestination(7)));
    EXPECT_FALSE(c.catalogue.importFromFile(fixture("missing.xml"), Settings::kImportUserFile));
    // The one callback belongs to the mixed list. None of the three failed imports after it may
    // notify the listener.
    EXPECT_EQ(c.calls, 1);
}

// One service of `servers` servers, in the fewest bytes.
std::string compactService(size_t n, size_t servers = 1)
{
    // The service number goes into the name, so services with different numbers never merge. The
    // servers are numbered as well, because servers of one name would count as one after a merge.
    std::string out = "<service><name>s" + std::to_string(n) + "</name><servers>";
    for (size_t i = 0; i < servers; ++i)
        out += "<server><name>S" + std::to_string(i) + "</name><url>rtmp://x/l</url></server>";
    return out + "</servers><profiles><profile><name>P</name><config><bitrate>1</bitrate></config></profile>"
                 "</profiles></service>";
}

// Services are numbered from 0, so a list of 1000 holds the names "s0" to "s999". A later service
// needs a number above that range to be a new one.
std::string compactList(size_t services, size_t servers = 1)
{
    std::string out = "<streaming>";
    for (size_t i = 0; i < services; ++i)
        out += compactService(i, servers);
    return out + "</streaming>";
}

// A service called `name` of `servers` servers and `profiles` profiles of `configs` configs each;
// the names of its servers and profiles are numbered from `first`.
std::string serversOf(size_t servers, size_t first = 0)
{
    // With a start value, two calls can give separate sets of names: serversOf(60, 60) writes
    // "S60" to "S119", none of which is in the "S0" to "S59" of serversOf(60).
    std::string out = "<servers>";
    for (size_t i = first; i < first + servers; ++i)
        out += "<server><name>S" + std::to_string(i) + "</name><url>rtmp://x/l</url></server>";
    return out + "</servers>";
}

// The key carries the start number, "k0" or "k60" for example. As a merge replaces the key, it
// tells afterwards which of several services of one name was applied last.
std::string serviceOf(const std::string& name, size_t servers, size_t profiles = 1, size_t configs = 1,
                      size_t first = 0)
{
    std::string out = "<service><name>" + name + "</name><key>k" + std::to_string(first) + "</key>" +
                      serversOf(servers, first) + "<profiles>";
    // The configs are the same in every profile, so their text is built once and reused. Bitrates
    // start at 1, which keeps a zero bitrate out of these cases.
    std::string config;
    for (size_t i = 0; i < configs; ++i)
        config += "<config><bitrate>" + std::to_string(i + 1) + "</bitrate></config>";
    for (size_t i = first; i < first + profiles; ++i)
        out += "<profile><name>P" + std::to_string(i) + "</name>" + config + "</profile>";
    return out + "</profiles></service>";
}

// Reads one number from the process status that Linux provides, for example 5120 from "VmRSS:
// 5120 kB". The field must be given with its colon, because the number is parsed directly behind
// it; leading blanks are skipped and the unit is ignored. The result is -1 when the file or the
// field is missing.
qint64 StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // Finding the field at position 0 is a test for the start of the line, so a field name that
    // appears later in another line does not match.
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::strlen(field)));
    return -1;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMeasuresMemory = false; // the sanitizers' allocators keep freed memory resident
constexpr double kCpuScale = 5;         // and run several times slower
#else
constexpr bool kMeasuresMemory = true;
// Factor for the CPU limit of the merge test. The limit is 0.5 s here and 0.5 * 5 = 2.5 s under a
// sanitizer.
constexpr double kCpuScale = 1;
#endif

// A list is bounded by what anyone imports: past its services, one service's servers or profiles
// or one profile's configs it is refused whole at once, its reason given, nothing added and no
// change told, and what its parse took given back; at the bounds it imports. 83,000 services
// (16.6 MB, under the file bound) took 10 s of the interface thread; 150,000 profiles kept 124 MB.
TEST(StreamingCatalogue, AListPastItsBoundsIsRefusedAtOnceWithItsReason)
{
    // The texts are sized from the constants of Settings, while the expected reasons spell out
    // 1000 and 100. Whoever changes a bound has to change these sentences too. Services and
    // profiles are counted from 1 in them, and a service before the bad one is there to show that
    // the right position is named.
    const struct {
        const char* name;
        std::string text;
        const char* reason; // null: imported
    } cases[] = {
        {"83,000 services", compactList(83000), "The list holds more than 1000 services."},
        {"one service too many", compactList(Settings::kMaxServices + 1), "The list holds more than 1000 services."},
        {"one server too many", list(service("A") + compactService(1, Settings::kMaxServersPerService + 1)),
         "Service 2 of the list holds more than 100 servers."},
        {"at the bounds", compactList(Settings::kMaxServices), nullptr},
        {"a service at the server bound", list(compactService(1, Settings::kMaxServersPerService)), nullptr},
        // 11 MB, taken whole before (+124 MB kept).
        {"150,000 profiles", list(serviceOf("Many", 1, 150000)), "Service 1 of the list holds more than 100 profiles."},
        {"one profile too many", list(service("A") + serviceOf("B", 1, Settings::kMaxProfilesPerService + 1)),
         "Service 2 of the list holds more than 100 profiles."},
        {"one config too many", list(service("A") + serviceOf("B", 1, 2, Settings::kMaxConfigsPerProfile + 1)),
         "Profile 1 of service 2 of the list holds more than 100 configs."},
        {"a service at the profile and config bounds",
         list(serviceOf("Full", Settings::kMaxServersPerService, Settings::kMaxProfilesPerService,
                        Settings::kMaxConfigsPerProfile)),
         nullptr},
        // Only the first "servers" element is read, so only its servers count.
        {"two server lists of 60", list("<service><name>Two</name>" + serversOf(60) + serversOf(60, 60) +
                                        "<profiles><profile><name>P</name><config><bitrate>1</bitrate></config>"
                                        "</profile></profiles></service>"),
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Counted counted;
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::string> added;
        // Memory is read after the text of the case has been built, so the difference taken later
        // covers what the import left behind and not the size of its input. For a refused list up
        // to 4 MiB of growth is accepted.
        const qint64 before = StatusKiB("VmRSS:");
        const bool ok = counted.catalogue.importFromString(c.text, Settings::kImportUserFile, &added);
        const auto took = std::chrono::steady_clock::now() - start;
        // The time limit holds for accepted lists as well. The fullest of them has 100 servers and
        // 100 profiles of 100 configs, which makes 10,000 configs in one service.
        EXPECT_LT(took, std::chrono::seconds(3));
        EXPECT_EQ(ok, c.reason == nullptr);
        if (c.reason) {
            EXPECT_EQ(counted.catalogue.lastImportError(), c.reason);
            EXPECT_TRUE(added.empty());
            EXPECT_TRUE(counted.catalogue.permanentServices().empty());
            EXPECT_EQ(counted.calls, 0);
            // What the refused list's parse took is given back.
            if (kMeasuresMemory)
                EXPECT_LT(StatusKiB("VmRSS:") - before, 4 * 1024) << "KiB kept";
        } else {
            // A successful import leaves the error text empty, so callers can tell the two
            // outcomes apart by the text as well as by the return value.
            EXPECT_EQ(counted.catalogue.lastImportError(), "");
            EXPECT_EQ(counted.calls, 1);
        }
    }
    // The service bound counts one list: a second list of as many services imports.
    Counted counted;
    EXPECT_TRUE(counted.catalogue.importFromString(compactList(Settings::kMaxServices), Settings::kImportUserFile));
    // "s5000" is not among "s0" to "s999", so it is added and not merged. The catalogue then holds
    // 1001 services, more than one list may bring.
    EXPECT_TRUE(counted.catalogue.importFromString(list(compactService(5000)), Settings::kImportUserFile));
    EXPECT_EQ(counted.catalogue.permanentServices().size(), Settings::kMaxServices + 1);
}

// CPU time of the whole process and not elapsed time, so other programs running on the machine do
// not make the limit fail. Only the difference between two calls is meaningful.
double cpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

std::vector<std::string> namesOf(const std::vector<Settings::Server>& servers)
{
    std::vector<std::string> out;
    for (const auto& s : servers)
        out.push_back(s.name);
    return out;
}

// Services of one name merge into one, which is held to the bounds of a single service: a list
// whose merges, in it or with an earlier list, would take a service past them is refused whole,
// the service named, the earlier services as they were. The cost stays with the list's size:
// 1000 services of one name with 100 servers of their own (5.6 MB) took 7.9 s and left one
// service of 100,000 servers.
TEST(StreamingCatalogue, ServicesOfOneNameMergeWithinTheBoundsOfOneService)
{
    // With ownNames each service starts its numbering past the one before. For 100 servers and 1
    // profile the step is 100: the first service has "S0" to "S99", the second "S100" to "S199".
    // The step is the larger of the two counts, so neither names of servers nor names of profiles
    // overlap. Without it all services are identical, and merging them adds nothing.
    auto many = [](size_t services, size_t servers, size_t profiles, bool ownNames) {
        std::string out;
        for (size_t i = 0; i < services; ++i)
            out += serviceOf("Same", servers, profiles, 1, ownNames ? i * std::max(servers, profiles) : 0);
        return list(out);
    };
    const struct {
        const char* name;
        std::string earlier; // imported first; empty for none
        std::string text;
        const char* reason; // null: imported
        // Zero servers stand for "no service may exist afterwards"; the loop below leaves early on
        // that value.
        size_t servers, profiles; // of "Same" afterwards
    } cases[] = {
        {"1000 services of the same 100 servers", "", many(1000, 100, 1, false), nullptr, 100, 1},
        {"1000 services of 100 servers each", "", many(1000, 100, 1, true),
         "Service 2 of the list merges into \"Same\", which would then hold more than 100 servers.", 0, 0},
        {"two services of 60 profiles each", "", many(2, 1, 60, true),
         "Service 2 of the list merges into \"Same\", which would then hold more than 100 profiles.", 0, 0},
        {"an earlier service taken to the bound", list(serviceOf("Same", 60, 60)),
         list(serviceOf("Same", 40, 40, 1, 60)), nullptr, 100, 100},
        // The first merge fits, the second does not: the earlier service is put back as it was,
        // and the new one before it is not added.
        {"an earlier service taken past the bound", list(serviceOf("Same", 60, 60)),
         list(service("Other") + serviceOf("Same", 20, 1, 1, 60) + serviceOf("Same", 21, 1, 1, 80)),
         "Service 3 of the list merges into \"Same\", which would then hold more than 100 servers.", 60, 60},
    };
    // The sums behind the cases: 60 earlier servers and 40 new ones give exactly 100 and pass. In
    // the last case 60 + 20 = 80 still fits, but 80 + 21 = 101 does not, so the refusal comes
    // after one merge has already been worked out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Counted counted;
        if (!c.earlier.empty()) {
            ASSERT_TRUE(counted.catalogue.importFromString(c.earlier, Settings::kImportUserFile));
        }
        // An earlier list has already raised the count to 1, so the checks below look at the
        // increase and not at the total.
        const int callsBefore = counted.calls;
        std::vector<std::string> added;
        const double start = cpuSeconds();
        const bool ok = counted.catalogue.importFromString(c.text, Settings::kImportUserFile, &added);
        EXPECT_LT(cpuSeconds() - start, 0.5 * kCpuScale);
        EXPECT_EQ(ok, c.reason == nullptr);
        EXPECT_EQ(counted.catalogue.lastImportError(), c.reason ? c.reason : "");
        EXPECT_EQ(counted.calls, callsBefore + (ok ? 1 : 0));
        // There is no "Same" to look up in these cases, and findServiceByName would throw, so the
        // remaining checks are left out.
        if (c.servers == 0) {
            EXPECT_TRUE(counted.catalogue.permanentServices().empty());
            EXPECT_TRUE(added.empty());
            continue;
        }
        ASSERT_EQ(names(counted.catalogue.permanentServices()), std::vector<std::string>{"Same"});
        const Settings::Service& same = counted.catalogue.findServiceByName("Same");
        EXPECT_EQ(same.servers.size(), c.servers);
        EXPECT_EQ(same.profiles.size(), c.profiles);
        // After up to 1000 merges, or after a merge that was taken back, every server must still
        // lead to the service in the catalogue.
        for (const auto& s : same.servers)
            EXPECT_EQ(&s.service(), &same);
        if (!ok) {
            EXPECT_EQ(same.key, "k0"); // as the earlier list left it
            // The merges carry the keys "k60" and "k80" and would append servers from "S60" on.
            // Finding "k0" and "S59" shows that the first, fitting merge was undone together with
            // the second.
            EXPECT_EQ(namesOf(same.servers).back(), "S59");
            // "Other" was a sound new service that came before the failing merge in the same list.
            // Refusing a list whole means that it must not stay either.
            EXPECT_THROW(counted.catalogue.findServiceByName("Other"), std::out_of_range);
        }
    }
}

// A service whose every string is short but the one at `field` ("name", "key", "server", "url",
// "backup", "profile", "default", "resolution", "fps", "user", "password", "comment", "cdata",
// "bitrate"), which is `value`.
std::string serviceWith(const std::string& field, const std::string& value)
{
    // Gives the long value for the chosen field and the short text for the others, so one template
    // serves all fields. The value is inserted as it is, which lets the tests pass invalid bytes
    // through but requires text that is legal at its place.
    auto text = [&](const char* which, const std::string& shortText) { return field == which ? value : shortText; };
    const std::string comment = field == "comment" ? "<!--" + value + "-->" : "";
    // The CDATA section takes the place of the service name, so an overlong or invalid one is
    // reported as "a name". The expected reason for "cdata" relies on this.
    const std::string cdata = field == "cdata" ? "<![CDATA[" + value + "]]>" : text("name", "Long");
    return "<service>" + comment + "<name>" + cdata + "</name><key>" + text("key", "k") +
           "</key><servers><server><name>" + text("server", "S") + "</name><url>" + text("url", "rtmp://x/live") +
           "</url><backup-url>" + text("backup", "rtmp://b/live") + "</backup-url></server></servers><profiles default=\"" +
           text("default", "P") + "\"><profile><name>" + text("profile", "P") + "</name><config resolution='" +
           text("resolution", "1080p") + "' fps=\"" + text("fps", "50") + "\"><bitrate>" + text("bitrate", "1000") +
           "</bitrate></config></profile></profiles><credentials><username>" + text("user", "u") +
           "</username><password>" + text("password", "p") + "</password></credentials></service>";
}

// The same with the string at `field` `length` bytes long.
std::string serviceWithLong(const std::string& field, size_t length)
{
    if (field == "url")
        return serviceWith(field, "rtmp://" + std::string(length - 7, 'x'));
    // XML forbids two hyphens in a row inside a comment, so the character after the hyphen, a full
    // stop, is used there. CDATA is filled with "<", which is legal in it unescaped and counts as
    // one byte each.
    return serviceWith(field, std::string(length, field == "comment" ? '-' + 1 : field == "cdata" ? '<' : 'x'));
}

// Every string a list holds is bounded: past the bound in any one of them the list is refused
// whole with the string named, nothing added and no change told, from a file or from a device's
// text; at the bound it imports. A file of 10 MB whose one server name is 10 MB (taken without a
// word, it cost a gigabyte in the Live Stream palette) is refused after reading a little of it.
TEST(StreamingCatalogue, AListWithATextPastTheBoundIsRefusedWithTheTextNamed)
{
    // The expected reasons contain the number 4096 as text, so they hold only while the bound has
    // that value.
    const size_t bound = Settings::kMaxTextBytes;
    const struct {
        const char* field;
        const char* reason; // after "... has "
    } cases[] = {
        {"name", "a name"},
        {"key", "a stream key"},
        {"server", "a server name"},
        {"url", "a server address"},
        {"backup", "a backup server address"},
        {"profile", "a profile name"},
        {"default", "a default profile name"},
        {"resolution", "a resolution"},
        {"fps", "a frame rate"},
        {"user", "a user name"},
        {"password", "a password"},
        {"bitrate", "a text in \"bitrate\""},
        {"comment", "a comment"},
        {"cdata", "a name"},
    };
    // A sound service comes first for two reasons. The message then has to name service 2, and at
    // the bound the import succeeds through this service even if the other is not usable, which
    // matters for a bitrate made of 4096 letters "x".
    const std::string first = service("First");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // File services and device services are kept in separate lists, so both destinations are
        // tried, and after a refusal both lists must be empty.
        for (const auto destination : {Settings::kImportUserFile, Settings::kImportFerryLinkDevice}) {
            Counted at;
            EXPECT_TRUE(at.catalogue.importFromString(list(first + serviceWithLong(c.field, bound)), destination))
                << at.catalogue.lastImportError();
            EXPECT_EQ(at.catalogue.lastImportError(), "");
            Counted past;
            std::vector<std::string> added;
            EXPECT_FALSE(
                past.catalogue.importFromString(list(first + serviceWithLong(c.field, bound + 1)), destination, &added));
            EXPECT_EQ(past.catalogue.lastImportError(),
                      std::string("Service 2 of the list has ") + c.reason + " longer than 4096 bytes (line 1).");
            EXPECT_TRUE(added.empty());
            EXPECT_TRUE(past.catalogue.permanentServices().empty());
            EXPECT_TRUE(past.catalogue.dynamicServices().empty());
            EXPECT_EQ(past.calls, 0);
        }
    }
    // Outside any service, and on a later line.
    Counted outside;
    EXPECT_FALSE(outside.catalogue.importFromString(
        "<?xml version=\"1.0\"?>\n<streaming>\n" + std::string(bound + 1, ' ') + service("A") + "</streaming>",
        Settings::kImportUserFile));
    EXPECT_EQ(outside.catalogue.lastImportError(), "The list has a text in \"streaming\" longer than 4096 bytes (line 3).");

    // The report's file, read from the folder.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("long-server.xml").toStdString();
    {
        // The stream has a block of its own so that it is flushed and closed before the size is
        // taken and the importer opens the file. The shift 10u << 20 gives 10,485,760 bytes for
        // the one server name.
        std::ofstream out(path, std::ios::binary);
        out << "<streaming>\n" << serviceWithLong("server", 10u << 20) << "\n</streaming>\n";
    }
    const qint64 fileKiB = QFileInfo(QString::fromStdString(path)).size() / 1024;
    ASSERT_GE(fileKiB, 10 * 1024);
    // The file has to stay below the size bound for whole files. Otherwise it could be refused for
    // its size, and the text bound would not be tested.
    ASSERT_LT(fileKiB * 1024, qint64(Settings::kMaxFileSize));
    Counted counted;
    const qint64 base = StatusKiB("VmRSS:");
    {
        // Writing 5 to this Linux file sets the recorded peak back to the current memory use.
        // Without it, VmHWM would still include the large lists of earlier tests. The block closes
        // the stream, so the write has happened before the import starts.
        std::ofstream refs("/proc/self/clear_refs");
        refs << "5"; // the peak restarts from here
    }
    EXPECT_FALSE(counted.catalogue.importFromFile(path, Settings::kImportUserFile));
    // Read directly after the import, before anything else can raise it. For a file of about
    // 10,240 KiB the peak may grow by about 1,280 KiB, so an importer that loads the whole file
    // first fails the check.
    const qint64 peak = StatusKiB("VmHWM:");
    EXPECT_EQ(counted.catalogue.lastImportError(),
              "Service 1 of the list has a server name longer than 4096 bytes (line 2).");
    EXPECT_TRUE(counted.catalogue.permanentServices().empty());
    EXPECT_EQ(counted.calls, 0);
    if (kMeasuresMemory)
        EXPECT_LT(peak - base, fileKiB / 8) << "KiB more at the peak for a file of " << fileKiB << " KiB";
}

// Zero repetitions give an empty string. The nested test calls it once for opening and once for
// closing tags, so equal counts keep the XML balanced.
std::string repeated(const std::string& piece, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A list is read as UTF-8: a byte that is not valid UTF-8 anywhere in it refuses it whole, the
// string and its line named, from a file or from a device's text; a list that declares another
// encoding is read while it holds ASCII alone. A Latin-1 name in a list declared UTF-8 showed as
// "Bad\uFFFD\uFFFDName" in the Platform list.
TEST(StreamingCatalogue, ATextNotValidInItsEncodingIsRefusedWithItsLine)
{
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<streaming>\n";
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<streaming>\n";
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // gap the "d" would be read as part of "\xA4". The name mixes characters of one, two, three
    // and four bytes, so each valid length is covered.
    const std::string valid = "B\xC3\xA4" "d N\xC3\xA4" "me \xE2\x9C\x93 \xF0\x9D\x84\x9E"; // "Bäd Näme ✓ 𝄞"
    const struct {
        const char* name;
        std::string text;
        const char* reason; // null: imported
    } cases[] = {
        {"Latin-1 in a name", utf8 + serviceWith("name", "Bad\xE9Name") + "\n</streaming>",
         "Service 1 of the list has a name that is not valid UTF-8 (line 3)."},
        {"bytes no character starts with", utf8 + service("A") + serviceWith("server", "S\xFF\xFE") + "</streaming>",
         "Service 2 of the list has a server name that is not valid UTF-8 (line 3)."},
        {"an overlong slash", utf8 + serviceWith("url", "rtmp://x/\xC0\xAF") + "</streaming>",
         "Service 1 of the list has a server address that is not valid UTF-8 (line 3)."},
        {"a surrogate", utf8 + serviceWith("profile", "\xED\xA0\x80") + "</streaming>",
         "Service 1 of the list has a profile name that is not valid UTF-8 (line 3)."},
        {"past U+10FFFF", utf8 + serviceWith("key", "\xF4\x90\x80\x80") + "</streaming>",
         "Service 1 of the list has a stream key that is not valid UTF-8 (line 3)."},
        {"a lone continuation byte", utf8 + serviceWith("resolution", "1080p\x80") + "</streaming>",
         "Service 1 of the list has a resolution that is not valid UTF-8 (line 3)."},
        {"a character cut short", utf8 + serviceWith("password", "p\xE2\x82") + "</streaming>",
         "Service 1 of the list has a password that is not valid UTF-8 (line 3)."},
        {"in a comment", utf8 + "<!-- \xE9t\xE9\n -->" + service("A") + "</streaming>",
         "The list has a comment that is not valid UTF-8 (line 3)."},
        {"cut short at the end", utf8 + service("A") + "</streaming>\n\xE2\x82",
         "The list has a text that is not valid UTF-8 (line 4)."},
        {"Latin-1 as declared", latin1 + serviceWith("name", "Caf\xE9") + "</streaming>",
         "Service 1 of the list has a name outside ASCII (line 3); the list declares the encoding \"ISO-8859-1\", "
         "and a list is read only as UTF-8."},
        {"ASCII under another encoding", latin1 + service("Plain") + "</streaming>", nullptr},
        {"UTF-8", utf8 + serviceWith("name", valid) + "</streaming>", nullptr},
        {"UTF-8 declared in lower case", "<?xml version='1.0' encoding='utf-8'?><streaming>" + serviceWith("name", valid) +
                                             "</streaming>",
         nullptr},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8 + serviceWith("name", valid) + "</streaming>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto destination : {Settings::kImportUserFile, Settings::kImportFerryLinkDevice}) {
            Counted counted;
            std::vector<std::string> added;
            // The return value is compared with whether a reason is expected, so the same line
            // covers accepted and refused lists.
            EXPECT_EQ(counted.catalogue.importFromString(c.text, destination, &added), c.reason == nullptr);
            EXPECT_EQ(counted.catalogue.lastImportError(), c.reason ? c.reason : "");
            if (c.reason) {
                EXPECT_TRUE(added.empty());
                EXPECT_TRUE(counted.catalogue.permanentServices().empty());
                EXPECT_TRUE(counted.catalogue.dynamicServices().empty());
                EXPECT_EQ(counted.calls, 0);
            } else {
                // Accepted lists hold one service each. Its name must come back byte for byte,
                // which shows that valid multi-byte characters are passed on unchanged.
                ASSERT_EQ(added.size(), 1u);
                EXPECT_TRUE(added[0] == valid || added[0] == "Plain") << added[0];
            }
        }
    }
    // From a file, read in pieces.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("latin1.xml").toStdString();
    {
        std::ofstream out(path, std::ios::binary);
        out << utf8 << repeated(service("A") + "\n", 400) << serviceWith("name", "Bad\xE9Name") << "\n</streaming>\n";
    }
    // Guards the case itself: if the service text became shorter, the file might fit into one
    // piece, and line and service counts would no longer be tested across pieces.
    ASSERT_GT(QFileInfo(QString::fromStdString(path)).size(), 64 * 1024);
    Counted counted;
    EXPECT_FALSE(counted.catalogue.importFromFile(path, Settings::kImportUserFile));
    EXPECT_EQ(counted.catalogue.lastImportError(),
              "Service 401 of the list has a name that is not valid UTF-8 (line 403).");
}

// Elements may nest far deeper than a list uses; a list nested deeper still is refused for its
// depth, the bound and the line named, nothing added. A 7.4 KB list with 1000 nested unknown
// elements in a service was refused as "no well-formed XML".
TEST(StreamingCatalogue, AListNestedTooDeeplyIsRefusedForItsDepth)
{
    // A service at level 2 holding `levels` nested unknown elements.
    auto nested = [](size_t levels) {
        // "streaming" is level 1 and "service" level 2, so n nested elements reach level n + 2.
        // With a bound of 64, 62 of them just fit and 63 are one too many. The opening tag is cut
        // from the appended service because it has already been written in front of the nested
        // elements.
        return "<?xml version=\"1.0\"?>\n<streaming><service>" + repeated("<x>", levels) + repeated("</x>", levels) +
               service("Deep").substr(std::strlen("<service>")) + "</streaming>";
    };
    const std::string deep = nested(1000);
    // Keeps the case at the size named above. Each level costs 7 bytes, "<x>" and "</x>", so 1000
    // levels take 7,000 of the 7,257 bytes.
    EXPECT_NEAR(double(deep.size()), 7400, 300);
    const struct {
        const char* name;
        std::string text;
        const char* reason; // null: imported
    } cases[] = {
        {"1000 levels in a service", deep, "Service 1 of the list has elements nested deeper than 64 levels (line 2)."},
        {"one level too many", nested(Settings::kMaxDepth - 1),
         "Service 1 of the list has elements nested deeper than 64 levels (line 2)."},
        {"at the bound", nested(Settings::kMaxDepth - 2), nullptr},
        {"outside the services", "<streaming>" + service("Deep") + "\n" + repeated("<y>", 100) + "</streaming>",
         "The list has elements nested deeper than 64 levels (line 2)."},
    };
    // The last case never closes its 100 elements. It must still be refused for the depth, which
    // shows that the depth is checked while reading and before the missing end tags could be
    // noticed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Counted counted;
        std::vector<std::string> added;
        EXPECT_EQ(counted.catalogue.importFromString(c.text, Settings::kImportUserFile, &added), c.reason == nullptr);
        EXPECT_EQ(counted.catalogue.lastImportError(), c.reason ? c.reason : "");
        EXPECT_EQ(added, c.reason ? std::vector<std::string>{} : std::vector<std::string>{"Deep"});
        EXPECT_EQ(counted.calls, c.reason ? 0 : 1);
    }
}

// A list that fails says why, in a sentence the operator can act on.
TEST(StreamingCatalogue, AFailedImportSaysWhy)
{
    // The reasons are the beginnings of the messages. The one for broken XML goes on with a
    // position that depends on the fixture, so only the fixed part is given.
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"broken-truncated.xml", "The file is no well-formed XML: it breaks at line"},
        {"broken-no-root.xml", "The file has no \"streaming\" element."},
        {"broken-empty-root.xml", "The list holds no \"service\" element."},
        {"reject-no-servers.xml", "No service of the list could be taken"},
        {"missing.xml", "The file cannot be opened."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Counted counted;
        EXPECT_FALSE(counted.catalogue.importFromFile(fixture(c.file), Settings::kImportUserFile));
        // Finding the text at position 0 means that the message starts with it; a match further
        // inside would not count.
        EXPECT_EQ(counted.catalogue.lastImportError().rfind(c.reason, 0), 0u) << counted.catalogue.lastImportError();
    }
}

TEST(StreamingCatalogue, ClashingNamesAreNumberedUpToTheCap)
{
    Counted c;
    // The plain name goes to a device service first. File services of one name merge with each
    // other, so a file service gets a number only because a device service holds the name.
    ASSERT_TRUE(c.catalogue.importFromString(list(service("News")), Settings::kImportFerryLinkDevice));
    // A file service named like a device service is renamed; a device service like any service.
    std::vector<std::string> added;
    ASSERT_TRUE(c.catalogue.importFromString(list(service("News")), Settings::kImportUserFile, &added));
    ASSERT_TRUE(c.catalogue.importFromString(list(service("News") + service("News")),
                                             Settings::kImportFerryLinkDevice, &added));
    // The vector is not emptied between the two imports, and each import appends to it. "News 1"
    // went to the file service, so the two device services receive the next free numbers, 2 and 3.
    EXPECT_EQ(added, (std::vector<std::string>{"News 1", "News 2", "News 3"}));
    EXPECT_TRUE(c.catalogue.dynamicServiceExists("News 2"));
    EXPECT_FALSE(c.catalogue.dynamicServiceExists("News 1"));

    // Fill the numbered names up to 999; the next clash is not added and the import goes on.
    std::string many;
    // This adds 996 services, one for each number from 4 to 999, in a single list that stays below
    // the bound of 1000.
    for (int i = 4; i <= 999; ++i)
        many += service("News");
    ASSERT_TRUE(c.catalogue.importFromString(list(many), Settings::kImportFerryLinkDevice));
    EXPECT_TRUE(c.catalogue.dynamicServiceExists("News 999"));
    // The plain name and all numbers from 1 to 999 are taken, so no unique name is left and the
    // call throws. The import below meets the same situation but skips that one service and
    // carries on.
    EXPECT_THROW(c.catalogue.getUniqueName("News"), std::runtime_error);
    added.clear();
    EXPECT_TRUE(c.catalogue.importFromString(list(service("News") + service("Other")),
                                             Settings::kImportFerryLinkDevice, &added));
    EXPECT_EQ(added, std::vector<std::string>{"Other"});
    // "News", the 998 names from "News 2" to "News 999" and "Other" make 1000. "News 1" is a file
    // service and is not counted here.
    EXPECT_EQ(c.catalogue.dynamicServices().size(), 1000u);
    // A number at the end of a name is not taken apart: "News 999" is treated as a whole name and
    // gets a number of its own.
    EXPECT_EQ(c.catalogue.getUniqueName("News 999"), "News 999 1");
}

TEST(StreamingCatalogue, RemovalAndClearing)
{
    Counted c;
    ASSERT_TRUE(c.catalogue.importFromString(list(service("File")), Settings::kImportUserFile));
    ASSERT_TRUE(c.catalogue.importFromString(list(service("A") + service("B") + service("C")),
                                             Settings::kImportFerryLinkDevice));
    EXPECT_EQ(c.calls, 2);
    // The return value says whether anything was removed, and the listener is called only in that
    // case. Names that do not exist are ignored without an error.
    EXPECT_FALSE(c.catalogue.removeDynamicServices({"File", "Z"})); // permanent ones are not touched
    EXPECT_EQ(c.calls, 2);
    // Two removals in one call cause one notification, and the order of the names does not matter.
    EXPECT_TRUE(c.catalogue.removeDynamicServices({"C", "A"}));
    EXPECT_EQ(c.calls, 3);
    EXPECT_EQ(names(c.catalogue.dynamicServices()), std::vector<std::string>{"B"});
    // Clears the file services only; device services stay. Unlike an import or a removal it does
    // not call the listener, so the count remains at 3.
    c.catalogue.clearServices();
    EXPECT_EQ(c.calls, 3);
    EXPECT_TRUE(c.catalogue.permanentServices().empty());
    EXPECT_EQ(names(c.catalogue.dynamicServices()), std::vector<std::string>{"B"});
}

// Qt takes a plain function as message handler, which cannot capture anything, so the target of
// the log has to be a global. While it is null, messages are dropped.
std::vector<std::string>* gLog = nullptr;
void captureQt(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (gLog)
        gLog->push_back(text.toStdString());
}

TEST(StreamingCatalogue, KeysAndPasswordsAreNeverLogged)
{
    std::vector<std::string> log;
    gLog = &log;
    // Switches on all logging categories, so debug messages that are normally hidden are searched
    // for secrets too.
    QLoggingCategory::setFilterRules(QStringLiteral("*=true"));
    QtMessageHandler previous = qInstallMessageHandler(captureQt);
    {
        // The catalogue lives in a block of its own, so messages written while it is destroyed are
        // captured as well. The imports cover a plain load, a merge, a refused file and a device
        // text, as each may log something different.
        Counted c;
        c.catalogue.importFromFile(fixture("Streaming.xml"), Settings::kImportApplicationFile);
        c.catalogue.importFromFile(fixture("user-merge.xml"), Settings::kImportUserFile);
        c.catalogue.importFromFile(fixture("reject-credentials-no-password.xml"), Settings::kImportUserFile);
        std::string text;
        std::ifstream f(fixture("Streaming.xml"));
        text.assign(std::istreambuf_iterator<char>(f), {});
        c.catalogue.importFromString(text, Settings::kImportFerryLinkDevice);
    }
    // The handler and the rules are put back before the checks, so that messages from later tests
    // go their usual way. The pointer must be cleared because the vector it refers to ends with
    // this test.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    gLog = nullptr;
    for (const std::string& line : log)
        for (const char* secret : {"app-key-1", "app-pass", "user-key-2"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST(StreamingCatalogue, SanitisedUrls)
{
    // Outer blanks go first and then one slash; the first case needs this order, as its slash is
    // followed by blanks. Blanks inside an address stay, and an address that is nothing but a
    // slash becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        {" \t\nrtmp://a/b/ \r\v\f", "rtmp://a/b"}, {"rtmp://a/b//", "rtmp://a/b/"}, {"/", ""},
        {"rtmp://a b/", "rtmp://a b"},             {"", ""},                       {"   ", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Streaming::getSanitisedUrl(in), out) << in;
}

// ---- findConfig ------------------------------------------------------------------------------

Settings::Profile profileOf(Settings::Service& owner, const std::vector<std::pair<const char*, const char*>>& configs)
{
    // Builds a profile from pairs of resolution and frame rate. The profile refers to its owner,
    // so the owner has to outlive it.
    std::vector<Settings::Profile::Config> list;
    uint32_t bitrate = 1;
    for (const auto& [res, fps] : configs) {
        Settings::Profile::Config c;
        c.resolution = res;
        c.fps = fps;
        // The bitrate serves as a mark: the first config gets 1, the second 2 and so on. The test
        // can thus tell which one was chosen even when two have the same resolution and rate.
        c.bitrate = bitrate++;
        list.push_back(c);
    }
    return Settings::Profile(owner, "P", list, false);
}

struct ConfigCase {
    const char* mode;
    std::vector<std::pair<const char*, const char*>> configs;
    uint32_t chosen; // the bitrate (1-based position in the list) of the expected config
};

TEST(StreamingCatalogue, FindConfigOverTheVideoModeTable)
{
    Counted c;
    ASSERT_TRUE(c.catalogue.importFromString(list(service("Owner")), Settings::kImportUserFile));
    Settings::Service owner = c.catalogue.findServiceByName("Owner");
    // The first cases show the main rule. With 720p, 1080p and 2160p on offer the equal height
    // wins, although 720p has a higher rate. Without 1080p the choice falls back to 720p and does
    // not go above the mode. A larger height is taken only when nothing smaller exists. The height
    // in the last case is 2 to the power of 32, which would turn into 0 if it were cut to 32 bits.
    const ConfigCase cases[] = {
        {"10p0", {{"720p", "60"}, {"1080p", "30"}, {"2160p", "30"}}, 2},
        {"10p0", {{"720p", "60"}, {"2160p", "30"}}, 1},
        {"10p0", {{"2160p", "30"}, {"4320p", "30"}}, 1},
        {"10p0", {{"2160p", "30"}, {"1080p", "60"}, {"1080p", "50"}}, 3},   // equal height, rate reached
        {"10p0", {{"1080p", "30"}, {"720p", "30"}}, 1},                     // none above: the largest
        {"10p5", {{"1080i", "50"}, {"1080p", "30"}}, 1},                    // 1080i at 50 counts as 25
        {"10p9", {{"1080i", "60"}, {"1080p", "60"}}, 2},
        {"72p9", {{"", "60"}, {"x", "60"}, {"720p", "30"}}, 3},             // only one candidate
        {"72p9", {{"", "60"}, {"abc", "60"}}, 1},                           // none: the first
        {"4H59", {{"1080p", "60"}, {"2160p", "30"}, {"2160p", "60"}}, 3},
        {"4H59", {{"1080p", "60"}, {"2160p", "30"}}, 2},
        {"ntsc", {{"480p", "30"}, {"720p", "30"}}, 1},                      // 486 lines, 30 frames
        {"zzzz", {{"720p", "25"}, {"1080p", "25"}, {"2160p", "25"}}, 2},    // unknown code: 1080 at 25
        {"10p0", {{"4294967296p", "60"}, {"1080p", "50"}}, 2},              // saturates, still unsigned
    };
    for (const ConfigCase& k : cases) {
        Settings::Profile p = profileOf(owner, k.configs);
        const char* m = k.mode;
        // VynFourCC takes an array of five characters, four and the terminator, while the table
        // holds a pointer, hence the cast. Each mode in the table must therefore have exactly four
        // characters.
        const Settings::Profile::Config* got = p.findConfig(VynFourCC(*reinterpret_cast<const char(*)[5]>(m)));
        ASSERT_NE(got, nullptr) << m;
        EXPECT_EQ(got->bitrate, k.chosen) << m << " " << k.configs.size();
    }
    // Neither resolution nor rate can be read as a number here, and the mode is 0. The single
    // config is returned all the same; a null result is reserved for a profile without configs.
    Settings::Profile one = profileOf(owner, {{"abc", "x"}});
    EXPECT_EQ(one.findConfig(0)->bitrate, 1u);
    Settings::Profile none(owner, "Empty", {}, false);
    EXPECT_EQ(none.findConfig(VynFourCC("10p0")), nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // Both Qt and GoogleTest work on argc and argv. QCoreApplication keeps a reference to argc, so
    // the variables must stay valid until the application object is gone, which is the case for
    // the parameters of main.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

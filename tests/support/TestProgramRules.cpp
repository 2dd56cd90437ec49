// Linked into every gtest program, before anything of the program runs:
// - a home of its own: HOME and the XDG folders (settings, data, cache, state, runtime) point into
//   a folder under TMPDIR made when the program starts and removed when it ends, and each case
//   gets a fresh one below it, removed when the case ends; so nothing a test or a program it starts
//   writes lands in the home folder of whoever runs the tests. A variable the program or the case
//   set for itself is left as it set it. A process started by a case that is itself a test
//   program (a death test's child, OwnProcess.h) keeps the case's home.
// - a suite whose set-up failed fails each of its cases, with the set-up's failure texts in the
//   case's own output: gtest would report them skipped, and CTest counts a skip as a pass.
#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kHomeVariable = "IXOR_TEST_HOME";

struct Place {
    const char* variable;
    const char* below; // the folder below a home
};
constexpr Place kPlaces[] = {
    {"HOME", ""},
    {"XDG_CONFIG_HOME", "/.config"},
    {"XDG_DATA_HOME", "/.local/share"},
    {"XDG_CACHE_HOME", "/.cache"},
    {"XDG_STATE_HOME", "/.local/state"},
    {"XDG_RUNTIME_DIR", "/run"},
};

std::string value(const char* variable)
{
    const char* v = std::getenv(variable);
    return v ? v : "";
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

void removeTree(const std::string& path)
{
    if (!path.empty())
        nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The folders of a home at `home`, made below `root`, which exists; false, and why on standard
// error, when one could not be made.
bool makeHome(const std::string& root, const std::string& home)
{
    for (const Place& p : kPlaces) {
        const std::string path = home + p.below;
        for (size_t at = path.find('/', root.size() + 1);; at = path.find('/', at + 1)) {
            const std::string part = path.substr(0, at);
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                std::fprintf(stderr, "no home for the test at %s: %s\n", part.c_str(), std::strerror(errno));
                return false;
            }
            if (at == std::string::npos)
                break;
        }
    }
    return true;
}

struct ProgramHome {
    std::string root;     // empty when the process keeps a home it was given
    pid_t owner = 0;      // the process that removes it (not a forked child that exits)
    std::string home;     // the program's own, below root
};

ProgramHome& programHome()
{
    static ProgramHome* home = new ProgramHome; // alive for the exit handler
    return *home;
}

void removeProgramHome()
{
    ProgramHome& h = programHome();
    if (!h.root.empty() && getpid() == h.owner)
        removeTree(h.root);
}

// Before any static object of the program: what it reads of the environment is the new home.
__attribute__((constructor(101))) void enterProgramHome()
{
    const std::string inherited = value(kHomeVariable);
    struct stat st;
    if (!inherited.empty() && ::stat(inherited.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return;
    std::string base = value("TMPDIR");
    if (base.empty())
        base = "/tmp";
    std::string pattern = base + "/ixor-home-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "no home for the test under %s: %s\n", base.c_str(), std::strerror(errno));
        std::_Exit(1);
    }
    ProgramHome& h = programHome();
    h.root = pattern;
    h.owner = getpid();
    std::atexit(removeProgramHome);
    h.home = h.root + "/program";
    if (!makeHome(h.root, h.home))
        std::_Exit(1);
    for (const Place& p : kPlaces)
        setenv(p.variable, (h.home + p.below).c_str(), 1);
    setenv(kHomeVariable, h.home.c_str(), 1);
}

class CaseRules : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& info) override
    {
        failWhereTheSuiteSetUpFailed(info);
        giveCaseHome();
    }
    void OnTestEnd(const testing::TestInfo&) override { leaveCaseHome(); }

    static void failWhereTheSuiteSetUpFailed(const testing::TestInfo& info)
    {
        const testing::TestSuite* suite = testing::UnitTest::GetInstance()->current_test_suite();
        if (!suite || !suite->ad_hoc_test_result().Failed())
            return;
        const testing::TestResult& result = suite->ad_hoc_test_result();
        for (int i = 0; i < result.total_part_count(); ++i) {
            const testing::TestPartResult& part = result.GetTestPartResult(i);
            if (part.failed())
                ADD_FAILURE_AT(part.file_name(), part.line_number())
                    << "the set-up of " << info.test_suite_name() << " failed, so this case could not run:\n"
                    << part.message();
        }
    }

    void giveCaseHome()
    {
        const ProgramHome& h = programHome();
        if (h.root.empty())
            return;
        const std::string home = h.root + "/case-" + std::to_string(++m_cases);
        if (!makeHome(h.root, home)) {
            ADD_FAILURE() << "no home of its own for the case at " << home;
            return;
        }
        m_home = home;
        for (const Place& p : kPlaces) {
            if (value(p.variable) != h.home + p.below)
                continue; // set by the program for itself
            setenv(p.variable, (home + p.below).c_str(), 1);
            m_set.push_back(&p);
        }
        setenv(kHomeVariable, home.c_str(), 1);
    }

    void leaveCaseHome()
    {
        const ProgramHome& h = programHome();
        for (const Place* p : m_set)
            if (value(p->variable) == m_home + p->below) // else the case set it for itself
                setenv(p->variable, (h.home + p->below).c_str(), 1);
        m_set.clear();
        if (!m_home.empty()) {
            setenv(kHomeVariable, h.home.c_str(), 1);
            removeTree(m_home);
            m_home.clear();
        }
    }

    int m_cases = 0;
    std::string m_home;
    std::vector<const Place*> m_set; // what the case's start set
};

[[maybe_unused]] const bool kRegistered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new CaseRules);
    return true;
}();

} // namespace

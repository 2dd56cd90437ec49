// The library's exported file helpers.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "MultiViewLabelGenerator.h"
#include "PlatformPaths.h"

// Builds, tests, creates, lists and splits plain path strings, reporting failure through return
// values. Path_AppData gives a directory ending in a slash, which Path_Make accepts as it stands.
std::string Path_AppData()
{
    std::string p = Vyn::Platform::mapMacPath("/Library/Application Support/Corvane Design/Vovuvazar/");
    if (p.empty() || p.back() != '/') p += '/';
    return p;
}

bool Path_Exists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

namespace {
// EEXIST counts as success, so another process creating the directory between the check and mkdir
// does no harm.
bool MakeOne(const std::string& dir)
{
    if (dir.empty() || Path_Exists(dir)) return true;
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}
}  // namespace

bool Path_Make(const std::string& path)
{
    if (path.empty()) return false;
    std::string p = path;
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    // Parents are made first, since mkdir creates a single level. Starting at 1 skips the root
    // slash: "/a/b/c/" makes "/a", "/a/b", then "/a/b/c".
    for (size_t i = 1; i < p.size(); ++i)
        if (p[i] == '/' && !MakeOne(p.substr(0, i))) return false;
    return MakeOne(p);
}

bool Path_List(const std::string& path, std::vector<std::string>& names)
{
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    while (dirent* e = readdir(dir)) {
        // Names are appended; entries already in the vector stay.
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return true;
}

bool Path_FileName(const std::string& path, std::string& name)
{
    const size_t slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    return true;
}

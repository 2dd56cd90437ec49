// One line a digest tool (sha256sum, md5sum, sha1sum…) prints for a file: "digest  name", with a
// backslash first where the name holds a backslash or a line break (written \\, \n, \r). The
// digest counts only for the file it names: a line of another file is no digest of the one asked
// about. Without Qt, for the helpers of both kinds of test. Header-only.
#pragma once

#include <cctype>
#include <string>

namespace digestline {

struct Read {
    std::string digest; // lower-case hex; empty when the line holds none
    std::string name;   // the file the line names, unescaped
};

// `line` without its line break.
inline Read read(const std::string& line)
{
    Read r;
    const bool escaped = !line.empty() && line[0] == '\\';
    const size_t start = escaped ? 1 : 0;
    size_t end = start;
    while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end])) &&
           !std::isupper(static_cast<unsigned char>(line[end])))
        ++end;
    const size_t length = end - start;
    if (length < 32 || length > 128 || line.compare(end, 2, "  ") != 0)
        return r;
    r.digest = line.substr(start, length);
    const std::string name = line.substr(end + 2);
    if (!escaped) {
        r.name = name;
        return r;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 1 < name.size()) {
            const char c = name[++i];
            r.name += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            r.name += name[i];
        }
    }
    return r;
}

// The digest of `path` in `line`; empty, with what is wrong in `why`, when the line holds no
// digest or one of another file.
inline std::string of(const std::string& line, const std::string& path, std::string* why)
{
    const Read r = read(line);
    if (r.digest.empty()) {
        *why = "printed no digest";
        return {};
    }
    if (r.name != path) {
        *why = "printed the digest of " + r.name + ", not of " + path;
        return {};
    }
    return r.digest;
}

} // namespace digestline

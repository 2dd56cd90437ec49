// The edit decision list reader and writer as the timeline uses them. The classes that read and
// write the lists come with the file formats and install their makers here; until a maker is
// installed create answers an empty pointer (the timeline then reports 6). Makers are
// process-wide; setting one returns the maker it replaces.
#pragma once

#include "MediaErrors.h"
#include "VynTimeCodeFormat.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace MediaLib {

class Clip;
class TimeLine;

namespace EDL {

class EdlParser {
public:
    using Maker = std::function<std::shared_ptr<EdlParser>()>;
    virtual ~EdlParser() = default;

    static std::shared_ptr<EdlParser> create();
    static Maker setMaker(Maker maker);

    // 4 when the file does not exist, 5 when it cannot be opened; otherwise appends one clip per
    // event through the timeline's appendClip and answers 0.
    virtual Errors::Error readEDL(const boost::filesystem::path& path, Vyn::Util::TimeCodeFormat format,
                                  TimeLine* timeline) = 0;
    // A frame-code-mode line of the last list read declared drop-frame timecode.
    virtual bool isDropFrame() const = 0;
};

class EDLWriter {
public:
    using Maker = std::function<std::shared_ptr<EDLWriter>()>;
    virtual ~EDLWriter() = default;

    static std::shared_ptr<EDLWriter> create();
    static Maker setMaker(Maker maker);

    // 0 written, 2 a write failed, 5 the file cannot be created.
    virtual Errors::Error createEDL(const std::vector<std::shared_ptr<Clip>>& clips, const boost::filesystem::path& path,
                                    bool dropFrame) = 0;
};

} // namespace EDL
} // namespace MediaLib

// Writes a timeline's clips as an edit decision list: a title line, frame-code-mode lines and
// one fixed-column cut event per clip, each cut in after the previous one on the record side.
#pragma once

#include "MediaEdl.h"
#include "VynCTimeCode.h"

#include <string>

namespace MediaLib {
namespace EDL {

class EDLWriterImp : public EDLWriter {
public:
    Errors::Error createEDL(const std::vector<std::shared_ptr<Clip>>& clips, const boost::filesystem::path& path,
                            bool dropFrame) override;
    // The event line of clip number n with its audio and file-name lines, each ending in "\n".
    bool createEDLLine(const std::shared_ptr<Clip>& clip, std::wstring& lines, unsigned n);
    static void createChannels(const std::shared_ptr<Clip>& clip, std::wstring& channels, std::wstring& audioLine);

private:
    Vyn::Util::CTimeCode mRecord; // format none: not yet set
};

// Installs the writer's maker in EDLWriter::create.
void registerEdlWriter();

} // namespace EDL
} // namespace MediaLib

// Reads an edit decision list (our own export and common CMX-style lists) into a timeline: one
// clip per event of non-zero length, named from the event number or a clip-name comment.
// Lines are split into tokens by EdlLine; lines that parse as nothing are skipped. An event
// keeps its audio channel count: the channels field, widened by an "AUD" line right after it.
#pragma once

#include "MediaEdl.h"
#include "MediaFormats.h"
#include "VynCTimeCode.h"

#include <memory>
#include <string>
#include <vector>

namespace MediaLib {

class MetaDataStore;

namespace EDL {

class Token {
public:
    explicit Token(std::string text) : mText(std::move(text)) {}
    bool integer(int& out) const;
    bool floating(float& out) const;
    std::string text() const { return mText; }

private:
    std::string mText;
};

class EdlLine {
public:
    enum Kind { Title = 0, Comment = 1, Event = 2, AudioTracks = 5, FrameCodeMode = 6, Other = 7 };

    explicit EdlLine(const std::string& line);
    bool empty() const { return mTokens.empty(); }
    // multiplier: 1, or 2 / 4 when events are read at half / quarter of the timeline's rate.
    int process(Vyn::Util::TimeCodeFormat format, unsigned multiplier);
    bool decision(Vyn::Util::TimeCodeFormat format, unsigned multiplier);
    std::string title() const { return rest(); }
    std::string comment() const { return rest(); }
    std::string other() const { return rest(); }
    bool IsDropFrame() const;
    // A mode line with a token after "FCM:".
    bool hasMode() const { return mTokens.size() >= 2 && !mTokens[1].text().empty(); }
    int audioTracks() const;
    // The highest channel an "AUD" line names (0 for none); an event's count widens to it.
    int highestAudioTrack() const;
    void addAudioTracks(const EdlLine& aud);
    std::shared_ptr<Clip> getClip(const ClipFormat& format);
    bool getClipName(std::wstring& name) const;
    int kind() const { return mKind; }
    const std::vector<Token>& tokens() const { return mTokens; }
    std::shared_ptr<MetaDataStore> store() const { return mStore; }

private:
    std::string rest() const;

    std::vector<Token> mTokens;
    std::shared_ptr<MetaDataStore> mStore;
    int mKind = Other;
    std::string mClipName;
};

class EdlParserImp : public EdlParser {
public:
    Errors::Error readEDL(const boost::filesystem::path& path, Vyn::Util::TimeCodeFormat format,
                          TimeLine* timeline) override;
    bool isDropFrame() const override { return mDropFrameSeen; }
    void fillTimeLine(TimeLine* timeline);

private:
    std::vector<EdlLine> mLines;
    Vyn::Util::TimeCodeFormat mFormat = Vyn::Util::tcfNone;
    unsigned mMultiplier = 1;
    bool mDropFrameSeen = false;
};

// Installs the parser's maker in EdlParser::create.
void registerEdlParser();

} // namespace EDL
} // namespace MediaLib

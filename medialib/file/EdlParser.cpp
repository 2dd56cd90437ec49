/*
 * Imports an edit decision list into a timeline in two passes. readEDL picks the timecode format
 * and frame multiplier and splits the file into tokenised lines; fillTimeLine then interprets them
 * in order, because a mode line changes the format for the events after it and comment or audio
 * lines refer to the event before them. Each event line fills its own metadata store, from which
 * its clip is created. Malformed lines are logged and skipped, and the import goes on.
 */
#include "EdlParser.h"

#include "MediaClip.h"
#include "MediaLog.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "MediaTimeLine.h"
#include "VynText.h"

#include <boost/filesystem/operations.hpp>
#include <boost/lexical_cast.hpp>

#include <cctype>
#include <cstdio>
#include <cwctype>

namespace MediaLib {
namespace EDL {

using Vyn::Util::CTimeCode;

// The whole token must convert: "001" gives 1, while a timecode or an empty token fails and leaves
// out unchanged.
bool Token::integer(int& out) const
{
    try {
        out = boost::lexical_cast<int>(mText);
        return true;
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
}

bool Token::floating(float& out) const
{
    try {
        out = boost::lexical_cast<float>(mText);
        return true;
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
}

EdlLine::EdlLine(const std::string& line) : mStore(std::make_shared<MetaDataStore>())
{
    // The clip name is taken from the raw line rather than the tokens, so spaces inside it
    // survive; only the ends are trimmed.
    if ((!line.empty() && line[0] == '*') || line.find("COMMENT:") != std::string::npos) {
        static const std::string kFrom = "FROM CLIP NAME:";
        const size_t at = line.find(kFrom);
        if (at != std::string::npos) {
            std::string name = line.substr(at + kFrom.size());
            size_t b = 0, e = name.size();
            while (b < e && std::isspace(static_cast<unsigned char>(name[b])))
                ++b;
            while (e > b && std::isspace(static_cast<unsigned char>(name[e - 1])))
                --e;
            mClipName = name.substr(b, e - b);
        }
    }
    if (line.empty())
        return;
    std::string current;
    bool inSeparator = false;
    for (char c : line) {
        // Only ASCII white space separates, so bytes of multi-byte characters stay in their token.
        // A run of separators counts as one, but leading white space yields an empty first token
        // and a trailing newline an empty last one.
        const bool sep = static_cast<unsigned char>(c) < 0x80 && std::isspace(static_cast<unsigned char>(c));
        if (sep) {
            if (!inSeparator) {
                mTokens.emplace_back(current);
                current.clear();
            }
            inSeparator = true;
        } else {
            current += c;
            inSeparator = false;
        }
    }
    mTokens.emplace_back(current);
}

std::string EdlLine::rest() const
{
    std::string out;
    for (size_t i = 1; i < mTokens.size(); ++i)
        out += mTokens[i].text() + " ";
    return out;
}

// Drop-frame is the default: only a second token starting with "NON" gives false, as in "FCM:
// NON-DROP FRAME".
bool EdlLine::IsDropFrame() const { return !(mTokens.size() >= 2 && mTokens[1].text().compare(0, 3, "NON") == 0); }

int EdlLine::audioTracks() const
{
    int n = 0, v = 0;
    for (size_t i = 1; i < mTokens.size(); ++i)
        n += mTokens[i].integer(v) ? 1 : 0;
    return n;
}

// The largest track number up to 64, not how many are listed: "AUD 3 4" gives 4, where audioTracks
// gives 2.
int EdlLine::highestAudioTrack() const
{
    int highest = 0, v = 0;
    for (size_t i = 1; i < mTokens.size(); ++i)
        if (mTokens[i].integer(v) && v > highest && v <= 64)
            highest = v;
    return highest;
}

void EdlLine::addAudioTracks(const EdlLine& aud)
{
    const unsigned count = mStore->getValue<unsigned>(L"MediaLib:audioChannelCount", 0);
    const unsigned highest = unsigned(aud.highestAudioTrack());
    // The count is only ever raised: an event with channels "A" has 1, and a following "AUD 3 4"
    // makes it 4.
    if (highest > count)
        mStore->setValue<unsigned>(L"MediaLib:audioChannelCount", highest);
}

int EdlLine::process(Vyn::Util::TimeCodeFormat format, unsigned multiplier)
{
    if (mTokens.empty())
        return mKind;
    int n = 0;
    const std::string first = mTokens[0].text();
    // A leading number marks an event, but the kind becomes Event only when decision accepts the
    // whole line.
    if (mTokens[0].integer(n)) {
        if (decision(format, multiplier))
            mKind = Event;
    } else if (first == "TITLE:")
        mKind = Title;
    else if (first == "*" || first == "COMMENT:")
        mKind = Comment;
    else if (first == "FCM:")
        mKind = FrameCodeMode;
    else if (first == "AUD")
        mKind = AudioTracks;
    return mKind;
}

bool EdlLine::decision(Vyn::Util::TimeCodeFormat format, unsigned m)
{
    // Number, reel, channels, transition (+ length for dissolves and wipes), source in and out.
    size_t i = 0;
    // An empty token counts as the end of the line, which covers the one left by the trailing
    // newline. Strings handed out are therefore never empty, and transition[0] can be read below.
    auto next = [&](std::string& out) {
        if (i >= mTokens.size() || mTokens[i].text().empty())
            return false;
        out = mTokens[i++].text();
        return true;
    };
    std::string number, reel, channels, transition, in, out;
    if (!next(number) || !next(reel) || !next(channels) || !next(transition)) {
        logLine("EdlParser: event line %s ends early; skipped", number.c_str());
        return false;
    }
    std::string name = number + " Imported Clip";
    // Dissolves and wipes carry a length before the source times, which is stepped over. The
    // letter is added to the name, so event 001 with a dissolve becomes "001 Imported ClipD".
    if (transition == "D" || transition[0] == 'W') {
        name += transition[0] == 'W' ? "W" : "D";
        ++i;
    }
    if (!next(in) || !next(out)) {
        logLine("EdlParser: event line %s ends before its source out; skipped", number.c_str());
        return false;
    }
    mStore->setValue<std::wstring>(L"MediaLib:clipName", Vyn::Util::Text::utf8_to_wide(name.c_str()));
    mStore->setValue<std::wstring>(L"xmpDM:tapeName", Vyn::Util::Text::utf8_to_wide(reel.c_str()));
    unsigned count = 0;
    if (channels == "A" || channels == "B" || channels == "A2" || channels == "A2/V")
        count = 1;
    else if (channels == "AA" || channels == "AA/V")
        count = 2;
    // Channel codes not listed above, such as "V", give no audio; a following audio line can still
    // raise this.
    mStore->setValue<unsigned>(L"MediaLib:audioChannelCount", count);
    unsigned duration = 0, scale = 0;
    Vyn::Util::tcfToDuration(format, duration, scale);
    mStore->setValue<unsigned long long>(L"MediaLib:videoFrameDuration", duration);
    // Timecodes count in the given format while the clip runs m times as fast, so the scale is
    // multiplied here and the frame count below. With m = 2, 50 timecode frames become 100 clip
    // frames.
    mStore->setValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", (unsigned long long)m * scale);
    mStore->setValue<bool>(L"MediaLib:isDropFrame", Vyn::Util::tcfIsDrop(format));
    const CTimeCode tin = CTimeCode::FromStr(format, in);
    const CTimeCode tout = CTimeCode::FromStr(format, out);
    mStore->setInTimeCodeWithTc(tin);
    // Equal in and out points pass here; fillTimeLine leaves clips without duration out of the
    // timeline.
    if (CTimeCode::CalculateFramesBetweenTimecodes(tout, tin) < 0) {
        logLine("EdlParser: event %s has its in point after its out point; skipped", number.c_str());
        return false;
    }
    const CTimeCode length = tin.CalculateDuration(tout, false);
    mStore->setValue<long long>(L"MediaLib:clipFrameCount", (long long)m * (long long)length.ToFrame(format, false));
    return true;
}

std::shared_ptr<Clip> EdlLine::getClip(const ClipFormat& format)
{
    // The timeline's format with the event's own channel count.
    ClipFormat f = format;
    // Any audio line must already have been merged into the store, since the channel count is read
    // here.
    f.audio.channels = mStore->getValue<unsigned>(L"MediaLib:audioChannelCount", 0);
    mStore->setFormat(f);
    mStore->setDummyResourceId();
    std::shared_ptr<Clip> clip;
    Clip::create(mStore, clip);
    return clip;
}

bool EdlLine::getClipName(std::wstring& name) const
{
    if (mClipName.empty())
        return false;
    std::wstring wide;
    for (char c : mClipName)
        wide += wchar_t(static_cast<unsigned char>(c));
    // The file extension is dropped: "shot.mov" becomes "shot".
    name = pathWide(widePath(wide).replace_extension());
    return true;
}

void registerEdlParser()
{
    // The maker builds a new parser on each call, with its own lines and format.
    EdlParser::setMaker([] { return std::shared_ptr<EdlParser>(std::make_shared<EdlParserImp>()); });
}

Errors::Error EdlParserImp::readEDL(const boost::filesystem::path& path, Vyn::Util::TimeCodeFormat format,
                                    TimeLine* timeline)
{
    boost::system::error_code ec;
    if (!boost::filesystem::exists(path, ec) || ec)
        return Errors::Offline;
    if (format == Vyn::Util::tcfNone) {
        logLine("EdlParser: the timeline has no frame rate; nothing imported");
        return Errors::NotRecognised;
    }
    FILE* f = Vyn::Util::Text::ufopen(pathWide(path).c_str(), L"r");
    if (!f)
        return Errors::CannotOpen;
    // When the serial format differs from the timeline's, each timecode frame stands for several
    // timeline frames: 4 above 60.5 frames per second, otherwise 2. The test of d avoids a
    // division by zero.
    mFormat = Vyn::Util::tcfToSerialTcf(format);
    mMultiplier = 1;
    if (mFormat != format) {
        unsigned d = 0, s = 0;
        Vyn::Util::tcfToDuration(format, d, s);
        mMultiplier = d && double(s) / d > 60.5 ? 4 : 2;
    }
    char buffer[1023];
    while (std::fgets(buffer, sizeof buffer, f)) {
        EdlLine line{std::string(buffer)};
        if (!line.empty())
            mLines.push_back(std::move(line));
    }
    std::fclose(f);
    mDropFrameSeen = false;
    fillTimeLine(timeline);
    return Errors::NoError;
}

void EdlParserImp::fillTimeLine(TimeLine* timeline)
{
    std::shared_ptr<Clip> current;
    bool renamed = false;
    bool afterEvent = false;
    for (size_t i = 0; i < mLines.size(); ++i) {
        EdlLine& line = mLines[i];
        // Lines are interpreted here and not while reading, because mFormat may have been changed
        // by an earlier mode line.
        const int kind = line.process(mFormat, mMultiplier);
        if (kind == EdlLine::AudioTracks && !afterEvent)
            logLine("EdlParser: audio line without an event right before it; ignored");
        afterEvent = kind == EdlLine::Event;
        switch (kind) {
        case EdlLine::Comment: {
            std::wstring name;
            if (!line.getClipName(name))
                break;
            std::shared_ptr<MediaStream> stream = current ? current->getMainStream() : nullptr;
            std::shared_ptr<MetaDataStore> store = stream ? stream->getMetaData() : nullptr;
            // An event takes its name from the first usable comment after it; later ones are
            // logged and ignored.
            if (!store || renamed) {
                logLine("EdlParser: clip-name comment without an unnamed event before it; ignored");
                break;
            }
            std::wstring clipName = store->getClipName();
            const size_t at = clipName.find(L"Imported Clip");
            if (at == std::wstring::npos)
                break;
            // 13 is the length of "Imported Clip". Only that part is replaced, so "001 Imported
            // Clip" with the name "shot" becomes "001 shot".
            clipName.replace(at, 13, name);
            stream->changeName(clipName);
            renamed = true;
            break;
        }
        case EdlLine::Event: {
            // Looks one line ahead because getClip fixes the channel count. When the loop reaches
            // the audio line itself, it has nothing left to add.
            if (i + 1 < mLines.size() && !mLines[i + 1].tokens().empty() && mLines[i + 1].tokens()[0].text() == "AUD")
                line.addAudioTracks(mLines[i + 1]);
            // Without a timeline no clip is made, and name comments that follow find no event to
            // rename.
            current = timeline ? line.getClip(timeline->getFormat()) : nullptr;
            renamed = false;
            if (!current)
                break;
            std::shared_ptr<MediaStream> stream = current->getMainStream();
            std::shared_ptr<MetaDataStore> store = stream ? stream->getMetaData() : line.store();
            // A clip of zero duration is not appended but stays current, so a name comment after
            // it does not rename the clip before.
            if (!store->getDurationTimeCodeAsTc().IsZero()) {
                current->setIsDropFrame(Vyn::Util::tcfIsDrop(mFormat));
                timeline->appendClip(current);
            }
            break;
        }
        case EdlLine::FrameCodeMode:
            if (!line.hasMode()) {
                logLine("EdlParser: mode line without a mode; ignored");
                break;
            }
            // Stays true once one mode line has asked for drop-frame, whereas mFormat follows each
            // mode line in turn.
            if (!mDropFrameSeen)
                mDropFrameSeen = line.IsDropFrame();
            mFormat = Vyn::Util::tcfChangeDrop(mFormat, line.IsDropFrame());
            break;
        default:
            break;
        }
    }
}

} // namespace EDL
} // namespace MediaLib

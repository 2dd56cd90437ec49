/*
 * createEDL writes the title and the first mode line, then asks createEDLLine for the text of one
 * event per clip and puts a new mode line before an event whose drop-frame setting differs from
 * the last one written. Record times are not stored in the clips: mRecord carries the end of one
 * event to the start of the next, so the order of the clips decides their place on the record
 * side. A failed write ends the list at once with an error, leaving what was already written in
 * the file.
 */
#include "EdlWriter.h"

#include "MediaClip.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "VynText.h"

#include <cstdio>
#include <cwctype>

namespace MediaLib {
namespace EDL {

namespace {

std::wstring wide(const std::string& s) { return Vyn::Util::Text::utf8_to_wide(s.c_str()); }

bool writeText(FILE* f, const std::wstring& text)
{
    const std::string bytes = Vyn::Util::Text::wide_to_utf8(text);
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

const wchar_t* modeLine(bool drop) { return drop ? L"FCM: DROP FRAME\n" : L"FCM: NON-DROP FRAME\n"; }

// Control characters (line breaks among them) cannot start another line of the list.
std::wstring withoutControls(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text)
        if (!std::iswcntrl(c))
            out += c;
    return out;
}

} // namespace

void registerEdlWriter()
{
    // A writer made here starts with a record time code of format none, which createEDLLine takes
    // as the sign to begin at zero.
    EDLWriter::setMaker([] { return std::shared_ptr<EDLWriter>(std::make_shared<EDLWriterImp>()); });
}

Errors::Error EDLWriterImp::createEDL(const std::vector<std::shared_ptr<Clip>>& clips,
                                      const boost::filesystem::path& path, bool dropFrame)
{
    // The shared pointer closes the file on each return path. Its deleter also runs for a null
    // pointer, hence the test before fclose.
    std::shared_ptr<FILE> file(Vyn::Util::Text::ufopen(pathWide(path).c_str(), L"wb"), [](FILE* f) {
        if (f)
            std::fclose(f);
    });
    if (!file)
        return Errors::CannotOpen;
    if (!writeText(file.get(), L"TITLE: " + pathWide(path.stem()) + L"\n"))
        return Errors::FileAccess;
    // Holds the mode last written, so that a mode line appears only where the setting changes.
    bool mode = dropFrame;
    if (!writeText(file.get(), modeLine(mode)))
        return Errors::FileAccess;
    unsigned n = 1;
    for (const std::shared_ptr<Clip>& clip : clips) {
        if (!clip)
            continue;
        std::wstring lines;
        // The number goes up only for clips that exist, so null clips leave no gap in the event
        // numbers. The text is kept back until the mode line that applies to it has been written.
        createEDLLine(clip, lines, n++);
        if (clip->getIsDropFrame() != mode) {
            mode = !mode;
            if (!writeText(file.get(), modeLine(mode)))
                return Errors::FileAccess;
        }
        if (!writeText(file.get(), lines))
            return Errors::FileAccess;
    }
    // Buffered bytes may fail only now, for example on a full disk. The deleter ignores the result
    // of fclose, so the error has to be caught here.
    if (std::fflush(file.get()) != 0)
        return Errors::FileAccess;
    return Errors::NoError;
}

// Four channels with video give "AA/V" and the extra line "AUD 3 4"; one channel with video gives
// "B". Above four channels the audio is left out of the field. audioLine is only set for three or
// four channels, so the caller passes it in empty.
void EDLWriterImp::createChannels(const std::shared_ptr<Clip>& clip, std::wstring& channels, std::wstring& audioLine)
{
    channels = L"NONE";
    const ClipFormat f = clip->getFormat();
    const uint32_t c = f.audio.type != AudioFormat::NoAudio ? f.audio.channels : 0;
    const bool video = f.image.type != ImageFormat::NoImage;
    if (video)
        channels = c == 1 ? L"B" : (c >= 2 && c <= 4) ? L"AA/V" : L"V";
    else if (f.audio.type != AudioFormat::NoAudio)
        channels = c == 1 ? L"A" : (c >= 2 && c <= 4) ? L"AA" : L"NONE";
    if (c == 3)
        audioLine = L"AUD 3";
    else if (c == 4)
        audioLine = L"AUD 3 4";
}

bool EDLWriterImp::createEDLLine(const std::shared_ptr<Clip>& clip, std::wstring& lines, unsigned n)
{
    using Vyn::Util::CTimeCode;
    std::shared_ptr<MediaStream> stream = clip->getMainStream();
    std::shared_ptr<MetaDataStore> store = stream ? stream->getMetaData() : nullptr;
    // A clip without a main stream or metadata still gets an event, filled from an empty store.
    if (!store)
        store = std::make_shared<MetaDataStore>();
    const std::wstring reelName = store->getReelName();
    const long long frames = store->getClipFrameCount();
    const CTimeCode in = store->getInTimeCodeAsTc();
    const CTimeCode out = store->getOutTimeCodeAsTc();
    const boost::filesystem::path file = store->getFilePath();
    const ClipFormat f = clip->getFormat();
    std::wstring channels, audioLine;
    createChannels(clip, channels, audioLine);

    // The first usable in time code sets the format of the record side; its value is then zeroed
    // so that the list starts at zero.
    if (mRecord.format == Vyn::Util::tcfNone) {
        mRecord = in;
        mRecord.SetZero();
    }
    const CTimeCode recordIn = mRecord;
    CTimeCode recordOut = recordIn;
    // Without a frame duration there is no rate to count frames in: the length is 0.
    if (f.frameDuration > 0 && f.frameDurationScale > 0) {
        // Scale over duration is the frame rate: 30000 / 1001 gives about 29.97.
        const Vyn::Util::TimeCodeFormat lengthFormat =
            Vyn::Util::tcfFromFps(double(f.frameDurationScale) / double(f.frameDuration), false);
        recordOut.Add(CTimeCode::FromFrame(lengthFormat, frames), false);
    }

    wchar_t number[16];
    std::swprintf(number, 16, L"%04u", n);
    std::wstring reel;
    // Only letters and digits are kept, in upper case and at most seven: "a-001_c02x9" becomes
    // "A001C02". From column 5 that ends before the channels field at column 14.
    for (wchar_t c : reelName)
        if (std::iswalnum(c))
            reel += wchar_t(std::towupper(c));
    if (reel.size() > 7)
        reel.resize(7);

    // Texts are inserted, not written over the blanks, so the table must stay sorted by column:
    // each insertion then moves only blanks, and the earlier fields keep their places.
    std::wstring line(74, L' ');
    const struct {
        size_t column;
        std::wstring text;
    } fields[] = {{0, number},  {5, reel},
                  {14, channels}, {19, L"C"},
                  {28, wide(in.ToString(true))}, {40, wide(out.ToString(true))},
                  {52, wide(recordIn.ToString(true))}, {64, wide(recordOut.ToString(true))}};
    for (const auto& field : fields)
        line.insert(field.column, field.text);
    lines = line + L"\n";
    if (!audioLine.empty())
        lines += audioLine + L"\n";
    if (!file.empty())
        lines += L"* FROM FILE NAME: " + withoutControls(pathWide(file.filename())) + L"\n";
    mRecord = recordOut;
    return true;
}

} // namespace EDL
} // namespace MediaLib

// The image editor's side of the export plug-in interface, for tests: loads the plug-in with
// dlopen (local binding) as the editor would, builds documents from channel planes, offers the
// basic suite (which hands out the channel-ports suite for its one name and version only), the
// channel-ports suite and the handle services, and counts every acquire, release, read and
// unlock. The suites are plain C function tables, so the counters are process-wide.
#pragma once

#include "SwitcherExportHost.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace exporthost {

// One channel: depth 8 or 16 (or anything else, to test refusals), values row after row.
struct Plane {
    int depth = 8;
    std::vector<uint16_t> values;
    HostRect32 bounds{};     // data bounds the port reports
    int32_t levels = 1;      // level count the port reports
    HostErr readError = 0;   // non-zero: the pixel read fails with this code
};

// What a test document holds.
struct DocumentSpec {
    int width = 0;
    int height = 0;
    std::vector<Plane> composite;    // merged composite channels, linked in order
    std::vector<Plane> alpha;        // alpha channels
    bool transparency = false;       // transparencyPlane is the merged transparency
    Plane transparencyPlane;
    bool noComposite = false;        // the document has no composite list
    bool noDocumentInfo = false;     // the record has no document description
    std::string fileName = "test.psd"; // UTF-8; the record carries it in MacRoman (MacRomanName)
};

// A document name as the export record's file name carries it: the UTF-8 text composed (a letter
// and its combining accent become one character), in MacRoman, at most 255 characters. Each
// character MacRoman lacks (or a byte that is no UTF-8) becomes "?" and is added to `lacking`.
std::string MacRomanName(const std::string& utf8, std::vector<char32_t>* lacking = nullptr);
// "U+4E2D" for a code point.
std::string CodePointName(char32_t c);

// Kinds of documents the tests use; `rgb` holds R, G, B (and `a` alpha) 8-bit values per pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> r, g, b, a;
};
// A picture without pure black, with smooth gradients and a few hard edges; `alpha` a ramp.
Picture MakePicture(int width, int height, bool alpha, bool smooth = false);
// A plane of the picture's values at 8 bits, or at 16 bits (v16 = ceil(v8 * 257 / 2), which the
// plug-in's 16-bit rule turns back into v8).
Plane MakePlane(const std::vector<uint8_t>& values, int width, int height, int depth);
DocumentSpec MakeRgbDocument(const Picture& p, int depth, bool alphaChannel, bool transparency);

// The counters of the host's services.
struct Counters {
    int acquires = 0;        // successful AcquireSuite calls
    int refusedAcquires = 0; // AcquireSuite for another name or version
    int releases = 0;
    int reads = 0;           // ReadPixelsFromLevel calls
    int badReads = 0;        // reads whose rectangle or memory did not match the port
    int unlocks = 0;
    intptr_t lastUnlocked = 0;
};
Counters counters();
void resetCounters();

// A document made available to the plug-in through one export record.
class HostDocument {
public:
    explicit HostDocument(const DocumentSpec& spec);
    ~HostDocument();
    HostDocument(const HostDocument&) = delete;
    HostDocument& operator=(const HostDocument&) = delete;

    ExportRecord* record() { return &mRecord; }
    // The characters of the document's file name that the record's MacRoman name lacks, in order.
    const std::vector<char32_t>& nameLacking() const { return mNameLacking; }
    HostHandleProcs* handleProcs() { return &mProcs; }

    struct Port;

private:
    DocumentSpec mSpec;
    std::vector<Plane> mTransparency;
    std::vector<std::unique_ptr<Port>> mPorts;
    std::vector<std::unique_ptr<HostChannelDesc>> mChannels;
    std::vector<char32_t> mNameLacking;
    HostDocumentInfo mInfo{};
    HostHandleProcs mProcs{};
    ExportRecord mRecord{};
};

// The about record with the host's basic suite.
HostAboutRecord* AboutRecord();
HostBasicSuite* BasicSuite();

// The plug-in module loaded once per process.
class PluginModule {
public:
    // Loads `path` with RTLD_NOW | RTLD_LOCAL; error() tells what failed.
    explicit PluginModule(const std::string& path);
    bool ok() const { return mEntry != nullptr; }
    const std::string& error() const { return mError; }
    // One call of the entry; returns the result cell (which starts at `resultBefore`).
    int16_t call(int16_t selector, void* record, intptr_t* data, int16_t resultBefore = 0x7777);

private:
    void* mHandle = nullptr;
    SwitchersExportEntry mEntry = nullptr;
    std::string mError;
};

// The build tree's plug-in module.
std::string DefaultPluginPath();

} // namespace exporthost

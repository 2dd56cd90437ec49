/*
 * Plays the editor for the export plug-in. A DocumentSpec, often made from a Picture through
 * MakeRgbDocument, is copied into a HostDocument, which links its planes into channel lists and
 * fills one export record. PluginModule::call hands that record to the plug-in's entry, and the
 * plug-in reaches the pixels through the record's basic suite, which gives out the table of port
 * functions. Those functions turn the opaque port back into a Port and read the document's planes,
 * so the HostDocument must outlive each use of its record. The service counters are shared by all
 * documents and guarded by one lock.
 */
#include "ExportHost.h"

#include <QString>
#include <QTextCodec>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace exporthost {

namespace {

std::mutex gCounterLock;
Counters gCounters;

// The function runs with the lock held, so it must not call Count, counters() or resetCounters():
// the mutex is not recursive.
template <class F>
void Count(F f)
{
    std::lock_guard<std::mutex> g(gCounterLock);
    f(gCounters);
}

} // namespace

std::string MacRomanName(const std::string& utf8, std::vector<char32_t>* lacking)
{
    // Without the codec every character takes the "?" branch below, plain ASCII included.
    QTextCodec* codec = QTextCodec::codecForName("Apple Roman");
    // Composing first lets "e" plus a combining acute become one character that MacRoman has; left
    // apart, the accent would turn into a "?" of its own.
    const QString text = QString::fromUtf8(utf8.data(), int(utf8.size())).normalized(QString::NormalizationForm_C);
    std::string out;
    // Going by code point gives a character outside the basic plane one "?" instead of one for
    // each surrogate half.
    for (const uint c : text.toUcs4()) {
        // Each character adds exactly one byte, so this caps the name at what a length byte can
        // express. Characters past the cap are not reported in lacking.
        if (out.size() == 255)
            break;
        const QString one = QString::fromUcs4(&c, 1);
        const QByteArray coded = codec && codec->canEncode(one) ? codec->fromUnicode(one) : QByteArray();
        if (coded.size() == 1) {
            out += coded.at(0);
        } else {
            out += '?';
            if (lacking)
                lacking->push_back(char32_t(c));
        }
    }
    return out;
}

std::string CodePointName(char32_t c)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(c));
    return text;
}

// The object behind a HostChannelPort. It borrows the plane, and its width and height come from
// the document, not from the bounds the plane reports.
struct HostDocument::Port {
    const Plane* plane;
    int width;
    int height;
};

namespace {

HostDocument::Port* PortOf(HostChannelPort p) { return reinterpret_cast<HostDocument::Port*>(p); }

HostErr CountLevels(HostChannelPort port, int32_t* count)
{
    if (!port || !count)
        return -50;
    *count = PortOf(port)->plane->levels;
    return 0;
}

HostErr GetDepth(HostChannelPort port, int32_t level, int32_t* depth)
{
    // Only level 0 can be queried or read, even when the plane reports more levels through
    // CountLevels.
    if (!port || !depth || level != 0)
        return -50;
    *depth = PortOf(port)->plane->depth;
    return 0;
}

HostErr GetDataBounds(HostChannelPort port, int32_t level, HostRect32* bounds)
{
    if (!port || !bounds || level != 0)
        return -50;
    *bounds = PortOf(port)->plane->bounds;
    return 0;
}

HostErr ReadPixelsFromLevel(HostChannelPort port, int32_t level, const HostRect32* rect,
                            const HostPixelMemoryDesc* destination)
{
    // Counted before any check, so reads includes failed calls. Null arguments, a wrong level and
    // a plane's own readError return before badReads is touched.
    Count([](Counters& c) { c.reads++; });
    if (!port || !rect || !destination || level != 0)
        return -50;
    const HostDocument::Port* p = PortOf(port);
    const Plane& plane = *p->plane;
    if (plane.readError)
        return plane.readError;
    // A host reads only inside its own data and only at its own depth.
    const bool inside = rect->top >= 0 && rect->left >= 0 && rect->bottom <= p->height && rect->right <= p->width &&
                        rect->top <= rect->bottom && rect->left <= rect->right;
    // An empty rectangle inside the document passes and copies nothing, but it still needs a data
    // pointer. Requiring colBits to equal the depth means the samples of a row lie side by side.
    if (!inside || destination->depth != plane.depth || destination->colBits != plane.depth ||
        destination->bitOffset != 0 || (plane.depth != 8 && plane.depth != 16) || !destination->data) {
        Count([](Counters& c) { c.badReads++; });
        return -50;
    }
    const int bytes = plane.depth / 8;
    uint8_t* out = static_cast<uint8_t*>(destination->data);
    for (int y = rect->top; y < rect->bottom; ++y) {
        // The buffer begins at the rectangle's corner, not the document's: with top 10 and left 4,
        // pixel (4, 10) lands at byte 0. rowBits is in bits, so 5120 moves on 640 bytes per row.
        uint8_t* row = out + size_t(y - rect->top) * size_t(destination->rowBits / 8);
        for (int x = rect->left; x < rect->right; ++x) {
            const uint16_t v = plane.values[size_t(y) * size_t(p->width) + size_t(x)];
            // 8-bit planes keep the low byte of the stored value. 16-bit values are copied with
            // memcpy in native byte order because the caller's buffer need not be aligned.
            if (bytes == 1)
                row[x - rect->left] = uint8_t(v);
            else
                std::memcpy(row + 2 * (x - rect->left), &v, 2);
        }
    }
    return 0;
}

const HostChannelPortsSuite kPortsSuite = {CountLevels, GetDepth, GetDataBounds, ReadPixelsFromLevel};

int32_t AcquireSuite(const char* name, int32_t version, const void** suite)
{
    // A call without an output pointer is turned away uncounted. Otherwise the output is cleared
    // first, so a refused caller is left with null.
    if (!suite)
        return -1;
    *suite = nullptr;
    if (name && std::strcmp(name, kHostChannelPortsSuite) == 0 && version == kHostChannelPortsSuiteVersion) {
        *suite = &kPortsSuite;
        Count([](Counters& c) { c.acquires++; });
        return 0;
    }
    Count([](Counters& c) { c.refusedAcquires++; });
    return -1;
}

// Counts every release without looking at the name or version, or at whether there was a matching
// acquire.
int32_t ReleaseSuite(const char*, int32_t)
{
    Count([](Counters& c) { c.releases++; });
    return 0;
}

HostBasicSuite gBasic = {AcquireSuite, ReleaseSuite};
HostAboutRecord gAbout = {nullptr, &gBasic};

// The handle services are stubs: nothing is allocated, and locking returns the handle itself as
// the data pointer. Unlocking keeps the handle's value so that a test can compare it with what it
// passed in.
HostHandle NewHandle(int32_t) { return nullptr; }
void DisposeHandle(HostHandle) {}
int32_t GetHandleSize(HostHandle) { return 0; }
HostErr SetHandleSize(HostHandle, int32_t) { return 0; }
void* LockHandle(HostHandle h, uint8_t) { return h; }
void UnlockHandle(HostHandle h)
{
    Count([h](Counters& c) {
        c.unlocks++;
        c.lastUnlocked = reinterpret_cast<intptr_t>(h);
    });
}
void RecoverSpace(int32_t) {}

} // namespace

Counters counters()
{
    std::lock_guard<std::mutex> g(gCounterLock);
    return gCounters;
}

void resetCounters()
{
    std::lock_guard<std::mutex> g(gCounterLock);
    gCounters = Counters();
}

HostAboutRecord* AboutRecord() { return &gAbout; }
HostBasicSuite* BasicSuite() { return &gBasic; }

Picture MakePicture(int width, int height, bool alpha, bool smooth)
{
    Picture p;
    p.width = width;
    p.height = height;
    const size_t n = size_t(width) * size_t(height);
    p.r.resize(n);
    p.g.resize(n);
    p.b.resize(n);
    if (alpha)
        p.a.resize(n);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            // Red and green stay within 30 to 229: at width 640, x = 320 gives 30 + 100 = 130.
            // Blue is a diagonal ramp from 80 to at most 179, or a checkerboard of 40-pixel
            // squares at 50 and 220.
            p.r[i] = uint8_t(30 + (x * 200) / std::max(1, width));
            p.g[i] = uint8_t(30 + (y * 200) / std::max(1, height));
            if (smooth)
                p.b[i] = uint8_t(80 + ((x + y) * 100) / std::max(1, width + height));
            else
                p.b[i] = ((x / 40 + y / 40) % 2) ? 220 : 50;
            // The ramp runs from 40 to at most 254; the other form repeats 64-pixel bands of 0,
            // 85, 170 and 255.
            if (alpha)
                p.a[i] = uint8_t(smooth ? 40 + (x * 215) / std::max(1, width) : ((x / 64) % 4) * 85);
        }
    return p;
}

Plane MakePlane(const std::vector<uint8_t>& values, int width, int height, int depth)
{
    Plane plane;
    plane.depth = depth;
    plane.bounds = HostRect32{0, 0, height, width};
    plane.values.resize(values.size());
    // At 16 bits the range is 0 to 32768, not 65535: 255 gives 65536 / 2 = 32768, and 1 gives 258
    // / 2 = 129. Any other depth keeps the 8-bit value unchanged.
    for (size_t i = 0; i < values.size(); ++i)
        plane.values[i] = depth == 16 ? uint16_t((uint32_t(values[i]) * 257u + 1u) / 2u) : values[i];
    return plane;
}

DocumentSpec MakeRgbDocument(const Picture& p, int depth, bool alphaChannel, bool transparency)
{
    DocumentSpec d;
    d.width = p.width;
    d.height = p.height;
    d.composite = {MakePlane(p.r, p.width, p.height, depth), MakePlane(p.g, p.width, p.height, depth),
                   MakePlane(p.b, p.width, p.height, depth)};
    // The alpha values go to one place only: with both flags set, the alpha channel wins and no
    // transparency is made. A picture without alpha ignores both flags.
    if (!p.a.empty()) {
        if (alphaChannel)
            d.alpha.push_back(MakePlane(p.a, p.width, p.height, depth));
        else if (transparency) {
            d.transparency = true;
            d.transparencyPlane = MakePlane(p.a, p.width, p.height, depth);
        }
    }
    return d;
}

HostDocument::HostDocument(const DocumentSpec& spec) : mSpec(spec)
{
    // Links one descriptor per plane in list order and returns the head, or null for an empty
    // list. Ports keep the addresses of the planes, so the vectors in mSpec and mTransparency must
    // not be resized afterwards. Ports and descriptors are allocated singly so that their
    // addresses hold while the owning vectors grow.
    auto chain = [this](std::vector<Plane>& planes) -> HostChannelDesc* {
        HostChannelDesc* first = nullptr;
        HostChannelDesc* last = nullptr;
        for (Plane& plane : planes) {
            mPorts.push_back(std::make_unique<Port>(Port{&plane, mSpec.width, mSpec.height}));
            mChannels.push_back(std::make_unique<HostChannelDesc>());
            HostChannelDesc* c = mChannels.back().get();
            c->next = nullptr;
            c->port = reinterpret_cast<HostChannelPort>(mPorts.back().get());
            if (last)
                last->next = c;
            else
                first = c;
            last = c;
        }
        return first;
    };
    // noComposite drops only the linked list; the record's depth and plane count below still come
    // from the planes in the spec.
    mInfo.mergedCompositeChannels = mSpec.noComposite ? nullptr : chain(mSpec.composite);
    mInfo.alphaChannels = chain(mSpec.alpha);
    if (mSpec.transparency) {
        mTransparency = {mSpec.transparencyPlane};
        mInfo.mergedTransparency = chain(mTransparency);
    }

    mProcs.version = 1;
    // Must match the number of procedures assigned below.
    mProcs.numHandleProcs = 8;
    mProcs.newProc = NewHandle;
    mProcs.disposeProc = DisposeHandle;
    mProcs.getSizeProc = GetHandleSize;
    mProcs.setSizeProc = SetHandleSize;
    mProcs.lockProc = LockHandle;
    mProcs.unlockProc = UnlockHandle;
    mProcs.recoverSpaceProc = RecoverSpace;
    mProcs.disposeRegularProc = DisposeHandle;

    mRecord.maxData = 0x7FFFFFFF;
    // The record holds 16-bit sizes, so documents have to stay within 32767 pixels each way.
    mRecord.imageHeight = int16_t(mSpec.height);
    mRecord.imageWidth = int16_t(mSpec.width);
    mRecord.depth = int16_t(mSpec.composite.empty() ? 8 : mSpec.composite[0].depth);
    mRecord.planes = int16_t(mSpec.composite.size() + mSpec.alpha.size() + (mSpec.transparency ? 1 : 0));
    mRecord.theRect = HostRect16{1, 1, 1, 1};
    const std::string name = MacRomanName(mSpec.fileName, &mNameLacking);
    // The name is stored with its length in front and no terminator written: "test.psd" puts 8 in
    // the first byte. The 255 limit in MacRomanName keeps the length within that byte.
    mRecord.filename[0] = uint8_t(name.size());
    std::memcpy(mRecord.filename + 1, name.data(), name.size());
    mRecord.handleProcs = &mProcs;
    mRecord.documentInfo = mSpec.noDocumentInfo ? nullptr : &mInfo;
    mRecord.sSPBasic = &gBasic;
}

// Defined here because destroying the unique_ptrs needs the full Port type, which the header only
// declares.
HostDocument::~HostDocument() = default;

PluginModule::PluginModule(const std::string& path)
{
    // RTLD_NOW makes an unresolved function symbol fail here, with a message, instead of at its
    // first call. The handle is never closed, so the module stays loaded.
    mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mHandle) {
        const char* e = dlerror();
        mError = e ? e : "dlopen failed";
        return;
    }
    mEntry = reinterpret_cast<SwitchersExportEntry>(dlsym(mHandle, kSwitchersExportEntryName));
    if (!mEntry)
        mError = "no entry " + std::string(kSwitchersExportEntryName);
}

// Needs ok() to be true, since the entry is called without a check. If the entry leaves the result
// cell alone, resultBefore comes back, which lets a test tell an unwritten result from a written
// 0.
int16_t PluginModule::call(int16_t selector, void* record, intptr_t* data, int16_t resultBefore)
{
    int16_t result = resultBefore;
    mEntry(selector, record, data, &result);
    return result;
}

std::string DefaultPluginPath()
{
#ifdef IXOR_EXPORT_PLUGIN
    return IXOR_EXPORT_PLUGIN;
#else
    // A name without a slash makes dlopen search the library paths, not the current directory.
    return "IXOR Switcher Media Pool.so";
#endif
}

} // namespace exporthost

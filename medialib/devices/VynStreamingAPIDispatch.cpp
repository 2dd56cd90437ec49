#include "VynStreamingAPIDispatch.h"

#include "PlatformPaths.h"

#include <pthread.h>

namespace {

const char* const kBundlePath = "/Library/Application Support/Corvane Design/Streaming/VynStreamingAPI.bundle";

pthread_once_t gStreamingOnce = PTHREAD_ONCE_INIT;
CFBundleRef gStreamingBundle = nullptr;
CreateVynStreamingDiscoveryFunc gCreateDiscovery = nullptr;
CreateVynStreamingH264NALParserFunc gCreateParser = nullptr;

template <typename F>
F lookUp(CFBundleRef bundle, const char* name)
{
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, name, kCFStringEncodingUTF8);
    void* p = s ? CFBundleGetFunctionPointerForName(bundle, s) : nullptr;
    if (s)
        CFRelease(s);
    return reinterpret_cast<F>(p);
}

void InitVynStreamingAPI()
{
    const std::string path = Vyn::Platform::mapMacPath(kBundlePath);
    CFStringRef pathText = CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
    if (!pathText)
        return;
    CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, pathText, kCFURLPOSIXPathStyle, true);
    CFRelease(pathText);
    if (!url)
        return;
    gStreamingBundle = CFBundleCreate(kCFAllocatorDefault, url);
    if (gStreamingBundle) {
        gCreateDiscovery = lookUp<CreateVynStreamingDiscoveryFunc>(gStreamingBundle, kVynStreamingDiscoveryEntry);
        gCreateParser = lookUp<CreateVynStreamingH264NALParserFunc>(gStreamingBundle, kVynStreamingNALParserEntry);
    }
    CFRelease(url);
}

void bind() { pthread_once(&gStreamingOnce, InitVynStreamingAPI); }

} // namespace

extern "C" {

IVynStreamingDiscovery* CreateVynStreamingDiscoveryInstance(void)
{
    bind();
    return gCreateDiscovery ? gCreateDiscovery() : nullptr;
}

IVynStreamingH264NALParser* CreateVynStreamingH264NALParser(void)
{
    bind();
    return gCreateParser ? gCreateParser() : nullptr;
}

} // extern "C"

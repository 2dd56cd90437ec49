// Holds one reference to a text the driver returned (card, model and mode names) and releases it
// when it goes. out() hands the slot to a driver call, releasing any text held before.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <string>

namespace MediaLib {
namespace Com {

class String {
public:
    String() = default;
    explicit String(CFStringRef text) : mText(text) {}
    String(const String&) = delete;
    String& operator=(const String&) = delete;
    ~String() { reset(); }

    CFStringRef* out()
    {
        reset();
        return &mText;
    }
    CFStringRef get() const { return mText; }
    // UTF-8, empty without a text.
    std::string toUtf8() const;

private:
    void reset()
    {
        if (mText)
            CFRelease(mText);
        mText = nullptr;
    }
    CFStringRef mText = nullptr;
};

} // namespace Com
} // namespace MediaLib

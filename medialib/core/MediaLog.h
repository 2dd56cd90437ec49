// The media library's only log sink: a plain function of one NUL-terminated 8-bit text, set with
// setLogger (empty switches logging off). Nothing is composed while no sink is set. Threads that
// log read the sink as they go, so it is set before devices are in use.
#pragma once

#include <memory>
#include <sstream>
#include <string>

namespace MediaLib {

using LoggerFunc = void (*)(const char* text);

void setLogger(LoggerFunc func);
LoggerFunc logger();
// printf-style line to the sink, when one is set.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One line composed with <<, handed to the sink when the object goes. The sink is read once, at
// construction; without one no value is formatted.
class LogStream {
public:
    LogStream() : mSink(logger())
    {
        if (mSink)
            mText.reset(new std::ostringstream);
    }
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;
    ~LogStream()
    {
        if (mSink)
            mSink(mText->str().c_str());
    }

    template <typename T>
    LogStream& operator<<(const T& value)
    {
        if (mText)
            *mText << value;
        return *this;
    }
    bool active() const { return mSink != nullptr; }

private:
    LoggerFunc mSink;
    std::unique_ptr<std::ostringstream> mText;
};

} // namespace MediaLib

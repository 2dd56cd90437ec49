// A small line logger: text is collected per line and each completed line goes to the back end,
// standard error. One instance per program, made on first use and kept to the end.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

namespace Vyn {

class CPthreadMutex {
public:
    CPthreadMutex() { pthread_mutex_init(&mMutex, nullptr); }
    ~CPthreadMutex() { pthread_mutex_destroy(&mMutex); }
    CPthreadMutex(const CPthreadMutex&) = delete;
    CPthreadMutex& operator=(const CPthreadMutex&) = delete;
    void lock() { pthread_mutex_lock(&mMutex); }
    void unlock() { pthread_mutex_unlock(&mMutex); }

private:
    pthread_mutex_t mMutex;
};

// Writes each line to standard error, as UTF-8.
class StdErrOutput {
public:
    void write_string(const wchar_t* text);
};

template <typename Char, typename Mutex>
class Logger {
public:
    Logger() : mOutput(new StdErrOutput()) {}
    ~Logger()
    {
        std::lock_guard<Mutex> g(mMutex);
        const std::basic_string<Char> rest = mLine.str();
        if (!rest.empty() && mOutput)
            mOutput->write_string(rest.c_str());
    }
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Appends the text to the current line; a completed line goes out.
    Logger& operator<<(const char* text)
    {
        if (!mOutput)
            return *this;
        std::lock_guard<Mutex> g(mMutex);
        mLineStart = false;
        for (const char* p = text; p && *p; ++p)
            mLine << mLine.widen(*p);
        flush_on_eol();
        return *this;
    }
    // Ends the current line and hands it to the back end.
    void endLine()
    {
        std::lock_guard<Mutex> g(mMutex);
        mLine << mLine.widen('\n');
        mLine.flush();
        flush_on_eol();
    }
    unsigned lineCount() const { return mLines; }

private:
    void flush_on_eol()
    {
        const std::basic_string<Char> text = mLine.str();
        if (text.empty() || text.back() != Char('\n'))
            return;
        mOutput->write_string(text.c_str());
        mLine.str(std::basic_string<Char>());
        ++mLines;
        mLineStart = true;
    }

    Mutex mMutex;
    std::unique_ptr<StdErrOutput> mOutput;
    std::basic_ostringstream<Char> mLine;
    uint32_t mLines = 0;
    bool mLineStart = true;
};

template <typename T, typename Mutex>
class Singleton {
public:
    static T& instance()
    {
        T* p = pointer().load(std::memory_order_acquire);
        if (!p) {
            std::lock_guard<Mutex> g(creation());
            p = pointer().load(std::memory_order_relaxed);
            if (!p) {
                holder().reset(new T());
                p = holder().get();
                pointer().store(p, std::memory_order_release);
            }
        }
        return *p;
    }

private:
    static std::atomic<T*>& pointer()
    {
        static std::atomic<T*> p{nullptr};
        return p;
    }
    // Deletes the instance when the program ends.
    static std::unique_ptr<T>& holder()
    {
        static std::unique_ptr<T> h;
        return h;
    }
    static Mutex& creation()
    {
        static Mutex m;
        return m;
    }
};

using WideLogger = Singleton<Logger<wchar_t, CPthreadMutex>, CPthreadMutex>;

} // namespace Vyn

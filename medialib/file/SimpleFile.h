// One C stdio stream, closed with its holder. Held through std::shared_ptr so that the file
// closes with its last holder; CSimpleFile and WFile are the same holder under other names.
#pragma once

#include <cstdio>

class SimpleFile {
public:
    SimpleFile() = default;
    explicit SimpleFile(FILE* file) : mFile(file) {}
    ~SimpleFile() { close(); }
    SimpleFile(const SimpleFile&) = delete;
    SimpleFile& operator=(const SimpleFile&) = delete;

    FILE* get() const { return mFile; }
    bool isOpen() const { return mFile != nullptr; }
    // 0, or EOF when the last buffered bytes could not be written.
    int close()
    {
        int r = 0;
        if (mFile)
            r = std::fclose(mFile);
        mFile = nullptr;
        return r;
    }
    void reset(FILE* file)
    {
        close();
        mFile = file;
    }

private:
    FILE* mFile = nullptr;
};

using CSimpleFile = SimpleFile;
using WFile = SimpleFile;

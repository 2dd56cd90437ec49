// H.264 test helpers: a bit writer that builds NAL units (with emulation prevention), Annex B
// splitting, and the reader of ffmpeg's trace_headers text (one block of name = value per unit).
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace h264test {

class BitWriter {
public:
    void u(unsigned bits, uint64_t v)
    {
        for (int i = int(bits) - 1; i >= 0; --i)
            bit((v >> i) & 1);
    }
    void flag(bool b) { bit(b ? 1 : 0); }
    void ue(uint32_t v)
    {
        const uint64_t code = uint64_t(v) + 1;
        unsigned n = 0;
        while ((code >> n) > 1)
            ++n;
        u(n, 0);
        u(n + 1, code);
    }
    void se(int32_t v) { ue(v > 0 ? uint32_t(2 * int64_t(v) - 1) : uint32_t(-2 * int64_t(v))); }
    void trailing()
    {
        bit(1);
        while (mBits % 8)
            bit(0);
    }
    // Payload bytes behind a NAL header, with 00 00 03 inserted where needed.
    std::vector<uint8_t> unit(uint8_t header) const
    {
        std::vector<uint8_t> out{header};
        int zeros = 0;
        for (uint8_t b : mBytes) {
            if (zeros >= 2 && b <= 3) {
                out.push_back(3);
                zeros = 0;
            }
            out.push_back(b);
            zeros = b == 0 ? zeros + 1 : 0;
        }
        return out;
    }
    const std::vector<uint8_t>& bytes() const { return mBytes; }

private:
    void bit(unsigned b)
    {
        if (mBits % 8 == 0)
            mBytes.push_back(0);
        if (b)
            mBytes.back() |= uint8_t(0x80 >> (mBits % 8));
        ++mBits;
    }
    std::vector<uint8_t> mBytes;
    size_t mBits = 0;
};

// The units of an Annex B stream, start codes removed.
inline std::vector<std::vector<uint8_t>> splitAnnexB(const std::vector<uint8_t>& s)
{
    std::vector<std::vector<uint8_t>> units;
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 <= s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 2;
        }
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : s.size();
        while (end > starts[k] && s[end - 1] == 0)
            --end;
        units.emplace_back(s.begin() + long(starts[k]), s.begin() + long(end));
    }
    return units;
}

struct TraceBlock {
    std::string title; // "Sequence Parameter Set", "Picture Parameter Set", "Slice Header", ...
    std::vector<std::pair<std::string, long long>> fields;
};

// Blocks of the units inside packets (the extradata copy before the first packet is skipped).
inline std::vector<TraceBlock> parseTrace(const std::string& text)
{
    std::vector<TraceBlock> blocks;
    std::istringstream in(text);
    std::string line;
    bool inPackets = false;
    while (std::getline(in, line)) {
        const size_t tag = line.find("[trace_headers @");
        if (tag == std::string::npos)
            continue;
        const size_t close = line.find("] ", tag);
        if (close == std::string::npos)
            continue;
        const std::string body = line.substr(close + 2);
        if (body.rfind("Packet:", 0) == 0) {
            inPackets = true;
            continue;
        }
        if (!inPackets || body.empty() || body[0] == ' ')
            continue;
        if (!body.empty() && body[0] >= '0' && body[0] <= '9') {
            std::istringstream fields(body);
            std::string pos, name;
            fields >> pos >> name;
            const size_t eq = body.rfind("= ");
            if (eq == std::string::npos || blocks.empty())
                continue;
            blocks.back().fields.emplace_back(name, std::stoll(body.substr(eq + 2)));
        } else {
            blocks.push_back(TraceBlock{body, {}});
        }
    }
    return blocks;
}

} // namespace h264test

#include "MediaEdl.h"

#include <mutex>
#include <utility>

namespace MediaLib {
namespace EDL {

namespace {

struct Makers {
    std::mutex lock;
    EdlParser::Maker parser;
    EDLWriter::Maker writer;
};

Makers& makers()
{
    static Makers m;
    return m;
}

} // namespace

std::shared_ptr<EdlParser> EdlParser::create()
{
    Maker maker;
    {
        std::lock_guard<std::mutex> g(makers().lock);
        maker = makers().parser;
    }
    return maker ? maker() : nullptr;
}

EdlParser::Maker EdlParser::setMaker(Maker maker)
{
    std::lock_guard<std::mutex> g(makers().lock);
    return std::exchange(makers().parser, std::move(maker));
}

std::shared_ptr<EDLWriter> EDLWriter::create()
{
    Maker maker;
    {
        std::lock_guard<std::mutex> g(makers().lock);
        maker = makers().writer;
    }
    return maker ? maker() : nullptr;
}

EDLWriter::Maker EDLWriter::setMaker(Maker maker)
{
    std::lock_guard<std::mutex> g(makers().lock);
    return std::exchange(makers().writer, std::move(maker));
}

} // namespace EDL
} // namespace MediaLib

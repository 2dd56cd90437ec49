// Arbitrary bytes through the profile reader into the sample tree (templates, skip-coded index
// and input properties). What was read is written, read again and written again: both writes
// must give the same bytes.
#include "ProfileTestTrees.h"

#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>

namespace {

QByteArray readAndWrite(const QByteArray& bytes)
{
    ProfileTree tree(QStringLiteral("Profile"));
    sample::makeEmpty(tree);
    tree.setMaxCreatedNodes(20000);
    QXmlStreamReader reader(bytes);
    tree.fromXml(QStringLiteral("fuzz.xml"), reader);
    return sample::write(tree);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(ProfileTree::kMaxFileBytes))
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    const QByteArray first = readAndWrite(input);
    const QByteArray second = readAndWrite(first);
    if (first != second)
        std::abort();
    return 0;
}

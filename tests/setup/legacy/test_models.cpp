// The legacy model table and the static rules over it.
#include "VisibleIxor.h"
#include "VynLegacyProducts.h"

#include <gtest/gtest.h>

#include <set>

using namespace Vyn::LegacyProducts;

// Two passes check the lookups from both sides: the first walks kModels by name, the second sends
// every 16-bit id through the lookup functions. The totals are fixed numbers, so a row added to
// the table means updating them here too.
TEST(LegacyModels, TableCountsAndNameLookup)
{
    // A model can carry several names, so the set counts distinct ids: 22 names lead to 15 models.
    std::set<uint16_t> byName;
    int names = 0;
    for (const Model& m : kModels)
        for (const char* n : m.txtNames)
            if (n) {
                ++names;
                EXPECT_EQ(VisibleIxor::modelForName(QString::fromLatin1(n)), m.productId) << n;
                byName.insert(m.productId);
            }
    EXPECT_EQ(names, 22);
    EXPECT_EQ(byName.size(), 15u);

    int named = 0, switchers = 0, panels = 0, tallies = 0, images = 0, xmega = 0, language = 0, fonts = 0, noReboot = 0;
    // The counter has to be wider than the ids: a uint16_t would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
        if (!VisibleIxor::nameForModel(uint16_t(id)).isEmpty())
            ++named;
        if (!VisibleIxor::imageForModel(uint16_t(id)).isEmpty())
            ++images;
        // Ids without a category name drop out here, so the counts below cover just the 15
        // categorised ids (10 + 4 + 1).
        if (VisibleIxor::getCategoryName(uint16_t(id)).isEmpty())
            continue;
        switch (VisibleIxor::categoryForModel(uint16_t(id))) {
        case VisibleIxor::Switcher: ++switchers; break;
        case VisibleIxor::Panel: ++panels; break;
        case VisibleIxor::GPITally: ++tallies; break;
        }
        xmega += VisibleIxor::isXmegaModel(uint16_t(id));
        language += VisibleIxor::hasLanguageBlob(uint16_t(id));
        fonts += VisibleIxor::hasOnDeviceFontRendering(uint16_t(id));
        noReboot += !VisibleIxor::mustBeRebootedAfterNetworkUpdate(uint16_t(id));
    }
    EXPECT_EQ(named, 22);
    EXPECT_EQ(images, 15);
    EXPECT_EQ(switchers, 10);
    EXPECT_EQ(panels, 4);
    EXPECT_EQ(tallies, 1);
    EXPECT_EQ(xmega, 7);
    EXPECT_EQ(language, 4);
    EXPECT_EQ(fonts, 1);
    EXPECT_EQ(noReboot, 5);

    // Lookup by name is exact: a different case, a trailing space or an empty string gives 0, the
    // value for no match.
    EXPECT_EQ(VisibleIxor::modelForName("ixor compact"), 0);
    EXPECT_EQ(VisibleIxor::modelForName("IXOR Compact "), 0);
    EXPECT_EQ(VisibleIxor::modelForName(""), 0);
}

TEST(LegacyModels, NamesCategoriesAndVersions)
{
    EXPECT_EQ(VisibleIxor::nameForModel(kSwitcherB), QStringLiteral("IXOR Compact"));
    // A later revision shares its model's name.
    EXPECT_EQ(VisibleIxor::nameForModel(0x6325), VisibleIxor::nameForModel(0x6322));
    EXPECT_EQ(VisibleIxor::nameForModel(0x1234), QString());

    // The prefix is cut from the argument itself as well as returned. It must stand at the very
    // start, in this case and followed by its space, so the other three strings stay whole.
    QString text = "Corvane IXOR";
    EXPECT_EQ(VisibleIxor::stripCorvanePrefix(text), QStringLiteral("IXOR"));
    EXPECT_EQ(text, QStringLiteral("IXOR"));
    text = "CorvaneIXOR";
    EXPECT_EQ(VisibleIxor::stripCorvanePrefix(text), QStringLiteral("CorvaneIXOR"));
    text = "The Corvane IXOR";
    EXPECT_EQ(VisibleIxor::stripCorvanePrefix(text), QStringLiteral("The Corvane IXOR"));
    text = "corvane IXOR";
    EXPECT_EQ(VisibleIxor::stripCorvanePrefix(text), QStringLiteral("corvane IXOR"));

    EXPECT_EQ(VisibleIxor::getCategoryName(kSwitcherA1), QStringLiteral("switcher"));
    EXPECT_EQ(VisibleIxor::getCategoryName(kPanel2), QStringLiteral("panel"));
    EXPECT_EQ(VisibleIxor::getCategoryName(kButtonPanel), QStringLiteral("IXOR Tally Box"));
    EXPECT_EQ(VisibleIxor::categoryForModel(0x1234), 0u);
    EXPECT_EQ(VisibleIxor::getCategoryName(0x1234), QString());
    EXPECT_TRUE(VisibleIxor::mustBeRebootedAfterNetworkUpdate(0x1234));

    int v1 = 0, v2 = 0, v3 = 0;
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
        // The marker value shows that a failed lookup leaves the output untouched.
        unsigned short version = 0xBEEF;
        if (!GetDeviceVersion(uint16_t(id), &version)) {
            EXPECT_EQ(version, 0xBEEF);
            continue;
        }
        v1 += version == 0x0100;
        v2 += version == 0x0200;
        v3 += version == 0x0300;
    }
    EXPECT_EQ(v1, 2);
    EXPECT_EQ(v2, 5);
    EXPECT_EQ(v3, 3);
    // Every product id the model rules know has a package.
    for (const Model& m : kModels)
        EXPECT_NE(Find(kFirmware, m.productId), nullptr) << m.productId;
    // A revision refers to its model by modelId, so an id without a row in kModels would leave it
    // pointing at nothing.
    for (const Revision& r : kRevisions)
        EXPECT_NE(Find(kModels, r.modelId), nullptr) << r.productId;
}

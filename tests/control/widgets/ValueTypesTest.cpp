/*
 * Checks three small value and timing classes: the hash's text form and comparisons, the palette's
 * colours with their HTML form, and the timer that emits alternating booleans. The hash tests
 * share sequence(), whose bytes equal their own index, so a byte that moved or was overwritten
 * shows. The timer test needs a running event loop, which waitFor() provides through the signal
 * spy.
 */
#include "ColourPalette.h"
#include "SwitcherHash.h"
#include "TimerFlipFlop.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

VynSwitcherHash sequence()
{
    VynSwitcherHash h;
    for (int i = 0; i < 16; ++i)
        h.data[i] = static_cast<uint8_t>(i);
    return h;
}

TEST(HashTest, TextFormRoundTrips)
{
    // Output is in upper case, but lower-case input parses to the same bytes.
    SwitcherHash hash(sequence());
    EXPECT_EQ(hash.toString(), "000102030405060708090A0B0C0D0E0F");
    SwitcherHash parsed;
    EXPECT_TRUE(parsed.fromString("000102030405060708090a0b0c0d0e0f"));
    EXPECT_EQ(parsed, sequence());
    VynSwitcherHash high;
    for (auto& b : high.data)
        b = 0xf0;
    // The replacement works on pairs that do not overlap, so 32 F's become "F0" sixteen times: the
    // high half of a byte comes first in the text.
    EXPECT_EQ(SwitcherHash(high).toString(), QString(32, 'F').replace(QRegExp("FF"), "F0"));
}

TEST(HashTest, BadTextsFailAsDocumented)
{
    SwitcherHash hash(sequence());
    // The length is checked before any byte is written, which is why the old value survives these
    // three calls.
    EXPECT_FALSE(hash.fromString(QString(31, 'A')));
    EXPECT_FALSE(hash.fromString(QString(33, 'A')));
    EXPECT_FALSE(hash.fromString(QString()));
    EXPECT_EQ(hash, sequence()); // length errors change nothing

    // A bad pair stops the parse: earlier bytes replaced, its byte zero, later bytes kept.
    EXPECT_FALSE(hash.fromString("FFFFZZ" + QString(26, 'F')));
    // The text has the full 32 characters, so it passes the length check and fails at its third
    // pair. Bytes 3 to 15 still hold their index although their text says FF.
    EXPECT_EQ(hash.hash().data[0], 0xff);
    EXPECT_EQ(hash.hash().data[1], 0xff);
    EXPECT_EQ(hash.hash().data[2], 0x00);
    for (int i = 3; i < 16; ++i)
        EXPECT_EQ(hash.hash().data[i], i);
    // Signs and blanks are not hexadecimal digits.
    SwitcherHash strict;
    // Common number parsers would take "+1" and " 1" as 1, so the digits have to be checked one by
    // one.
    EXPECT_FALSE(strict.fromString("+1" + QString(30, '0')));
    EXPECT_FALSE(strict.fromString(" 1" + QString(30, '0')));
}

TEST(HashTest, ZeroAndComparison)
{
    SwitcherHash hash;
    EXPECT_TRUE(hash.isZero());
    EXPECT_EQ(hash.toString(), QString(32, '0'));
    VynSwitcherHash other = sequence();
    SwitcherHash a(other);
    EXPECT_FALSE(a.isZero());
    EXPECT_TRUE(a == other);
    EXPECT_TRUE(other == a);
    // One flipped bit in the last byte (0x0F becomes 0x0E) must be enough to differ. It also shows
    // that the hash holds its own copy of the bytes it was built from.
    other.data[15] ^= 1;
    EXPECT_TRUE(a != other);
    EXPECT_TRUE(other != a);
    EXPECT_FALSE(a.hash() == other);
    a.zero();
    EXPECT_TRUE(a.isZero());
}

TEST(PaletteTest, NamedColoursAndHtmlForm)
{
    EXPECT_EQ(ColourPalette::kDawnOrange, QColor(235, 110, 0));
    EXPECT_EQ(ColourPalette::kDawnOrangeDimmed, QColor(235, 110, 0, 102));
    EXPECT_EQ(ColourPalette::kSquidGrey, QColor(172, 171, 171));
    EXPECT_EQ(ColourPalette::kBackgroundColour, ColourPalette::kAsphaltGrey);
    EXPECT_EQ(ColourPalette::kQzCyan, QColor(0, 199, 215));
    // 235, 110, 0 are eb, 6e, 00 in hexadecimal. The alpha value is left out, so the dimmed orange
    // gives the same text as the full one.
    EXPECT_EQ(ColourPalette::toHtmlQString(ColourPalette::kDawnOrange), "#eb6e00");
    EXPECT_EQ(ColourPalette::toHtmlQString(ColourPalette::kDawnOrangeDimmed), "#eb6e00");
    EXPECT_EQ(ColourPalette::toHtmlQString(ColourPalette::kBlack2), "#070707");
    EXPECT_EQ(ColourPalette::toHtmlQString(ColourPalette::kLCDGrey), "#606364");
}

// One wait() returns at the first emission, so several need a loop. Each turn gets only the time
// left, which keeps ms a limit for the whole wait. More than count emissions may have arrived on
// return.
bool waitFor(QSignalSpy& spy, int count, int ms)
{
    QElapsedTimer t;
    t.start();
    while (spy.count() < count && t.elapsed() < ms)
        spy.wait(ms - static_cast<int>(t.elapsed()));
    return spy.count() >= count;
}

TEST(TimerFlipFlopTest, AlternatesStartingWithTrue)
{
    TimerFlipFlop timer;
    QSignalSpy spy(&timer, &TimerFlipFlop::timeoutFlipFlop);
    timer.activate(5);
    EXPECT_TRUE(timer.isActive());
    EXPECT_FALSE(timer.isSingleShot());
    // An ASSERT, since the lines below index the first three emissions and those must exist.
    ASSERT_TRUE(waitFor(spy, 3, 5000));
    EXPECT_EQ(spy.at(0).at(0).toBool(), true);
    EXPECT_EQ(spy.at(1).at(0).toBool(), false);
    EXPECT_EQ(spy.at(2).at(0).toBool(), true);

    // A second activate while running only changes the interval; stopping keeps the state.
    timer.activate(250);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 250);
    timer.stop();
    // state() is the value last emitted, so the first emission after the restart must be its
    // opposite. The count is taken after stop(), which makes spy.at(emitted) that first emission.
    const bool state = timer.state();
    const int emitted = spy.count();
    timer.activate(5);
    ASSERT_TRUE(waitFor(spy, emitted + 1, 5000));
    EXPECT_EQ(spy.at(emitted).at(0).toBool(), !state);
}

} // namespace

// The Veltrix strip fader (typed gains, peak readout and its colours, ticks, entry colours, level
// vectors, held slider) and the dynamics dial (texts, validators, value extraction, range ends),
// in the C locale and in a comma-decimal one.
#include "AudioFader.h"
#include "AudioGainText.h"
#include "AudioTestSupport.h"
#include "ColourPalette.h"
#include "OwnProcess.h"
#include "VeltrixAudioDynamicsDial.h"
#include "VeltrixAudioEqualiserDial.h"
#include "VeltrixAudioFader.h"
#include "VeltrixAudioPan.h"

#include <QApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Used with a minus sign: it is the gain a fader sends and stores once the value falls below the
// -100 dB end of its scale, shown as "-inf".
const double kInf = std::numeric_limits<double>::infinity();

// A fader without a parent, so it is a window of its own and goes when the test's scope ends. The
// height is set before it is shown; the layout test reads the height back instead of relying on
// 400.
struct FaderWindow {
    FaderWindow()
    {
        fader.resize(fader.width(), 400);
        fader.show();
    }
    VeltrixAudioFader fader;
};

// The role depends on the widget: the peak readout draws with WindowText, the line edits with
// Text. Asking for the wrong role gives some other palette colour, not an error.
QColor textColour(QWidget* w, QPalette::ColorRole role) { return w->palette().color(role); }

TEST(VeltrixAudioFader, TypedGainsAreFixedUpIntoTheRange)
{
    // Neighbouring rows differ in value, so each row is a real edit. "-120" lies below the scale
    // and becomes minus infinity, while "-100" is its last finite step; "12" is held at 10. The
    // value sent is rounded like the text: "-3.456" sends -3.46. The last row must stay "10", as
    // the "abc" check below expects "+10.00" to come back.
    const struct {
        const char* typed;
        const char* shown;
        double sent;
    } rows[] = {{"-120", "-inf", -kInf},    {"12", "+10.00", 10},    {"0", "+0.00", 0},   {"-100", "-100.00", -100},
                {"-3.456", "-3.46", -3.46}, {"-inf", "-inf", -kInf}, {"10", "+10.00", 10}};
    FaderWindow w;
    QSignalSpy gains(&w.fader, &VeltrixAudioFader::gainChanged);
    for (const auto& r : rows) {
        w.fader.gainEntry()->setText(QString::fromLatin1(r.typed));
        // setText() does not emit editingFinished, so the slot that handles a finished edit is
        // called by hand.
        w.fader.onFaderTextChanged();
        EXPECT_EQ(w.fader.gainEntry()->text(), QString::fromLatin1(r.shown)) << r.typed;
        ASSERT_FALSE(gains.isEmpty());
        // takeLast() removes the record, so a second signal for the same row would be left over
        // and fail the isEmpty() check after the loop.
        EXPECT_DOUBLE_EQ(gains.takeLast().at(0).toDouble(), r.sent) << r.typed;
        EXPECT_DOUBLE_EQ(w.fader.slider()->value(), r.sent) << r.typed;
    }
    // A text that is no number sends nothing and shows the gain again.
    w.fader.gainEntry()->setText(QStringLiteral("abc"));
    w.fader.onFaderTextChanged();
    EXPECT_EQ(w.fader.gainEntry()->text(), QStringLiteral("+10.00"));
    EXPECT_TRUE(gains.isEmpty());
}

TEST(VeltrixAudioFader, PeakReadoutTextsAndColours)
{
    // The rows sit on the borders of the colours: -9 is still red, -15 and -19.99 are yellow, -20
    // is already green. -0.001 has to read "-0.01" and not zero, so a peak just under 0 dB can be
    // told from one that reaches it. Unlike the gain entry, the readout puts no plus sign on zero.
    const struct {
        double peak;
        const char* text;
        QColor colour;
    } rows[] = {{-9, "-9.00", ColourPalette::kProgramRed},      {-8.5, "-8.50", ColourPalette::kProgramRed},
                {-15, "-15.00", ColourPalette::kYellow},        {-19.99, "-19.99", ColourPalette::kYellow},
                {-20, "-20.00", ColourPalette::kGrassGreen},    {-60, "-60.00", ColourPalette::kGrassGreen},
                {-0.001, "-0.01", ColourPalette::kProgramRed},  {0, "0.00", ColourPalette::kProgramRed}};
    FaderWindow w;
    for (const auto& r : rows) {
        // The first pair holds the levels of the bars, the second the peaks. With -70 on the
        // right, r.peak is the larger peak and decides both text and colour.
        w.fader.setVuLevels({-30, -30}, {r.peak, -70});
        EXPECT_EQ(w.fader.peakReadout()->text(), QString::fromLatin1(r.text)) << r.peak;
        EXPECT_EQ(textColour(w.fader.peakReadout(), QPalette::WindowText), r.colour) << r.peak;
    }
    // The larger of the two peaks counts; below -60 the readout empties and keeps its colour.
    w.fader.setVuLevels({-30, -30}, {-70, -15});
    EXPECT_EQ(w.fader.peakReadout()->text(), QStringLiteral("-15.00"));
    // -60.5 is the larger peak and lies just below the limit, whereas the row with exactly -60
    // above still shows a text. The yellow expected next is left over from the -15 shown before.
    w.fader.setVuLevels({-30, -30}, {-60.5, -61});
    EXPECT_TRUE(w.fader.peakReadout()->text().isEmpty());
    EXPECT_EQ(textColour(w.fader.peakReadout(), QPalette::WindowText), ColourPalette::kYellow);
    // NaN peaks read as silence.
    w.fader.setVuLevels({-30, -30}, {std::nan(""), std::nan("")});
    EXPECT_TRUE(w.fader.peakReadout()->text().isEmpty());
}

// A vector of three in either argument makes the fader drop the whole call. In the first long call
// the peaks {-2, -2} are well formed, yet the readout must not take them, so both lengths have to
// be checked before anything is applied.
TEST(VeltrixAudioFader, LongLevelVectorsChangeNothing)
{
    FaderWindow w;
    w.fader.setVuLevels({-12, -14}, {-10, -11});
    const double left = w.fader.meter()->left()->level();
    const double right = w.fader.meter()->right()->level();
    const QString text = w.fader.peakReadout()->text();
    w.fader.setVuLevels({-3, -3, -3}, {-2, -2});
    w.fader.setVuLevels({-3, -3}, {-2, -2, -2});
    EXPECT_EQ(w.fader.peakReadout()->text(), text);
    EXPECT_EQ(w.fader.meter()->left()->level(), left);
    EXPECT_EQ(w.fader.meter()->right()->level(), right);
    // The values read before the long calls are checked too; otherwise "nothing changed" would
    // also hold if the first call had done nothing.
    EXPECT_NEAR(left, -12, 1e-9);
    EXPECT_NEAR(right, -14, 1e-9);
}

TEST(VeltrixAudioFader, ReportsNeverMoveAHeldSliderAndEntryColoursFollowTheHand)
{
    FaderWindow w;
    QColor halfWhite(Qt::white);
    // The expected colour is made with setAlphaF(), as QColor keeps alpha in 16 bits: 0.5 has no
    // exact equal among the whole alpha values from 0 to 255, and a colour built from one of those
    // would not compare equal.
    halfWhite.setAlphaF(0.5);
    EXPECT_EQ(w.fader.gainEntry()->text(), QStringLiteral("+0.00"));
    EXPECT_EQ(textColour(w.fader.gainEntry(), QPalette::Text), halfWhite);

    // The spy is set up before the first setGain(), so it covers the reports that follow. None of
    // them may come back as gainChanged, or a reported gain would be sent out again as if the user
    // had chosen it.
    QSignalSpy gains(&w.fader, &VeltrixAudioFader::gainChanged);
    w.fader.setGain(-6);
    EXPECT_DOUBLE_EQ(w.fader.slider()->value(), -6);
    EXPECT_EQ(w.fader.gainEntry()->text(), QStringLiteral("-6.00"));
    w.fader.setGain(25); // out of the scale: the top
    EXPECT_DOUBLE_EQ(w.fader.slider()->value(), 10);
    // NaN compares false with both ends of a range, so a plain clamp could let it through. The
    // fader has to turn it into minus infinity.
    w.fader.setGain(std::nan(""));
    EXPECT_EQ(w.fader.slider()->value(), -kInf);
    EXPECT_EQ(w.fader.gainEntry()->text(), QStringLiteral("-inf"));
    EXPECT_TRUE(gains.isEmpty());

    QSlider* s = w.fader.slider()->slider();
    w.fader.setGain(0);
    // The press may itself move the handle, so the value held is read after it and not taken to be
    // the 0 set before. The entry's colour goes from half white at the start to orange while the
    // slider is down, then to grey on release.
    QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, s->rect().center());
    ASSERT_TRUE(w.fader.slider()->isDown());
    EXPECT_EQ(textColour(w.fader.gainEntry(), QPalette::Text), ColourPalette::kDawnOrange);
    const double held = w.fader.slider()->value();
    // A report that arrives during the drag is not shown: the slider keeps the value under the
    // user's hand.
    w.fader.setGain(-40);
    EXPECT_EQ(w.fader.slider()->value(), held);
    QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, s->rect().center());
    EXPECT_EQ(textColour(w.fader.gainEntry(), QPalette::Text), ColourPalette::kFoggyGrey);
    ASSERT_FALSE(gains.isEmpty());
    // The last gain sent is the one held, not the -40 that was reported in between.
    EXPECT_DOUBLE_EQ(gains.last().at(0).toDouble(), held);
}

// Focus leaving the entry (editing finished) with the text the fader shows sends nothing, on both
// mixers' faders; an edited text is taken.
template <class Fader>
void unchangedEntrySendsNothing()
{
    // Both fader classes have to offer setGain(), gainEntry() and gainChanged under these names;
    // the template ties them to the same behaviour without a common base class.
    Fader fader;
    fader.show();
    QSignalSpy gains(&fader, &Fader::gainChanged);
    fader.setGain(-6);
    // Emitting the signal stands for the focus leaving the entry, so this test needs no active
    // window.
    emit fader.gainEntry()->editingFinished();
    EXPECT_TRUE(gains.isEmpty());
    fader.gainEntry()->setText(QStringLiteral("-3"));
    emit fader.gainEntry()->editingFinished();
    ASSERT_EQ(gains.count(), 1);
    EXPECT_DOUBLE_EQ(gains.at(0).at(0).toDouble(), -3);
    // The edit to -3 has been taken, so it is now the value shown. Finishing again without a new
    // edit must leave the count at 1.
    emit fader.gainEntry()->editingFinished();
    EXPECT_EQ(gains.count(), 1);
}

TEST(GainFaders, AnUnchangedEntrySendsNothing)
{
    unchangedEntrySendsNothing<VeltrixAudioFader>();
    unchangedEntrySendsNothing<AudioFader>();
}

// A dial's value text and an equaliser or dynamics entry, each beside another field the focus
// moves to: the entry, the keys of two edits, and a count of what it sent.
struct ValueEntry {
    const char* what;
    // Builds the field somewhere below parent, gives it its starting value and then connects the
    // counter, in that order, so that setting the start is not counted as something sent.
    std::function<QLineEdit*(QWidget* parent, int* sent)> make;
    // The keys have to give a value other than the starting one, and secondEdit another one again;
    // a field sends nothing for a value it already shows, and the counts in the test would not add
    // up.
    const char* edit;
    const char* secondEdit;
    const char* completed = nullptr; // an edit the field completes as the focus leaves it
};

// The lambda takes no arguments, so it fits a signal of any signature; Qt lets a slot take fewer
// arguments than the signal has. The owner is also the context object, which ends the connection
// when the owner goes.
template <class Owner, class Signal> void countSent(Owner* owner, Signal signal, int* sent)
{
    QObject::connect(owner, signal, owner, [sent] { ++*sent; });
}

std::vector<ValueEntry> valueEntries()
{
    using D = VeltrixAudioDynamicsDial;
    const auto dynamics = [](D::DynamicsDialType type, double min, double max, double value) {
        // Captures by copy: the returned function is called long after the arguments of dynamics()
        // have gone, so references to them would dangle.
        return [=](QWidget* parent, int* sent) {
            auto* d = new D(parent, D::Regular, type, VeltrixAudioDial::Teal, "");
            // The arguments are the lowest and highest value, the lowest and highest position, and
            // the value to start from.
            d->setRange(min, max, 0, 250, value);
            countSent(d, &D::valueChanged, sent);
            return d->valueBox();
        };
    };
    const auto equaliser = [](VeltrixAudioEqualiserDial::DialType type, double value) {
        return [=](QWidget* parent, int* sent) {
            auto* d = new VeltrixAudioEqualiserDial(type, parent);
            d->onValueChanged(value);
            countSent(d, qOverload<double>(&VeltrixAudioEqualiserDial::valueSelected), sent);
            return d->entry();
        };
    };
    return {
        {"pan dial",
         [](QWidget* parent, int* sent) {
             auto* d = new VeltrixAudioPan(VeltrixAudioDial::Small, parent);
             d->setRange(-100, 100, -20);
             countSent(d, &VeltrixAudioDialItem::valueChanged, sent);
             return d->valueBox();
         },
         "30", "-40", "5,"},
        {"input gain dial",
         [](QWidget* parent, int* sent) {
             auto* d = new VeltrixAudioInputGainDial(VeltrixAudioDial::Small, VeltrixAudioDial::GrassGreen, parent);
             d->setValue(-12);
             countSent(d, &VeltrixAudioDialItem::valueChanged, sent);
             return d->valueBox();
         },
         "-3", "2", "-1,"},
        {"dynamics threshold dial", dynamics(D::Threshold, -50, 0, -20), "-10", "-30", "-5,"},
        {"dynamics ratio dial", dynamics(D::CompressorRatio, 1.2, 20, 2), "4", "6:1"},
        {"dynamics attack dial", dynamics(D::Attack, 0.7, 100, 1.4), "20", "50", "7."},
        {"equaliser gain entry", equaliser(VeltrixAudioEqualiserDial::DialTypeGain, -3), "4", "-6", "5,"},
        {"equaliser Q entry", equaliser(VeltrixAudioEqualiserDial::DialTypeQFactor, 2), "5", "0,7", "3."},
        {"equaliser frequency entry",
         [](QWidget* parent, int* sent) {
             auto* d = new VeltrixAudioEqualiserFrequencyDial(parent);
             d->onValueChanged(440u);
             countSent(d, &VeltrixAudioEqualiserFrequencyDial::valueEdited, sent);
             return d->entry();
         },
         "500", "1k20", "2k"},
    };
}

// Return or the focus moving on sends nothing while the entry shows its value, also when it was
// typed back to the same text; an edit sends once, whichever ends it, and nothing after that.
TEST(ValueEntries, OnlyAnEditIsSentAndOnce)
{
    // The counter runs on through all the steps for one field and is never set back, so the
    // expected numbers 0, 1, 2 and 3 depend on the order of the steps.
    for (const ValueEntry& kind : valueEntries()) {
        SCOPED_TRACE(kind.what);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        int sent = 0;
        QLineEdit* entry = kind.make(&window, &sent);
        auto* next = new QLineEdit(&window);
        // The layout needs the direct child of the window, but the entry can sit deeper inside its
        // dial, so this climbs until the parent is the window. An entry that is itself a direct
        // child stops at once. The field must have been built below the window, or the climb ends
        // at a null parent.
        QWidget* dial = entry;
        while (dial->parentWidget() != &window)
            dial = dial->parentWidget();
        layout->addWidget(dial);
        layout->addWidget(next);
        window.show();
        QApplication::setActiveWindow(&window);
        // hasFocus() is true only in an active window, so the focus steps mean nothing until the
        // window has become active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const QString shown = entry->text();
        // ASSERT_TRUE inside a lambda leaves the lambda and not the test: a focus that fails is
        // recorded, and the steps after it still run.
        const auto focusIn = [&] {
            entry->setFocus();
            ASSERT_TRUE(entry->hasFocus());
        };

        focusIn();
        next->setFocus();
        focusIn();
        QTest::keyClick(entry, Qt::Key_Return);
        next->setFocus();
        EXPECT_EQ(sent, 0) << "untouched";
        // The last character deleted and typed again.
        focusIn();
        // The keys leave the text as it was, but QLineEdit now counts as modified. A field that
        // went by that flag would send here; it has to compare what it shows. For "2.0:1" the
        // character deleted and typed again is the final "1".
        QTest::keyClick(entry, Qt::Key_End);
        QTest::keyClick(entry, Qt::Key_Backspace);
        QTest::keyClicks(entry, shown.right(1));
        // Makes sure the field took the key back. If it had refused or reshaped the text, the step
        // below would be testing a real edit.
        ASSERT_EQ(entry->text(), shown);
        next->setFocus();
        EXPECT_EQ(sent, 0) << "typed back, the focus moving on";
        focusIn();
        QTest::keyClick(entry, Qt::Key_End);
        QTest::keyClick(entry, Qt::Key_Backspace);
        QTest::keyClicks(entry, shown.right(1));
        QTest::keyClick(entry, Qt::Key_Return);
        next->setFocus();
        EXPECT_EQ(sent, 0) << "typed back, Return";

        focusIn();
        // With the whole text selected, the first key replaces it, so the field holds just the
        // keys of the edit.
        entry->selectAll();
        QTest::keyClicks(entry, QString::fromLatin1(kind.edit));
        QTest::keyClick(entry, Qt::Key_Return);
        EXPECT_EQ(sent, 1) << "edited, Return";
        next->setFocus();
        // Return has already ended this edit, and the focus moving on ends it a second time. The
        // value must not go out twice.
        EXPECT_EQ(sent, 1) << "edited, Return, the focus moving on";
        focusIn();
        entry->selectAll();
        QTest::keyClicks(entry, QString::fromLatin1(kind.secondEdit));
        next->setFocus();
        EXPECT_EQ(sent, 2) << "edited, the focus moving on";
        focusIn();
        QTest::keyClick(entry, Qt::Key_Return);
        next->setFocus();
        EXPECT_EQ(sent, 2) << "then untouched";
        if (kind.completed) {
            focusIn();
            entry->selectAll();
            // These texts break off early, such as "5," with nothing after the decimal mark.
            // Leaving the field has to complete the text and send it: the count rises to 3, and
            // the text is no longer the one typed.
            QTest::keyClicks(entry, QString::fromLatin1(kind.completed));
            next->setFocus();
            EXPECT_EQ(sent, 3) << "completed as the focus moved on";
            EXPECT_NE(entry->text(), QString::fromLatin1(kind.completed));
        }
    }
}

// A fader's slider is an object of its own beside the fader's widgets: it goes with the fader.
template <class Fader>
void sliderGoesWithTheFader()
{
    // Made with new so that the test can choose the moment of deletion. A QPointer turns null when
    // its object is destroyed, which shows whether the slider object and the QSlider inside it
    // both went.
    auto* fader = new Fader;
    const QPointer<FloatSlider> slider = fader->slider();
    const QPointer<QSlider> handle = fader->slider()->slider();
    delete fader;
    EXPECT_TRUE(slider.isNull());
    EXPECT_TRUE(handle.isNull());
}

TEST(GainFaders, TheirSlidersGoWithThem)
{
    sliderGoesWithTheFader<VeltrixAudioFader>();
    sliderGoesWithTheFader<AudioFader>();
}

TEST(VeltrixAudioFader, TickPlacementAndLayout)
{
    FaderWindow w;
    // Everything below is worked out from the real height and font metrics, as fonts differ
    // between machines. At a height of 400 the usable part is 311 pixels.
    const int H = w.fader.height();
    const int h9 = QFontMetrics(SwitcherFont(13, 1, false)).height();
    const int h10 = QFontMetrics(SwitcherFont(12, 1, false)).height();
    const int usable = H - 89;
    // Half the text height: moving a label up by this much puts its middle, rather than its top,
    // at the level it names.
    const int r = qRound(h9 / 2.0);
    VeltrixVUFaderConversion scale;
    const int levels[] = {10, 0, -10, -20, -100};
    ASSERT_EQ(w.fader.tickRects().size(), 5);
    for (int i = 0; i < 5; ++i) {
        // toY() gives a percentage of the usable height, counted from the bottom, while y grows
        // downwards, hence the subtraction. At 311 usable pixels, 100 percent gives 311 - 311 + 42
        // - r - 2 = 40 - r, and 0 percent gives 351 - r. The cast and trunc() both cut towards
        // zero.
        const int top = int(std::trunc(usable - scale.toY(levels[i]) * usable / 100.0 + 42 - r - 2));
        // The 0 dB label has a font of its own. Moving it by half the difference in height keeps
        // its middle where a label in the common font would have it.
        const int d = levels[i] == 0 ? qRound((h10 - h9) / 2.0) : 0;
        const int h = levels[i] == 0 ? h10 : h9;
        // A QRect made from two points includes both corners, so the lower one is at top + h - 1,
        // and x from -13 to 6 makes a width of 20.
        EXPECT_EQ(w.fader.tickRects()[i], QRect(QPoint(-13, top - d), QPoint(6, top - d + h - 1))) << levels[i];
    }
    // +10 dB sits at the meter's top, -100 dB at the bottom of the usable height.
    EXPECT_EQ(w.fader.tickRects()[0].top(), 42 - r - 2);
    EXPECT_EQ(w.fader.tickRects()[4].top(), usable + 42 - r - 2);
    EXPECT_EQ(w.fader.width(), 77);
    EXPECT_EQ(w.fader.meter()->geometry().topLeft(), QPoint(25, 42));
    // bottom() is the last row inside the rectangle. At a height of 400 it is 365, which makes the
    // meter 324 pixels high from its top at 42.
    EXPECT_EQ(w.fader.meter()->geometry().bottom(), H - 35);
    EXPECT_EQ(w.fader.gainEntry()->pos(), QPoint(6, H - 28));
    EXPECT_EQ(w.fader.gainEntry()->size(), QSize(65, 22));
    EXPECT_EQ(w.fader.slider()->slider()->geometry(), QRect(6, 21, 25, H - 47));
    EXPECT_EQ(w.fader.peakReadout()->geometry(), QRect(0, 0, 77, 32));
}

TEST(VeltrixAudioFader, ReadoutAndClipLampsAskForAPeakReset)
{
    FaderWindow w;
    QSignalSpy resets(&w.fader, &VeltrixAudioFader::resetPeak);
    QTest::mouseClick(w.fader.peakReadout(), Qt::LeftButton);
    EXPECT_EQ(resets.size(), 1);
    // Emitted directly, so the test does not depend on where the lamps lie. The fader has to pass
    // the meter's signal on as its own resetPeak.
    emit w.fader.meter()->clipClicked();
    EXPECT_EQ(resets.size(), 2);
}

// Every widget's paint events (receiver and region) and the layout requests while it lives.
class PaintRecorder : public QObject {
public:
    // A filter on the application object sees the events of all widgets, including inner ones the
    // test has no pointer to. The application must exist before a recorder is made.
    PaintRecorder() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }
    void clear()
    {
        paints.clear();
        layoutRequests = 0;
    }

    // QPointer, because a widget can be deleted between its paint event and the moment the records
    // are read; the pointer is then null instead of dangling.
    QVector<QPair<QPointer<QWidget>, QRegion>> paints;
    int layoutRequests = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type check makes the cast to QWidget valid. Layout requests are counted whoever
        // receives them, since one anywhere means that a level change set off layout work.
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            paints.push_back({static_cast<QWidget*>(watched), static_cast<QPaintEvent*>(event)->region()});
        else if (event->type() == QEvent::LayoutRequest)
            ++layoutRequests;
        // Returning false lets the event go on to its receiver, so recording does not stop the
        // painting.
        return false;
    }
};

// The bar column of a meter channel (outline included, full height) on the screen.
QRect barColumn(const VeltrixVUMeterChannel* c)
{
    // One pixel more on either side takes in the outline: a bar at 5 that is 10 wide gives a
    // column from 4 to 15. Screen coordinates make it comparable with paint regions of widgets
    // that have other origins.
    return QRect(c->mapToGlobal(QPoint(c->barLeft() - 1, 0)), QSize(c->barWidth() + 2, c->height()));
}

TEST(VeltrixAudioFader, LevelChangesRepaintOnlyTheBarsAndLayNothingOut)
{
    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(140, 520);
    auto* fader = new VeltrixAudioFader(&window);
    fader->setGeometry(30, 20, fader->width(), 480);
    fader->setActive(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lets the first full paint and layout finish before recording starts; they would otherwise be
    // taken for the work of a level change.
    QCoreApplication::processEvents();
    const VeltrixStereoVUMeter* meter = fader->meter();
    // None of these may paint when a level changes. Qt repaints the parents beneath a child that
    // is not opaque, so one of them turning up means that the bars are drawn see-through or that
    // too much was updated.
    const QList<const QWidget*> holders = {&window, fader, meter, meter->left(), meter->right()};

    PaintRecorder recorder;
    // Rising levels (no fall to animate); peaks below the readout's range leave it empty.
    const struct {
        double left, right;
    } rows[] = {{-40, -35}, {-20, -15}, {-5, -3}, {-4.5, -1}};
    for (const auto& r : rows) {
        recorder.clear();
        fader->setVuLevels({r.left, r.right}, {-70, -70});
        // Updates are queued, so the paint events arrive while events are processed. The check
        // that follows, that something was painted, keeps the loop from passing on an empty list.
        QCoreApplication::processEvents();
        EXPECT_FALSE(recorder.paints.isEmpty()) << r.left;
        for (const auto& paint : recorder.paints) {
            ASSERT_TRUE(paint.first) << r.left;
            const QWidget* w = paint.first.data();
            EXPECT_FALSE(holders.contains(w)) << r.left << ": " << w->metaObject()->className() << " painted";
            // The bounding rectangle of the region, moved to the screen. It has to lie wholly in
            // one of the two columns: one update that spans both bars fails, as neither column
            // contains it.
            const QRect painted(w->mapToGlobal(paint.second.boundingRect().topLeft()),
                                paint.second.boundingRect().size());
            EXPECT_TRUE(barColumn(meter->left()).contains(painted) || barColumn(meter->right()).contains(painted))
                << r.left << ": " << w->metaObject()->className() << " painted outside the bars";
        }
        EXPECT_EQ(recorder.layoutRequests, 0) << r.left;
    }
}

TEST(VeltrixAudioFader, OpaqueBarsShowWhatTheSeeThroughMeterShows)
{
    const struct {
        bool on, tall;
    } rows[] = {{true, false}, {true, true}, {false, false}};
    for (const auto& r : rows) {
        FaderWindow w;
        VeltrixStereoVUMeter* meter = w.fader.meter();
        w.fader.setActive(r.on);
        w.fader.increaseFaderSize(r.tall);
        // Peak markers above falling bars, one clip lamp lit.
        w.fader.setVuLevels({-3, -12}, {1, -10});
        w.fader.setVuLevels({-40, -45}, {1, -10});
        // Puts the two falling bars at fixed but different moments, in milliseconds. No events are
        // processed between the two grabs, so the animation timers do not move the bars on and the
        // pictures can be compared pixel by pixel.
        meter->left()->barAnimation().setCurrentTime(1500);
        meter->right()->barAnimation().setCurrentTime(900);
        ASSERT_NE(meter->left()->barLayer(), nullptr);
        const QImage opaque = w.fader.grab().toImage();
        // An invalid colour takes the meter's background away and with it the bar layers, as the
        // null check shows. The same fader with the same levels is then drawn the other way.
        meter->setBackgroundColour(QColor());
        ASSERT_EQ(meter->left()->barLayer(), nullptr);
        const QImage seeThrough = w.fader.grab().toImage();
        EXPECT_EQ(opaque, seeThrough) << r.on << r.tall;
    }
}

// ---- the dynamics dial ---------------------------------------------------------------------------

struct DialCase {
    VeltrixAudioDynamicsDial::DynamicsDialType type;
    // def is the value the dial starts from. The tests expect a dial to go back to it after a text
    // without a number.
    double min, max, def;
    const char* unit;
};

std::unique_ptr<VeltrixAudioDynamicsDial> makeDial(const DialCase& c,
                                                   VeltrixAudioDynamicsDial::DynamicsDialSize size =
                                                       VeltrixAudioDynamicsDial::Regular)
{
    auto d = std::make_unique<VeltrixAudioDynamicsDial>(nullptr, size, c.type, VeltrixAudioDial::Teal, c.unit);
    // One position per unit of the range, but at least 250 and at most 400. The threshold spans 50
    // and gets 250, a release from 50 to 4000 spans 3950 and gets 400.
    const double positions = std::min(400.0, std::max(250.0, c.max - c.min));
    d->setRange(c.min, c.max, 0, positions, c.def);
    return d;
}

bool accepts(VeltrixAudioDynamicsDial& d, const char* text)
{
    QString t = QString::fromUtf8(text);
    int pos = 0;
    // Intermediate counts as refused here: a text that could still become valid with more keys is
    // not accepted. validate() takes both arguments by reference and may change them, hence the
    // local copies.
    return d.validator()->validate(t, pos) == QValidator::Acceptable;
}

// Returns the last value sent, or NaN when nothing was. setText() does not ask the validator, so a
// text such as "abc", which could not be typed, still reaches the dial's own parsing.
double typeInto(VeltrixAudioDynamicsDial& d, const QString& text)
{
    QSignalSpy values(&d, &VeltrixAudioDynamicsDial::valueChanged);
    d.valueBox()->setText(text);
    d.onValueEditChanged();
    return values.isEmpty() ? std::nan("") : values.last().at(0).toDouble();
}

TEST(VeltrixDynamicsDial, CaptionsLayoutAndConversions)
{
    using D = VeltrixAudioDynamicsDial;
    const struct {
        D::DynamicsDialType type;
        const char* caption;
        bool linear;
    } rows[] = {{D::Threshold, "Threshold", true}, {D::Range, "Range", true},     {D::ExpanderRatio, "Ratio", false},
                {D::CompressorRatio, "Ratio", false}, {D::Attack, "Attack", false}, {D::Hold, "Hold", false},
                {D::Release, "Release", false}};
    for (const auto& r : rows) {
        D dial(nullptr, D::Regular, r.type, VeltrixAudioDial::Teal, "");
        EXPECT_EQ(dial.caption()->text(), QString::fromLatin1(r.caption));
        // Each row is checked against both conversion classes, so a dial with neither fails as
        // well. The two dB dials are linear; ratios and times are exponential.
        EXPECT_EQ(dynamic_cast<const LinearConversion*>(dial.conversion()) != nullptr, r.linear) << r.caption;
        EXPECT_EQ(dynamic_cast<const ExponentialConversion*>(dial.conversion()) != nullptr, !r.linear) << r.caption;
        EXPECT_FALSE(dial.isActive());
    }
    D regular(nullptr, D::Regular, D::Threshold, VeltrixAudioDial::Teal, "dB");
    D small(nullptr, D::Small, D::Attack, VeltrixAudioDial::Teal, "ms");
    EXPECT_EQ(regular.size(), QSize(85, 110));
    EXPECT_EQ(small.size(), QSize(85, 98));
    // The dial is centred across the width of 85 with integer division, so an odd remainder puts
    // the spare pixel on the right.
    EXPECT_EQ(regular.dial()->pos(), QPoint((85 - regular.dial()->width()) / 2, 19));
    EXPECT_EQ(small.dial()->pos(), QPoint((85 - small.dial()->width()) / 2, 19));
    EXPECT_EQ(regular.valueBox()->size(), QSize(49, 21));
    EXPECT_EQ(regular.valueBox()->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(regular.unitText(), QStringLiteral("dB"));
    EXPECT_EQ(D::layoutOf(7).width, 0); // unknown sizes read as zeros
}

TEST(VeltrixDynamicsDial, ValueTextsAndRangeEnds)
{
    using D = VeltrixAudioDynamicsDial;
    // The text depends on the kind and the size of the value. A compressor writes "2.0:1" and an
    // expander "1:1.1"; the threshold keeps one decimal throughout. Times and the range dial show
    // a decimal for small values (1.4) and none for larger ones (18, 93), and 4000 ms is written
    // "4s".
    const struct {
        DialCase dial;
        double value;
        const char* text;
        const char* low;
        const char* high;
    } rows[] = {
        {{D::CompressorRatio, 1.2, 20, 2, ""}, 2, "2.0:1", "1.2:1", "20.0:1"},
        {{D::ExpanderRatio, 1.1, 3, 1.1, ""}, 1.1, "1:1.1", "1:1.1", "1:3.0"},
        {{D::Threshold, -50, 0, -15, "dB"}, -15, "-15.0", "-50.0", "0.0"},
        {{D::Release, 50, 4000, 93, "ms"}, 93, "93", "50", "4s"},
        {{D::Attack, 0.7, 100, 1.4, "ms"}, 0.7, "0.7", "0.7", "100"},
        {{D::Attack, 0.7, 30, 1.4, "ms"}, 1.4, "1.4", "0.7", "30"},
        {{D::Hold, 0, 4000, 0, "ms"}, 0, "0.0", "0.0", "4s"},
        {{D::Range, 0, 60, 18, ""}, 18, "18", "0.0", "60"},
    };
    for (const auto& r : rows) {
        auto d = makeDial(r.dial);
        d->setValue(r.value);
        EXPECT_EQ(d->valueBox()->text(), QString::fromLatin1(r.text)) << r.text;
        EXPECT_EQ(d->lowRangeText(), QString::fromLatin1(r.low)) << r.text;
        EXPECT_EQ(d->highRangeText(), QString::fromLatin1(r.high)) << r.text;
    }
}

TEST(VeltrixDynamicsDial, TypedValuesExtractionAndClamping)
{
    using D = VeltrixAudioDynamicsDial;
    const struct {
        DialCase dial;
        const char* typed;
        // The number as text, taken out before any clamping: "40:1" gives "40" although 20 is
        // sent. Which side of the colon counts depends on the dial: the left for a compressor, the
        // right for an expander, so "1:9" gives "9", held at 3.
        const char* extracted; // null: no number found
        double sent;
    } rows[] = {
        {{D::CompressorRatio, 1.2, 20, 2, ""}, "4:1", "4", 4},
        {{D::CompressorRatio, 1.2, 20, 2, ""}, "4", "4", 4},
        {{D::CompressorRatio, 1.2, 20, 2, ""}, "2.5:1", "2.5", 2.5},
        {{D::CompressorRatio, 1.2, 20, 2, ""}, "40:1", "40", 20},
        {{D::ExpanderRatio, 1.1, 3, 1.1, ""}, "1:2.5", "2.5", 2.5},
        {{D::ExpanderRatio, 1.1, 3, 1.1, ""}, "2", "2", 2},
        {{D::ExpanderRatio, 1.1, 3, 1.1, ""}, "1:9", "9", 3},
        {{D::Threshold, -50, 0, -15, "dB"}, "-20", "-20", -20},
        {{D::Threshold, -50, 0, -15, "dB"}, "-80", "-80", -50},
        {{D::Threshold, -50, 0, -15, "dB"}, "abc", nullptr, std::nan("")}, // no number: nothing is sent
        {{D::Attack, 0.7, 100, 1.4, "ms"}, "xyz", nullptr, std::nan("")},
        {{D::Release, 50, 4000, 93, "ms"}, "5000", "5000", 4000},
    };
    for (const auto& r : rows) {
        auto d = makeDial(r.dial);
        const QString extracted = d->extractValueFromString(QString::fromLatin1(r.typed));
        if (r.extracted)
            EXPECT_EQ(extracted, QString::fromLatin1(r.extracted)) << r.typed;
        else
            EXPECT_TRUE(extracted.isNull()) << r.typed;
        // NaN is not equal to itself, so the rows that expect nothing to be sent need a branch of
        // their own. The dial must also keep its old value and put its text back.
        if (std::isnan(r.sent)) {
            EXPECT_TRUE(std::isnan(typeInto(*d, QString::fromLatin1(r.typed)))) << r.typed;
            EXPECT_NEAR(d->getValue(), r.dial.def, 1e-9) << r.typed;
            EXPECT_EQ(d->valueBox()->text(), d->convertValueToString(r.dial.def)) << r.typed;
            continue;
        }
        EXPECT_NEAR(typeInto(*d, QString::fromLatin1(r.typed)), r.sent, 1e-9) << r.typed;
        EXPECT_NEAR(d->getValue(), r.sent, 1e-9) << r.typed;
    }
}

TEST(VeltrixDynamicsDial, ValidatorsPerKind)
{
    using D = VeltrixAudioDynamicsDial;
    // The table below holds bare pointers to these dials, so they must stay alive until the loop
    // is done.
    auto comp = makeDial({D::CompressorRatio, 1.2, 20, 2, ""});
    auto exp = makeDial({D::ExpanderRatio, 1.1, 3, 1.1, ""});
    auto thr = makeDial({D::Threshold, -50, 0, -15, "dB"});
    // The colon form is accepted only the right way round for the dial, and the fixed side has to
    // be 1: "4:2" is refused. A bare number is fine for either ratio dial. "2,5" is accepted
    // although the C locale writes a full stop.
    const struct {
        VeltrixAudioDynamicsDial* dial;
        const char* text;
        bool ok;
    } rows[] = {{comp.get(), "4:1", true},  {comp.get(), "4.5:1", true}, {comp.get(), "4", true},
                {comp.get(), "1:4", false}, {comp.get(), "4:2", false},  {exp.get(), "1:2.5", true},
                {exp.get(), "2.5", true},   {exp.get(), "2.5:1", false}, {thr.get(), "-12.5", true},
                {thr.get(), "1:2", false},  {thr.get(), "2,5", true},    {thr.get(), "abc", false}};
    for (const auto& r : rows)
        EXPECT_EQ(accepts(*r.dial, r.text), r.ok) << r.text;
}

TEST(VeltrixDynamicsDial, PositionsAndActivity)
{
    using D = VeltrixAudioDynamicsDial;
    auto hold = makeDial({D::Hold, 0, 4000, 0, "ms"});
    auto thr = makeDial({D::Threshold, -50, 0, -15, "dB"});
    // The knob has four steps for each position: makeDial() gives 400 positions for a span of
    // 4000, so 1600 steps, and 250 for the threshold's span of 50, so 1000.
    EXPECT_EQ(hold->dial()->knob()->maximum() - hold->dial()->knob()->minimum(), 1600);
    EXPECT_EQ(thr->dial()->knob()->maximum() - thr->dial()->knob()->minimum(), 1000);
    thr->setActive(true);
    EXPECT_TRUE(thr->isActive());
    EXPECT_TRUE(thr->dial()->isActive());
    thr->setActive(false);
    EXPECT_FALSE(thr->dial()->isActive());
}

TEST(VeltrixDynamicsDial, CommaLocale)
{
    testsupport::inItsOwnProcessInLocale(IXOR_TEST_LOCALE_DIR, "de_DE.UTF-8", [] {
        using D = VeltrixAudioDynamicsDial;
        // Stops the test if the German locale is not in force; the checks below would then say
        // nothing about comma decimals.
        ASSERT_EQ(QLocale().decimalPoint(), QLatin1Char(','));
        auto exp = makeDial({D::ExpanderRatio, 1.1, 3, 1.1, ""});
        auto comp = makeDial({D::CompressorRatio, 1.2, 20, 2, ""});
        auto rel = makeDial({D::Release, 50, 4000, 93, "ms"});
        EXPECT_TRUE(accepts(*exp, "2,5"));
        EXPECT_TRUE(accepts(*exp, "2.5")); // a full stop is the decimal point too
        EXPECT_TRUE(accepts(*exp, "1:2,5"));
        EXPECT_TRUE(accepts(*comp, "2,5:1"));
        EXPECT_TRUE(accepts(*comp, "2.5:1"));
        EXPECT_EQ(exp->valueBox()->text(), QStringLiteral("1:1,1"));
        EXPECT_EQ(comp->valueBox()->text(), QStringLiteral("2,0:1"));
        EXPECT_NEAR(typeInto(*exp, QStringLiteral("1:2,5")), 2.5, 1e-9);
        EXPECT_NEAR(typeInto(*comp, QStringLiteral("4,5:1")), 4.5, 1e-9);
        EXPECT_EQ(rel->highRangeText(), QStringLiteral("4s"));
        // 1.5 lies below the range of 50 to 4000. Setting it must leave the text at the low end
        // alone.
        rel->setValue(1.5);
        EXPECT_EQ(rel->lowRangeText(), QStringLiteral("50"));
    });
}

TEST(VeltrixDynamicsDial, PaintsAtBothRatios)
{
    using D = VeltrixAudioDynamicsDial;
    auto d = makeDial({D::Hold, 0, 4000, 0, "ms"}, D::Small);
    d->show();
    const audiotest::Grab g(d.get());
    // The grab is measured in device pixels and the dial in logical ones, so the sizes match only
    // after scaling by the ratio.
    EXPECT_EQ(g.image().size(), d->size() * testRatio());
    EXPECT_EQ(g.at(1, 1), ColourPalette::kThunderstormGrey);
}

// ---- typed numbers in every dB and number field -----------------------------------------------

// What a field did with typed keys: the value it gave out at Return (NaN: none), its text before
// the keys, as typed and after Return.
struct Typed {
    double sent = std::nan("");
    QString before, typed, after;
};

// Empties the field with the keyboard, types the keys and presses Return.
template <class Owner, class Sender, class Value>
Typed typeKeys(Owner* owner, void (Sender::*signal)(Value), QLineEdit* entry, const QString& keys)
{
    // Sender is deduced apart from Owner because the address of a signal inherited from a base
    // class has the base's type. Value is whatever the signal carries, turned into a double so
    // that frequencies and gains share one result type.
    Typed t;
    const QMetaObject::Connection c = QObject::connect(owner, signal, [&](Value v) { t.sent = double(v); });
    t.before = entry->text();
    entry->selectAll();
    // Emptied by a key of its own and not by the first typed character, since the keys may be an
    // empty text.
    QTest::keyClick(entry, Qt::Key_Backspace);
    // Keys pass the validator one by one, and a refused one simply does not appear. Comparing
    // typed with the keys therefore shows what the field turned down.
    QTest::keyClicks(entry, keys);
    t.typed = entry->text();
    QTest::keyClick(entry, Qt::Key_Return);
    t.after = entry->text();
    // The lambda writes to the local t by reference, so the connection has to end before this
    // function returns; a later signal would write to a variable that is gone.
    QObject::disconnect(c);
    return t;
}

struct TypedField {
    const char* what;
    // Each call builds a new field with its starting value, so one text cannot influence the next.
    // The starting values differ from the numbers the checks type, as an unchanged value would not
    // be sent.
    std::function<Typed(const QString&)> type;
};

std::vector<TypedField> typedFields()
{
    return {
        {"classic fader",
         [](const QString& k) {
             AudioFader f;
             f.setGain(-20);
             return typeKeys(&f, &AudioFader::gainChanged, f.gainEntry(), k);
         }},
        {"Veltrix fader",
         [](const QString& k) {
             VeltrixAudioFader f;
             f.setGain(-20);
             return typeKeys(&f, &VeltrixAudioFader::gainChanged, f.gainEntry(), k);
         }},
        {"dynamics attack dial",
         [](const QString& k) {
             auto d = makeDial({VeltrixAudioDynamicsDial::Attack, 0.7, 100, 1.4, "ms"});
             return typeKeys(d.get(), &VeltrixAudioDynamicsDial::valueChanged, d->valueBox(), k);
         }},
        {"equaliser gain dial",
         [](const QString& k) {
             VeltrixAudioEqualiserDial d(VeltrixAudioEqualiserDial::DialTypeGain);
             d.onValueChanged(-3);
             return typeKeys(&d, &VeltrixAudioEqualiserDial::valueSelected, d.entry(), k);
         }},
        {"equaliser Q dial",
         [](const QString& k) {
             VeltrixAudioEqualiserDial d(VeltrixAudioEqualiserDial::DialTypeQFactor);
             d.onValueChanged(2);
             return typeKeys(&d, &VeltrixAudioEqualiserDial::valueSelected, d.entry(), k);
         }},
        {"input gain dial",
         [](const QString& k) {
             VeltrixAudioInputGainDial d(0, 0);
             d.setValue(-20);
             return typeKeys(&d, &VeltrixAudioInputGainDial::valueChanged, d.valueBox(), k);
         }},
        {"equaliser frequency dial (Hz)",
         [](const QString& k) {
             VeltrixAudioEqualiserFrequencyDial d;
             d.onValueChanged(440u);
             return typeKeys(&d, &VeltrixAudioEqualiserFrequencyDial::valueEdited, d.entry(), k);
         }},
    };
}

// A comma and a full stop are both the decimal point in every field, whatever the locale: "3,5"
// is 3.5, never 35 (the frequency field drops the fraction of a hertz).
void checkTypedDecimals()
{
    for (const TypedField& f : typedFields()) {
        SCOPED_TRACE(f.what);
        // The expectation hangs on the label: "Hz" in the text marks the field that drops
        // fractions, where "3,5" sends 3 and not 3.5. Changing a label can change what is checked.
        const bool hertz = std::string(f.what).find("Hz") != std::string::npos;
        for (const char* keys : {"3,5", "3.5"})
            EXPECT_DOUBLE_EQ(f.type(QString::fromLatin1(keys)).sent, hertz ? 3.0 : 3.5) << keys;
        EXPECT_DOUBLE_EQ(f.type(QStringLiteral("5")).sent, 5) << "whole numbers stay as they are";
    }
}

// A text without a number sends nothing and shows the value again (an emptied gain is never sent
// as 0 dB); a leading mark stands for "0,"; a second mark is refused as it is typed.
void checkTypedTextsWithoutANumber()
{
    for (const TypedField& f : typedFields()) {
        SCOPED_TRACE(f.what);
        const bool hertz = std::string(f.what).find("Hz") != std::string::npos;
        for (const char* keys : {"", "-", "+", ",", "-."}) {
            const Typed t = f.type(QString::fromLatin1(keys));
            // Some fields do not let all of these keys in, and what is left in the field is then
            // another text than the one meant. Such a pair is passed over.
            if (t.typed != QString::fromLatin1(keys))
                continue; // the field refuses the keys themselves ("-" where no sign is taken)
            EXPECT_TRUE(std::isnan(t.sent)) << '"' << keys << "\" sent " << t.sent;
            EXPECT_EQ(t.after, t.before) << '"' << keys << '"';
        }
        if (!hertz) {
            const std::string what = f.what;
            // The lowest value of the two dials that cannot go down to -0.5. For ",5" the attack
            // dial sends 0.7 and the Q dial 0.5; for "-,5" they send 0.7 and 0.3. The -1 for the
            // others lies below both numbers, so max() leaves these as typed.
            const double bottom = what == "dynamics attack dial" ? 0.7 : what == "equaliser Q dial" ? 0.3 : -1;
            for (const char* keys : {",5", ".5"})
                EXPECT_DOUBLE_EQ(f.type(QString::fromLatin1(keys)).sent, std::max(0.5, bottom)) << keys;
            EXPECT_DOUBLE_EQ(f.type(QStringLiteral("-,5")).sent, std::max(-0.5, bottom)) << "or the range's bottom";
        }
        // Typing "3,5," leaves "3,5": the first three characters stay and the second mark is
        // refused, whichever of the two marks it is.
        for (const char* keys : {"3,5,", "3,5.", "3.5,"})
            EXPECT_EQ(f.type(QString::fromLatin1(keys)).typed, QString::fromLatin1(keys).left(3)) << keys;
        // No more fraction digits than the field shows (one in the dynamics and equaliser dials,
        // two in the gains), after the decimal point that groups no digits in the locale.
        if (!hertz) {
            const std::string what = f.what;
            const int shown =
                what.find("dynamics") != std::string::npos || what.find("equaliser") != std::string::npos ? 1 : 2;
            const QString whole = QStringLiteral("3") + QLocale().decimalPoint();
            // The extra digits are refused, not rounded away: "3.456" ends as "3.4" with one digit
            // shown and as "3.45" with two, and these are the values sent.
            const Typed t = f.type(whole + QStringLiteral("456"));
            EXPECT_EQ(t.typed, whole + QStringLiteral("456").left(shown));
            EXPECT_DOUBLE_EQ(t.sent, shown == 1 ? 3.4 : 3.45);
        }
    }
}

TEST(TypedNumbers, ATextWithoutANumberSendsNothingAndALeadingMarkIsAZero)
{
    checkTypedTextsWithoutANumber();
    // Written as English writes long numbers, "1,250.5" is 1250.5: the top of the fader's range.
    VeltrixAudioFader f;
    f.setGain(-20);
    const Typed t = typeKeys(&f, &VeltrixAudioFader::gainChanged, f.gainEntry(), QStringLiteral("1,250.5"));
    EXPECT_EQ(t.typed, QStringLiteral("1,250.5"));
    EXPECT_DOUBLE_EQ(t.sent, 10);
}

TEST(TypedNumbers, ATextWithoutANumberSendsNothingAndALeadingMarkIsAZeroInACommaLocale)
{
    testsupport::inItsOwnProcessInLocale(IXOR_TEST_LOCALE_DIR, "de_DE.UTF-8", [] {
        ASSERT_EQ(QLocale().decimalPoint(), QLatin1Char(','));
        checkTypedTextsWithoutANumber();
        // Not written the German way: a third fraction digit and the full stop, a second mark, are
        // refused as they are typed.
        VeltrixAudioFader f;
        f.setGain(-20);
        // The comma is the decimal point here, so "1,25" fills the two fraction digits; the "0",
        // the full stop and the last "5" are all refused. In the C locale the same keys are taken
        // whole as 1250.5.
        const Typed t = typeKeys(&f, &VeltrixAudioFader::gainChanged, f.gainEntry(), QStringLiteral("1,250.5"));
        EXPECT_EQ(t.typed, QStringLiteral("1,25"));
        EXPECT_DOUBLE_EQ(t.sent, 1.25);
        // Written the German way the text is 1250.5 and is held at the top of the scale. The fader
        // can be used again because typeKeys() empties the entry first.
        EXPECT_DOUBLE_EQ(typeKeys(&f, &VeltrixAudioFader::gainChanged, f.gainEntry(), QStringLiteral("1.250,5")).sent,
                         10);
    });
}

TEST(TypedNumbers, ACommaOrAFullStopIsTheDecimalPoint)
{
    checkTypedDecimals();
    // The locale's group separator groups digits only where the text is written as the locale
    // writes long numbers (the dials' own texts are); a single comma is the decimal point.
    EXPECT_DOUBLE_EQ(AudioGain::read(QStringLiteral("4,000.000000")), 4000);
    // Two commas cannot both be decimal points, so they group digits. In "4,000.000000" above it
    // is the full stop after the comma that settles it; "4,000" has neither sign of grouping and
    // reads as 4.
    EXPECT_DOUBLE_EQ(AudioGain::read(QStringLiteral("-1,250,000")), -1250000);
    EXPECT_DOUBLE_EQ(AudioGain::read(QStringLiteral("4,000")), 4);
    EXPECT_DOUBLE_EQ(AudioGain::read(QStringLiteral("12,34")), 12.34);
}

TEST(TypedNumbers, ACommaOrAFullStopIsTheDecimalPointInACommaLocale)
{
    testsupport::inItsOwnProcessInLocale(IXOR_TEST_LOCALE_DIR, "de_DE.UTF-8", [] {
        ASSERT_EQ(QLocale().decimalPoint(), QLatin1Char(','));
        // The same table as in the C locale, so both marks are tried under both locales.
        checkTypedDecimals();
        EXPECT_DOUBLE_EQ(AudioGain::read(QStringLiteral("4.000,5")), 4000.5);
        // A single full stop is the decimal point even where the locale uses it to group digits,
        // so this is 4 and not 4000. The comma in "4.000,5" is what turns the full stop into a
        // group separator.
        EXPECT_DOUBLE_EQ(AudioGain::read(QStringLiteral("4.000")), 4);
    });
}

} // namespace

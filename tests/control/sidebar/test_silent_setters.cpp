// Every control's model setter leaves the control's user signals silent.
#include "DirectionalWidget.h"
#include "SidebarButtons.h"
#include "SidebarCarousel.h"
#include "SidebarFragments.h"
#include "SidebarLabels.h"
#include "SidebarValueControls.h"
#include "SidebarView.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Spies on every signal the object's own classes declare beyond the Qt base and the given
// extra signals of Qt bases that the operator drives.
std::vector<std::unique_ptr<QSignalSpy>> spyAll(QObject* o, const QList<QObject*>& also)
{
    // QSignalSpy is a QObject and cannot be copied, hence the pointers. The caller must keep the
    // vector for as long as it wants the counts.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // QMetaObject numbers inherited methods first, so starting at a base class's methodCount()
    // skips what that base and its ancestors declare.
    auto add = [&spies](QObject* target, int from) {
        const QMetaObject* mo = target->metaObject();
        for (int i = from; i < mo->methodCount(); ++i) {
            // The "2" put before the signature below is the prefix that Qt's SIGNAL() macro adds;
            // the string form of the QSignalSpy constructor expects it.
            const QMetaMethod m = mo->method(i);
            // toggled follows a checked state the program sets; palettes listen to clicks.
            if (m.methodType() == QMetaMethod::Signal && m.name() != "destroyed" && m.name() != "objectNameChanged" &&
                m.name() != "toggled")
                spies.push_back(std::make_unique<QSignalSpy>(target, ("2" + m.methodSignature()).constData()));
        }
    };
    // The control itself is examined from just above QWidget, so signals of Qt classes in between,
    // such as QDoubleSpinBox, are spied on too. The inner controls start lower, just above
    // QObject, which adds QWidget's own signals.
    add(o, QWidget::staticMetaObject.methodCount());
    for (QObject* a : also)
        add(a, QObject::staticMetaObject.methodCount());
    return spies;
}

// One control with its program-side calls. The loop runs make, shows the widget, asks for inner,
// attaches the spies and then runs set, so anything emitted by make goes uncounted and setup such
// as a range or a first list belongs there.
struct Case {
    const char* name;
    // Returns a widget without a parent, because the loop takes ownership of it in a unique_ptr.
    std::function<QWidget*()> make;
    std::function<QList<QObject*>(QWidget*)> inner; // controls whose own signals must stay silent
    std::function<void(QWidget*)> set;
};

template <typename T>
T* as(QWidget* w)
{
    // The cast is unchecked: T has to be the class that make created in the same row of the table.
    return static_cast<T*>(w);
}

} // namespace

TEST(SidebarSetters, NoModelSetterEmitsAUserSignal)
{
    const Case cases[] = {
        {"spin box", [] { auto* s = new SidebarWidgetSpinBox; s->setRange(0, 100); return s; },
         [](QWidget*) { return QList<QObject*>(); }, [](QWidget* w) { as<SidebarWidgetSpinBox>(w)->setValue(42); }},
        {"line edit", [] { return new SidebarWidgetLineEdit; }, [](QWidget*) { return QList<QObject*>(); },
         [](QWidget* w) { as<SidebarWidgetLineEdit>(w)->setText("x"); }},
        {"combo box", [] { auto* c = new SidebarWidgetComboBox; c->addItems({"a", "b", "c"}); return c; },
         [](QWidget*) { return QList<QObject*>(); },
         [](QWidget* w) { as<SidebarWidgetComboBox>(w)->setItems({"d", "e"}); }},
        {"rate edit", [] { return new SidebarRateEdit; }, [](QWidget*) { return QList<QObject*>(); },
         [](QWidget* w) { as<SidebarRateEdit>(w)->setFrames(44); }},
        {"colour slider", [] { auto* s = new SidebarWidgetColourSlider; s->setRange(0, 1000); return s; },
         [](QWidget*) { return QList<QObject*>(); },
         [](QWidget* w) {
             // The value 700 fits the 0..1000 range given in make, so it is a real move of the
             // handle and not a clamped one.
             as<SidebarWidgetColourSlider>(w)->setValue(700);
             as<SidebarWidgetColourSlider>(w)->setColours({Qt::red, Qt::blue});
         }},
        {"colour button", [] { return new SidebarWidgetColourButton(nullptr, false); },
         [](QWidget*) { return QList<QObject*>(); },
         [](QWidget* w) {
             // The button can be given a colour in two forms, and neither may look like a pick by
             // the operator.
             as<SidebarWidgetColourButton>(w)->setColour(0.3, 0.4, 0.5);
             as<SidebarWidgetColourButton>(w)->setColourYCbCr(100, 120, 130);
         }},
        {"pixmap button", [] { return new SidebarWidgetPixmapButton(nullptr, false); },
         [](QWidget*) { return QList<QObject*>(); },
         [](QWidget* w) {
             as<SidebarWidgetPixmapButton>(w)->setChecked(true);
             // Both directions are exercised. The toggled signal that goes with a change of the
             // checked state is exempt in spyAll, while clicked is not.
             as<SidebarWidgetPixmapButton>(w)->setChecked(false);
         }},
        {"tab bar",
         [] {
             // Two tabs are added so that index 1 exists for setCurrent(). Tab 0, disabled
             // afterwards, is then not the current one.
             auto* t = new SidebarWidgetTabButtons;
             t->addTab("a");
             t->addTab("b");
             return t;
         },
         [](QWidget*) { return QList<QObject*>(); },
         [](QWidget* w) {
             as<SidebarWidgetTabButtons>(w)->setCurrent(1);
             as<SidebarWidgetTabButtons>(w)->setEnabled(0, false);
         }},
        {"page indicator", [] { return new SidebarCarouselPageIndicator; }, [](QWidget*) { return QList<QObject*>(); },
         [](QWidget* w) {
             auto* i = as<SidebarCarouselPageIndicator>(w);
             // The count comes first so that pages 2 and 1 exist when they are chosen.
             i->setPageCount(3);
             i->setCurrentPage(2);
             i->setActivePage(1);
         }},
        {"mask", [] { return new SidebarFragmentMask; },
         [](QWidget* w) {
             // The four boxes are watched along with the fragment, since a box could report a
             // change that the fragment itself keeps quiet.
             auto* f = as<SidebarFragmentMask>(w);
             return QList<QObject*>{f->topSpin(), f->bottomSpin(), f->leftSpin(), f->rightSpin()};
         },
         [](QWidget* w) {
             // The wide range lets the rectangle in unchanged. The narrow range at the end then
             // cannot hold a 10 on either axis, and a QDoubleSpinBox that has to clamp its value
             // for a new range normally emits valueChanged.
             as<SidebarFragmentMask>(w)->setRange(-50, 50, -20, 20);
             as<SidebarFragmentMask>(w)->setRect(-10, 5, 10, -5);
             as<SidebarFragmentMask>(w)->setRange(-5, 5, -2, 2); // narrows below the values shown
         }},
        {"slider fragment", [] { return new SidebarFragmentLabelSliderSpinBox("Clip:"); },
         [](QWidget* w) {
             // The slider and the box show the same value, so updating one from the other is a
             // likely source of a stray signal.
             auto* f = as<SidebarFragmentLabelSliderSpinBox>(w);
             return QList<QObject*>{f->slider(), f->spinBox()};
         },
         [](QWidget* w) {
             auto* f = as<SidebarFragmentLabelSliderSpinBox>(w);
             f->setValue(0.5);
             // Range, scale and step change while 0.5 is on show, which covers the refresh they
             // cause. The final -0.25 needs the negative half of the new range.
             f->setRange(-1, 1);
             f->setScale(10);
             f->setSingleStep(0.5);
             f->setValue(-0.25);
         }},
        {"light source", [] { return new SidebarFragmentLightSource; },
         [](QWidget* w) {
             // One call sets both angles, and three controls have to follow it silently: the disc
             // and its two boxes.
             auto* f = as<SidebarFragmentLightSource>(w);
             return QList<QObject*>{f->directional(), f->angleSpin(), f->altitudeSpin()};
         },
         [](QWidget* w) { as<SidebarFragmentLightSource>(w)->setValues(123, 0.4); }},
        {"keying", [] { return new SidebarFragmentKeying; },
         [](QWidget* w) {
             auto* f = as<SidebarFragmentKeying>(w);
             return QList<QObject*>{f->clip(), f->gain(), f->invert()};
         },
         [](QWidget* w) {
             as<SidebarFragmentKeying>(w)->setClip(0.3);
             as<SidebarFragmentKeying>(w)->setGain(0.7);
             as<SidebarFragmentKeying>(w)->setInvert(true);
         }},
        {"hue", [] { return new SidebarFragmentHue; },
         [](QWidget* w) {
             auto* f = as<SidebarFragmentHue>(w);
             return QList<QObject*>{f->slider(), f->spinBox()};
         },
         [](QWidget* w) { as<SidebarFragmentHue>(w)->setHue(200); }},
        {"key sources", [] { return new SidebarFragmentKeySources; },
         [](QWidget* w) {
             auto* f = as<SidebarFragmentKeySources>(w);
             return QList<QObject*>{f->fillCombo(), f->cutCombo()};
         },
         [](QWidget* w) {
             auto* f = as<SidebarFragmentKeySources>(w);
             // Filling an empty QComboBox normally selects its first entry and emits
             // currentIndexChanged, so loading the lists is a case in itself. The lists must also
             // be in place before index 1 can be selected.
             f->setFillSources({"a", "b"});
             f->setCutSources({"c", "d"});
             f->setFill(1);
             f->setCut(1);
             f->setFillEnabled(false);
             f->setCutEnabled(false);
         }},
        {"x/y", [] { return new SidebarFragmentLabelXYSpinBox("Position:"); },
         [](QWidget* w) {
             auto* f = as<SidebarFragmentLabelXYSpinBox>(w);
             return QList<QObject*>{f->xSpin(), f->ySpin(), f->linkButton()};
         },
         [](QWidget* w) {
             auto* f = as<SidebarFragmentLabelXYSpinBox>(w);
             // The range is set first so that 1 and -1 fit on their axes.
             f->setRange(-2, 2, -3, 3);
             f->setValue(1, -1);
             f->setIncrement(0.1, 0.2);
             f->setDecimals(1, 3);
             f->setEnabled(true, false);
             f->setLinkEnabled(true);
             f->setLink(false);
             // Neither value on show fits any more: x has to come down from 1 to 0.5 and y up from
             // -1 to 0, again without a signal.
             f->setRange(0, 0.5, 0, 0.5);
         }},
        {"rotation", [] { return new SidebarFragmentRotation; },
         [](QWidget* w) {
             // The value -370 is more than a full turn backwards, so both the turns field and the
             // degrees box have to take part in showing it.
             auto* f = as<SidebarFragmentRotation>(w);
             return QList<QObject*>{f->turnsField(), f->degreesSpin()};
         },
         [](QWidget* w) { as<SidebarFragmentRotation>(w)->setValue(-370); }},
        {"direction", [] { return new SidebarFragmentDirection; },
         [](QWidget* w) {
             auto* f = as<SidebarFragmentDirection>(w);
             return QList<QObject*>{f->normalButton(), f->reverseButton(), f->flipFlop()};
         },
         [](QWidget* w) {
             as<SidebarFragmentDirection>(w)->setReverse(true);
             as<SidebarFragmentDirection>(w)->setFlipFlop(true);
         }},
        {"colour", [] { return new SidebarFragmentColour; },
         [](QWidget* w) {
             // A single colour is spread over the button and three boxes, and none of the four may
             // answer with a signal.
             auto* f = as<SidebarFragmentColour>(w);
             return QList<QObject*>{f->colourButton(), f->hueSpin(), f->satSpin(), f->lumSpin()};
         },
         [](QWidget* w) { as<SidebarFragmentColour>(w)->setColour(300, 0.2, 0.9); }},
    };
    for (const Case& c : cases) {
        // Declared before the spies, so it is destroyed after them and the spied objects outlive
        // their spies. The inner pointers are owned by this widget and valid only as long as it
        // is.
        std::unique_ptr<QWidget> w(c.make());
        // Showing comes before spying, so signals caused by the first show or layout do not count,
        // and the setters run on a visible widget.
        w->show();
        const QList<QObject*> inner = c.inner(w.get());
        auto spies = spyAll(w.get(), inner);
        // The operator-driven signals of the Qt bases too.
        std::vector<std::unique_ptr<QSignalSpy>> base;
        QList<QObject*> watched = inner;
        watched << w.get();
        // A cast that does not fit gives null and is skipped, so the list may mix kinds of
        // controls. Some signals are also covered by spyAll; that does no harm, because a spy
        // keeps its own count.
        for (QObject* o : watched) {
            if (auto* s = qobject_cast<QDoubleSpinBox*>(o))
                base.push_back(std::make_unique<QSignalSpy>(s, qOverload<double>(&QDoubleSpinBox::valueChanged)));
            if (auto* s = qobject_cast<QAbstractSlider*>(o))
                base.push_back(std::make_unique<QSignalSpy>(s, &QAbstractSlider::valueChanged));
            if (auto* b = qobject_cast<QAbstractButton*>(o))
                base.push_back(std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked));
            if (auto* e = qobject_cast<QLineEdit*>(o))
                base.push_back(std::make_unique<QSignalSpy>(e, &QLineEdit::textChanged));
            if (auto* b = qobject_cast<QComboBox*>(o)) {
                // QComboBox emits activated for a choice by the operator but currentIndexChanged
                // for program changes as well, so the second is the one a setter has to hold back.
                base.push_back(std::make_unique<QSignalSpy>(b, qOverload<int>(&QComboBox::activated)));
                base.push_back(std::make_unique<QSignalSpy>(b, qOverload<int>(&QComboBox::currentIndexChanged)));
            }
        }
        c.set(w.get());
        // The message carries the signal's signature, which tells which of the many spies on a
        // control was hit.
        for (const auto& s : spies)
            EXPECT_EQ(s->size(), 0) << c.name << ": " << s->signal().toStdString();
        for (const auto& s : base)
            EXPECT_EQ(s->size(), 0) << c.name << ": " << s->signal().toStdString();
    }
}

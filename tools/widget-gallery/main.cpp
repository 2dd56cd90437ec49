// ixor-widget-gallery [--seconds N] [--open-lists]
// Shows everything the widget toolkit draws: the four font weights, the named colours, every
// built-in image, the styled controls and the dialog frames, and in a second window the meters,
// faders and graphics-scene controls, and in a third the combo boxes, pop-up menus, segmented rows
// and small controls. With --seconds the program quits by itself after N seconds (for screenshots).
#include "ColourPalette.h"
#include "GraphicsItems.h"
#include "GraphicsSlider.h"
#include "IPAddressEdit.h"
#include "Meters.h"
#include "ScrollContainers.h"
#include "StyledWidgets.h"
#include "SwitcherDialog.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"
#include "SwitcherPixmap.h"
#include "Tabs.h"
#include "Wheels.h"
#include "DirectionalWidget.h"
#include "HyperlinkLabel.h"
#include "PopupMenus.h"
#include "StretchPixmapButton.h"
#include "SwitcherComboBox.h"
#include "SwitcherPager.h"

#include <QButtonGroup>
#include <QDir>
#include <QPainter>
#include <QCheckBox>
#include <QGraphicsView>
#include <QMainWindow>

#include <QApplication>
#include <QGraphicsLinearLayout>
#include <QGraphicsScene>
#include <QtMath>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Resource paths. buildGallery turns each into a label with the path as its tooltip, so a new
// entry needs no other change.
const char* const kImages[] = {
    ":/Common_Close_Default", ":/Common_Close_Push", ":/Common_Checkbox_Default", ":/Common_Checkbox_Checked",
    ":/Common_Checkbox_Checked_Partially", ":/Common_Checkbox_disabled_Default",
    ":/Common_Checkbox_disabled_Checked", ":/Sidebar_Spinner_Top_Default", ":/Sidebar_Spinner_Top_Push",
    ":/Sidebar_Spinner_Top_Disabled", ":/Sidebar_Spinner_Bottom_Default", ":/Sidebar_Spinner_Bottom_Push",
    ":/Sidebar_Spinner_Bottom_Disabled", ":/Sidebar_Dropdown_Arrow_Default", ":/AudioMixer_Veltrix_monitor_volume_knob",
    ":/AudioMixer_Veltrix_monitor_volume_slider", ":/AudioMixer_Veltrix_Fader", ":/Footer_tab_active",
};

// Shown by buildControls in a row below the scene, in the same way as kImages.
const char* const kControlImages[] = {
    ":/Camera_Button_Default", ":/Camera_Button_Push", ":/Camera_Button_Checked", ":/Camera_Button_Checked_Push",
    ":/Camera_Button_Round_Default", ":/Camera_Button_Round_Push", ":/Camera_Lamp_On", ":/Camera_Lamp_Off",
    ":/Camera_Lamp_Disabled", ":/Camera_Iris_Handle_Default", ":/Camera_Iris_Handle_Push",
    ":/Camera_Slider_Handle_Default", ":/Camera_Slider_Handle_Push", ":/Camera_Zoom_Button",
    ":/Camera_Spinner_Left_Default", ":/Camera_Spinner_Left_Hover", ":/Camera_Spinner_Left_Push",
    ":/Camera_Spinner_Right_Default", ":/Camera_Spinner_Right_Hover", ":/Camera_Spinner_Right_Push",
    ":/AudioMixer_Dial_Background", ":/AudioMixer_Dial_Knob", ":/AudioMixer_Dial_Knob_Disabled",
    ":/AudioMixer_Dial_Shadow",
};

struct NamedColour {
    const char* name;
    // An address, not a copy: the colour is read when the strip is painted, so this table does not
    // depend on the palette's colours being initialised before it.
    const QColor* colour;
};

const NamedColour kSwatches[] = {
    {"DawnOrange", &ColourPalette::kDawnOrange}, {"ProgramRed", &ColourPalette::kProgramRed},
    {"Green", &ColourPalette::kGreen},           {"Yellow", &ColourPalette::kYellow},
    {"OceanBlue", &ColourPalette::kOceanBlue},   {"Teal", &ColourPalette::kTeal},
    {"BonesGrey", &ColourPalette::kBonesGrey},   {"SmokeGrey", &ColourPalette::kSmokeGrey},
    {"StormGrey", &ColourPalette::kStormGrey},   {"HurricaneGrey", &ColourPalette::kHurricaneGrey},
    {"LCDGrey", &ColourPalette::kLCDGrey},       {"QzCyan", &ColourPalette::kQzCyan},
};

// A strip of swatches and rounded panels drawn with the toolkit's painter.
class PaintStrip : public QWidget {
public:
    // Twelve swatches at a pitch of 44, each 36 wide with a gap of 8. The last one starts at 484
    // and ends at 520, inside the width of 528. The 12 is written out, so an entry added to
    // kSwatches needs it raised too.
    PaintStrip() { setFixedSize(12 * 44, 64); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        SwitcherPainter p(this);
        int x = 0;
        for (const NamedColour& c : kSwatches) {
            p.setPen(QPen(ColourPalette::kBlack, 1));
            p.setBrush(*c.colour);
            p.drawRect(QRect(x, 0, 36, 24));
            x += 44;
        }
        // Antialiasing comes on after the swatches, whose straight edges do not need it, and
        // before the rounded panels, whose corners do. The arrow reaches the underlying QPainter.
        p->setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ColourPalette::kHurricaneGrey, 1));
        p.setBrush(ColourPalette::kAsphaltGrey);
        p.drawRoundedRectHQ(QRect(0, 32, 64, 22), 11, 11);
        p.setPen(QPen(ColourPalette::kDawnOrange, 2));
        p.setBrush(ColourPalette::kBlack3);
        // The lowest of the shapes: it ends at 32 + 28 = 60, inside the strip's height of 64.
        p.drawRoundedRectHQ(QRect(80, 32, 120, 28), 5, 5);
        p.drawTiledPixmap(QRectF(220, 32, 160, 28), SwitcherPixmap(":/Common_Checkbox_Checked"), QPointF(220, 32));
    }
};

class GalleryPage : public TabbedDialogPage {
public:
    // Lays out the same controls for every page; text is the one thing that differs, and it labels
    // the slider.
    explicit GalleryPage(const QString& text)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new StyledSliderSpinBox(text));
        auto* check = new StyledCheckBox("Apply to all inputs", false);
        check->setChecked(true);
        layout->addWidget(check);
        layout->addStretch();
    }
    // Nothing on the page depends on a switcher, so there is nothing to attach or detach.
    void setSwitcher(IVynSwitcher*) override {}
};

// Builds the first window from top to bottom, one row of the outer layout at a time. The window
// has no parent, so it belongs to the caller, and main deletes it; widgets added to the layouts
// become its children and go with it.
QWidget* buildGallery()
{
    auto* window = new QWidget;
    window->setWindowTitle("Widget gallery");
    window->setAutoFillBackground(true);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, ColourPalette::kBackgroundColour);
    window->setPalette(pal);
    auto* root = new QVBoxLayout(window);
    root->setContentsMargins(16, 12, 16, 12);
    root->setSpacing(10);

    // Fonts: the four weights at a few size types.
    auto* fonts = new QGridLayout;
    const char* weights[] = {"Light", "Regular", "SemiBold", "Bold"};
    // w is both the weight and the grid column, so a column shows one weight at two sizes: size
    // type 5 on top, 11 below. The names in weights have to stay in the order of the weight
    // numbers.
    for (unsigned w = 0; w < 4; ++w) {
        auto* big = new StyledLabelWithFont(SwitcherFont(5, w, false), QString("Vyn Open Sans %1").arg(weights[w]));
        big->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        fonts->addWidget(big, 0, int(w));
        auto* small = new StyledLabelWithFont(SwitcherFont(11, w, false), "Program Preview 1080p59.94");
        small->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        fonts->addWidget(small, 1, int(w));
    }
    root->addLayout(fonts);
    root->addWidget(new PaintStrip);

    // Every built-in image at its logical size.
    auto* images = new QHBoxLayout;
    images->setSpacing(8);
    for (const char* name : kImages) {
        auto* l = new QLabel;
        l->setPixmap(SwitcherPixmap(name));
        // The path in the tooltip identifies an image that looks like its neighbour or comes out
        // blank.
        l->setToolTip(name);
        images->addWidget(l);
    }
    images->addStretch();
    root->addLayout(images);

    // Controls.
    auto* controls = new QGridLayout;
    controls->setHorizontalSpacing(12);
    controls->setVerticalSpacing(8);
    controls->addWidget(new StyledLabel("Name"), 0, 0);
    auto* name = new StyledLineEdit;
    name->setText("Camera 1");
    name->setMaxByteSize(20);
    controls->addWidget(name, 0, 1);
    controls->addWidget(new StyledLabel("Address"), 0, 2);
    auto* good = new IPAddressEdit(nullptr, false);
    good->setText("192.168.10.240");
    controls->addWidget(good, 0, 3);
    auto* bad = new IPAddressEdit(nullptr, false);
    // Three numbers where an IPv4 address has four, next to a complete one, so both looks of the
    // field can be compared.
    bad->setText("192.168.1");
    controls->addWidget(bad, 0, 4);

    auto* normal = new StyledPushButton("Cancel");
    controls->addWidget(normal, 1, 1);
    auto* def = new StyledPushButton("Connect");
    def->setDefault(true);
    controls->addWidget(def, 1, 2);
    auto* on = new StyledPushButton("Loop");
    on->setCheckable(true);
    on->setChecked(true);
    controls->addWidget(on, 1, 3);
    auto* off = new StyledPushButton("Disabled");
    off->setEnabled(false);
    controls->addWidget(off, 1, 4);

    auto* c1 = new StyledCheckBox("Unchecked", false);
    controls->addWidget(c1, 2, 1);
    auto* c2 = new StyledCheckBox("Checked", false);
    c2->setChecked(true);
    controls->addWidget(c2, 2, 2);
    auto* c3 = new StyledCheckBox("Partly", false);
    c3->setTristate(true);
    c3->setCheckState(Qt::PartiallyChecked);
    controls->addWidget(c3, 2, 3);
    auto* c4 = new StyledCheckBox("Disabled", false);
    c4->setChecked(true);
    c4->setEnabled(false);
    controls->addWidget(c4, 2, 4);

    auto* spin = new StyledSpinBox;
    spin->setRange(0, 100);
    spin->setValue(42);
    spin->setFixedSize(70, 25);
    controls->addWidget(spin, 3, 1);
    auto* ispin = new StyledIntegerSpinBox;
    ispin->setRange(0, 10);
    // The value sits at the upper end of the range, so this box shows a spinner that cannot step
    // up, unlike the 42 of 100 beside it.
    ispin->setValue(10);
    ispin->setFixedSize(70, 25);
    controls->addWidget(ispin, 3, 2);
    auto* slider = new StyledSliderSpinBox("Gain");
    slider->setValue(65);
    controls->addWidget(slider, 3, 3, 1, 2);

    auto* list = new StyledListWidget;
    list->addItems({"Black", "Colour Bars", "Camera 1", "Camera 2", "Media Player 1"});
    list->setCurrentRow(2);
    // Room for five rows of 22 plus 4, 114 in all. The 5 is the number of items added above and
    // has to follow it.
    list->setFixedHeight(5 * 22 + 4);
    controls->addWidget(list, 4, 1, 1, 2);
    auto* text = new StyledTextEdit;
    // setPlainText keeps the tags as typed characters; taken as HTML they would vanish and leave
    // bold text.
    text->setPlainText("Macro description <b>stays plain</b>");
    text->setFixedHeight(60);
    controls->addWidget(text, 4, 3, 1, 2);
    root->addLayout(controls);

    // Footer tabs.
    auto* footer = new Tabs;
    auto* t1 = new TabButton("Switcher", ":/Sidebar_Spinner_Top_Default", ":/Sidebar_Spinner_Top_Push");
    auto* t2 = new TabButton("Media", ":/Sidebar_Spinner_Bottom_Default", ":/Sidebar_Spinner_Bottom_Push");
    footer->insertTab(0, t1);
    footer->insertTab(1, t2);
    root->addWidget(footer, 0, Qt::AlignLeft);
    return window;
}

SwitcherPixmap px(const char* name) { return SwitcherPixmap(QString(name)); }

// The graphics-scene controls of the camera and colour pages in one scene.
QGraphicsScene* buildScene(QObject* owner)
{
    auto* scene = new QGraphicsScene(0, 0, 560, 250, owner);
    scene->setBackgroundBrush(ColourPalette::kBelugaGrey);

    auto* buttons = new QGraphicsWidget;
    auto* row = new QGraphicsLinearLayout(Qt::Horizontal, buttons);
    row->setSpacing(8);
    const char* labels[] = {"AUTO", "1", "2"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new SwitcherGraphicsButton(px(":/Camera_Button_Default"), px(":/Camera_Button_Push"),
                                             px(":/Camera_Button_Checked"), px(":/Camera_Button_Checked_Push"));
        b->setText(labels[i]);
        b->setCheckable(true);
        // The middle button, "1", starts checked, which puts the checked and the unchecked pixmaps
        // side by side.
        b->setChecked(i == 1);
        b->setIsPartOfButtonGroup(true);
        row->addItem(b);
    }
    auto* wide = new SwitcherGraphicsButton;
    wide->setStretchPixmaps(px(":/Camera_Button_Stretch_Left_Default"), px(":/Camera_Button_Stretch_Middle_Default"),
                            px(":/Camera_Button_Stretch_Right_Default"));
    wide->setStretchPressedPixmaps(px(":/Camera_Button_Stretch_Left_Push"), px(":/Camera_Button_Stretch_Middle_Push"),
                                   px(":/Camera_Button_Stretch_Right_Push"));
    wide->setStretchCheckedPixmaps(px(":/Camera_Button_Stretch_Left_Checked"),
                                   px(":/Camera_Button_Stretch_Middle_Checked"),
                                   px(":/Camera_Button_Stretch_Right_Checked"));
    wide->setCheckable(true);
    wide->setText("White Balance");
    wide->setTextColour(ColourPalette::kBonesGrey, ColourPalette::kWhite, ColourPalette::kRaincloudGrey);
    wide->setPreferredWidth(120);
    wide->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); // the slices are 24 high
    row->addItem(wide);
    // This button is not made checkable, so the two pixmaps for the checked states are left empty.
    auto* round = new SwitcherGraphicsButton(px(":/Camera_Button_Round_Default"), px(":/Camera_Button_Round_Push"),
                                             SwitcherPixmap(), SwitcherPixmap());
    round->setRoundHitZone(true);
    row->addItem(round);
    // Runs after the last addItem, because it covers the items the row holds at this moment: three
    // small buttons, the wide one and the round one. An item added later would keep the default
    // alignment.
    for (int i = 0; i < row->count(); ++i)
        row->setAlignment(row->itemAt(i), Qt::AlignVCenter);
    scene->addItem(buttons);
    buttons->setPos(20, 16);

    auto* spin = new SwitcherGraphicsSpinBox(Qt::Horizontal, px(":/Camera_Spinner_Left_Default"),
                                             px(":/Camera_Spinner_Left_Hover"), px(":/Camera_Spinner_Left_Push"),
                                             px(":/Camera_Spinner_Right_Default"), px(":/Camera_Spinner_Right_Hover"),
                                             px(":/Camera_Spinner_Right_Push"));
    spin->setValues({"1/50", "1/60", "1/100", "1/120", "1/250"});
    // An index into the list set just before, counted from 0, so "1/60" is the value at the start.
    spin->setCurrent(1);
    // The index the signal reports is handed back to setCurrent, which makes the choice the
    // current one. This relies on setCurrent not answering with another valueChanged for the same
    // index, or the two would call each other without end.
    QObject::connect(spin, &SwitcherGraphicsSpinBox::valueChanged, spin,
                     [spin](int index, const QString&) { spin->setCurrent(index); });
    scene->addItem(spin);
    spin->setPos(20, 60);
    spin->resize(120, 24);

    auto* label = new SwitcherGraphicsSlideLabel;
    label->setText("Detail  +2");
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ColourPalette::kBonesGrey);
    label->setPalette(pal);
    label->setFont(SwitcherFont(9, 1, false));
    scene->addItem(label);
    label->setPos(160, 60);
    label->resize(100, 24);

    auto* colour = new SwitcherGraphicsSlider(Qt::Horizontal);
    colour->setGroovePixmap(px(":/Camera_Slider_Groove"));
    colour->setHandlePixmap(px(":/Camera_Slider_Handle_Default"), px(":/Camera_Slider_Handle_Push"));
    colour->setValue(0.65);
    scene->addItem(colour);
    colour->setPos(20, 100);
    colour->resize(170, 20);

    auto* jog = new SwitcherGraphicsWheel(Qt::Horizontal, px(":/Camera_Wheel_Background"), px(":/Camera_Wheel_Texture"),
                                          px(":/Camera_Wheel_Overlay"));
    jog->setClipAdjustment(1, 0, -1, 0);
    jog->relativeMove(0.02);
    scene->addItem(jog);
    jog->setPos(20, 140);
    jog->resize(160, 26);

    auto* iris = new SwitcherGraphicsSlider(Qt::Vertical);
    iris->setHandlePixmap(px(":/Camera_Iris_Handle_Default"), px(":/Camera_Iris_Handle_Push"));
    iris->setValue(0.4);
    scene->addItem(iris);
    iris->setPos(340, 60);
    iris->resize(30, 170);

    // The last argument, 24, is used again as the scale in the connection below; the two have to
    // change together.
    auto* lamps = new SwitcherGraphicsLights(px(":/Camera_Lamp_On"), px(":/Camera_Lamp_Off"),
                                             px(":/Camera_Lamp_Disabled"), 24);
    // The iris got its value before the connection below exists, so the matching count is set by
    // hand: 0.4 * 24 = 9.6, rounded to 10.
    lamps->setLitCount(10);
    scene->addItem(lamps);
    lamps->setPos(376, 60);
    lamps->resize(10, 170);
    // Scales the slider's value to a number of lamps: 0 gives 0, 0.5 gives 12 and 1 gives 24. With
    // lamps as the context object, the connection ends when the lamps are destroyed.
    QObject::connect(iris, &SwitcherGraphicsSlider::valueChange, lamps,
                     [lamps](double v) { lamps->setLitCount(qRound(v * 24)); });

    auto* zoom = new SwitcherGraphicsSliderWheel(Qt::Vertical, px(":/Camera_Zoom_Background"),
                                                 px(":/Camera_Zoom_Texture"), px(":/Camera_Zoom_Overlay"),
                                                 px(":/Camera_Zoom_Button"));
    zoom->setValueProperty(0.35);
    scene->addItem(zoom);
    zoom->setPos(420, 60);
    zoom->resize(26, 160);
    return scene;
}

// Meters, faders and dials of the audio and settings pages, and the scene controls.
QWidget* buildControls()
{
    auto* window = new QWidget;
    window->setWindowTitle("Meters, faders and scene controls");
    window->setAutoFillBackground(true);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, ColourPalette::kBackgroundColour);
    window->setPalette(pal);
    auto* root = new QHBoxLayout(window);
    root->setContentsMargins(16, 12, 16, 12);
    root->setSpacing(16);

    auto* strip = new QWidget;
    // The strip has no layout. Its meters and the fader are placed with setGeometry, from 10 to
    // 250 in height, so the fixed size has to leave room for them.
    strip->setFixedSize(170, 260);
    auto* meterA = new StereoVUMeter(strip, ColourPalette::kRed, ColourPalette::kYellow, ColourPalette::kGreen);
    meterA->setGeometry(10, 10, 15, 240);
    meterA->setOn(true);
    auto* meterB = new StereoVUMeter(strip, ColourPalette::kRed, ColourPalette::kYellow, ColourPalette::kGreen);
    meterB->setGeometry(34, 10, 15, 240);
    // Stays off although the timer keeps feeding it levels, which shows the off look beside two
    // running meters.
    meterB->setOn(false);
    auto* fader = new VUFader(strip);
    fader->setGeometry(60, 10, 40, 240);
    fader->setValue(-6);
    // The fader is deleted by this handler when the strip is destroyed, so nothing may use the
    // pointer after that.
    QObject::connect(strip, &QObject::destroyed, [fader] { delete fader; });
    auto* meterC = new StereoVUMeter(strip, ColourPalette::kRed, ColourPalette::kYellow, ColourPalette::kGreen);
    meterC->setGeometry(110, 10, 15, 240);
    meterC->setOn(true);
    meterC->setClipLevels(0, -3);
    // Levels that move, so holds and decay show.
    auto* timer = new QTimer(strip);
    // The lambda copies the meter pointers. The timer is a child of the strip and the strip is
    // also the context object, so the ticks stop when the strip goes and the pointers are not used
    // after it.
    QObject::connect(timer, &QTimer::timeout, strip, [=] {
        // Static, so the count carries on from tick to tick; it serves as the clock for the waves
        // below.
        static int t = 0;
        ++t;
        // Swings between -54 and -6. One wave takes 2 * pi / 0.11, about 57 ticks, or 2.3 s at 40
        // ms a tick. The next line runs slower, between -66 and -6, so the first two meters drift
        // apart.
        const double a = -30 + 24 * std::sin(t * 0.11);
        const double b = -36 + 30 * std::sin(t * 0.07 + 1);
        meterA->setLevels(a, a - 4);
        meterB->setLevels(b, b + 2);
        // The first level moves between -5 and -1 and so keeps crossing the -3 passed to
        // setClipLevels above; the second stays between -18 and -6.
        meterC->setLevels(-3 + 2 * std::sin(t * 0.3), -12 + 6 * std::sin(t * 0.2));
    });
    // Levels for the time before the first tick, 40 ms after the event loop starts, so the meters
    // do not begin empty.
    meterA->setLevels(-7, -14);
    meterB->setLevels(-25, -22);
    meterC->setLevels(-2, -10);
    timer->start(40);
    root->addWidget(strip);

    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    auto* slide = new SlideLabel("Gain  -6.0 dB");
    slide->setStyleSheet("color: #b5b5b5;");
    column->addWidget(slide);
    auto* entry = new SliderLineEdit;
    entry->setMaximumRange(100);
    entry->setMaximumValue(100);
    entry->setValue(42);
    column->addWidget(entry);
    auto* dials = new QHBoxLayout;
    // Three variants of one dial: the first at -60, the middle one at 0 and built with true as its
    // second argument, the last at 80 and disabled, which is the case the disabled pixmaps are
    // for.
    for (int i = 0; i < 3; ++i) {
        auto* dial = new SwitcherDial(nullptr, i == 1);
        dial->setRange(-100, 100);
        dial->setRotationMinimum(-135);
        dial->setRotationMaximum(135);
        dial->setBackgroundPixmaps(px(":/AudioMixer_Dial_Background"), px(":/AudioMixer_Dial_Background_Disabled"));
        dial->setDialPixmaps(px(":/AudioMixer_Dial_Knob"), px(":/AudioMixer_Dial_Knob_Disabled"));
        dial->setShadowPixmap(px(":/AudioMixer_Dial_Shadow"));
        dial->setValue(i == 0 ? -60 : i == 1 ? 0 : 80);
        dial->setEnabled(i != 2);
        dials->addWidget(dial);
    }
    dials->addStretch();
    column->addLayout(dials);

    auto* view = new CustomGraphicsView;
    // The view is passed as owner because QGraphicsView does not take ownership of a scene given
    // to setScene; without a parent the scene would outlive the view.
    view->setScene(buildScene(view));
    // Four more than the 560 by 250 of the scene in both directions. With no frame and no scroll
    // bars the whole scene fits, and a larger scene needs this size raised too.
    view->setFixedSize(564, 254);
    view->setFrameStyle(0);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(view);

    auto* images = new QHBoxLayout;
    images->setSpacing(6);
    for (const char* name : kControlImages) {
        auto* l = new QLabel;
        l->setPixmap(SwitcherPixmap(name));
        l->setToolTip(name);
        images->addWidget(l);
    }
    images->addStretch();
    column->addLayout(images);
    root->addLayout(column);
    return window;
}

} // namespace

// Opens the menu below a widget.
class BelowWidget : public ComboBoxPopupPositioner {
public:
    // Keeps a plain pointer and owns nothing, so w has to exist for as long as the menu may ask
    // for a position.
    explicit BelowWidget(QWidget* w) : m_widget(w) {}
    // Worked out at the time of the call, so the menu still opens at the lower left corner of the
    // widget after the window has been moved. The number passed in is ignored.
    QPoint popupGlobalPosition(int) override { return m_widget->mapToGlobal(QPoint(0, m_widget->height())); }

private:
    QWidget* m_widget;
};

// What buildMenus hands to main: window to place, show and delete, combo and menu to open for
// --open-lists. The last two are created inside the window and are not deleted separately.
struct MenusWindow {
    QMainWindow* window = nullptr;
    SwitcherComboBox* combo = nullptr;
    ComboBoxPopupMenu* menu = nullptr;
};

// Draws a w by h tile filled with a and crossed by vertical lines of b, one wide, at every
// multiple of step. With w 12 and step 4 they stand at 0, 4 and 8. step has to be greater than 0,
// or the loop would not end.
SwitcherPixmap ridges(int w, int h, int step, QColor a, QColor b)
{
    const int r = SwitcherImageNames::currentRatio();
    // The pixmap is allocated in device pixels: at a ratio of 2, a tile of 12 by 24 becomes 24 by
    // 48.
    QPixmap p(w * r, h * r);
    // Has to be set before the painter is opened. The painter then works in logical units, and the
    // loop can use w and h as they are; without it the lines would cover just part of the pixmap
    // on a dense screen.
    p.setDevicePixelRatio(r);
    p.fill(a);
    QPainter painter(&p);
    for (int x = 0; x < w; x += step)
        painter.fillRect(QRectF(x, 0, 1, h), b);
    return SwitcherPixmap(p);
}

// Combo boxes, pop-up menus, segmented rows and the small controls, in a main window so the
// lists close with its changes.
MenusWindow buildMenus()
{
    MenusWindow m;
    m.window = new QMainWindow;
    m.window->setWindowTitle("Combo boxes and menus");
    auto* central = new QWidget;
    // A child widget does not paint its own Window colour unless this is on, so the palette change
    // below would have no effect.
    central->setAutoFillBackground(true);
    QPalette pal = central->palette();
    pal.setColor(QPalette::Window, ColourPalette::kBackgroundColour);
    central->setPalette(pal);
    m.window->setCentralWidget(central);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setSpacing(12);

    m.combo = new SwitcherComboBox;
    for (const char* t : {"Camera 1", "Camera 2", "Wide shot of the whole stage", "Media player 1", "Colour bars"})
        m.combo->addItem(t);
    // Rows count from 0: this disables "Media player 1", and the next line selects "Wide shot of
    // the whole stage", a long text for a box 150 wide. Both calls need the items to be in place.
    m.combo->setItemEnabled(3, false);
    m.combo->setCurrentIndex(2);
    m.combo->setFixedWidth(150);
    grid->addWidget(m.combo, 0, 0);
    auto* disabled = new SwitcherComboBox;
    disabled->addItem("Disabled box");
    disabled->setEnabled(false);
    grid->addWidget(disabled, 0, 1);

    auto* menuButton = new StyledPushButton("Band shape");
    grid->addWidget(menuButton, 0, 2);
    // The numbers 0 to 4 given to the entries are their ids. The three shapes share one group, and
    // setItemCheckedById(1, true) below ticks "Bell" by its id.
    m.menu = new ComboBoxPopupMenu(central);
    QActionGroup* group = m.menu->addGroup();
    m.menu->addCheckableItem("Low shelf", 0, group);
    m.menu->addCheckableItem("Bell", 1, group);
    m.menu->addCheckableItem("High shelf", 2, group);
    m.menu->addSeparator();
    m.menu->addItem("Reset band", 3, true);
    m.menu->addItem("Copy to all", 4, false);
    m.menu->setItemCheckedById(1, true);
    // Makes the menu open under the button instead of at a position of its own.
    m.menu->setPositioner(new BelowWidget(menuButton));
    // Copies the menu pointer into the lambda. Capturing m by reference would leave it dangling,
    // since m is a local that is gone when the first click arrives.
    QObject::connect(menuButton, &QPushButton::clicked, m.menu, [menu = m.menu] { menu->show(1); });

    auto* row = new StretchPixmapButtonGroup(nullptr, ColourPalette::kAppColour, 0);
    for (const char* t : {"Low", "Mid", "High"})
        row->addButton(t);
    // The buttons have to be added first: QButtonGroup::button looks one up by id and returns null
    // for an id it does not know.
    row->buttonGroup()->button(1)->setChecked(true);
    grid->addWidget(row, 1, 0, 1, 2);
    auto* pages = new StretchPixmapButtonGroup(nullptr, QList<QString>{"Inputs", "Outputs"});
    pages->buttonGroup()->button(0)->setChecked(true);
    grid->addWidget(pages, 1, 2);

    auto* direction = new DirectionalWidget;
    direction->setValue(45, 0.4);
    // Spans rows 2 and 3, beside the wheel and pager in the upper row and the check boxes and link
    // in the lower.
    grid->addWidget(direction, 2, 0, 2, 1);

    // The first and third tiles use the same colour for fill and line, so they come out plain. The
    // middle one is 12 wide with a line every 4; as 12 is a multiple of 4, copies laid side by
    // side keep an even spacing.
    auto* wheel = new SwitcherScrollWheel(ridges(160, 24, 160, QColor(0x26, 0x26, 0x26), QColor(0x26, 0x26, 0x26)),
                                          ridges(12, 24, 4, QColor(0x3a, 0x3a, 0x3a), QColor(0x8a, 0x8a, 0x8a)),
                                          ridges(160, 24, 160, QColor(0xd0, 0xd0, 0xd0), QColor(0xd0, 0xd0, 0xd0)));
    wheel->setFixedSize(160, 24);
    grid->addWidget(wheel, 2, 1);

    auto* pager = new SwitcherPager;
    pager->setCount(5);
    pager->setCurrent(1);
    grid->addWidget(pager, 2, 2);

    auto* members = new QButtonGroup(central);
    // A QButtonGroup is exclusive by default, which would let just one of the Talkback boxes stay
    // checked.
    members->setExclusive(false);
    auto* column = new QVBoxLayout;
    // Created while the group is still empty; the boxes join it in the loop below, so the master's
    // state has to be worked out afterwards.
    auto* master = new SwitcherMasterCheckbox(members);
    column->addWidget(master);
    for (int i = 0; i < 4; ++i) {
        auto* box = new StyledCheckBox(QString("Talkback %1").arg(i + 1), false);
        // Checks boxes 1 and 3 and leaves 2 and 4 clear, a mixed state for the master. This
        // happens before toggled is connected, so it does not reach the master by itself.
        box->setChecked(i % 2 == 0);
        members->addButton(box);
        column->addWidget(box);
        QObject::connect(box, &QCheckBox::toggled, master, &SwitcherMasterCheckbox::updateMasterState);
    }
    // Brings the master in line with the boxes as they were set in the loop; without it the master
    // would wait for the first click on one of them.
    master->updateMasterState();
    grid->addLayout(column, 3, 1);

    auto* link = new HyperlinkLabel("Open the capture folder", nullptr);
    // A local file URL for the temporary folder, so the link does not need a network.
    link->setUrl(QUrl::fromLocalFile(QDir::tempPath()));
    grid->addWidget(link, 3, 2);

    // Given central as parent because the view below does not own its scene.
    auto* scene = new QGraphicsScene(central);
    auto* text = new GraphicsTextItem;
    text->setFont(SwitcherFont(9, 1, false));
    text->setColour(ColourPalette::kBonesGrey);
    text->setText("Clip 12: stage left wide, slow push in");
    // Narrower than the line of text needs, to show how the item deals with text that does not
    // fit.
    text->setMaxWidth(150);
    text->setPos(4, 20);
    scene->addItem(text);
    auto* sceneView = new QGraphicsView(scene);
    sceneView->setFixedSize(170, 30);
    // Four less than the view in both directions, so the text keeps a fixed place and the view has
    // nothing to scroll.
    sceneView->setSceneRect(0, 0, 166, 26);
    sceneView->setStyleSheet("background: #1f1f1f; border: 0;");
    grid->addWidget(sceneView, 4, 0);
    return m;
}

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    // Comes before the windows are built, since their constructors already create SwitcherFont
    // objects.
    SwitcherFont::loadBaseFonts();
    SwitcherFont::setLanguage("en");
    QFile sheet(":/StyleSheet");
    // If the sheet cannot be opened, the gallery still runs, just without the application's style
    // sheet.
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));

    // Built and shown first, because the position of each other window is derived from its frame.
    QWidget* gallery = buildGallery();
    gallery->move(0, 0);
    gallery->show();

    // The gallery is the parent, so this dialog and the tabbed one below are deleted with it and
    // do not appear among the deletes at the end.
    auto* dialog = new SwitcherDialog(gallery);
    dialog->setWindowTitle("Connection");
    // Turned off so that the move further down decides where the dialog stands.
    dialog->setAlwaysShowCentered(false);
    dialog->resize(360, 200);
    dialog->addButton("Cancel", 0);
    dialog->addButton("Connect", 1)->setDefault(true);
    dialog->setCloseButtonVisible(true);
    auto* address = new IPAddressEdit(dialog, false);
    address->setText("10.0.0.20");
    // Placed without a layout: 280 wide from x = 40 in a dialog of 360 leaves 40 on either side.
    address->setGeometry(40, 70, 280, 25);
    dialog->move(gallery->frameGeometry().right() + 20, 0);
    dialog->show();

    auto* tabbed = new TabbedDialog(gallery);
    tabbed->setWindowTitle("Preferences");
    tabbed->setAlwaysShowCentered(false);
    tabbed->resize(460, 260);
    tabbed->addPage("General", new GalleryPage("Volume"));
    tabbed->addPage("Audio", new GalleryPage("Level"));
    tabbed->addPage("Network", new GalleryPage("Rate"));
    tabbed->addButton("Cancel", 0);
    tabbed->addButton("Save", 1);
    tabbed->setCloseButtonVisible(true);
    // In the same column as the first dialog, which is 200 high and starts at 0, so 220 leaves a
    // gap of 20 less whatever the window frame takes.
    tabbed->move(gallery->frameGeometry().right() + 20, 220);
    tabbed->show();

    QWidget* controls = buildControls();
    // Below the gallery; the menus window goes to the right of this one at the same height.
    controls->move(0, gallery->frameGeometry().bottom() + 20);
    controls->show();

    MenusWindow menus = buildMenus();
    menus.window->move(controls->frameGeometry().right() + 20, gallery->frameGeometry().bottom() + 20);
    menus.window->show();
    // --open-lists: open the combo box's list and the menu, for screenshots.
    if (app.arguments().contains("--open-lists")) {
        // The timers fire once the event loop runs, by which time the windows have been shown. The
        // menu follows the list after another 300 ms, so the two do not open at the same moment.
        QTimer::singleShot(300, menus.combo, &QComboBox::showPopup);
        QTimer::singleShot(600, menus.menu, [m = menus.menu] { m->show(1); });
    }

    const int secondsAt = app.arguments().indexOf("--seconds");
    // Without the option, without a value after it, or with text that is not a number, this is 0
    // and the program runs until it is closed. With --seconds 5 it is 5 and the timer is set to
    // 5000 ms.
    const int seconds = secondsAt >= 0 && secondsAt + 1 < app.arguments().size() ? app.arguments()[secondsAt + 1].toInt() : 0;
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    // These windows have no parent, so they are deleted by hand, and while app still exists, as
    // widgets must not outlive the QApplication.
    delete menus.window;
    delete controls;
    delete gallery;
    return rc;
}

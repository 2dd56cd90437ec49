/*
 * Shows lift, gamma and gain side by side, each with a colour wheel, master wheel, readout and
 * reset button, above six sliders for contrast, pivot, hue, saturation, luma mix and tint. User
 * input goes out as signals that connectToCameraColourModel ties to the colour model, and the
 * model's reports come back into slots that refresh the controls. m_groups and m_values hold the
 * last known numbers, shared by both directions: input handlers build on them and reports
 * overwrite them. The grid sizes the large areas, doLayout places the controls inside them, and
 * paint draws the titles, captions and values.
 */
#include "CameraControlColourAdjustFull.h"

#include "CameraControlColourModel.h"
#include "CameraControlColourWheel.h"
#include "CameraControlModel.h"
#include "ColourMenuPopupPositioner.h"
#include "ColourPalette.h"
#include "GraphicsItems.h"
#include "GraphicsSlider.h"
#include "PopupDialog.h"
#include "PopupMenus.h"
#include "SwitcherFont.h"
#include "SwitcherPixmap.h"
#include "Wheels.h"

#include <QCoreApplication>
#include <QGraphicsGridLayout>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

SwitcherPixmap pix(const char* name) { return SwitcherPixmap(QString::fromLatin1(name)); }

// Scale between the stored values and the numbers given to the readout, by category index. A gamma
// channel of 1.0 is passed on as 1.0 / 4 = 0.25 and a lift channel of 1.0 as 0.5, while gain goes
// through unscaled. The division happens in applyCategory, so m_groups keeps the unscaled values.
double readoutDivisor(int category) { return category == 0 ? 2 : category == 1 ? 4 : 1; }

// True only when all four channels are finite, so a single NaN or infinite channel makes adjust
// and applyCategory reject the whole colour.
bool finite(const ColourRGBY& c)
{
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.y);
}

// Caption and handle images of one slider. The caption is stored untranslated and looked up by
// paint on every draw, so the context in QT_TRANSLATE_NOOP must stay equal to the one paint passes
// to translate, or the lookup finds no translation.
struct SliderLook {
    const char* caption;
    const char* normal;
    const char* active;
};

// In the order of CameraControlColourAdjustFull::Slider.
const SliderLook kSliderLooks[] = {
    {QT_TRANSLATE_NOOP("colour adjustment", "Contrast"), ":/Camera_Contrast_Slider_toggle_Default.png",
     ":/Camera_Contrast_Slider_toggle_Active.png"},
    {QT_TRANSLATE_NOOP("colour adjustment", "Pivot"), ":/Camera_Pivot_Slider_toggle_Default.png",
     ":/Camera_Pivot_Slider_toggle_Active.png"},
    {QT_TRANSLATE_NOOP("colour adjustment", "Hue"), ":/Camera_Hue_Slider_toggle_Default.png",
     ":/Camera_Hue_Slider_toggle_Active.png"},
    {QT_TRANSLATE_NOOP("colour adjustment", "Saturation"), ":/Camera_Saturation_Slider_toggle_Default.png",
     ":/Camera_Saturation_Slider_toggle_Active.png"},
    {QT_TRANSLATE_NOOP("colour adjustment", "Lum Mix"), ":/Camera_Luminance_Slider_toggle_Default.png",
     ":/Camera_Luminance_Slider_toggle_Active.png"},
    {QT_TRANSLATE_NOOP("colour adjustment", "Tint"), ":/Camera_Tint_Slider_toggle_Default.png",
     ":/Camera_Tint_Slider_toggle_Active.png"},
};

// Indexed by category, as are m_groups, the wiring table and kDefaultRGBY: 0 lift, 1 gamma, 2
// gain. Reordering one means reordering all of them.
const char* const kCategoryTitles[3] = {QT_TRANSLATE_NOOP("colour category", "Lift"),
                                        QT_TRANSLATE_NOOP("colour category", "Gamma"),
                                        QT_TRANSLATE_NOOP("colour category", "Gain")};

} // namespace

// Child items belong to their parent items and are deleted with them. The menu is created without
// a parent, so m_menu owns it.
CameraControlColourAdjustFull::CameraControlColourAdjustFull(CameraControlUnitVyn* parentCCU, QGraphicsItem* parent,
                                                             Qt::WindowFlags flags)
    : QGraphicsWidget(parent, flags), m_parentCCU(parentCCU)
{
    setFlag(QGraphicsItem::ItemClipsToShape);
    setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    setAttribute(Qt::WA_NoSystemBackground);
    setContentsMargins(0, 0, 0, 0);

    // Seven columns: the groups in 1, 3 and 5, margins in 0 and 6, gaps in 2 and 4. Row 0 is the
    // title bar, row 2 the wheels, row 4 the sliders, and the rows between and below are spacers.
    // The smallest width is 3 * 254 + 4 * 30 = 882.
    auto* grid = new QGraphicsGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    m_titleBar = new QGraphicsWidget(this);
    // doLayout puts the menu button at the top right of the contents rectangle, so these margins
    // set its distance from the top and right edges of the bar.
    m_titleBar->setContentsMargins(0, 19, 20, 0);
    m_titleBar->installEventFilter(this);
    grid->addItem(m_titleBar, 0, 0, 1, 7);
    m_menuButton = new SwitcherGraphicsButton(m_titleBar);
    m_menuButton->setCheckable(true);
    m_menuButton->setPixmap(pix(":/Sidebar_Settings_Menu_Icon_Default.png"));
    m_menuButton->setPressedPixmap(pix(":/Sidebar_Settings_Menu_Icon_Push.png"));
    m_menuButton->setCheckedPixmap(pix(":/Sidebar_Settings_Menu_Icon_Push.png"));
    // doLayout only moves this button and never sizes it, so its size has to be set here.
    m_menuButton->resize(m_menuButton->preferredSize());

    const int columnIndexes[3] = {1, 3, 5};
    for (int c = 0; c < 3; ++c) {
        Group& g = m_groups[c];
        g.container = new QGraphicsWidget(this);
        // Matches the 400 in doLayout: at this height a wheel may reach its full 312, which is
        // also the maximum column width set below.
        g.container->setMaximumHeight(400);
        g.container->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        g.wheel = new CameraControlColourWheel(g.container);
        g.readout = new CameraControlColourReadout(g.container);
        g.master = new SwitcherGraphicsWheel(Qt::Horizontal, pix(":/Camera_Colour_wheel_Frame_Default.png"),
                                             pix(":/Camera_Colour_Wheel_Selector_Default.png"),
                                             pix(":/Camera_Colour_wheel_Gradient_Default.png"), g.container);
        g.master->setClipAdjustment(1, 0, -1, 0);
        g.reset = new SwitcherGraphicsButton(g.container);
        g.reset->setRoundHitZone(true);
        g.reset->setPixmap(pix(":/Camera_Reset_Camera_Default.png"));
        g.reset->setPressedPixmap(pix(":/Camera_Reset_Camera_Push.png"));
        g.reset->resize(g.reset->preferredSize());
        // The controls in a container are placed by hand, not by the grid, so its resizes must
        // reach eventFilter to have them placed again.
        g.container->installEventFilter(this);
        grid->addItem(g.container, 2, columnIndexes[c]);
        grid->setColumnMinimumWidth(columnIndexes[c], 254);
        grid->setColumnMaximumWidth(columnIndexes[c], 312);
        grid->setColumnStretchFactor(columnIndexes[c], 1000);
    }
    // The margins stretch by 1 against 1000 for the groups, so extra width goes almost wholly to
    // the groups until they reach 312. After that the margins share the rest: at a width of 1182,
    // 3 * 312 + 2 * 30 = 996 is used and each margin gets 93.
    for (int c : {0, 6}) {
        auto* spacer = new QGraphicsWidget(this);
        spacer->setMinimumWidth(30);
        grid->addItem(spacer, 2, c);
        grid->setColumnMinimumWidth(c, 30);
        grid->setColumnStretchFactor(c, 1);
    }
    for (int c : {2, 4}) {
        auto* spacer = new QGraphicsWidget(this);
        spacer->setPreferredWidth(30);
        spacer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        grid->addItem(spacer, 2, c);
        grid->setColumnFixedWidth(c, 30);
    }
    // Rows 1, 3 and 5: spacers that keep their minimum heights.
    const int spacerHeights[3][2] = {{1, 14}, {3, 47}, {5, 46}};
    for (const auto& r : spacerHeights) {
        auto* spacer = new QGraphicsWidget(this);
        spacer->setMinimumHeight(r[1]);
        spacer->setPreferredHeight(r[1]);
        grid->addItem(spacer, r[0], 0);
        grid->setRowMinimumHeight(r[0], r[1]);
    }
    // The title and slider rows are fixed. Spare height goes first to the wheel row, whose
    // containers stop at 400, and then rows 1 and 5 can take it up.
    grid->setRowFixedHeight(0, 48);
    grid->setRowStretchFactor(1, 1);
    grid->setRowStretchFactor(2, 1000);
    grid->setRowStretchFactor(5, 1);

    m_sliderArea = new QGraphicsWidget(this);
    m_sliderArea->installEventFilter(this);
    grid->addItem(m_sliderArea, 4, 1, 1, 5);
    grid->setRowFixedHeight(4, 95);
    // The loop index is the Slider value, used for both m_sliders and kSliderLooks, so the enum
    // and the table must keep the same order.
    for (int s = 0; s < SliderCount; ++s) {
        auto* slider = new SwitcherGraphicsSlider(Qt::Horizontal, m_sliderArea);
        slider->setGroovePixmap(pix(":/Camera_Horizontal_slider.png"));
        slider->setGrooveOffset(QPointF(0, 5));
        slider->setHandlePixmap(pix(kSliderLooks[s].normal), pix(kSliderLooks[s].active));
        m_sliders[s] = slider;
    }
    // Installed once all the pieces exist: the active grid resizes the watched items, and each
    // such resize runs doLayout, which reads every group and slider.
    setLayout(grid);

    using F = CameraControlColourAdjustFull;
    using S = SwitcherGraphicsSlider;
    // Each slider reports twice: valueChange while it moves, which is dropped if the value is
    // unchanged, and sliderReleased, which sends the stored value again in any case.
    connect(m_sliders[Contrast], &S::valueChange, this, &F::contrastValueChanged);
    connect(m_sliders[Contrast], &S::sliderReleased, this, &F::contrastReleased);
    connect(m_sliders[Pivot], &S::valueChange, this, &F::pivotValueChanged);
    connect(m_sliders[Pivot], &S::sliderReleased, this, &F::pivotReleased);
    connect(m_sliders[Saturation], &S::valueChange, this, &F::saturationValueChanged);
    connect(m_sliders[Saturation], &S::sliderReleased, this, &F::saturationReleased);
    connect(m_sliders[Hue], &S::valueChange, this, &F::hueValueChanged);
    connect(m_sliders[Hue], &S::sliderReleased, this, &F::hueReleased);
    connect(m_sliders[LumaMix], &S::valueChange, this, &F::luminanceValueChanged);
    connect(m_sliders[LumaMix], &S::sliderReleased, this, &F::luminanceReleased);
    connect(m_sliders[Tint], &S::valueChange, this, &F::tintValueChanged);
    connect(m_sliders[Tint], &S::sliderReleased, this, &F::tintReleased);

    using W = CameraControlColourWheel;
    using R = CameraControlColourReadout;
    using MW = SwitcherGraphicsWheel;
    using B = SwitcherGraphicsButton;
    using Adjust1 = void (F::*)(double, Qt::KeyboardModifiers);
    using Adjust4 = void (F::*)(double, double, double, double);
    // One row per category, so that the loop below can connect all three groups alike. The
    // adjusted slots are overloaded, and the member types Adjust1 and Adjust4 select the overload:
    // the same name appears twice in a row but yields two different functions.
    const struct {
        void (F::*moved)(QPointF);
        Adjust1 adjusted;
        Adjust4 adjusted4;
        void (F::*resetRgb)();
        void (F::*reset)();
    } wiring[3] = {
        {&F::liftValueChanged, &F::liftValueAdjusted, &F::liftValueAdjusted, &F::resetLiftRgb, &F::liftReset},
        {&F::gammaValueChanged, &F::gammaValueAdjusted, &F::gammaValueAdjusted, &F::resetGammaRgb, &F::gammaReset},
        {&F::gainValueChanged, &F::gainValueAdjusted, &F::gainValueAdjusted, &F::resetGainRgb, &F::gainReset},
    };
    for (int c = 0; c < 3; ++c) {
        const Group& g = m_groups[c];
        connect(g.wheel, &W::valueChanged, this, wiring[c].moved);
        // The wheel's alternate drag and the master wheel below share one slot, so both change the
        // values by a relative amount and both follow the Alt rule in masterDelta.
        connect(g.wheel, &W::alternateMouseMove, this, wiring[c].adjusted);
        connect(g.wheel, &W::resetRgb, this, wiring[c].resetRgb);
        connect(g.master, &MW::relativeMovement, this, wiring[c].adjusted);
        connect(g.readout, &R::colourAdjusted, this, wiring[c].adjusted4);
        // Connected straight to the panel's own reset signal, the same one the menu entry emits,
        // so the button and the menu take one path to the model.
        connect(g.reset, &B::clicked, this, wiring[c].reset);
    }
    connect(m_menuButton, &B::clicked, this, &F::menuButtonClicked);

    // The menu: ids out of display order.
    m_menu = std::make_unique<ComboBoxPopupMenu>();
    m_menu->setFont(SwitcherFont(9, 1, false));
    m_menu->setMinimumWidth(120);
    const char* const kContext = "colour adjust popup menu";
    auto tr = [kContext](const char* text) { return QCoreApplication::translate(kContext, text); };
    // menuItemClicked switches on the ids, not on positions, so entries can be moved or separated
    // here without touching it.
    m_menu->addItem(tr("Reset Lift"), ResetLift);
    m_menu->addItem(tr("Reset Gamma"), ResetGamma);
    m_menu->addItem(tr("Reset Gain"), ResetGain);
    m_menu->addSeparator();
    m_menu->addItem(tr("Reset Contrast"), ResetContrast);
    m_menu->addItem(tr("Reset Pivot"), ResetPivot);
    m_menu->addItem(tr("Reset Saturation"), ResetSaturation);
    m_menu->addItem(tr("Reset Lum Mix"), ResetLumMix);
    m_menu->addItem(tr("Reset Hue"), ResetHue);
    m_menu->addItem(tr("Reset Tint"), ResetTint);
    m_menu->addSeparator();
    m_menu->addItem(tr("Reset All"), ResetAll);
    m_menu->addSeparator();
    m_menu->addItem(tr("Copy"), Copy);
    m_menu->addItem(tr("Paste"), Paste);
    m_menu->addItem(tr("Paste to all..."), PasteToAll);
    m_menu->setPositioner(new ColourAdjustFullColourMenuPositioner(m_menuButton));
    connect(m_menu.get(), &ComboBoxPopupMenu::activated, this, &F::menuItemClicked);
    // However the menu closes, with or without a choice, this is what releases the checkable
    // button again.
    connect(m_menu.get(), &ComboBoxPopupMenu::aboutToHide, this, &F::hideMenu);
}

// The base class deletes the child items only after this body has run, so the menu goes while its
// button still exists.
CameraControlColourAdjustFull::~CameraControlColourAdjustFull()
{
    // The positioner belongs to the menu button, which dies with this item.
    m_menu.reset();
}

// ---- binding ------------------------------------------------------------------------------------

void CameraControlColourAdjustFull::connectToCameraModel(CameraControlModel* model)
{
    if (!model)
        return;
    using F = CameraControlColourAdjustFull;
    using M = CameraControlModel;
    connect(this, &F::copySettings, model, &M::copySettings);
    connect(this, &F::pasteSettings, model, &M::pasteSettings);
    connect(this, &F::pasteSettingsToAll, model, &M::pasteSettingsToAll);
    connect(model, &M::copyBufferHasContentChanged, this, &F::setPasteMenuItemEnabled);
    // The signal above tells of changes only, so the present state is fetched once here; otherwise
    // the paste entries could be wrong until the next change.
    setPasteMenuItemEnabled(model->copyBufferHasContent());
}

// Ties the panel to one camera's colour model, in both directions. Connections are only added
// here, so it is meant to be called once for a panel. The shared pointer is not kept, so the panel
// does not prolong the model's life.
void CameraControlColourAdjustFull::connectToCameraColourModel(QSharedPointer<CameraControlColourModel> model)
{
    if (!model)
        return;
    // Sent with copySettings and pasteSettings, so that the receiver knows which camera is meant.
    m_cameraIndex = model->index();
    using F = CameraControlColourAdjustFull;
    using K = CameraControlColourModel;
    K* k = model.data();
    // With k as the context object Qt drops the connection when the model is destroyed, so the raw
    // pointer captured by the lambda is not used after that.
    connect(this, &F::liftReset, k, [k] { k->userResetLift(); });
    connect(this, &F::gammaReset, k, [k] { k->userResetGamma(); });
    connect(this, &F::gainReset, k, [k] { k->userResetGain(); });
    connect(this, &F::contrastReset, k, &K::userResetContrast);
    connect(this, &F::colourAdjustReset, k, &K::userResetColourAdjust);
    connect(this, &F::luminanceReset, k, &K::userResetLuminance);
    connect(this, &F::tintReset, k, &K::userResetTint);
    connect(this, &F::liftYCbCrChanged, k, &K::userSetLiftYCbCr);
    connect(this, &F::liftChanged, k, &K::userSetLift);
    connect(this, &F::gammaYCbCrChanged, k, &K::userSetGammaYCbCr);
    connect(this, &F::gammaChanged, k, &K::userSetGamma);
    connect(this, &F::gainYCbCrChanged, k, &K::userSetGainYCbCr);
    connect(this, &F::gainChanged, k, &K::userSetGain);
    connect(this, &F::contrastChanged, k, &K::userChangeContrast);
    connect(this, &F::colourAdjustChanged, k, &K::userChangeColourAdjust);
    connect(this, &F::luminanceChanged, k, &K::userChangeLuminance);
    connect(this, &F::tintChanged, k, &K::userChangeTint);
    connect(k, &K::liftChanged, this, &F::setLift);
    connect(k, &K::gammaChanged, this, &F::setGamma);
    connect(k, &K::gainChanged, this, &F::setGain);
    connect(k, &K::colourRangesChanged, this, &F::setColourWheelRanges);
    connect(k, &K::contrastChanged, this, &F::setContrast);
    connect(k, &K::colourAdjustChanged, this, &F::setColourAdjust);
    connect(k, &K::luminanceChanged, this, &F::setLuminance);
    connect(k, &K::whiteBalanceChanged, this, &F::setWhiteBalance);
    // Has to come last: reports sent during the flush reach only slots that are already connected.
    k->flush();
}

// ---- sliders ------------------------------------------------------------------------------------

void CameraControlColourAdjustFull::sliderChanged(Slider s, double value)
{
    if (value == m_values[s])
        return;
    m_values[s] = value;
    // The value text is drawn by this item's paint and not by the slider, so the panel itself must
    // be repainted.
    update();
    emitSlider(s);
}

// Contrast and pivot travel as one pair, and so do hue and saturation; the half that did not move
// is taken from m_values. Moving contrast to 1.2 while pivot is 0.5 emits contrastChanged(0.5,
// 1.2), pivot first.
void CameraControlColourAdjustFull::emitSlider(Slider s)
{
    switch (s) {
    case Contrast:
    case Pivot:
        emit contrastChanged(m_values[Pivot], m_values[Contrast]);
        break;
    case Hue:
    case Saturation:
        emit colourAdjustChanged(m_values[Hue], m_values[Saturation]);
        break;
    case LumaMix:
        emit luminanceChanged(m_values[LumaMix]);
        break;
    case Tint:
        emit tintChanged(m_values[Tint]);
        break;
    default:
        break;
    }
}

void CameraControlColourAdjustFull::contrastValueChanged(double v) { sliderChanged(Contrast, v); }
void CameraControlColourAdjustFull::contrastReleased() { emitSlider(Contrast); }
void CameraControlColourAdjustFull::pivotValueChanged(double v) { sliderChanged(Pivot, v); }
void CameraControlColourAdjustFull::pivotReleased() { emitSlider(Pivot); }
void CameraControlColourAdjustFull::saturationValueChanged(double v) { sliderChanged(Saturation, v); }
void CameraControlColourAdjustFull::saturationReleased() { emitSlider(Saturation); }
void CameraControlColourAdjustFull::hueValueChanged(double v) { sliderChanged(Hue, v); }
void CameraControlColourAdjustFull::hueReleased() { emitSlider(Hue); }
void CameraControlColourAdjustFull::luminanceValueChanged(double v) { sliderChanged(LumaMix, v); }
void CameraControlColourAdjustFull::luminanceReleased() { emitSlider(LumaMix); }
void CameraControlColourAdjustFull::tintValueChanged(double v) { sliderChanged(Tint, v); }
void CameraControlColourAdjustFull::tintReleased() { emitSlider(Tint); }

// Takes over a value reported by the model. While the user holds the slider the report is dropped,
// so the handle does not jump under the pointer; the release then sends the user's value once
// more. Each slider is tested on its own, so holding contrast does not hold back pivot.
void CameraControlColourAdjustFull::applyReport(Slider s, double value)
{
    if (!std::isfinite(value) || m_sliders[s]->isGrabbed())
        return;
    m_values[s] = value;
    // Without the block, setValue could emit valueChange and the report would go back to the model
    // as if it were user input.
    const QSignalBlocker block(m_sliders[s]);
    m_sliders[s]->setValue(value);
}

// The pair is pivot then contrast, in the same order as contrastChanged sends it.
void CameraControlColourAdjustFull::setContrast(QPair<qreal, qreal> pivotContrast)
{
    applyReport(Contrast, pivotContrast.second);
    applyReport(Pivot, pivotContrast.first);
    update();
}

void CameraControlColourAdjustFull::setColourAdjust(QPair<qreal, qreal> hueSaturation)
{
    applyReport(Hue, hueSaturation.first);
    applyReport(Saturation, hueSaturation.second);
    update();
}

void CameraControlColourAdjustFull::setLuminance(double value)
{
    applyReport(LumaMix, value);
    update();
}

// Only the tint half is shown on this panel; the balance half is ignored.
void CameraControlColourAdjustFull::setWhiteBalance(QPair<qreal, qreal> balanceTint)
{
    applyReport(Tint, balanceTint.second);
    update();
}

// Turns stored values into display units. Contrast, saturation and luma mix of 1.0 read 100%, and
// a hue of 0.5 reads 180 degrees. Tint is centred: 0 reads -50, 0.5 reads 0 and 1 reads 50.
// Rounding comes before the integer cast, which would otherwise cut 99.9 down to 99.
QString CameraControlColourAdjustFull::valueText(Slider s) const
{
    const QLocale locale;
    const double v = m_values[s];
    switch (s) {
    case Contrast:
    case Saturation:
    case LumaMix:
        return locale.toString(qint64(std::round(v * 100))) + QLatin1Char('%');
    case Pivot:
        return locale.toString(v, 'f', 2);
    case Hue:
        return locale.toString(qint64(std::round(v * 360))) + QChar(0x00B0);
    case Tint:
        return locale.toString(qint64(std::round(v * 100 - 50)));
    default:
        return QString();
    }
}

// ---- wheels -------------------------------------------------------------------------------------

void CameraControlColourAdjustFull::wheelMoved(int category, QPointF p)
{
    // The luma inside this colour is just 0. The stored luma goes out as a separate argument,
    // together with the flag for the cached luma.
    const ColourYCbCr c(0, p.x(), p.y());
    const double luma = m_groups[category].values.y;
    if (category == 0)
        emit liftYCbCrChanged(c, luma, true);
    else if (category == 1)
        emit gammaYCbCrChanged(c, luma, true);
    else
        emit gainYCbCrChanged(c, luma, true);
    // Sent after the colour itself, and for wheel moves only: adjust and resetRgb do not emit it.
    emit colourCategoryChanged(category);
}

void CameraControlColourAdjustFull::emitCategory(int category)
{
    const ColourRGBY& v = m_groups[category].values;
    if (category == 0)
        emit liftChanged(v);
    else if (category == 1)
        emit gammaChanged(v);
    else
        emit gainChanged(v);
}

// Adds a relative change to the stored colour and sends the result. Storing it at once lets quick
// successive steps add up without waiting for a report. The wheel and readout are not touched
// here; applyCategory updates them when the model reports.
void CameraControlColourAdjustFull::adjust(int category, const ColourRGBY& delta)
{
    // A non-finite step must not reach the stored values, as each later sum would then be
    // non-finite too.
    if (!finite(delta))
        return;
    ColourRGBY& v = m_groups[category].values;
    v += delta;
    // Clamping the stored sum, and not just the sent one, means overshoot is not remembered: after
    // turning past a limit, the first step back takes effect at once.
    v = v.getClampedForCategory(category);
    emitCategory(category);
}

// Sends the defaults as an ordinary colour change through emitCategory. The full category reset is
// a separate signal, such as liftReset, which leaves the values to the model.
void CameraControlColourAdjustFull::resetRgb(int category)
{
    m_groups[category].values.setRGB(CameraControlColourModel::kDefaultRGBY[category]);
    emitCategory(category);
}

void CameraControlColourAdjustFull::liftValueChanged(QPointF value) { wheelMoved(0, value); }
void CameraControlColourAdjustFull::gammaValueChanged(QPointF value) { wheelMoved(1, value); }
void CameraControlColourAdjustFull::gainValueChanged(QPointF value) { wheelMoved(2, value); }

// Turns one wheel step into a colour step. A step of 0.1 gives 0.1 on all four channels, or (0, 0,
// 0, 0.1) with Alt held, which changes the luma alone.
static ColourRGBY masterDelta(double value, Qt::KeyboardModifiers modifiers)
{
    return modifiers & Qt::AltModifier ? ColourRGBY(0, 0, 0, value) : ColourRGBY(value);
}

void CameraControlColourAdjustFull::liftValueAdjusted(double value, Qt::KeyboardModifiers modifiers)
{
    adjust(0, masterDelta(value, modifiers));
}
void CameraControlColourAdjustFull::gammaValueAdjusted(double value, Qt::KeyboardModifiers modifiers)
{
    adjust(1, masterDelta(value, modifiers));
}
void CameraControlColourAdjustFull::gainValueAdjusted(double value, Qt::KeyboardModifiers modifiers)
{
    adjust(2, masterDelta(value, modifiers));
}
void CameraControlColourAdjustFull::liftValueAdjusted(double r, double g, double b, double y)
{
    adjust(0, ColourRGBY(r, g, b, y));
}
void CameraControlColourAdjustFull::gammaValueAdjusted(double r, double g, double b, double y)
{
    adjust(1, ColourRGBY(r, g, b, y));
}
void CameraControlColourAdjustFull::gainValueAdjusted(double r, double g, double b, double y)
{
    adjust(2, ColourRGBY(r, g, b, y));
}
void CameraControlColourAdjustFull::resetLiftRgb() { resetRgb(0); }
void CameraControlColourAdjustFull::resetGammaRgb() { resetRgb(1); }
void CameraControlColourAdjustFull::resetGainRgb() { resetRgb(2); }

// Takes over a reported colour, unclamped, as the base for the next adjust. The wheel shows its
// chroma after normalising for the category, placed as (Cb, Cr) to match what wheelMoved reads;
// the readout gets the channels divided by readoutDivisor.
void CameraControlColourAdjustFull::applyCategory(int category, const ColourRGBY& rgby)
{
    if (!finite(rgby))
        return;
    Group& g = m_groups[category];
    g.values = rgby;
    const ColourYCbCr c = rgby.getNormalisedForCategory(category).toYCbCr();
    g.wheel->setValue(QPointF(c.cb, c.cr));
    const double d = readoutDivisor(category);
    g.readout->setColours(rgby.r / d, rgby.g / d, rgby.b / d, rgby.y / d);
}

void CameraControlColourAdjustFull::setLift(ColourRGBY rgby) { applyCategory(0, rgby); }
void CameraControlColourAdjustFull::setGamma(ColourRGBY rgby) { applyCategory(1, rgby); }
void CameraControlColourAdjustFull::setGain(ColourRGBY rgby) { applyCategory(2, rgby); }

void CameraControlColourAdjustFull::setColourWheelRanges(QPair<qreal, qreal> liftRange, QPair<qreal, qreal> gammaRange,
                                                         QPair<qreal, qreal> gainRange)
{
    m_groups[0].wheel->setRange(liftRange.first, liftRange.second);
    m_groups[1].wheel->setRange(gammaRange.first, gammaRange.second);
    m_groups[2].wheel->setRange(gainRange.first, gainRange.second);
}

// ---- menu ---------------------------------------------------------------------------------------

void CameraControlColourAdjustFull::menuButtonClicked(bool checked)
{
    if (checked)
        m_menu->show(-1);
}

// Unchecks the button so that the next click checks it again and opens the menu.
void CameraControlColourAdjustFull::hideMenu() { m_menuButton->setChecked(false); }

void CameraControlColourAdjustFull::setPasteMenuItemEnabled(bool enabled)
{
    m_menu->setItemEnabledById(Paste, enabled);
    m_menu->setItemEnabledById(PasteToAll, enabled);
}

void CameraControlColourAdjustFull::menuItemClicked(int itemId)
{
    switch (itemId) {
    case ResetLift:
        emit liftReset();
        break;
    case ResetGamma:
        emit gammaReset();
        break;
    case ResetGain:
        emit gainReset();
        break;
    case ResetContrast:
        // The two flags follow the pair order of contrastChanged, pivot first and contrast second,
        // so (false, true) resets contrast alone. The hue and saturation entries work the same
        // way, with hue first.
        emit contrastReset(false, true);
        break;
    case ResetPivot:
        emit contrastReset(true, false);
        break;
    case ResetHue:
        emit colourAdjustReset(true, false);
        break;
    case ResetSaturation:
        emit colourAdjustReset(false, true);
        break;
    case ResetLumMix:
        emit luminanceReset();
        break;
    case ResetTint:
        emit tintReset();
        break;
    case ResetAll:
        // There is no single signal for resetting everything, so each part is reset in turn; a new
        // control needs its own line here.
        emit liftReset();
        emit gammaReset();
        emit gainReset();
        emit contrastReset(true, true);
        emit colourAdjustReset(true, true);
        emit luminanceReset();
        emit tintReset();
        break;
    case Copy:
        emit copySettings(m_cameraIndex);
        break;
    case Paste:
        emit pasteSettings(m_cameraIndex);
        break;
    case PasteToAll: {
        // The dialog is attached to the window of the first view showing this scene. An item
        // without a scene or view leaves the parent null.
        QWidget* parent = nullptr;
        if (scene() && !scene()->views().isEmpty())
            parent = scene()->views().first()->window();
        PopupDialog* popup = PopupDialog::createDialog(PopupDialog::ApplySettingsToAllCameras, parent);
        // exec blocks until the dialog closes, and 1 is QDialog::Accepted. If no dialog was
        // created, nothing is pasted. The dialog is deleted before the signal goes out, so it is
        // gone while the cameras are being changed.
        const bool accepted = popup && popup->exec() == 1;
        delete popup;
        if (accepted)
            emit pasteSettingsToAll();
        break;
    }
    default:
        break;
    }
}

// ---- layout and drawing -------------------------------------------------------------------------

bool CameraControlColourAdjustFull::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::GraphicsSceneResize)
        doLayout();
    return QGraphicsWidget::eventFilter(watched, event);
}

void CameraControlColourAdjustFull::showEvent(QShowEvent* event)
{
    QGraphicsWidget::showEvent(event);
    doLayout();
}

void CameraControlColourAdjustFull::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    doLayout();
}

// Places what the grid does not manage, in the coordinates of each parent item. It works from
// current sizes alone, so it can be run again at any time.
void CameraControlColourAdjustFull::doLayout()
{
    const QRectF title = m_titleBar->contentsRect();
    m_menuButton->setPos(title.right() - m_menuButton->size().width(), title.top());

    for (Group& g : m_groups) {
        const double gw = g.container->size().width();
        const double gh = g.container->size().height();
        // Wheel size: the container width, but at most 312 less whatever the container lacks of
        // 400 in height. At 254 wide and 350 high that is min(254, 262) = 254; at 300 high it is
        // 212. The outer max keeps a very low container from giving a negative size.
        const double s = std::max(0.0, std::trunc(std::min(gw, 312 - std::max(0.0, 400 - gh))));
        g.wheel->setGeometry(QRectF(0, 24, gw, s));
        const QSizeF mw = g.master->preferredSize();
        // The wheel starts at 24, below the title drawn by paint, so 38 leaves a gap of 14 under
        // it. Everything below hangs on s and moves up when the wheel shrinks.
        const double mwY = s + 38;
        g.master->setGeometry(QRectF(QPointF(std::trunc((gw - mw.width()) / 2), mwY), mw));
        const double roY = mwY + mw.height() + 12;
        g.readout->setGeometry(QRectF(0, roY, gw, g.readout->preferredHeight()));
        const QSizeF r = g.reset->preferredSize();
        g.reset->setGeometry(QRectF(QPointF(gw - 18 - r.width(), roY - 3), r));
    }

    const double h = m_sliders[Contrast]->preferredWidth();
    const double W = m_sliderArea->size().width();
    // Centres three sliders of width h with two gaps of 116, hence the 232. With h = 100 and W =
    // 822, x0 is (822 - 532) / 2 = 145 and the sliders start at 145, 361 and 577.
    const double x0 = std::trunc((W - (3 * h + 232)) / 2);
    const double xs[3] = {x0, x0 + h + 116, x0 + 2 * h + 232};
    const Slider upper[3] = {Contrast, Saturation, Hue};
    const Slider lower[3] = {Pivot, LumaMix, Tint};
    for (int i = 0; i < 3; ++i) {
        // Both rows leave at least 18 above each slider, the height of the band in which paint
        // draws the caption and value.
        for (auto [s, y] : {std::pair<Slider, double>(upper[i], 19), std::pair<Slider, double>(lower[i], 70)}) {
            SwitcherGraphicsSlider* sl = m_sliders[s];
            sl->setGeometry(QRectF(xs[i], y, h, sl->preferredHeight()));
        }
    }
}

void CameraControlColourAdjustFull::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsWidget::paint(painter, option, widget);
    painter->fillRect(m_titleBar->geometry(), ColourPalette::kThunderstormGrey);
    painter->setFont(SwitcherFont(7, 1, false));
    painter->setPen(ColourPalette::kSmokeGrey);
    const QRectF bar = m_titleBar->geometry();
    painter->drawText(QRectF(bar.left() + 17, bar.top() + 10, std::max(0.0, bar.width() - 17), 30),
                      Qt::AlignLeft | Qt::AlignTop,
                      QCoreApplication::translate("colour adjust full", "Color Correction"));

    const SwitcherFont kTitleFont(10, 2, false);
    const SwitcherFont kValueFont(7, 1, false);
    painter->setFont(kTitleFont);
    painter->setPen(ColourPalette::kBonesGrey);
    for (int c = 0; c < 3; ++c) {
        // The containers are direct children, so geometry() is already in this item's coordinates.
        // The sliders sit inside m_sliderArea and need mapRectToItem below.
        const QRectF g = m_groups[c].container->geometry();
        painter->drawText(QRectF(g.left(), g.top(), g.width(), 15), Qt::AlignHCenter | Qt::AlignBottom,
                          QCoreApplication::translate("colour category", kCategoryTitles[c]));
    }
    // One width serves all six captions, because doLayout gives every slider the width of the
    // contrast slider.
    const double captionWidth = m_sliders[Contrast]->size().width();
    for (int s = 0; s < SliderCount; ++s) {
        const QRectF sl = m_sliders[s]->mapRectToItem(this, m_sliders[s]->rect());
        // Caption and value share this band, one aligned left and the other right, so a long
        // translated caption can run into the value.
        const QRectF band(sl.left(), sl.top() - 18, captionWidth, 18);
        painter->setFont(kTitleFont);
        painter->setPen(ColourPalette::kSmokeGrey);
        painter->drawText(band, Qt::AlignLeft | Qt::AlignBottom,
                          QCoreApplication::translate("colour adjustment", kSliderLooks[s].caption));
        painter->setFont(kValueFont);
        painter->setPen(ColourPalette::kBonesGrey);
        painter->drawText(band, Qt::AlignRight | Qt::AlignBottom, valueText(Slider(s)));
    }
}

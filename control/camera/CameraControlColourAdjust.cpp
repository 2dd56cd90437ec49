/*
 * Edits one of three colour categories at a time: 0 lift, 1 gamma, 2 gain. m_category selects
 * which one, and m_current holds that category's values alone. Values come in through setLift,
 * setGamma and setGain, which pass the current category on to the wheel and the readout. User
 * input goes the other way, as signals for the current category, and the controls are refreshed
 * when the receiver hands the new values back. The two popup menus send their own signals, and
 * doLayout places the children by hand inside areas sized by Qt layouts.
 */
#include "CameraControlColourAdjust.h"

#include "CameraControlColourModel.h"
#include "CameraControlColourWheel.h"
#include "ColourMenuPopupPositioner.h"
#include "ColourPalette.h"
#include "GraphicsItems.h"
#include "GraphicsWidgetStack.h"
#include "PopupDialog.h"
#include "PopupMenus.h"
#include "SwitcherFont.h"
#include "SwitcherPixmap.h"
#include "Wheels.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QGraphicsLinearLayout>
#include <QGraphicsScene>
#include <QGraphicsView>

#include <algorithm>
#include <cmath>

namespace {

SwitcherPixmap pix(const char* name) { return SwitcherPixmap(QString::fromLatin1(name)); }

// One NaN or infinite component rejects the whole colour, so callers never apply part of an
// update.
bool finite(const ColourRGBY& c)
{
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.y);
}

// What the readout shows of a category's values.
double readoutDivisor(int category) { return category == 0 ? 2 : category == 1 ? 4 : 1; }

SwitcherGraphicsButton* roundButton(const char* normal, const char* pressed, const char* checked,
                                    QGraphicsItem* parent)
{
    auto* b = new SwitcherGraphicsButton(parent);
    b->setRoundHitZone(true);
    b->setCheckable(true);
    b->setPixmap(pix(normal));
    b->setPressedPixmap(pix(pressed));
    b->setCheckedPixmap(pix(checked));
    b->resize(b->preferredSize());
    return b;
}

} // namespace

CameraControlColourAdjust::CameraControlColourAdjust(QGraphicsItem* parent, Qt::WindowFlags flags)
    : QGraphicsWidget(parent, flags)
{
    setContentsMargins(0, 0, 0, 0);
    setAttribute(Qt::WA_NoSystemBackground);

    // Tab bar
    m_tabBar = new QGraphicsWidget(this);
    // The fixed heights return below as stretch factors, 17 to 84 here and 60 to 24 inside the
    // page, so extra height is shared in the same proportions. Change a height and its factor
    // together.
    m_tabBar->setPreferredHeight(17);
    m_tabBar->setContentsMargins(15, 0, 15, 0);
    // QT_TRANSLATE_NOOP just marks the text for the translation tools. The lookup happens in the
    // loop below and must use the same context string, or the tab stays untranslated.
    const char* texts[3] = {QT_TRANSLATE_NOOP("Camera control tab button", "Lift"),
                            QT_TRANSLATE_NOOP("Camera control tab button", "Gamma"),
                            QT_TRANSLATE_NOOP("Camera control tab button", "Gain")};
    // The first index is the tab, the second the left cap, stretched middle and right cap. Just
    // the first tab has an outer left cap and just the last an outer right cap, so the three join
    // into one strip.
    const char* normal[3][3] = {
        {":/Common_Ixor_Button_Mix_Left_Outer.png", ":/Common_Ixor_Button_Mix_Middle.png", ":/Common_Ixor_Button_Mix_Middle.png"},
        {":/Common_Ixor_Button_Mix_Right_Inner.png", ":/Common_Ixor_Button_Mix_Middle.png", ":/Common_Ixor_Button_Mix_Middle.png"},
        {":/Common_Ixor_Button_Mix_Right_Inner.png", ":/Common_Ixor_Button_Mix_Middle.png", ":/Common_Ixor_Button_Mix_Right_Outer.png"}};
    const char* pressed[3][3] = {
        {":/Common_Ixor_Button_Mix_Left_Outer_Push.png", ":/Common_Ixor_Button_Mix_Middle_Push.png", ":/Common_Ixor_Button_Mix_Middle_Push.png"},
        {":/Common_Ixor_Button_Mix_Right_Inner_Push.png", ":/Common_Ixor_Button_Mix_Middle_Push.png", ":/Common_Ixor_Button_Mix_Middle_Push.png"},
        {":/Common_Ixor_Button_Mix_Right_Inner_Push.png", ":/Common_Ixor_Button_Mix_Middle_Push.png", ":/Common_Ixor_Button_Mix_Right_Outer_Push.png"}};
    const char* checked[3][3] = {
        {":/Common_Ixor_Button_Mix_Left_Outer_Active.png", ":/Common_Ixor_Button_Mix_Middle_Active.png", ":/Common_Ixor_Button_Mix_Middle_Active.png"},
        {":/Common_Ixor_Button_Mix_Right_Inner_Active.png", ":/Common_Ixor_Button_Mix_Middle_Active.png", ":/Common_Ixor_Button_Mix_Middle_Active.png"},
        {":/Common_Ixor_Button_Mix_Right_Inner_Active.png", ":/Common_Ixor_Button_Mix_Middle_Active.png", ":/Common_Ixor_Button_Mix_Right_Outer_Active.png"}};
    for (int i = 0; i < 3; ++i) {
        auto* b = new SwitcherGraphicsButton(m_tabBar);
        b->setCheckable(true);
        b->setIsPartOfButtonGroup(true);
        b->setText(QCoreApplication::translate("Camera control tab button", texts[i]));
        // (normal, checked, disabled)
        b->setTextColour(ColourPalette::kSmokeGrey, ColourPalette::kDawnOrange, ColourPalette::kWinterSkyGrey);
        b->setStretchPixmaps(pix(normal[i][0]), pix(normal[i][1]), pix(normal[i][2]));
        b->setStretchPressedPixmaps(pix(pressed[i][0]), pix(pressed[i][1]), pix(pressed[i][2]));
        b->setStretchCheckedPixmaps(pix(checked[i][0]), pix(checked[i][1]), pix(checked[i][2]));
        m_tabs[i] = b;
    }
    connect(m_tabs[0], &SwitcherGraphicsButton::clicked, this, &CameraControlColourAdjust::liftClicked);
    connect(m_tabs[1], &SwitcherGraphicsButton::clicked, this, &CameraControlColourAdjust::gammaClicked);
    connect(m_tabs[2], &SwitcherGraphicsButton::clicked, this, &CameraControlColourAdjust::gainClicked);

    // The colour page: wheel area over the bottom bar
    m_stack = new GraphicsWidgetStack(this);
    m_stack->setPreferredHeight(84);
    m_colourPage = new QGraphicsWidget;
    m_wheelArea = new QGraphicsWidget(m_colourPage);
    m_wheelArea->setPreferredHeight(60);
    m_bottomBar = new QGraphicsWidget(m_colourPage);
    m_bottomBar->setPreferredHeight(24);
    auto* pageLayout = new QGraphicsLinearLayout(Qt::Vertical);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addItem(m_wheelArea);
    pageLayout->addItem(m_bottomBar);
    pageLayout->setStretchFactor(m_wheelArea, 60);
    pageLayout->setStretchFactor(m_bottomBar, 24);
    m_colourPage->setLayout(pageLayout);
    m_stack->addWidget(m_colourPage);

    m_wheel = new CameraControlColourWheel(m_wheelArea);
    m_expand = roundButton(":/Camera_Colour_expand_Default.png", ":/Camera_Colour_expand_Push.png",
                           ":/Camera_Colour_expand_Active.png", m_wheelArea);
    m_masterWheel = new SwitcherGraphicsWheel(Qt::Horizontal, pix(":/Camera_Colour_wheel_Frame_Default.png"),
                                              pix(":/Camera_Colour_Wheel_Selector_Default.png"),
                                              pix(":/Camera_Colour_wheel_Gradient_Default.png"), m_bottomBar);
    m_masterWheel->setClipAdjustment(1, 0, -1, 0);
    m_readout = new CameraControlColourReadout(m_bottomBar);
    // The pushed picture also serves as the checked one, so this button and the settings button
    // look held down for as long as their menus are open.
    m_resetButton = roundButton(":/Camera_Reset_Camera_Default.png", ":/Camera_Reset_Camera_Push.png",
                                ":/Camera_Reset_Camera_Push.png", m_bottomBar);
    m_settingsButton = roundButton(":/Camera_Settings_Camera_Icon_Default.png",
                                   ":/Camera_Settings_Camera_Icon_Push.png",
                                   ":/Camera_Settings_Camera_Icon_Push.png", m_bottomBar);

    auto* layout = new QGraphicsLinearLayout(Qt::Vertical);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addItem(m_tabBar);
    layout->addItem(m_stack);
    layout->setStretchFactor(m_tabBar, 17);
    layout->setStretchFactor(m_stack, 84);
    setLayout(layout);

    // These three areas are resized by the layouts, but their children are not managed by any
    // layout. Watching their resize events is what makes eventFilter call doLayout again.
    for (QGraphicsWidget* w : {m_tabBar, m_wheelArea, m_bottomBar})
        w->installEventFilter(this);

    // colourAdjusted has two overloads, so qOverload has to name the one meant. The wheel's
    // alternate mouse movement and the master wheel share the one that takes a single step and the
    // keyboard modifiers; the readout uses the one with four separate steps.
    connect(m_wheel, &CameraControlColourWheel::valueChanged, this, &CameraControlColourAdjust::colourWheelValueChanged);
    connect(m_wheel, &CameraControlColourWheel::alternateMouseMove, this,
            qOverload<double, Qt::KeyboardModifiers>(&CameraControlColourAdjust::colourAdjusted));
    connect(m_wheel, &CameraControlColourWheel::resetRgb, this, &CameraControlColourAdjust::onResetRgb);
    connect(m_masterWheel, &SwitcherGraphicsWheel::relativeMovement, this,
            qOverload<double, Qt::KeyboardModifiers>(&CameraControlColourAdjust::colourAdjusted));
    connect(m_readout, &CameraControlColourReadout::colourAdjusted, this,
            qOverload<double, double, double, double>(&CameraControlColourAdjust::colourAdjusted));
    connect(m_expand, &SwitcherGraphicsButton::clicked, this, &CameraControlColourAdjust::expandButtonClicked);
    connect(m_resetButton, &SwitcherGraphicsButton::clicked, this, &CameraControlColourAdjust::menuClicked);
    connect(m_settingsButton, &SwitcherGraphicsButton::clicked, this, &CameraControlColourAdjust::settingsMenuClicked);

    // Menus
    const SwitcherFont menuFont(9, 1, false);
    m_resetMenu = std::make_unique<ComboBoxPopupMenu>();
    m_resetMenu->setFont(menuFont);
    m_resetMenu->setMinimumWidth(110);
    const char* const kResetContext = "colour adjust popup menu";
    m_resetMenu->addItem(QCoreApplication::translate(kResetContext, "Reset Lift"), ResetLift);
    m_resetMenu->addItem(QCoreApplication::translate(kResetContext, "Reset Gamma"), ResetGamma);
    m_resetMenu->addItem(QCoreApplication::translate(kResetContext, "Reset Gain"), ResetGain);
    m_resetMenu->addSeparator();
    m_resetMenu->addItem(QCoreApplication::translate(kResetContext, "Reset All"), ResetAll);
    m_resetMenu->addSeparator();
    m_resetMenu->addItem(QCoreApplication::translate(kResetContext, "Copy"), Copy);
    m_resetMenu->addItem(QCoreApplication::translate(kResetContext, "Paste"), Paste);
    m_resetMenu->addItem(QCoreApplication::translate(kResetContext, "Paste to all..."), PasteToAll);
    m_resetMenu->setPositioner(new ColourMenuPopupPositioner(m_resetButton, ColourMenuPopupPositioner::RightAligned));

    m_settingsMenu = std::make_unique<ComboBoxPopupMenu>();
    m_settingsMenu->setFont(menuFont);
    m_settingsMenu->setMinimumWidth(110);
    const char* const kSettingsContext = "extra colour items popup menu";
    // setColourBarsEnabled later replaces this text and looks it up under the same context, so a
    // change to either string is needed in both places.
    m_settingsMenu->addItem(QCoreApplication::translate(kSettingsContext, "Show Color Bars"), ColourBars);
    m_settingsMenu->addSeparator();
    // The four detail items share a group because setDetailLevel checks the new item and never
    // unchecks the old one.
    QActionGroup* detail = m_settingsMenu->addGroup();
    m_settingsMenu->addCheckableItem(QCoreApplication::translate(kSettingsContext, "Detail Off"), DetailOff, detail);
    m_settingsMenu->addCheckableItem(QCoreApplication::translate(kSettingsContext, "Default Detail"), DetailDefault,
                                     detail);
    m_settingsMenu->addCheckableItem(QCoreApplication::translate(kSettingsContext, "Medium Detail"), DetailMedium,
                                     detail);
    m_settingsMenu->addCheckableItem(QCoreApplication::translate(kSettingsContext, "High Detail"), DetailHigh, detail);
    m_settingsMenu->setPositioner(
        new ColourMenuPopupPositioner(m_settingsButton, ColourMenuPopupPositioner::LeftAligned));

    connect(m_resetMenu.get(), &ComboBoxPopupMenu::activated, this, &CameraControlColourAdjust::onMenuItemClicked);
    connect(m_resetMenu.get(), &ComboBoxPopupMenu::aboutToHide, this, &CameraControlColourAdjust::hideMenu);
    connect(m_settingsMenu.get(), &ComboBoxPopupMenu::activated, this,
            &CameraControlColourAdjust::onSettingsMenuItemClicked);
    connect(m_settingsMenu.get(), &ComboBoxPopupMenu::aboutToHide, this, &CameraControlColourAdjust::hideSettingsMenu);

    // Comes last because it uses the tabs and the stack built above. A flushRequest emitted here
    // finds no outside receiver connected yet, so the owner has to supply the first values without
    // waiting for it.
    changeTabState(0);
}

CameraControlColourAdjust::~CameraControlColourAdjust()
{
    // The menus go first: their positioners belong to buttons that die with this item.
    m_resetMenu.reset();
    m_settingsMenu.reset();
}

bool CameraControlColourAdjust::isExpandButtonChecked() const { return m_expand->isChecked(); }

void CameraControlColourAdjust::setExpandButtonChecked(bool checked) { m_expand->setChecked(checked); }

// Returns -1 for anything outside 0 to 2, which lets onResetRgb test the category before using it
// as an array index.
int CameraControlColourAdjust::getCurrentColourCategory() const
{
    return m_category >= 0 && m_category <= 2 ? m_category : -1;
}

// A Qt event filter sees the events of the object it is installed on, not those of its children,
// so each interactive child is registered separately. A new control has to be added here too.
void CameraControlColourAdjust::connectToEventFilter(QObject* filter)
{
    installEventFilter(filter);
    for (SwitcherGraphicsButton* b : m_tabs)
        b->installEventFilter(filter);
    m_wheel->installEventFilter(filter);
    m_resetButton->installEventFilter(filter);
    m_settingsButton->installEventFilter(filter);
    m_expand->installEventFilter(filter);
    m_masterWheel->installEventFilter(filter);
    m_readout->connectToEventFilter(filter);
}

// Centres a rectangle 79 percent of the width wide, with its height limited to what is available.
// For a size of 210 by 100 and a height of 140, the side is 165.9 and the result is x 22, y 20,
// 165.9 wide and 100 high. If the height is less than the rectangle's, y stays at 0 instead of
// going negative.
QRectF CameraControlColourAdjust::calculatePanTiltWheelRect(QSizeF size, double height)
{
    const double side = 0.79 * size.width();
    const double x = std::trunc((size.width() - side) * 0.5);
    const double h = std::min(size.height(), side);
    const double y = std::trunc(std::max(0.0, (height - h) * 0.5));
    return QRectF(x, y, side, h);
}

// ---- category -----------------------------------------------------------------------------------

void CameraControlColourAdjust::changeTabState(int category)
{
    // Choosing the current category again does nothing, so it causes no further flushRequest.
    if (category == m_category || category < 0 || category > 2)
        return;
    m_category = category;
    // All three tabs are set here, because setColourCategory gets to this point without a click on
    // any of them.
    for (int i = 0; i < 3; ++i)
        m_tabs[i]->setChecked(i == category);
    m_stack->setCurrentIndex(0);
    // Values that arrived for this category while another was shown were dropped, and m_current
    // still holds the previous category's. The receiver has to answer with setLift, setGamma or
    // setGain before the controls show the new one.
    emit flushRequest();
}

void CameraControlColourAdjust::liftClicked(bool checked)
{
    // A click that unchecks a tab is ignored: the category changes only through the tab that
    // becomes checked.
    if (checked)
        changeTabState(0);
}

void CameraControlColourAdjust::gammaClicked(bool checked)
{
    if (checked)
        changeTabState(1);
}

void CameraControlColourAdjust::gainClicked(bool checked)
{
    if (checked)
        changeTabState(2);
}

void CameraControlColourAdjust::setColourCategory(int category) { changeTabState(category); }

// ---- model to panel -----------------------------------------------------------------------------

void CameraControlColourAdjust::setColourWheelRanges(QPair<qreal, qreal> liftRange, QPair<qreal, qreal> gammaRange,
                                                     QPair<qreal, qreal> gainRange)
{
    // Only the range of the current category is applied and none is stored. changeTabState does
    // not touch the wheel's range, so the caller must pass the ranges again after a category
    // change.
    const QPair<qreal, qreal>& r = m_category == 0 ? liftRange : m_category == 1 ? gammaRange : gainRange;
    m_wheel->setRange(r.first, r.second);
}

void CameraControlColourAdjust::setLift(ColourRGBY rgby)
{
    // Values for a category that is not shown are discarded here, not kept for later. The same
    // holds for gamma and gain.
    if (m_category == 0)
        setCurrentColourValues(rgby);
}

void CameraControlColourAdjust::setGamma(ColourRGBY rgby)
{
    if (m_category == 1)
        setCurrentColourValues(rgby);
}

void CameraControlColourAdjust::setGain(ColourRGBY rgby)
{
    if (m_category == 2)
        setCurrentColourValues(rgby);
}

void CameraControlColourAdjust::setCurrentColourValues(const ColourRGBY& values)
{
    // A colour that is not finite leaves m_current and both controls as they were.
    if (!finite(values))
        return;
    // Clamping comes first, so the wheel, the readout and the next user step all start from the
    // same limited values.
    m_current = values.getClampedForCategory(m_category);
    const ColourYCbCr c = m_current.getNormalisedForCategory(m_category).toYCbCr();
    // The wheel shows chroma alone, with cb as x and cr as y. Luma appears in the readout.
    m_wheel->setValue(QPointF(c.cb, c.cr));
    const double d = readoutDivisor(m_category);
    // The readout gets scaled numbers while m_current keeps the real ones: a lift of 1 is shown as
    // 0.5, a gamma of 1 as 0.25 and a gain of 1 as 1.
    m_readout->setColours(m_current.r / d, m_current.g / d, m_current.b / d, m_current.y / d);
}

void CameraControlColourAdjust::setOnAir(bool) {}

// ---- panel to model -----------------------------------------------------------------------------

void CameraControlColourAdjust::emitValues()
{
    // Sends the complete colour, not the step that led to it, so a receiver can apply it without
    // knowing the earlier value.
    switch (m_category) {
    case 0:
        emit liftChanged(m_current);
        break;
    case 1:
        emit gammaChanged(m_current);
        break;
    case 2:
        emit gainChanged(m_current);
        break;
    default:
        break;
    }
}

void CameraControlColourAdjust::colourWheelValueChanged(QPointF value)
{
    // The wheel knows no luma, so the colour carries 0 there and the current master value travels
    // as a separate argument. m_current is left alone: the conversion to RGB is the receiver's,
    // and its result comes back through the setter of the category.
    const ColourYCbCr c(0, value.x(), value.y());
    switch (m_category) {
    case 0:
        emit liftYCbCrChanged(c, m_current.y, true);
        break;
    case 1:
        emit gammaYCbCrChanged(c, m_current.y, true);
        break;
    case 2:
        emit gainYCbCrChanged(c, m_current.y, true);
        break;
    default:
        break;
    }
}

void CameraControlColourAdjust::colourAdjusted(double value, Qt::KeyboardModifiers modifiers)
{
    // A NaN added to m_current would stay in it through every later step, so it is stopped before
    // the addition.
    if (!std::isfinite(value))
        return;
    // Alt limits the step to the y component.
    if (modifiers & Qt::AltModifier)
        m_current.y += value;
    else
        m_current += value;
    // Clamping the stored value, not just the emitted one, keeps steps beyond a limit from piling
    // up. After pushing well past the maximum, the first step back already lowers the value.
    m_current = m_current.getClampedForCategory(m_category);
    emitValues();
}

void CameraControlColourAdjust::colourAdjusted(double red, double green, double blue, double luma)
{
    // The four numbers are steps to add, although setColours hands the readout absolute values.
    // Each component moves on its own, and one that is not finite cancels all four.
    const ColourRGBY delta(red, green, blue, luma);
    if (!finite(delta))
        return;
    m_current += delta;
    m_current = m_current.getClampedForCategory(m_category);
    emitValues();
}

void CameraControlColourAdjust::onResetRgb()
{
    // The category indexes kDefaultRGBY below, so one outside 0 to 2 must return first.
    if (getCurrentColourCategory() < 0)
        return;
    // The default differs by category, so the reset takes the entry of the one shown and leaves
    // the other two categories untouched.
    m_current.setRGB(CameraControlColourModel::kDefaultRGBY[m_category]);
    emitValues();
}

// ---- menus --------------------------------------------------------------------------------------

void CameraControlColourAdjust::menuClicked(bool checked)
{
    // The button is checkable, so clicks alternate between checked and unchecked, and the menu
    // opens on checked alone. hideMenu clears the state as the menu closes; without that, the next
    // click would merely uncheck the button. The settings menu works the same way.
    if (checked)
        m_resetMenu->show(-1);
}

void CameraControlColourAdjust::settingsMenuClicked(bool checked)
{
    if (checked)
        m_settingsMenu->show(-1);
}

void CameraControlColourAdjust::hideMenu() { m_resetButton->setChecked(false); }

void CameraControlColourAdjust::hideSettingsMenu() { m_settingsButton->setChecked(false); }

void CameraControlColourAdjust::onMenuItemClicked(int itemId)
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
    // There is no combined reset signal: receivers get the three single ones in turn, whichever
    // tab is shown.
    case ResetAll:
        emit liftReset();
        emit gammaReset();
        emit gainReset();
        break;
    case Copy:
        emit copySettings();
        break;
    case Paste:
        emit pasteSettings();
        break;
    case PasteToAll: {
        // The dialog gets the window of the scene's first view as its parent, or none while this
        // item is in no scene or the scene has no view.
        QWidget* parent = nullptr;
        if (scene() && !scene()->views().isEmpty())
            parent = scene()->views().first()->window();
        PopupDialog* popup = PopupDialog::createDialog(PopupDialog::ApplySettingsToAllCameras, parent);
        // Pasting to all cameras needs a confirmation. Any result other than 1, or no dialog at
        // all, counts as a refusal. The dialog is deleted before the signal goes out, so it is
        // gone by the time receivers start work; deleting a null pointer does nothing.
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

void CameraControlColourAdjust::onSettingsMenuItemClicked(int itemId)
{
    // Asks for the opposite of the last state reported, without changing m_colourBars. Until
    // setColourBarsEnabled confirms the change, another click sends the same request again.
    if (itemId == ColourBars)
        emit colourBarsChanged(!m_colourBars);
    else if (itemId >= DetailOff && itemId <= DetailHigh)
        emit detailLevelChanged(itemId - DetailOff);
}

void CameraControlColourAdjust::setColourBarsEnabled(bool enabled)
{
    m_colourBars = enabled;
    // The text names what a click will do, not the present state, so it reads "Hide" while the
    // bars are on.
    m_settingsMenu->setItemNameById(ColourBars, enabled
                                                    ? QCoreApplication::translate("extra colour items popup menu",
                                                                                  "Hide Color Bars")
                                                    : QCoreApplication::translate("extra colour items popup menu",
                                                                                  "Show Color Bars"));
}

void CameraControlColourAdjust::setDetailLevel(int level)
{
    // A level outside 0 to 3 has no menu item, so the earlier check mark stays.
    if (level >= 0 && level <= 3)
        m_settingsMenu->setItemCheckedById(level + DetailOff, true);
}

void CameraControlColourAdjust::setPasteMenuItemEnabled(bool enabled)
{
    // Both paste items depend on the same copied settings, so they are switched together. Copy and
    // the resets stay available.
    m_resetMenu->setItemEnabledById(Paste, enabled);
    m_resetMenu->setItemEnabledById(PasteToAll, enabled);
}

// ---- layout -------------------------------------------------------------------------------------

bool CameraControlColourAdjust::eventFilter(QObject* watched, QEvent* event)
{
    // Only looks at the event and then passes it to the base class, so the watched area still
    // handles its own resize.
    if (event->type() == QEvent::GraphicsSceneResize &&
        (watched == m_tabBar || watched == m_wheelArea || watched == m_bottomBar))
        doLayout();
    return QGraphicsWidget::eventFilter(watched, event);
}

void CameraControlColourAdjust::showEvent(QShowEvent* event)
{
    QGraphicsWidget::showEvent(event);
    doLayout();
}

void CameraControlColourAdjust::doLayout()
{
    // Tabs get whole-pixel widths so that their edges meet exactly. A content width of 200 gives
    // three tabs of 66 and leaves 2 pixels free on the right.
    const QRectF tabs = m_tabBar->contentsRect();
    const int tabWidth = int(tabs.width() / 3);
    for (int i = 0; i < 3; ++i) {
        const double h = m_tabs[i]->preferredHeight();
        m_tabs[i]->setGeometry(
            QRectF(tabs.left() + i * tabWidth, tabs.top() + std::round((tabs.height() - h) / 2), tabWidth, h));
    }

    const double w = m_wheelArea->size().width();
    const double areaH = m_wheelArea->size().height();
    // The wheel is the largest centred square within 72 percent of the width and the full height.
    // An area of 230 by 60 gives a side of 60 at x 85, y 0.
    const double side = std::min(0.72 * w, areaH);
    const QRectF square((w - side) / 2, (areaH - side) / 2, side, side);
    m_wheel->setGeometry(square);
    const QSizeF e = m_expand->preferredSize();
    // The button's right edge stays 47 pixels from the area's right edge, and its bottom lines up
    // with the wheel's.
    m_expand->setGeometry(QRectF(QPointF(w - 47 - e.width(), square.bottom() - e.height()), e));

    const double bw = m_bottomBar->size().width();
    const double barH = m_bottomBar->size().height();
    const QSizeF mw = m_masterWheel->preferredSize();
    const double roH = m_readout->preferredHeight();
    // M is the height left over once the master wheel and the readout are placed, and G the part
    // of it put between them, at most 9. With a bar of 24, a wheel of 10 and a readout of 8, M is
    // 6, G is 2, the wheel sits at y 1 and the readout at 1 + 10 + 2 + 2 = 15. If the two do not
    // fit, M is 0 and the wheel starts at the top.
    const double M = std::max(0.0, barH - mw.height() - roH);
    const double G = std::min(M / 3, 9.0);
    const double mwY = std::round((M - G) / 3);
    m_masterWheel->setGeometry(QRectF(QPointF(std::trunc((bw - mw.width()) / 2), mwY), mw));
    const double roY = mwY + mw.height() + G + 2;
    m_readout->setGeometry(QRectF(0, roY, bw, roH));
    const QSizeF s = m_settingsButton->preferredSize();
    // Both round buttons hang from the readout's position, 3 pixels above its top and 12 from the
    // bar's sides, so they move with it when the bar's height changes.
    m_settingsButton->setGeometry(QRectF(QPointF(12, roY - 3), s));
    const QSizeF r = m_resetButton->preferredSize();
    m_resetButton->setGeometry(QRectF(QPointF(bw - 12 - r.width(), roY - 3), r));
}

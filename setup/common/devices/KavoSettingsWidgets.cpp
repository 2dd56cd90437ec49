/*
 * Gives the rows of a settings tab their controls and the style sheets they wear. The controls
 * dress themselves while being constructed, with sheets the KavoSettingsStyles functions make by
 * filling numbered markers with palette colours. The line edit does the most: a text change leads
 * to a verdict from validator and refused-input watch, the verdict picks the icon, and the icon
 * decides the right padding in the sheet. It also tracks a settled text and a device value held
 * back during typing, which endTyping reconciles. The combo box wraps its view's delegate to draw
 * separators and measures its entries to size the popup.
 */
#include "KavoSettingsWidgets.h"

#include "CommonGui.h"
#include "HighDpiPixmap.h"
#include "RefusedInputWatch.h"
#include "SetupColourPalette.h"
#include "SetupValidators.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

#include <memory>

namespace {

using P = ColourPalette;

QString html(const QColor& c) { return P::toHtmlQString(c); }
QString disabled(const QColor& c) { return P::toHtmlQString(c, P::kDisabledAlpha); }

// Makes each validator on first use and hands the same instance to the fields that ask for that
// kind. The static pointers own them, and a line edit does not take over its validator, so a field
// that goes away leaves them intact. Never delete the result or adjust it for one field: the
// others would change too.
QValidator* GetStandardValidator(int kind)
{
    static std::unique_ptr<NonEmptyValidator> kValidateNonEmpty;
    static std::unique_ptr<IpAddressValidator> kValidateIpAddress;
    static std::unique_ptr<IpAddressOrEmptyValidator> kValidateIpAddressOrEmpty;
    static std::unique_ptr<UnsignedIntValidator> kValidateIpPort;
    switch (kind) {
    case KavoSettingsLineEdit::NonEmpty:
        if (!kValidateNonEmpty)
            kValidateNonEmpty = std::make_unique<NonEmptyValidator>(nullptr);
        return kValidateNonEmpty.get();
    case KavoSettingsLineEdit::IpAddress:
        if (!kValidateIpAddress)
            kValidateIpAddress = std::make_unique<IpAddressValidator>(nullptr);
        return kValidateIpAddress.get();
    case KavoSettingsLineEdit::IpAddressOrEmpty:
        if (!kValidateIpAddressOrEmpty)
            kValidateIpAddressOrEmpty = std::make_unique<IpAddressOrEmptyValidator>(nullptr);
        return kValidateIpAddressOrEmpty.get();
    case KavoSettingsLineEdit::IpPort:
        // Port 0 lies outside the range, so a field holding just "0" is not acceptable.
        if (!kValidateIpPort)
            kValidateIpPort = std::make_unique<UnsignedIntValidator>(1, 65535, nullptr);
        return kValidateIpPort.get();
    default:
        return nullptr;
    }
}

// Lets the popup be wider than the box, whose own width is fixed. The longest entry is measured in
// the view's font, the style adds what a combo box needs around its contents, and a fixed
// allowance goes on top. With no entries the text width counts as 0.
void AdjustComboPopupWidth(QComboBox* box)
{
    QAbstractItemView* view = box->view();
    const QFontMetrics metrics(view->font());
    int largest = 0;
    for (int i = 0; i < box->count(); ++i)
        largest = qMax(largest, metrics.horizontalAdvance(box->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(box);
    const QSize size = box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(largest, 0), box);
    view->setMinimumWidth(size.width() + 29);
}

} // namespace

namespace KavoSettingsStyles {

// An unknown mode yields an empty string, which setMode takes as the sign to leave the present
// sheet alone.
QString labelStyle(int mode)
{
    static const QString kLabelBase = QStringLiteral(
        "QLabel { color: %1; background-color: %2; border-radius: 3px; }"
        "QLabel:disabled { color: %3; background-color: %2; border-radius: 3px; }");
    QColor colour;
    switch (mode) {
    case KavoSettingsLabel::Normal: colour = P::kWinterSkyGray; break;
    case KavoSettingsLabel::Highlighted: colour = P::kWebOrange; break;
    case KavoSettingsLabel::Error: colour = P::kAmapolaRed; break;
    default: return QString();
    }
    // Each arg() call replaces the lowest marker number left, wherever it occurs, so one call
    // fills both places of %2. The calls must follow the numbers: text colour, background,
    // disabled text.
    return kLabelBase.arg(html(colour)).arg(html(P::kAlabaster)).arg(disabled(colour));
}

// The left edge stays put in all states: a state with a border has no left margin, and one without
// a border has a margin of 1 pixel instead, so the text does not jump when the field gains focus
// or is disabled.
QString lineEditStyle(int rightPadding)
{
    static const QString kLineEditBase = QStringLiteral(
        "QLineEdit { border: 1px solid %1; margin-left: 0px; border-radius: 3px; color: %3; background-color: %5; "
        "padding-bottom: 1px; padding-left: %6px; padding-right: %7px; }"
        "QLineEdit:read-only, QLineEdit:read-only:focus { border: 0px; margin-left: 1px; background-color: %5; }"
        "QLineEdit:focus { border: 1px solid %2; margin-left: 0px; background-color: %5; }"
        "QLineEdit:disabled { border: 0px; margin-left: 1px; color: %4; background-color: %5; }");
    // The five colours go in together in one pass, which leaves %6 and %7 for the two numbers: a
    // left padding of 6 and the caller's right padding, which keeps text from running under the
    // icon.
    return kLineEditBase
        .arg(html(P::kAlto), html(P::kWebOrange), html(P::kWinterSkyGray), disabled(P::kWinterSkyGray),
             html(P::kAlabaster))
        .arg(6)
        .arg(rightPadding);
}

// Joins five rules into one sheet. The caller's colour goes into the normal rule alone; a disabled
// button has the faded standard grey whatever colour was asked for.
QString pushButtonStyle(const QColor& textColour)
{
    static const QString kNormal = QStringLiteral(
        "QPushButton {\tbackground-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);"
        "\tborder: 1px solid %3; border-radius: 4px;\tcolor: %4;}");
    static const QString kPressed = QStringLiteral("QPushButton:pressed {\tbackground-color: %1;}");
    static const QString kActive = QStringLiteral(
        "QPushButton:toggled {\tbackground-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 %1);}");
    static const QString kDisabled = QStringLiteral(
        "QPushButton:disabled {\tbackground-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);"
        "\tborder: 1px solid %3; border-radius: 4px;\tcolor: %4;}");
    static const QString kDefault = QStringLiteral("QPushButton:default {\tborder: 1px solid %1;}");
    return kNormal.arg(html(P::kMilkGray), html(P::kBonesGray), html(P::kWolfGray), html(textColour))
        + kPressed.arg(html(P::kBonesGray)) + kActive.arg(html(P::kMilkGray))
        + kDisabled.arg(disabled(P::kMilkGray), disabled(P::kBonesGray), disabled(P::kWolfGray),
                        disabled(P::kWinterSkyGray))
        + kDefault.arg(P::toHtmlQString(P::kAccentColour, 180));
}

QString radioButtonStyle()
{
    static const QString kRadioStyleTemplate = QStringLiteral(
        "QRadioButton { spacing: 8px; color: %1 }QRadioButton::disabled { color: %2 }"
        "QRadioButton::indicator { width: 18px; height: 18px; }"
        "QRadioButton::indicator::unchecked { image: url(:/Radio); }"
        "QRadioButton::indicator::checked { image: url(:/Radio_Active); }"
        "QRadioButton::indicator::checked::disabled { image: url(:/Radio_Active_Disabled); }"
        "QRadioButton::indicator::unchecked::disabled { image: url(:/Radio_Disabled); }"
        "QRadioButton::indicator::unchecked::hover { image: url(:/Radio_Hover); }");
    return kRadioStyleTemplate.arg(html(P::kWinterSkyGray), disabled(P::kWinterSkyGray));
}

QString checkBoxStyle()
{
    static const QString kStyleTemplate = QStringLiteral(
        "QCheckBox { spacing: 8px; color: %1 }QCheckBox::disabled { color: %4 }"
        "QCheckBox::indicator { width: %2px; height: %3px; margin-top: 3px; margin-left: 1px;}"
        "QCheckBox::indicator::unchecked { image: url(:/Checkbox); }"
        "QCheckBox::indicator::checked { image: url(:/Checkbox_Active); }"
        "QCheckBox::indicator::checked::disabled { image: url(:/Checkbox_Active_Disabled); }"
        "QCheckBox::indicator::unchecked::disabled { image: url(:/Checkbox_Disabled); }"
        "QCheckBox::indicator::unchecked::hover { image: url(:/Checkbox_Hover); }");
    // The arguments go by marker number, not by position in the text: %4 stands in the first line
    // of the sheet but is filled last, after the two indicator sizes.
    return kStyleTemplate.arg(html(P::kWinterSkyGray)).arg(18).arg(18).arg(disabled(P::kWinterSkyGray));
}

QString comboBoxStyle()
{
    static const QString kStyleSheet = QStringLiteral(
        "QComboBox {\tborder: 1px solid %4;\tborder-radius: 4px;\tcolor: %1; \tbackground: qlineargradient(x1:0, "
        "y1:0, x2:0 , y2:1, stop: 0 #FFFFFF, stop: 1.0 #F1F1F1);}"
        "QComboBox::disabled {\tborder: 1px solid %5;\tcolor: %2; }"
        "QComboBox::drop-down {\tsubcontrol-origin: padding;\tsubcontrol-position: top right;\twidth: 15px;"
        "\tborder: none;}"
        "QComboBox::down-arrow {\tmargin-right: 7px;\timage: url(:/Dropdown_Arrow);}"
        "QComboBox::down-arrow:disabled {\timage: url(:/Dropdown_Arrow_Disabled);}"
        "QComboBox::indicator:checked{\timage: url(:/Tick);\tpadding-left: 3px;\tbackground-color: transparent;}"
        "QComboBox::item {\tbackground-color: white;\theight:22px;\tpadding-left:25px}"
        "QComboBox::item:selected {\tbackground-color: %3;}"
        "QComboBox::item:disabled {\tcolor: %2;}");
    // In marker order: text, disabled text, background of the selected entry, border, disabled
    // border. Swapping two calls still gives a valid sheet, just with the wrong colours, so
    // nothing would report the mistake.
    return kStyleSheet.arg(html(P::kWinterSkyGray))
        .arg(disabled(P::kWinterSkyGray))
        .arg(html(P::kBonesGray))
        .arg(html(P::kWolfGray))
        .arg(disabled(P::kWolfGray));
}

} // namespace KavoSettingsStyles

// ---- label ------------------------------------------------------------------------------------

KavoSettingsLabel::KavoSettingsLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    build();
}

KavoSettingsLabel::KavoSettingsLabel(QWidget* parent) : QLabel(parent)
{
    build();
}

void KavoSettingsLabel::build()
{
    // Values often come from the device: never rich text.
    setTextFormat(Qt::PlainText);
    // Calling build() again also puts a highlighted or error label back to Normal.
    setMode(Normal);
    setFont(CommonGui::font(CommonGui::Regular12));
    setContentsMargins(9, 3, 9, 0);
    setFixedSize(200, 24);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Selectable text makes QLabel accept the focus on a click. focusOutEvent and the focus test
    // in paintEvent depend on that.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void KavoSettingsLabel::setMode(int mode)
{
    const QString style = KavoSettingsStyles::labelStyle(mode);
    // Setting the empty string would strip the label of its colours instead of leaving them
    // unchanged.
    if (!style.isEmpty())
        setStyleSheet(style);
}

void KavoSettingsLabel::focusOutEvent(QFocusEvent* event)
{
    // Replaces the user's selection by the first character before QLabel handles the loss of
    // focus, so a longer selection does not outlive it.
    setSelection(0, 1);
    QLabel::focusOutEvent(event);
}

// Shortens the text in the drawing alone; text() keeps the full value. A label with the focus is
// drawn by QLabel in the usual way, so that the user selects in the real text. With the 200 pixel
// width and the side margins of 9 the area is 182 pixels wide: a text of 190 pixels is cut to fit
// 174, one of 180 is drawn unchanged.
void KavoSettingsLabel::paintEvent(QPaintEvent* event)
{
    if (m_elided && !hasFocus()) {
        const QRect area = contentsRect();
        const QFontMetrics metrics(font());
        if (metrics.horizontalAdvance(text()) > area.width()) {
            const QString shown = metrics.elidedText(text(), Qt::ElideRight, area.width() - 8, Qt::TextShowMnemonic);
            QPainter painter(this);
            painter.drawText(area, Qt::AlignVCenter, shown);
            return;
        }
    }
    QLabel::paintEvent(event);
}

// ---- line edit --------------------------------------------------------------------------------

KavoSettingsLineEdit::KavoSettingsLineEdit(QWidget* parent) : QLineEdit(parent)
{
    // First of the field's connections: the edit's end is settled before its row sends the text.
    connect(this, &QLineEdit::editingFinished, this, &KavoSettingsLineEdit::endTyping);
    // Text set from code (it leaves the field unmodified) is what the field shows as settled.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        // setText clears the modified flag before textChanged goes out, while a keystroke sets it,
        // so typed text does not count as settled here.
        if (!isModified())
            m_settledText = text;
    });
    build();
}

// May run more than once: the null checks keep the icon and the watch single, and
// Qt::UniqueConnection does the same for the two slots. That flag does not work with lambdas,
// which is why the lambda is connected in the constructor.
void KavoSettingsLineEdit::build()
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(CommonGui::font(CommonGui::Regular12));
    if (!m_statusIcon) {
        m_statusIcon = new QLabel(this);
        m_statusIcon->setFixedSize(17, 17);
        m_statusIcon->setStyleSheet(QStringLiteral("QLabel { background: none; }"));
        // Hidden explicitly, because a child that was not would appear together with the field,
        // before anything was judged.
        m_statusIcon->hide();
    }
    updateStyle();
    setFixedSize(200, 24);
    if (!m_refusedInput) {
        m_refusedInput = new RefusedInputWatch(this);
        connect(m_refusedInput, &RefusedInputWatch::changed, this, &KavoSettingsLineEdit::updateStatusIcon);
    }
    connect(this, &QLineEdit::textChanged, this, &KavoSettingsLineEdit::updateStatusIcon, Qt::UniqueConnection);
    connect(this, &QLineEdit::returnPressed, this, &KavoSettingsLineEdit::onReturnPressed, Qt::UniqueConnection);
}

bool KavoSettingsLineEdit::inputRefused() const { return m_refusedInput && m_refusedInput->refused(); }

// The validator, the rule for refused zeros and the icon switch change together. The switch is
// overwritten, so a caller who wants another setting must call setStatusIconEnabled afterwards.
void KavoSettingsLineEdit::setStandardValidator(int kind)
{
    QValidator* validator = GetStandardValidator(kind);
    setValidator(validator);
    // A zero typed before a port's digits is refused, and the port shown is still what was typed.
    RefusedInputWatch::LosesNothing leadingZeros;
    if (kind == IpPort)
        leadingZeros = [](const QString& typed, const QString& kept) {
            // Typed "0080" with "80" kept: two zeros are skipped, the rest equals what is shown,
            // and nothing was lost. Typed "8x" with "8" kept: there is no leading zero, so the
            // refusal counts.
            int zeros = 0;
            while (zeros < typed.size() && typed.at(zeros) == QLatin1Char('0'))
                ++zeros;
            return zeros > 0 && typed.mid(zeros) == kept;
        };
    // Passed on for the other kinds too, where it is still default-constructed, so the port rule
    // of an earlier call does not stay behind.
    if (m_refusedInput)
        m_refusedInput->setLosesNothing(std::move(leadingZeros));
    m_iconEnabled = validator != nullptr;
    // A new validator does not emit textChanged, so the verdict on the present text has to be
    // renewed here.
    refreshStatusIcon();
}

void KavoSettingsLineEdit::setStatusIconEnabled(bool enabled)
{
    m_iconEnabled = enabled;
    refreshStatusIcon();
}

void KavoSettingsLineEdit::updateStatusIcon()
{
    refreshStatusIcon();
}

// Invalid input shows the alert with or without the focus; valid input shows the OK icon just
// while the user is in the field. A field that is valid and left alone therefore has no icon.
void KavoSettingsLineEdit::refreshStatusIcon()
{
    if (hasValidInput()) {
        if (hasFocus()) {
            setIcon(OkIcon);
        } else {
            m_statusIcon->hide();
            updateStyle();
        }
        return;
    }
    setIcon(AlertIcon);
}

// With icons disabled any kind hides the icon. The visibility and position must be set before
// updateStyle, which derives the padding from both.
void KavoSettingsLineEdit::setIcon(int kind)
{
    const bool visible = m_iconEnabled && kind != NoIcon;
    m_statusIcon->setVisible(visible);
    if (visible) {
        m_statusIcon->setPixmap(GetHighDpiPixmapIfRequired(kind == OkIcon ? QStringLiteral(":/Field_Icon_OK")
                                                                          : QStringLiteral(":/Field_Icon_Alert")));
        // In a field of 200 by 24 the 17 pixel icon lands at x = 200 - 17 - 1 = 182 and y = (24 -
        // 17) / 2 = 3.
        m_statusIcon->move(width() - m_statusIcon->width() - 1, (height() - m_statusIcon->height()) / 2);
    }
    updateStyle();
}

void KavoSettingsLineEdit::updateStyle()
{
    // isHidden() asks about the icon's own state. isVisible() would also be false while the field
    // itself is not on screen yet, and the padding would be missing once it appears.
    const bool iconShown = m_statusIcon && !m_statusIcon->isHidden();
    // An icon at x = 182 in a field 200 wide gives a padding of 18; without an icon 1 pixel is
    // enough.
    setStyleSheet(KavoSettingsStyles::lineEditStyle(iconShown ? width() - m_statusIcon->x() : 1));
}

// Return acts like Tab. QLineEdit emits returnPressed for acceptable input only, so the focus
// stays in a field whose text is wrong.
void KavoSettingsLineEdit::onReturnPressed()
{
    focusNextPrevChild(true);
}

void KavoSettingsLineEdit::showDeviceText(const QString& text)
{
    if (beingTyped()) {
        // A later report overwrites an earlier one, so just the latest device value waits for the
        // end of the edit.
        m_keptDeviceText = text;
        return;
    }
    m_keptDeviceText.reset();
    // Set here as well as in the textChanged handler: setText with the text already shown emits no
    // signal, and the text would then stay unsettled.
    m_settledText = text;
    setText(text);
}

// Example: "Rack A" is settled, the user types "Rack AB", and the device reports "Rack C". If the
// user goes back to "Rack A", the field ends up showing "Rack C"; if "Rack AB" stays, it becomes
// the settled text and the report is dropped. A second run straight after the first changes
// nothing.
void KavoSettingsLineEdit::endTyping()
{
    std::optional<QString> kept;
    // Emptied before setText below, so that slots reached through textChanged do not find the old
    // value still waiting.
    kept.swap(m_keptDeviceText);
    if (kept && text() == m_settledText) {
        // The hand left the text as it was: the device's value is shown (and nothing is sent).
        m_settledText = *kept;
        setText(*kept);
        return;
    }
    m_settledText = text();
}

void KavoSettingsLineEdit::focusInEvent(QFocusEvent* event)
{
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QLineEdit::focusInEvent(event);
}

void KavoSettingsLineEdit::focusOutEvent(QFocusEvent* event)
{
    // Must come first: for acceptable text the base class emits editingFinished, which runs
    // endTyping and clears the kept value, so the next step is left with the other cases.
    QLineEdit::focusOutEvent(event);
    // An edit that ended without editingFinished (the text is not acceptable): a device value
    // kept meanwhile is shown if the text is back as it was; otherwise the typed text stays marked.
    if (m_keptDeviceText && !hasFocus())
        endTyping();
    // A refused keystroke keeps the mark: the text shown is not what was typed.
    if (hasValidInput()) {
        m_statusIcon->hide();
        updateStyle();
    }
}

// ---- push button, radio button, check box -----------------------------------------------------

KavoSettingsPushButton::KavoSettingsPushButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setup();
}

void KavoSettingsPushButton::setup()
{
    setTextColour(P::kWinterSkyGray);
    setFont(CommonGui::font(CommonGui::Regular12));
    setFixedSize(m_fixedWidth, m_fixedHeight);
}

// Rebuilds the whole sheet, so a sheet set on the button from elsewhere is lost.
void KavoSettingsPushButton::setTextColour(const QColor& colour)
{
    setStyleSheet(KavoSettingsStyles::pushButtonStyle(colour));
}

void KavoSettingsPushButton::resetTextColour()
{
    setTextColour(P::kWinterSkyGray);
}

KavoSettingsRadioButton::KavoSettingsRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent)
{
    build();
}

KavoSettingsRadioButton::KavoSettingsRadioButton(QWidget* parent) : QRadioButton(parent)
{
    build();
}

void KavoSettingsRadioButton::build()
{
    setFont(CommonGui::font(CommonGui::Regular12));
    setStyleSheet(KavoSettingsStyles::radioButtonStyle());
}

KavoSettingsCheckBox::KavoSettingsCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    build();
}

KavoSettingsCheckBox::KavoSettingsCheckBox(QWidget* parent) : QCheckBox(parent)
{
    build();
}

void KavoSettingsCheckBox::build()
{
    setFont(CommonGui::font(CommonGui::Regular12));
    setStyleSheet(KavoSettingsStyles::checkBoxStyle());
}

// ---- combo box --------------------------------------------------------------------------------

KavoSettingsComboBoxDelegate::KavoSettingsComboBoxDelegate(QAbstractItemDelegate* wrapped, QObject* parent)
    : QItemDelegate(parent), m_wrapped(wrapped)
{
}

// QComboBox::insertSeparator marks its items with this text in this role, so separators made the
// usual way are recognised.
static bool isSeparator(const QModelIndex& index)
{
    return index.data(Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

void KavoSettingsComboBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    if (isSeparator(index)) {
        painter->fillRect(option.rect.adjusted(1, 2, -1, -2), P::kWolfGray);
        return;
    }
    if (m_wrapped)
        m_wrapped->paint(painter, option, index);
    else
        QItemDelegate::paint(painter, option, index);
}

QSize KavoSettingsComboBoxDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (isSeparator(index))
        return QSize(0, 5);
    return m_wrapped ? m_wrapped->sizeHint(option, index) : QItemDelegate::sizeHint(option, index);
}

KavoSettingsComboBox::KavoSettingsComboBox(QWidget* parent, int width) : QComboBox(parent)
{
    setStyleSheet(KavoSettingsStyles::comboBoxStyle());
    setFixedSize(width, 24);
    setFont(CommonGui::font(CommonGui::Regular12));
    setFocusPolicy(Qt::NoFocus);
    // The old delegate is fetched before it is replaced. The view does not delete it, so the
    // wrapper can go on using it for ordinary entries; the wrapper itself belongs to the box.
    view()->setItemDelegate(new KavoSettingsComboBoxDelegate(view()->itemDelegate(), this));
    // Both connections watch the model the box has at construction, and measure all entries again
    // whenever rows come in or the model is reset.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { AdjustComboPopupWidth(this); });
    connect(model(), &QAbstractItemModel::modelReset, this, [this] { AdjustComboPopupWidth(this); });
}

// The box does not take the focus by click or Tab, so turning the wheel over it normally scrolls
// the tab instead of changing the value: the ignored event goes on to the parent.
void KavoSettingsComboBox::wheelEvent(QWheelEvent* event)
{
    if (hasFocus())
        QComboBox::wheelEvent(event);
    else
        event->ignore();
}

void KavoSettingsComboBox::setIndexEnabled(int index, bool enabled)
{
    auto* items = qobject_cast<QStandardItemModel*>(model());
    if (!items)
        return;
    // Null for an index out of range, which then has no effect.
    QStandardItem* item = items->item(index, 0);
    if (!item)
        return;
    Qt::ItemFlags flags = item->flags();
    // Changes the one flag and keeps the rest, so enabling an entry again brings back its former
    // state.
    item->setFlags(enabled ? flags | Qt::ItemIsEnabled : flags & ~Qt::ItemIsEnabled);
}

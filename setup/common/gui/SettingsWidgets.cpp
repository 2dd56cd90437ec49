#include "SettingsWidgets.h"

#include "CardButtons.h"
#include "CommonGui.h"
#include "HighDpiPixmap.h"
#include "RefusedInputWatch.h"
#include "SetupColourPalette.h"
#include "SetupValidators.h"
#include "TightLayouts.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QWheelEvent>

namespace {

using P = ColourPalette;

// Shared by every line edit that picks a standard verifier; they live until the process ends.
NonEmptyValidator kValidateNonEmpty(nullptr);
IpAddressValidator kValidateIpAddress(nullptr);

void setTextColours(QWidget* w, const QColor& normal, const QColor& disabled)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, normal);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    w->setPalette(p);
}

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// Draws the text elided at the right when it does not fit; false when the label paints itself.
bool paintElided(QLabel* label)
{
    const QFontMetrics m(label->font());
    if (m.horizontalAdvance(label->text()) <= label->contentsRect().width())
        return false;
    QPainter p(label);
    p.setFont(label->font());
    p.setPen(label->palette().color(label->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QString shown = m.elidedText(label->text(), Qt::ElideRight, label->width(), Qt::TextShowMnemonic);
    p.drawText(QRectF(0, 0, label->width(), label->height()), shown, QTextOption());
    return true;
}

} // namespace

SettingsLabel::SettingsLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { applyLook(); }
SettingsLabel::SettingsLabel(QWidget* parent) : QLabel(parent) { applyLook(); }

void SettingsLabel::applyLook()
{
    setFont(CommonGui::font(CommonGui::Regular12));
    setTextColours(this, P::kWinterSkyGray, withAlpha(P::kWinterSkyGray, 100));
}

void SettingsLabel::setElided(bool elided)
{
    m_elided = elided;
    update();
}

void SettingsLabel::paintEvent(QPaintEvent* event)
{
    if (!m_elided || !paintElided(this))
        QLabel::paintEvent(event);
}

SettingsLineEdit::SettingsLineEdit(QWidget* parent) : SettingsLineEdit(P::kAccentColour, parent) {}

SettingsLineEdit::SettingsLineEdit(QColor focusColour, QWidget* parent)
    : QLineEdit(parent), m_refusedInput(new RefusedInputWatch(this)), m_statusIcon(new QLabel(this))
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(CommonGui::font(CommonGui::Regular12));
    setFixedHeight(27);
    setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid white; border-radius: 4px; color: %1; background-color: "
                                 "%2; padding-bottom: 3px; padding-left: %7px; margin-left: 0px; }QLineEdit:focus { "
                                 "border: 1px solid %3; background-color: %4; margin-left: 0px; }QLineEdit:disabled { "
                                 "color: %5; background-color: %6; margin-left: 1px; }")
                      .arg(P::toHtmlQString(P::kWinterSkyGray), P::toHtmlQString(P::kMilkGray, 150),
                           P::toHtmlQString(focusColour), P::toHtmlQString(focusColour, 30),
                           P::toHtmlQString(P::kRaincloudGray, 100), P::toHtmlQString(P::kMilkGray, 100))
                      .arg(6));
    m_statusIcon->setFixedSize(17, 17);
    m_statusIcon->setStyleSheet(QStringLiteral("QLabel { background: none; }"));
    m_statusIcon->hide();
    connect(this, &QLineEdit::textChanged, this, &SettingsLineEdit::updateStatusIcon);
    connect(this, &QLineEdit::returnPressed, this, &SettingsLineEdit::onReturnPressed);
}

void SettingsLineEdit::setStandardVerifier(StandardVerifier verifier)
{
    if (verifier == NonEmpty)
        setValidator(&kValidateNonEmpty);
    else if (verifier == IpAddress)
        setValidator(&kValidateIpAddress);
}

void SettingsLineEdit::setStatusIconEnabled(bool enabled)
{
    m_statusIconEnabled = enabled;
    updateStatusIcon();
}

void SettingsLineEdit::updateStatusIcon()
{
    if (!hasAcceptableInput())
        setIcon(Alert);
    else if (hasFocus())
        setIcon(Ok);
    else
        setIcon(None);
}

void SettingsLineEdit::setIcon(IconKind kind)
{
    if (!m_statusIconEnabled || (kind != Ok && kind != Alert)) {
        m_kind = None;
        m_statusIcon->hide();
        return;
    }
    m_kind = kind;
    m_statusIcon->move(width() - 24, (height() - m_statusIcon->height()) / 2);
    m_statusIcon->setPixmap(GetHighDpiPixmapIfRequired(kind == Ok ? QStringLiteral(":/Field_Icon_OK")
                                                                   : QStringLiteral(":/Field_Icon_Alert")));
    m_statusIcon->show();
}

void SettingsLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (hasAcceptableInput())
        setIcon(None);
}

void SettingsLineEdit::onReturnPressed() { focusNextPrevChild(true); }

bool SettingsLineEdit::inputRefused() const { return m_refusedInput->refused(); }

SettingsRadioButton::SettingsRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent)
{
    setFont(CommonGui::font(CommonGui::Regular12));
    setStyleSheet(QStringLiteral("QRadioButton { spacing: 8px; color: %1 }QRadioButton::disabled { color: %2 "
                                 "}QRadioButton::indicator { width: 18px; height: 18px; "
                                 "}QRadioButton::indicator::unchecked { image: url(:/Radio); "
                                 "}QRadioButton::indicator::checked { image: url(:/Radio_Active); "
                                 "}QRadioButton::indicator::checked::disabled { image: url(:/Radio_Active_Disabled); "
                                 "}QRadioButton::indicator::unchecked::disabled { image: url(:/Radio_Disabled); "
                                 "}QRadioButton::indicator::unchecked::hover { image: url(:/Radio_Hover); }")
                      .arg(P::toHtmlQString(P::kWinterSkyGray), P::toHtmlQString(P::kWinterSkyGray, 100)));
}

SettingsRadioButton::SettingsRadioButton(QWidget* parent) : SettingsRadioButton(QString(), parent) {}

SettingsCheckBox::SettingsCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    setFont(CommonGui::font(CommonGui::Regular12));
    setStyleSheet(QStringLiteral("QCheckBox { spacing: 8px; color: %1 }QCheckBox::disabled { color: %4 "
                                 "}QCheckBox::indicator { width: %2px; height: %3px; margin-top: 2px; margin-left: "
                                 "1px;}QCheckBox::indicator::unchecked { image: url(:/Checkbox); "
                                 "}QCheckBox::indicator::checked { image: url(:/Checkbox_Active); "
                                 "}QCheckBox::indicator::checked::disabled { image: url(:/Checkbox_Active_Disabled); "
                                 "}QCheckBox::indicator::unchecked::disabled { image: url(:/Checkbox_Disabled); "
                                 "}QCheckBox::indicator::unchecked::hover { image: url(:/Checkbox_Hover); }")
                      .arg(P::toHtmlQString(P::kWinterSkyGray))
                      .arg(18)
                      .arg(18)
                      .arg(P::toHtmlQString(P::kWinterSkyGray, 100)));
}

SettingsCheckBox::SettingsCheckBox(QWidget* parent) : SettingsCheckBox(QString(), parent) {}

SettingsComboBoxDelegate::SettingsComboBoxDelegate(QAbstractItemDelegate* wrapped, QObject* parent)
    : QItemDelegate(parent), m_wrapped(wrapped)
{
}

namespace {
bool isSeparator(const QModelIndex& index)
{
    return index.data(Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}
} // namespace

void SettingsComboBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    if (isSeparator(index))
        painter->fillRect(option.rect.adjusted(1, 2, -1, -2), P::kWolfGray);
    else
        m_wrapped->paint(painter, option, index);
}

QSize SettingsComboBoxDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (isSeparator(index))
        return QSize(0, 5);
    return m_wrapped->sizeHint(option, index);
}

SettingsComboBox::SettingsComboBox(QWidget* parent, ComboWidth width) : QComboBox(parent)
{
    static const QString kStyleSheet = QStringLiteral(
        "QComboBox {\tborder: 1px solid %4;\tborder-radius: 4px;\tcolor: %1;"
        "\tbackground: qlineargradient(x1:0, y1:0, x2:0 , y2:1, stop: 0 #FFFFFF, stop: 1.0 #F1F1F1);}"
        "QComboBox:disabled {\tborder: 1px solid %5;\tcolor: %2;}"
        "QComboBox::drop-down {\tsubcontrol-position: top right;\twidth: 15px;\tborder: none;}"
        "QComboBox::down-arrow {\tmargin-right: 7px;\timage: url(:/Dropdown_Arrow);}"
        "QComboBox::down-arrow:disabled {\timage: url(:/Dropdown_Arrow_Disabled);}"
        "QComboBox::indicator:checked {\timage: url(:/Tick);\tpadding-left: 3px;\tbackground: transparent;}"
        "QComboBox QAbstractItemView::item {\tbackground: white;\theight:22px;\tpadding-left:25px;}"
        "QComboBox QAbstractItemView::item:selected {\tbackground: %3;}"
        "QComboBox QAbstractItemView::item:disabled {\tcolor: %2;}");
    setStyleSheet(kStyleSheet.arg(P::toHtmlQString(P::kWinterSkyGray), P::toHtmlQString(P::kWinterSkyGray, 100),
                                  P::toHtmlQString(P::kBonesGray), P::toHtmlQString(P::kWolfGray),
                                  P::toHtmlQString(P::kWolfGray, 100)));
    setFixedSize(int(width), 27);
    setFont(CommonGui::font(CommonGui::Regular12));
    setFocusPolicy(Qt::NoFocus);
    view()->setItemDelegate(new SettingsComboBoxDelegate(view()->itemDelegate(), this));
}

void SettingsComboBox::setIndexEnabled(int index, bool enabled)
{
    auto* m = qobject_cast<QStandardItemModel*>(model());
    if (!m)
        return;
    QStandardItem* item = m->item(index, 0);
    if (!item)
        return;
    item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
}

void SettingsComboBox::wheelEvent(QWheelEvent* event)
{
    if (hasFocus())
        QComboBox::wheelEvent(event);
    else
        event->ignore();
}

ImageGroupButton::ImageGroupButton(const QPixmap& pixmap, bool plain, QWidget* parent) : QFrame(parent), m_plain(plain)
{
    build(pixmap, QString());
}

ImageGroupButton::ImageGroupButton(const QPixmap& pixmap, const QString& caption, bool plain, QWidget* parent)
    : QFrame(parent),
      m_checkedColour(withAlpha(P::kRaincloudGray, 255)),
      m_uncheckedColour(withAlpha(P::kRaincloudGray, 127)),
      m_disabledColour(withAlpha(P::kWinterSkyGray, 100)),
      m_plain(plain)
{
    build(pixmap, caption);
}

void ImageGroupButton::build(const QPixmap& pixmap, const QString& caption)
{
    m_button = new FlatImageButton(pixmap, this);
    m_button->setCheckable(true);
    setImage(pixmap);
    connect(m_button, &QAbstractButton::toggled, this, &ImageGroupButton::onToggled);
    auto* layout = new TightVBoxLayout(this);
    layout->addWidget(m_button, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    if (!caption.isEmpty()) {
        layout->addSpacing(8);
        m_caption = new QLabel(caption, this);
        m_caption->setTextFormat(Qt::PlainText);
        m_caption->setFont(CommonGui::font(CommonGui::Semibold13));
        m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        layout->addWidget(m_caption, 0, Qt::AlignHCenter | Qt::AlignBottom);
    }
    setMaximumSize(layout->sizeHint());
    updatePalette(m_button->isChecked());
}

void ImageGroupButton::setImage(const QPixmap& pixmap)
{
    QPixmap normal = pixmap, hover = pixmap, checked = pixmap;
    if (!m_plain && !pixmap.isNull()) {
        normal = CommonGui::createTransparentIcon(pixmap, CommonGui::Opacity30);
        hover = CommonGui::createTransparentIcon(pixmap, CommonGui::Opacity75);
        checked = CommonGui::createTransparentIcon(pixmap, CommonGui::Opacity100);
    }
    setImages(normal, hover, checked);
}

void ImageGroupButton::setImages(const QPixmap& image, const QPixmap& hoverImage, const QPixmap& checkedImage)
{
    m_button->setImage(image);
    m_button->setHoverImage(hoverImage);
    m_button->setCheckedImage(checkedImage);
    const double ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    m_button->setFixedSize(int(image.width() / ratio), int(image.height() / ratio));
}

void ImageGroupButton::onToggled(bool checked)
{
    if (m_caption && !m_plain)
        updatePalette(checked);
}

void ImageGroupButton::updatePalette(bool checked)
{
    if (!m_caption)
        return;
    QPalette p = m_caption->palette();
    p.setColor(QPalette::WindowText, (m_plain || checked) ? m_checkedColour : m_uncheckedColour);
    p.setColor(QPalette::Disabled, QPalette::WindowText, m_disabledColour);
    m_caption->setPalette(p);
}

SettingsBookmarkButton::SettingsBookmarkButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setStyleSheet(QStringLiteral("QPushButton {\tbackground-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 "
                                 "#FFFFFF, stop:1 %1);\tborder: 1px solid %2; border-radius: 4px;\tcolor: %3;}")
                      .arg(P::toHtmlQString(P::kMilkGray), P::toHtmlQString(P::kWolfGray),
                           P::toHtmlQString(P::kWinterSkyGray)) +
                  QStringLiteral("QPushButton:pressed {\tbackground-color: %1;}").arg(P::toHtmlQString(P::kMilkGray)));
    setFont(CommonGui::font(CommonGui::Regular12));
    setFlat(true);
    setFixedSize(145, 24);
    auto* arrow = new QLabel(this);
    arrow->setStyleSheet(QStringLiteral("QLabel { background-color: transparent; }"));
    arrow->setPixmap(GetHighDpiPixmapIfRequired(QStringLiteral(":/Dropdown_Arrow")));
    arrow->move(129, 8);
}

void SettingsAlertAndResponse::setAlarmed(bool alarmed, const QString& text)
{
    if (!alert)
        return;
    QPalette p = alert->palette();
    p.setColor(QPalette::WindowText, alarmed ? P::kAccentColour : P::kWinterSkyGray);
    alert->setPalette(p);
    alert->setFont(CommonGui::font(alarmed ? CommonGui::Semibold13 : CommonGui::Regular13));
    alert->setText(text);
    if (response)
        response->setVisible(alarmed);
}

/*
 * Draws the card shown over the main window for one device, along with the parts it is made of.
 * ProductCardBase covers the window and centres a body in it; ProductCard fills that body with a
 * painted header above a stack of pages, of which one shows at a time. Status pages, separators,
 * the scroll area and the firmware row are building blocks for those pages and report clicks by
 * signal. Names, versions and status messages are shown as plain text, so markup in them is not
 * interpreted.
 */
#include "ProductCard.h"

#include "CardButtons.h"
#include "CommonGui.h"
#include "HighDpiPixmap.h"
#include "SetupColourPalette.h"
#include "SettingsWidgets.h"
#include "TightLayouts.h"
#include "VisibleDevice.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>

namespace {

using P = ColourPalette;
// The header and the firmware row place their children by fixed x values that count on this width.
const int kBodyWidth = 620;

// Style for the card and all its descendants. The first rule paints every widget white, so a child
// that wants another background must set its own. The nine arguments fill %1 to %9 in order; a
// changed marker needs its argument moved too.
QString cardStyleSheet()
{
    return QStringLiteral(
               "QWidget { background: white; }#productCardBackground { background: %1; }#productCardBody { "
               "border-width: 10; border-radius: 10; }#productCardBottom { border-width: 10; "
               "border-bottom-left-radius: 10; border-bottom-right-radius: 10; }QMenu:item { background-color: white; "
               "color: %2; }QMenu:item:disabled { color: %3; }QMenu:item:selected { background-color: %4; "
               "}QMessageBox QLabel { color: black; selection-color: white; selection-background-color: blue; "
               "}QMessageBox QPushButton {\tbackground-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %5, "
               "stop:1 %6);\tborder: 1px solid %7; border-radius: 4px;\tcolor: %8;\tmin-width: 80px;}QMessageBox "
               "QPushButton:pressed {\tbackground-color: %9;}")
        .arg(P::toHtmlQString(P::kNightskyGray, 150), P::toHtmlQString(Qt::black),
             P::toHtmlQString(Qt::black, P::kDisabledAlpha), P::toHtmlQString(P::kBonesGray),
             P::toHtmlQString(P::kMilkGray), P::toHtmlQString(P::kBonesGray), P::toHtmlQString(P::kWolfGray),
             P::toHtmlQString(P::kWinterSkyGray), P::toHtmlQString(P::kBonesGray));
}

// Arrows and page areas are shrunk to nothing, which leaves only the handle. Its width of 7
// matches the size given to the overlay bar in CardScrollArea::resizeEvent.
const char* const kScrollBarStyle =
    "QScrollBar:vertical {\tborder: 0px; background: rgba(0, 0, 0, 0); margin: 0px; padding: 0px;}"
    "QScrollBar::handle:vertical {\tbackground: rgba(128, 128, 128, 128); margin: 0px; margin-top: 4px; "
    "margin-bottom: 4px;\twidth: 7px; min-height: 40px; border-radius: 3px;}"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical, QScrollBar::add-page:vertical,"
    "QScrollBar::sub-page:vertical, QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical {\theight: 0px; "
    "width: 0px; border: 0px; background: none;}";

} // namespace

ProductCardBase::ProductCardBase(QMainWindow* mainWindow)
    : QFrame(mainWindow->window()), m_body(new QWidget(this))
{
    // Closing destroys the card, so it must be created with new, and pointers to it are no longer
    // valid once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("productCardBackground"));
    m_body->setObjectName(QStringLiteral("productCardBody"));
    setStyleSheet(cardStyleSheet());
    resizeToMainWindow();
    mainWindow->installEventFilter(this);
}

void ProductCardBase::closeWithWindow() { close(); }

// Leaves 20 free above and below the body: in a 1000 x 700 window it is 620 x 660 at (190, 20).
void ProductCardBase::resizeToMainWindow()
{
    const QWidget* top = window();
    const int w = top->width();
    const int h = top->height();
    setFixedSize(w, h);
    m_body->setFixedSize(kBodyWidth, h - 40);
    m_body->move((w - kBodyWidth) / 2, 20);
}

bool ProductCardBase::eventFilter(QObject* watched, QEvent* event)
{
    // Only the window's resize matters here; the event itself goes on to the window.
    if (watched == window() && event->type() == QEvent::Resize)
        resizeToMainWindow();
    return QFrame::eventFilter(watched, event);
}

ElidedLabel::ElidedLabel(const QString& text, QFont font, QColor colour, QWidget* parent) : QLabel(parent)
{
    // Plain text also keeps the width measured in paintEvent true to what is drawn.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    const QFontMetrics m(font());
    // Text that fits is left to QLabel, which respects the alignment. Longer text is drawn here
    // with an ellipsis, from the top left, since a default QTextOption is used.
    if (m.horizontalAdvance(text()) <= contentsRect().width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    // The painter does not take the label's text colour by itself, so it is read from the palette.
    p.setPen(palette().color(QPalette::WindowText));
    const QString shown = m.elidedText(text(), Qt::ElideRight, width(), Qt::TextShowMnemonic);
    p.drawText(QRectF(0, 0, width(), height()), shown, QTextOption());
}

CardHeader::CardHeader(VisibleDevice* device, QColor, QWidget* parent)
    : QWidget(parent),
      m_modelLabel(new ElidedLabel(device->modelName(), CommonGui::font(CommonGui::Semibold26), P::kWebOrange, this)),
      m_nameLabel(new ElidedLabel(device->deviceName(), CommonGui::font(CommonGui::Regular15), P::kBonesGray, this)),
      m_iconLabel(new QLabel(this)),
      m_secret(new SecretButton(this))
{
    setFixedSize(kBodyWidth, 100);
    // Overrides the white background of the card style, which would otherwise cover the painted
    // gradient behind the labels.
    setStyleSheet(QStringLiteral("background-color: transparent"));
    m_modelLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_modelLabel->setFixedSize(328, 44);
    m_modelLabel->move(29, 22);
    m_nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_nameLabel->move(30, 54);
    m_iconLabel->setAlignment(Qt::AlignRight);
    // Sets the final label widths and the icon, so the labels and their fonts must be ready by
    // now.
    display(device);
    m_secret->setFixedSize(20, 20);
    // Sits in the top right corner: 600 + 20 is the full header width.
    m_secret->move(600, 0);
    connect(m_secret, &SecretButton::secretClick, this, &CardHeader::showEasterEgg);
}

// Can be called again for changed device data. It resets texts, icon and widths each time, so an
// icon may appear or vanish between calls.
void CardHeader::display(VisibleDevice* device)
{
    m_modelLabel->setText(device->modelName());
    m_nameLabel->setText(device->deviceName());
    const QPixmap icon = device->cardConnectionIcon();
    if (icon.isNull()) {
        m_iconLabel->hide();
        // Without an icon both texts may use the full width less a margin of 30 on each side.
        m_modelLabel->setFixedWidth(width() - 60);
        m_nameLabel->setFixedWidth(width() - 60);
        return;
    }
    const int w = icon.width();
    m_iconLabel->setPixmap(icon);
    m_iconLabel->setFixedWidth(w + 10);
    // Keeps 31 free on the right: an icon 20 wide gives a label of 30 at x 559, and the model name
    // then gets 529.
    m_iconLabel->move(width() - (w + 10) - 31, 35);
    m_iconLabel->show();
    m_modelLabel->setFixedWidth(m_iconLabel->x() - 30);
    // As wide as the name, but at most 318 less the icon: with an icon 40 wide, a name of 150
    // keeps 150 and one of 400 is cut to 278.
    m_nameLabel->setFixedWidth(qMin(318 - w, QFontMetrics(m_nameLabel->font()).horizontalAdvance(device->deviceName())));
}

void CardHeader::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height() - 1;
    QPainterPath path;
    // Outline with the top corners rounded at radius 8 and square lower corners, which meet the
    // pages below. Each arc begins where the line before it ends; angles run anticlockwise from
    // three o'clock.
    path.moveTo(0, 8);
    path.lineTo(0, h);
    path.lineTo(w, h);
    path.lineTo(w, 8);
    path.arcTo(QRectF(w - 16, 0, 16, 16), 0, 90);
    path.lineTo(8, 0);
    path.arcTo(QRectF(0, 0, 16, 16), 90, 90);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(72, 72, 72));
    g.setColorAt(0.0329, QColor(51, 51, 51));
    g.setColorAt(1, QColor(23, 23, 23));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(62, 62, 62), 2));
    p.setBrush(g);
    p.drawPath(path);
    p.setPen(QColor(108, 108, 108));
    // Drawn last, so that this lighter line lies over the outline's bottom edge.
    p.drawLine(0, h, w, h);
}

ProductCard::ProductCard(VisibleDevice* device, QMainWindow* mainWindow, QColor accentColour)
    : ProductCardBase(mainWindow),
      m_header(new CardHeader(device, accentColour, body())),
      m_pages(new QStackedWidget(body()))
{
    m_pages->setObjectName(QStringLiteral("productCardBottom"));
    // The layout belongs to the body, not the card, so the veil around the body stays uncovered.
    auto* layout = new TightVBoxLayout(body());
    layout->addWidget(m_header);
    layout->addWidget(m_pages);
    connect(m_header, &CardHeader::showEasterEgg, this, &ProductCard::onShowProductEasterEgg);
}

// The stack takes ownership of the page. The index returned is not needed by showPage, which goes
// by pointer.
int ProductCard::addPage(QWidget* page) { return m_pages->addWidget(page); }
// The page must have been added with addPage before.
void ProductCard::showPage(QWidget* page) { m_pages->setCurrentWidget(page); }
QString ProductCard::droppedEditsNotice(const QStringList& settings)
{
    //: %1 lists the settings, as their rows name them
    return tr("The connection was lost before these edits were saved, and they were dropped: %1.")
        .arg(settings.join(QStringLiteral(", ")));
}

void ProductCard::keepDroppedEdits(const QStringList& settings)
{
    m_droppedEdits += settings;
    // Keeps the first of equal names: "Port" followed by "Address", "Port" leaves "Port",
    // "Address".
    m_droppedEdits.removeDuplicates();
}

// Hands out the collected notice once: the list is cleared, so a second call returns an empty
// string until more edits are kept.
QString ProductCard::takeDroppedEditsNotice()
{
    if (m_droppedEdits.isEmpty())
        return QString();
    const QString notice = droppedEditsNotice(m_droppedEdits);
    m_droppedEdits.clear();
    return notice;
}

void ProductCard::refreshHeader(VisibleDevice* device) { m_header->display(device); }

void ProductCard::onShowProductEasterEgg()
{
    // As a child of the card the box takes on the QMessageBox rules of the card style.
    QMessageBox box(this);
    box.setTextFormat(Qt::PlainText);
    box.setText(tr("No device specific details"));
    box.exec();
}

// Shares its object name with the page stack, so the style rule with the rounded lower corners
// applies to both.
StatusPage::StatusPage(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("productCardBottom")); }

ConnectingStatusPage::ConnectingStatusPage(QWidget* parent)
    : StatusPage(parent),
      m_busyButton(new BusyButton(this)),
      m_messageLabel(CommonGui::label(CommonGui::Regular13, P::kWinterSkyGray, this)),
      m_cancel(new CardPushButton(tr("Cancel"), this, 114, 25))
{
    m_busyButton->setBusy(true);
    // Clicking the busy button cancels just as the Cancel button does.
    connect(m_busyButton, &QAbstractButton::clicked, this, &ConnectingStatusPage::connectionCancelled);
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setAlignment(Qt::AlignHCenter);
    setMessage(QString());
    auto* row1 = new TightHBoxLayout;
    // The stretches on both sides keep the busy button and message centred together as the message
    // changes length.
    row1->addStretch();
    row1->addWidget(m_busyButton);
    row1->addSpacing(20);
    row1->addWidget(m_messageLabel);
    row1->addStretch();
    connect(m_cancel, &QAbstractButton::clicked, this, &ConnectingStatusPage::connectionCancelled);
    auto* row2 = new TightHBoxLayout;
    row2->addStretch();
    row2->addWidget(m_cancel);
    row2->addStretch();
    auto* layout = new TightVBoxLayout(this);
    layout->addStretch();
    layout->addLayout(row1);
    layout->addSpacing(20);
    layout->addLayout(row2);
    layout->addStretch();
}

// An empty message brings back the default text, which is also how the constructor sets it.
void ConnectingStatusPage::setMessage(QString message)
{
    m_messageLabel->setText(message.isEmpty() ? tr("Connecting...") : message);
}

NeedingFirmwareUpdateStatusPage::NeedingFirmwareUpdateStatusPage(QWidget* parent) : StatusPage(parent)
{
    QLabel* label = CommonGui::label(CommonGui::Regular13, P::kWinterSkyGray, this);
    label->setText(tr("This device needs updating"));
    label->setAlignment(Qt::AlignHCenter);
    auto* layout = new TightVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(label);
    layout->addStretch();
}

CardSeparator::CardSeparator(QColor colour, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget { background: %1; }").arg(P::toHtmlQString(colour)));
}

CardSeparatorDark::CardSeparatorDark(QWidget* parent) : CardSeparator(P::kBonesGray, parent) {}
CardSeparatorLight::CardSeparatorLight(QWidget* parent) : CardSeparator(P::kMilkGray, parent) {}

// Lays a thin bar of its own over the content, so that scrolling takes no width from it. The
// built-in bar is kept hidden but remains the source of range, page step and position.
CardScrollArea::CardScrollArea(QWidget* parent) : QScrollArea(parent), m_overlayBar(new QScrollBar(Qt::Vertical, this))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollBarStyle));
    m_overlayBar->setStyleSheet(QString::fromLatin1(kScrollBarStyle));
    // The two bars drive each other. This does not loop, because setValue emits nothing when the
    // value is unchanged.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_overlayBar, &QScrollBar::setValue);
    connect(m_overlayBar, &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    m_overlayBar->hide();
}

// Copies the limits of the hidden bar to the visible one. It has to run after each change of the
// content or viewport size, or the handle would show an old range.
void CardScrollArea::rescaleScrollBar()
{
    QScrollBar* own = verticalScrollBar();
    m_overlayBar->setRange(own->minimum(), own->maximum());
    m_overlayBar->setPageStep(own->pageStep());
    // Without a content widget the bar stays hidden.
    m_overlayBar->setVisible(widget() && widget()->height() > viewport()->height());
}

void CardScrollArea::resizeEvent(QResizeEvent* event)
{
    // The base class goes first so that the built-in bar has its new range before it is copied.
    QScrollArea::resizeEvent(event);
    m_overlayBar->setFixedSize(7, height());
    // A bar 7 wide at width - 11 leaves 4 free on the right.
    m_overlayBar->move(width() - 11, 0);
    rescaleScrollBar();
}

// QScrollArea installs itself as filter on the widget given to setWidget, so the content's layout
// changes arrive here.
bool CardScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        // The content takes its new size first, since rescaleScrollBar compares its height with
        // the viewport's.
        widget()->adjustSize();
        rescaleScrollBar();
        // Handled completely here; the event goes no further.
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

// Builds one line with the current version, or two when an update is available, the upper one
// offering it. All is fixed at construction, so new versions need a new row. The incompatible flag
// counts only together with updateAvailable.
FirmwareUpdateRow::FirmwareUpdateRow(QString currentVersion, QString availableVersion, bool updateAvailable,
                                     bool incompatible, QWidget* parent)
    : QFrame(parent)
{
    if (currentVersion.isEmpty())
        currentVersion = tr("Unknown");
    if (availableVersion.isEmpty())
        availableVersion = tr("Unknown");
    // Makes a fixed-width label owned by this row and returns it, so that the caller can name it.
    auto caption = [&](const QString& text, const QColor& colour, int x, int y, int width, Qt::Alignment align) {
        QLabel* l = CommonGui::label(CommonGui::Regular12, colour, this);
        l->setTextFormat(Qt::PlainText);
        l->setText(text);
        l->setAlignment(align);
        l->setFixedWidth(width);
        l->move(x, y);
        return l;
    };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    if (updateAvailable) {
        // Captions end at 30 + 160 = 190, right-aligned, and the values begin at 214.
        caption(tr("Available Software Version:"), P::kWinterSkyGray, 30, 7, 160, right)
            ->setObjectName(QStringLiteral("availableCaption"));
        // An incompatible version gets a warning instead of the button, so updateFirmware cannot
        // be triggered from this row.
        if (incompatible) {
            caption(tr("%1").arg(availableVersion), P::kAccentColour, 214, 7, 476, left)
                ->setObjectName(QStringLiteral("availableVersion"));
            auto* icon = new QLabel(this);
            icon->setObjectName(QStringLiteral("incompatibleIcon"));
            icon->setPixmap(GetHighDpiPixmapIfRequired(QStringLiteral(":/Field_Icon_Alert")));
            icon->move(254, 7);
            caption(tr("This software is not compatible with your device."), P::kAmapolaRed, 284, 7, 336, left)
                ->setObjectName(QStringLiteral("incompatibleMessage"));
        } else {
            caption(tr("%1 is available for update").arg(availableVersion), P::kAccentColour, 214, 7, 476, left)
                ->setObjectName(QStringLiteral("availableVersion"));
            // Created after the version label, whose width reaches under it, so the button lies on
            // top and receives the clicks.
            auto* update = new CardPushButton(tr("Update Now"), this, 114, 25);
            update->setObjectName(QStringLiteral("updateNow"));
            update->move(476, 3);
            connect(update, &QAbstractButton::clicked, this, &FirmwareUpdateRow::updateFirmware);
        }
    }
    // With an update line above, the current version moves down by one line height of 31, from 7
    // to 38; the total height below doubles from 31 to 62 to match.
    const int y = updateAvailable ? 38 : 7;
    caption(updateAvailable ? tr("Device Software Version:") : tr("Software Version:"), P::kWinterSkyGray, 30, y, 160,
            right)
        ->setObjectName(QStringLiteral("versionCaption"));
    auto* version = new SettingsLabel(this);
    version->setObjectName(QStringLiteral("currentVersion"));
    version->setTextFormat(Qt::PlainText);
    version->setText(currentVersion);
    version->setAlignment(left);
    version->setFixedWidth(385);
    version->move(214, y);
    setFixedHeight(updateAvailable ? 62 : 31);
}

#include "HostWidgets.h"

#include "AppSettingsStore.h"
#include "CardButtons.h"
#include "CommonGui.h"
#include "DeviceList.h"
#include "HighDpiPixmap.h"
#include "ScreenFit.h"
#include "VisibleDevice.h"
#include "SetupColourPalette.h"
#include "TightLayouts.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalMapper>

// --- AboutBox --------------------------------------------------------------------------------

namespace {
constexpr int kAboutWidth = 286;
constexpr int kAboutHeight = 288;
constexpr int kAboutTallHeight = 313;
} // namespace

AboutBox::AboutBox(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint)
{
    setFixedSize(kAboutWidth, kAboutHeight);
    ScreenFit::keepInside(this);
    QPalette p = palette();
    p.setBrush(QPalette::All, QPalette::Window, QBrush(ColourPalette::kMilkGray));
    setPalette(p);
    setAutoFillBackground(true);
}

void AboutBox::setTitle(const QString& title)
{
    m_title = title;
    const QFontMetrics metrics(CommonGui::font(CommonGui::Light21));
    m_tall = metrics.boundingRect(title).width() > width() - 60;
    setFixedSize(kAboutWidth, m_tall ? kAboutTallHeight : kAboutHeight);
}

void AboutBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int d = m_tall ? 25 : 0;
    if (!m_icon.isNull()) {
        const int x = int((w - m_icon.width() / m_icon.devicePixelRatio()) * 0.5);
        painter.drawPixmap(x, 52, m_icon);
    }
    if (!m_title.isEmpty()) {
        painter.setPen(Qt::black);
        painter.setFont(CommonGui::font(CommonGui::Light21));
        painter.drawText(QRect(QPoint(30, 126), QPoint(w - 31, h - 136)), Qt::AlignCenter | Qt::TextWordWrap, m_title);
    }
    painter.setPen(ColourPalette::kWinterSkyGray);
    painter.setFont(CommonGui::font(CommonGui::Regular13));
    painter.drawText(QRect(QPoint(0, 166 + d), QPoint(w - 1, 185 + d)), Qt::AlignCenter,
                     QObject::tr("Version %1").arg(m_version));
    painter.setPen(ColourPalette::kWolfGray);
    painter.drawLine(30, 204 + d, w - 31, 204 + d);
    // The rights notice under the line.
    painter.setPen(ColourPalette::kWinterSkyGray);
    painter.setFont(CommonGui::font(CommonGui::Regular11));
    const QString year = m_year.isEmpty() ? QString() : m_year + QLatin1Char(' ');
    painter.drawText(QRect(QPoint(20, 214 + d), QPoint(w - 21, h - 20)), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     QObject::tr("Copyright \u00a9 %1Corvane Design.\nAll rights reserved.").arg(year));
}

void AboutBox::mousePressEvent(QMouseEvent*) { accept(); }

void AboutBox::focusOutEvent(QFocusEvent*) { accept(); }

bool AboutBox::event(QEvent* event)
{
    // Another window taking over closes the box as losing the focus does.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        accept();
    return QDialog::event(event);
}

// --- DialogLineEdit --------------------------------------------------------------------------

DialogLineEdit::DialogLineEdit(QWidget* parent) : QLineEdit(parent)
{
    const QString sheet =
        QStringLiteral("QLineEdit { border: 1px solid white; border-radius: 4px; color: %1; background-color: %2; "
                       "padding-bottom: 2px; padding-left: %7px; margin-left: 0px; }QLineEdit:focus { border: 1px "
                       "solid %3; background-color: %4; margin-left: 0px; }QLineEdit:disabled { color: %5; "
                       "background-color: %6; margin-left: 1px; }")
            .arg(ColourPalette::toHtmlQString(ColourPalette::kWinterSkyGray),
                 ColourPalette::toHtmlQString(ColourPalette::kMilkGray, 150),
                 ColourPalette::toHtmlQString(ColourPalette::kAccentColour),
                 ColourPalette::toHtmlQString(ColourPalette::kAccentColour, 30),
                 ColourPalette::toHtmlQString(ColourPalette::kRaincloudGray, 100),
                 ColourPalette::toHtmlQString(ColourPalette::kMilkGray, 100))
            .arg(6);
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(CommonGui::font(CommonGui::Semibold13));
    setStyleSheet(sheet);
    setFixedHeight(33);
    connect(this, &QLineEdit::returnPressed, this, &DialogLineEdit::onReturnPressed);
}

void DialogLineEdit::onReturnPressed() { focusNextPrevChild(true); }

void DialogLineEdit::paste() { pasteTrimmed(QClipboard::Clipboard); }

void DialogLineEdit::keyPressEvent(QKeyEvent* event)
{
    // Every paste key pastes the clipboard here, Shift+Insert and Ctrl+Shift+Insert too (over
    // selected text the selection would be that text itself); the middle button pastes the
    // selection.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool insertKeys = event->key() == Qt::Key_Insert &&
        (modifiers == Qt::ShiftModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier));
    if (event->matches(QKeySequence::Paste) || insertKeys) {
        pasteTrimmed(QClipboard::Clipboard);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DialogLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && !isReadOnly() && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        pasteTrimmed(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void DialogLineEdit::pasteTrimmed(QClipboard::Mode mode)
{
    // Copied text often carries a line break or blanks around it; a paste of white space alone
    // changes nothing.
    const QString text = QGuiApplication::clipboard()->text(mode).trimmed();
    if (isReadOnly() || text.isEmpty())
        return;
    bool refused = false;
    const QMetaObject::Connection watch =
        connect(this, &QLineEdit::inputRejected, this, [&refused] { refused = true; });
    insert(text);
    disconnect(watch);
    if (refused)
        emit pasteRejected(text);
}

// --- WindowHeader ----------------------------------------------------------------------------

WindowHeader::WindowHeader(QWidget* parent)
    : QWidget(parent), m_title(AppDefaults::headerTitle()), m_logo(GetHighDpiPixmapIfRequired(QStringLiteral(":/Logo")))
{
    setFixedHeight(76);
    setFont(CommonGui::font(CommonGui::Light30));
    const QFontMetrics metrics(font());
    const int w = metrics.horizontalAdvance(m_title);
    const int h = metrics.height();
    const int d = metrics.descent();
    m_titleRect = QRect(QPoint(29, 48 + d - h), QPoint(w + 32, 47 + d));
}

QPoint WindowHeader::logoPosition() const
{
    const qreal ratio = m_logo.isNull() ? 1.0 : m_logo.devicePixelRatio();
    return QPoint(int(width() - m_logo.width() / ratio - 24), int((height() - m_logo.height() / ratio) * 0.5));
}

void WindowHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, ColourPalette::kAsphaltGray);
    gradient.setColorAt(0.5, ColourPalette::kHurricaneGray);
    gradient.setColorAt(1, ColourPalette::kNightskyGray);
    painter.fillRect(rect(), gradient);
    painter.setPen(ColourPalette::kMilkGray);
    painter.setFont(font());
    painter.drawText(m_titleRect, Qt::AlignLeft | Qt::AlignVCenter, m_title);
    if (!m_logo.isNull())
        painter.drawPixmap(logoPosition(), m_logo);
}

// --- CrossMenu -------------------------------------------------------------------------------

CrossMenu::CrossMenu(QWidget* parent) : QMenu(parent), m_mapper(new QSignalMapper(this))
{
    setStyleSheet(QStringLiteral("QMenu { background-color: white; border: 0px transparent; border-radius: 8px; "
                                 "padding-top: 6px; padding-bottom: 6px; margin: 0px; }"
                                 "QMenu::item { background-color: white; color: %1; padding-left: 15px; "
                                 "padding-right: 15px; padding-top: 3px; padding-bottom: 2px; }"
                                 "QMenu::item:selected { background-color: %2; }"
                                 "QMenu::indicator:checked { image: url(:/Tick); }")
                      .arg(ColourPalette::toHtmlQString(ColourPalette::kWinterSkyGray),
                           ColourPalette::toHtmlQString(ColourPalette::kBonesGray)));
    setFont(CommonGui::font(CommonGui::Regular15));
    connect(m_mapper, &QSignalMapper::mappedString, this, &CrossMenu::menuOptionSelected);
}

void CrossMenu::setOptions(const QStringList& options)
{
    clear();
    for (const QString& option : options) {
        QAction* action = addAction(option);
        connect(action, &QAction::triggered, m_mapper, QOverload<>::of(&QSignalMapper::map), Qt::DirectConnection);
        m_mapper->setMapping(action, option);
    }
}

void CrossMenu::raiseMenuAbove(QWidget* widget, QPoint point)
{
    point.ry() -= sizeHint().height();
    popup(widget->mapToGlobal(point));
}

// --- FooterLeftRegion ------------------------------------------------------------------------

FooterLeftRegion::FooterLeftRegion(QFrame* parent)
    : QFrame(parent), m_menu(new CrossMenu(this)), m_crossButton(new FlatImageButton(QStringLiteral(":/Cross"), this)),
      m_secretButton(new SecretButton(this))
{
    connect(m_menu, &CrossMenu::menuOptionSelected, this, &FooterLeftRegion::crossMenuOptionSelected);
    m_crossButton->setHoverImage(QStringLiteral(":/Cross_Hover"));
    m_crossButton->move(40, 0);
    m_crossButton->hide();
    connect(m_crossButton, &QAbstractButton::clicked, this, &FooterLeftRegion::onCrossButtonClicked);
    m_secretButton->setFixedSize(20, 20);
    m_secretButton->move(0, 44);
    connect(m_secretButton, &SecretButton::secretClick, this, &FooterLeftRegion::easterEggClicked);
    setFixedSize(110, 64);
}

void FooterLeftRegion::setCrossMenuOptions(const QStringList& options)
{
    m_options = options;
    m_crossButton->setVisible(!options.isEmpty());
    if (options.size() >= 2)
        m_menu->setOptions(options);
}

void FooterLeftRegion::onCrossButtonClicked()
{
    if (m_options.isEmpty())
        return;
    if (m_options.size() == 1) {
        emit crossMenuOptionSelected(m_options.first());
        return;
    }
    m_menu->raiseMenuAbove(m_crossButton, QPoint(0, -10));
}

// --- DotsWidget ------------------------------------------------------------------------------

DotsWidget::DotsWidget(DeviceList& list, QFrame* parent)
    : QFrame(parent), m_layout(new TightHBoxLayout(this)), m_off(GetHighDpiPixmapIfRequired(QStringLiteral(":/Dot_Off"))),
      m_on(GetHighDpiPixmapIfRequired(QStringLiteral(":/Dot_On"))), m_list(list)
{
    m_layout->setSpacing(6);
    connect(&m_list, &DeviceList::deviceListAdded, this, &DotsWidget::onDeviceListChanged);
    connect(&m_list, &DeviceList::deviceListRemoved, this, &DotsWidget::onDeviceListChanged);
    connect(&m_list, &DeviceList::deviceListSelected, this, &DotsWidget::onDeviceListChanged);
}

void DotsWidget::onDeviceListChanged(VisibleDevice*)
{
    const int n = m_list.numberOfDevice();
    while (m_dots.size() < n)
        addDot();
    while (m_dots.size() > n)
        removeDot();
    updateDisplay();
}

void DotsWidget::addDot()
{
    auto* dot = new FlatImageButton(m_off, this);
    connect(dot, &QAbstractButton::clicked, this, &DotsWidget::onDotClicked);
    m_dots.append(dot);
    m_layout->addWidget(dot);
    checkSingleDot();
}

void DotsWidget::removeDot()
{
    if (m_dots.isEmpty())
        return;
    FlatImageButton* dot = m_dots.takeFirst();
    if (QLayoutItem* item = m_layout->takeAt(0)) {
        if (item->widget())
            item->widget()->hide();
        delete item;
    }
    if (m_selected == dot)
        m_selected = nullptr;
    dot->deleteLater();
    checkSingleDot();
}

void DotsWidget::updateDisplay()
{
    if (m_list.numberOfDevice() < 1)
        return;
    const int index = m_list.getCurrentDeviceIndex();
    m_selected = index >= 0 && index < m_dots.size() ? m_dots.at(index) : nullptr;
    updateDots();
}

void DotsWidget::checkSingleDot()
{
    const bool single = m_dots.size() == 1;
    for (FlatImageButton* dot : m_dots)
        dot->setVisible(!single);
}

void DotsWidget::updateDots()
{
    for (FlatImageButton* dot : m_dots)
        dot->setImage(dot == m_selected ? m_on : m_off);
}

void DotsWidget::onDotClicked()
{
    auto* dot = static_cast<FlatImageButton*>(sender());
    const int index = m_dots.indexOf(dot);
    if (index < 0)
        return;
    m_selected = dot;
    updateDots();
    m_list.setCurrentDevice(index);
}

// --- ViewSelectionBar ------------------------------------------------------------------------

ViewSelectionBar::ViewSelectionBar(QWidget* parent)
    : QFrame(parent), m_gallery(new FlatImageButton(QStringLiteral(":/Gallery"), this)),
      m_list(new FlatImageButton(QStringLiteral(":/List"), this))
{
    auto* layout = new TightHBoxLayout(this);
    m_gallery->setHoverImage(QStringLiteral(":/GalleryHover"));
    m_list->setHoverImage(QStringLiteral(":/ListHover"));
    layout->addWidget(m_gallery);
    layout->addSpacing(20);
    layout->addWidget(m_list);
    setMinimumSize(50, 30);
    connect(m_gallery, &QAbstractButton::clicked, this, &ViewSelectionBar::onGalleryViewSelected);
    connect(m_list, &QAbstractButton::clicked, this, &ViewSelectionBar::onListViewSelected);
}

void ViewSelectionBar::onGalleryViewSelected()
{
    m_activeView = 1;
    emit galleryViewSelected();
}

void ViewSelectionBar::onListViewSelected()
{
    m_activeView = 2;
    emit listViewSelected();
}

// --- WindowFooter ----------------------------------------------------------------------------

WindowFooter::WindowFooter(DeviceList& list, QWidget* parent, bool withViewSelection)
    : QFrame(parent), m_left(new FooterLeftRegion(this)), m_dots(new DotsWidget(list, this)), m_list(list)
{
    QPalette p = palette();
    p.setBrush(QPalette::All, backgroundRole(), QBrush(ColourPalette::kThunderstormGray));
    setPalette(p);
    setAutoFillBackground(true);

    auto* layout = new TightHBoxLayout(this);
    layout->addWidget(m_left);
    layout->addStretch();
    layout->addWidget(m_dots, 0, Qt::AlignTop);
    layout->addStretch();
    if (withViewSelection) {
        m_bar = new ViewSelectionBar(this);
        layout->addWidget(m_bar, 0, Qt::AlignTop);
        layout->addSpacing(40);
        connect(m_bar, &ViewSelectionBar::galleryViewSelected, this, &WindowFooter::galleryViewSelected);
        connect(m_bar, &ViewSelectionBar::listViewSelected, this, &WindowFooter::listViewSelected);
    } else {
        layout->addItem(new QSpacerItem(100, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    }
    connect(&list, &DeviceList::deviceListAdded, this, &WindowFooter::onDeviceListChanged);
    connect(&list, &DeviceList::deviceListRemoved, this, &WindowFooter::onDeviceListChanged);
    connect(&list, &DeviceList::deviceListSelected, this, &WindowFooter::onDeviceListChanged);
    connect(m_left, &FooterLeftRegion::crossMenuOptionSelected, this, &WindowFooter::crossMenuOptionSelected);
    connect(m_left, &FooterLeftRegion::easterEggClicked, this, &WindowFooter::easterEggClicked);
    updateDisplay();
}

void WindowFooter::onDeviceListChanged(VisibleDevice*) { updateDisplay(); }

bool WindowFooter::dotsFollowDisplay() const { return !m_bar || m_bar->getActiveView() == 1; }

void WindowFooter::updateDisplay()
{
    if (!m_list.getCurrentDevice()) {
        if (dotsFollowDisplay())
            m_dots->hide();
        if (m_bar)
            m_bar->hide();
        emit galleryViewSelected();
        return;
    }
    if (m_bar)
        m_bar->show();
    if (dotsFollowDisplay())
        m_dots->show();
}

void WindowFooter::showDots() { m_dots->show(); }

void WindowFooter::hideDots() { m_dots->hide(); }

void WindowFooter::setCrossMenuOptions(const QStringList& options) { m_left->setCrossMenuOptions(options); }

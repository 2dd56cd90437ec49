/*
 * Fills and paints two fixed-height bars. The footer's tabs and profile indicator sit in its
 * layout, while the settings button, the indicator strip and the note are placed by hand over it,
 * so resizeEvent() has to adjust the last two. The tab index in Settings is shared state: tab
 * activation writes it and setSwitcher() reads it back. Notes are a list by key, and updateNote()
 * brings the labels and the noteChanged() signal in line with its last entry.
 */
#include "MainHeaderFooter.h"

#include "ColourPalette.h"
#include "ProfileIndicator.h"
#include "Settings.h"
#include "RecordStreamIndicators.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"
#include "SwitcherPixmap.h"
#include "Tabs.h"

#include "VynSwitcherAPI.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

// ---- MainHeader ---------------------------------------------------------------------------------

MainHeader::MainHeader(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(76);

    m_title = new QLabel(QStringLiteral("IXOR Software Control"), this);
    m_title->setFont(SwitcherFont(0, 0, false));
    QPalette palette = m_title->palette();
    palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(ColourPalette::kBonesGrey));
    m_title->setPalette(palette);

    auto* logo = new QLabel(this);
    logo->setPixmap(SwitcherPixmap(QStringLiteral(":/Header_Corvane_logo.png")));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(25, 0, 25, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addStretch();
    layout->addWidget(logo);

    // setFixedHeight() has already made height() 76, so the gradient runs from 1 to 75. It can be
    // built once because the height stays fixed.
    QLinearGradient gradient(0, 1, 0, height() - 1);
    gradient.setColorAt(0, ColourPalette::kGrey5);
    gradient.setColorAt(1, ColourPalette::kBlack3);
    m_background = QBrush(gradient);
}

void MainHeader::paintEvent(QPaintEvent*)
{
    SwitcherPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(m_background);
    // Fills rows 1 to 74 and leaves rows 0 and 75 for the lines drawn below.
    p.drawRect(QRect(0, 1, width(), height() - 2));
    p.setPen(ColourPalette::kGrey4);
    p.drawLines({QLine(0, 0, width(), 0)});
    p.setPen(ColourPalette::kBlack);
    p.drawLines({QLine(0, height() - 1, width(), height() - 1)});
}

// ---- MainFooter ---------------------------------------------------------------------------------

MainFooter::MainFooter(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(50);

    m_profileIndicator = new ProfileIndicator(this);
    connect(m_profileIndicator, &ProfileIndicator::isActiveChanged, this, &MainFooter::onProfileIndicatorIsActiveChanged);

    m_tabs = new Tabs(this);
    // The order of these buttons must match enum Tab: setSwitcher() looks up the camera button
    // with m_tabButtons[CameraTab], and the stored tab index counts the same way.
    m_tabButtons.append(new TabButton(tr("Switcher"), QStringLiteral(":/Footer_Switcher.png"),
                                      QStringLiteral(":/Footer_Switcher_active.png"), m_tabs));
    m_tabButtons.append(new TabButton(tr("Media"), QStringLiteral(":/Footer_Media.png"),
                                      QStringLiteral(":/Footer_Media_active.png"), m_tabs));
    m_tabButtons.append(new TabButton(tr("Audio"), QStringLiteral(":/Footer_Audio.png"),
                                      QStringLiteral(":/Footer_Audio_active.png"), m_tabs));
    m_tabButtons.append(new TabButton(tr("Camera", "camera control tab"), QStringLiteral(":/Footer_Camera.png"),
                                      QStringLiteral(":/Footer_Camera_active.png"), m_tabs));
    for (int i = 0; i < m_tabButtons.size(); ++i)
        m_tabs->insertTab(i, m_tabButtons[i]);
    // Connected after the tabs are in, so nothing emitted while they are inserted can overwrite
    // the stored index.
    connect(m_tabs, &Tabs::tabActivated, Settings::getInstance(), &Settings::setCurrentTabIndex);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(m_tabs);
    layout->addStretch();
    // The negative space cancels the indicator's width, which keeps the tabs centred over the
    // whole footer. At width 1000 with tabs of 400 and an indicator of 100, both stretches get
    // 300, and the indicator ends up at 900 to 1000.
    layout->addSpacing(-m_profileIndicator->width());
    layout->addWidget(m_profileIndicator, 0, Qt::AlignCenter);

    m_settingsButton = new QPushButton(this);
    m_settingsButton->setFocusPolicy(Qt::NoFocus);
    m_settingsButton->setStyleSheet(
        QStringLiteral("QPushButton { border: none; image: url(:/Footer_Settings.png); } "
                       "QPushButton:pressed { image: url(:/Footer_Settings_Push.png); }"));
    m_settingsButton->setGeometry(9, 14, 30, 23);
    connect(m_settingsButton, &QPushButton::clicked, this, &MainFooter::settingsButtonClicked);

    QLinearGradient gradient(0, 2, 0, height() - 2);
    gradient.setColorAt(0, ColourPalette::kGrey5);
    gradient.setColorAt(1, ColourPalette::kBlack3);
    m_background = QBrush(gradient);

    m_indicatorStrip = new QWidget(this);
    // The strip covers the whole footer, so without this it would take the clicks meant for the
    // tabs and the settings button.
    m_indicatorStrip->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* strip = new QHBoxLayout(m_indicatorStrip);
    strip->setContentsMargins(0, 0, 15, 0);
    strip->setSpacing(13);
    strip->addStretch();
    // Adding the indicators to the strip's layout below makes them children of the strip, so they
    // hide with it and event() can find them there.
    m_streamIndicator = new StreamRTMPIndicator(this);
    m_recordIndicator = new RecordAVIndicator(this);
    strip->addWidget(m_streamIndicator, 0, Qt::AlignCenter);
    strip->addWidget(m_recordIndicator, 0, Qt::AlignCenter);
    m_indicatorStrip->resize(size());

    m_note = new QWidget(this);
    m_note->setObjectName(QStringLiteral("footerNote"));
    m_note->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_note->setFocusPolicy(Qt::NoFocus);
    auto* note = new QVBoxLayout(m_note);
    note->setContentsMargins(0, 0, 0, 0);
    note->setSpacing(0);
    const auto noteLabel = [this](SwitcherFontType size, SwitcherFontWeight weight, const QColor& colour) {
        auto* label = new QLabel(m_note);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFocusPolicy(Qt::NoFocus);
        label->setFont(SwitcherFont(size, weight, false));
        QPalette palette = label->palette();
        palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(colour));
        label->setPalette(palette);
        return label;
    };
    m_noteTitle = noteLabel(11, 2, ColourPalette::kRed);
    m_noteText = noteLabel(13, 1, ColourPalette::kSmokeGrey);
    note->addStretch();
    note->addWidget(m_noteTitle);
    note->addWidget(m_noteText);
    note->addStretch();
    m_note->hide();
    placeNote();
}

void MainFooter::showNote(const QString& key, const QString& title, const QString& text)
{
    // Drops an older note with this key, so the new one moves to the end. This also emits
    // noteChanged() for the interim state: with A and B listed, showing A again signals B first
    // and then A.
    hideNote(key);
    m_notes.append({key, title, text});
    updateNote();
}

void MainFooter::hideNote(const QString& key)
{
    // Runs backwards so that a removal does not shift entries still to be checked.
    for (int i = m_notes.size() - 1; i >= 0; --i)
        if (m_notes[i].key == key)
            m_notes.removeAt(i);
    updateNote();
}

// isVisibleTo() ignores whether the footer itself is on screen, so the text can be read while the
// window is hidden.
QString MainFooter::noteTitle() const { return m_note->isVisibleTo(this) ? m_noteTitle->text() : QString(); }

QString MainFooter::noteText() const { return m_note->isVisibleTo(this) ? m_noteText->text() : QString(); }

void MainFooter::updateNote()
{
    if (m_notes.isEmpty()) {
        m_note->hide();
        emit noteChanged(QString(), QString());
        return;
    }
    m_noteTitle->setText(m_notes.last().title);
    m_noteText->setText(m_notes.last().text);
    m_note->show();
    // Emitted last, so a receiver that calls noteTitle() or noteText() already gets the new
    // values.
    emit noteChanged(m_notes.last().title, m_notes.last().text);
}

// Between the settings button and the tabs, which stay centred over the full width.
void MainFooter::placeNote()
{
    const int left = 48;
    // The size hint is current right after a tab is added or removed, while the tabs' width
    // changes only when the layout runs. At width 1000 with tabs of 400, right is 288 and the note
    // is 240 wide; in a narrow window the width stops at 0.
    const int right = (width() - m_tabs->sizeHint().width()) / 2 - 12;
    m_note->setGeometry(left, 2, std::max(0, right - left), height() - 4);
}

QObject* MainFooter::profileIndicator() const { return m_profileIndicator; }

void MainFooter::setSwitcher(IVynSwitcher* switcher)
{
    Settings* settings = Settings::getInstance();
    TabButton* camera = m_tabButtons[CameraTab];
    // A null switcher leaves the set of tabs as it is; the stored tab is still activated and the
    // indicators still receive the null.
    if (switcher) {
        IUnknown* control = nullptr; // the camera-control interface: only its presence counts
        const bool hasCamera =
            switcher->QueryInterface(IID_IVynSwitcherCameraControl, reinterpret_cast<LPVOID*>(&control)) == S_OK &&
            control;
        // A successful QueryInterface() hands over a reference, which has to be given back.
        if (control)
            control->Release();
        const bool shown = m_tabs->indexOfTab(camera) >= 0;
        if (hasCamera && !shown) {
            // Appended behind the other three, the button lands at index 3, which is CameraTab.
            m_tabs->insertTab(m_tabs->count(), camera);
        } else if (!hasCamera && shown) {
            // The stored index must leave the camera tab before the button goes, or activate()
            // below would be given the index of a removed tab.
            if (settings->getCurrentTabIndex() == CameraTab)
                settings->setCurrentTabIndex(SwitcherTab);
            m_tabs->removeTab(camera);
        }
    }
    m_tabs->activate(settings->getCurrentTabIndex());
    placeNote(); // the tabs may have grown or shrunk
    m_streamIndicator->setSwitcher(switcher);
    m_recordIndicator->setSwitcher(switcher);
}

// The strip's indicators and the profile indicator share the right end of the footer, so the strip
// gives way while a profile is active.
void MainFooter::onProfileIndicatorIsActiveChanged(bool active) { m_indicatorStrip->setVisible(!active); }

void MainFooter::paintEvent(QPaintEvent*)
{
    SwitcherPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(m_background);
    // Covers rows 2 to 48 of 50; the lines below fill rows 0, 1 and 49.
    p.drawRect(QRect(0, 2, width(), height() - 3));
    p.setPen(ColourPalette::kGrey4);
    p.drawLines({QLine(0, 1, width(), 1)});
    p.setPen(ColourPalette::kBlack);
    p.drawLines({QLine(0, 0, width(), 0), QLine(0, height() - 1, width(), height() - 1)});
}

// The indicator strip lets the mouse through to the footer, so the footer shows the tool tips
// of the indicators' parts under the pointer.
bool MainFooter::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_indicatorStrip->isVisible()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // The search starts at the strip itself, because childAt() on the footer passes over
        // widgets that let the mouse through.
        QWidget* part = m_indicatorStrip->childAt(m_indicatorStrip->mapFrom(this, help->pos()));
        // Climbs from the innermost widget to the nearest one with a tip, stopping at the strip;
        // if none has one, the event takes its normal course.
        while (part && part != m_indicatorStrip && part->toolTip().isEmpty())
            part = part->parentWidget();
        if (part && part != m_indicatorStrip) {
            QToolTip::showText(help->globalPos(), part->toolTip(), part);
            return true;
        }
    }
    return QWidget::event(event);
}

void MainFooter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_indicatorStrip->resize(size());
    placeNote();
}

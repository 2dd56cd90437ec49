/*
 * Builds the recorder palette and keeps its tabs, status labels and transport controls in step
 * with a list of models. connectToModels throws away the widgets of the previous list and makes
 * one tab, one label and one control per model, tied together by the model's index. From then on
 * signals do the work: controls send requests to their model, and the model's change signals
 * update its control, label and tab. Connection changes also reach the palette itself, which
 * switches between the recorder page and the page shown when nothing is connected.
 */
#include "SidebarWidgetQuadrels.h"

#include "ColourPalette.h"
#include "ScrollContainers.h"
#include "SidebarLabels.h"
#include "SidebarWidgetQuadrelControl.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"
#include "SwitcherPixmap.h"
#include "VynSwitcherCodes.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A resource name from a pattern whose arguments name the state.
QString patternName(const char* pattern) { return QStringLiteral(":/") + QLatin1String(pattern); }

// The first two values are compared with a connection status and the other three with a player
// state, so the two groups must not be mixed.
constexpr uint32_t kConnected = VynFourCC("escd");
constexpr uint32_t kNotConnected = VynFourCC("esnc");
constexpr uint32_t kPlaying = VynFourCC("epsp");
constexpr uint32_t kRecording = VynFourCC("epsr");
constexpr uint32_t kIdle = VynFourCC("epsi");

// Loads each picture on first use and keeps it for later paints. The cache has no lock, so it
// belongs to the GUI thread. Use the returned reference before the next call, since adding an
// entry to a QHash may move the others.
const SwitcherPixmap& overlay(const QString& name)
{
    static QHash<QString, SwitcherPixmap> kPixmaps;
    auto it = kPixmaps.find(name);
    if (it == kPixmaps.end())
        it = kPixmaps.insert(name, SwitcherPixmap(name));
    return it.value();
}

} // namespace

// ---- QuadrelTabButton ---------------------------------------------------------------------------

QuadrelTabButton::QuadrelTabButton(QWidget* parent) : SidebarWidgetPixmapButtonWithText(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kBonesGrey);
    // Must follow the line above: QPalette::All covers the disabled group too and would overwrite
    // this grey.
    pal.setColor(QPalette::Disabled, QPalette::WindowText, ColourPalette::kRaincloudGrey);
    setPalette(pal);
    // The name still holds %1 at this point. Each arg call below fills it in on a copy, so base
    // can be used again for the next state.
    const QString base = patternName("Sidebar_MediaPlayers_Quadrel_tab%1.png");
    setNormalPixmap(SwitcherPixmap(base.arg("Default")), SwitcherPixmap(base.arg("Push")));
    setCheckedPixmap(SwitcherPixmap(base.arg("Active")), SwitcherPixmap(base.arg("Push")));
    setHoverPixmap(SwitcherPixmap(base.arg("Hover")));
    setDisabledPixmap(SwitcherPixmap(base.arg("Disabled")), SwitcherPixmap());
    setUserCheckable(true);
    setCheckable(true);
}

// Any status other than connected disables the tab, which also makes overlays choose the disabled
// icon for an unnamed tab.
void QuadrelTabButton::setConnectionStatus(VynSwitcherQuadrelConnectionStatus status)
{
    setEnabled(status == kConnected);
}

void QuadrelTabButton::setProgramTally(bool tally)
{
    m_programTally = tally;
    update();
}

void QuadrelTabButton::setPreviewTally(bool tally)
{
    m_previewTally = tally;
    update();
}

// Program tally wins over preview, so at most one ring is drawn. With both tallies on, no name,
// and the tab checked but disabled, the result is the red ring followed by VTR_Active_Disabled.
QStringList QuadrelTabButton::overlays() const
{
    QStringList names;
    if (m_programTally)
        names << QStringLiteral(":/Sidebar_MediaPlayers_red_ring.png");
    else if (m_previewTally)
        names << QStringLiteral(":/Sidebar_MediaPlayers_green_ring.png");
    if (text().isEmpty()) {
        if (!isEnabled())
            names << (isChecked() ? QStringLiteral(":/Sidebar_MediaPlayers_VTR_Active_Disabled.png")
                                  : QStringLiteral(":/Sidebar_MediaPlayers_VTR_Disabled.png"));
        else
            names << (isChecked() ? QStringLiteral(":/Sidebar_MediaPlayers_VTR_Active.png")
                                  : QStringLiteral(":/Sidebar_MediaPlayers_VTR_Default.png"));
    }
    return names;
}

void QuadrelTabButton::paintEvent(QPaintEvent* event)
{
    // The base class paints first so that the rings and icons land on top. It also has to finish
    // before the painter below is opened, as a widget can have only one active painter at a time.
    SidebarWidgetPixmapButtonWithText::paintEvent(event);
    const QStringList names = overlays();
    if (names.isEmpty())
        return;
    QPainter p(this);
    for (const QString& name : names)
        p.drawPixmap(0, 0, overlay(name));
}

// ---- PlaybackStateLabel -------------------------------------------------------------------------

PlaybackStateLabel::PlaybackStateLabel(QWidget* parent)
    : QWidget(parent), m_status(kNotConnected), m_state(kIdle), m_icon(new QLabel(this)), m_text(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_icon);
    layout->addWidget(m_text);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(SwitcherFont(13, 2, false));
    m_text->setAlignment(Qt::AlignCenter);
    // The fixed height keeps the row above the tabs from collapsing while the text is empty.
    m_text->setFixedHeight(26);
    updateDisplayText();
}

void PlaybackStateLabel::setConnectionStatus(VynSwitcherQuadrelConnectionStatus status)
{
    m_status = status;
    updateDisplayText();
}

void PlaybackStateLabel::setPlaybackState(VynSwitcherQuadrelPlayerState state)
{
    m_state = state;
    updateDisplayText();
}

void PlaybackStateLabel::setRemoteEnabled(bool enabled)
{
    m_remote = enabled;
    updateDisplayText();
}

void PlaybackStateLabel::setActiveStorageMedia(int32_t index)
{
    // Index 0 is a valid medium. Only a negative index, such as -1, counts as having no disk.
    m_hasDisk = index >= 0;
    updateDisplayText();
}

// Works out text, colour and icon afresh from the four stored values, so the setters may be called
// in any order. When not connected, no branch runs and both text and icon name stay empty.
void PlaybackStateLabel::updateDisplayText()
{
    QString text;
    QString icon;
    QPalette pal = m_text->palette();
    auto colour = [&](const QColor& c) { pal.setColor(QPalette::All, QPalette::WindowText, c); };
    auto tr = [](const char* s, const char* d) { return QCoreApplication::translate("PlaybackStateLabel", s, d); };
    const char* labelText = "sidebar quadrel status label text";
    if (m_status == kConnected) {
        // The order of the tests is the priority. Without remote access the label says LOCAL even
        // during a recording, and a recorder that records or plays never gets as far as the disk
        // test. Example: connected, remote on, idle and index -1 falls through to NO MEDIA, while
        // index 0 gives READY.
        if (!m_remote) {
            text = tr("LOCAL", labelText);
            colour(ColourPalette::kYellow);
        } else if (m_state == kRecording) {
            // The second string is part of the translation key. It differs from the one used for
            // the other texts, so REC needs its own catalogue entry.
            text = tr("REC", "sidebar quadrel status text");
            colour(ColourPalette::kProgramRed);
            icon = QStringLiteral(":/Sidebar_MediaPlayers_Quadrel_tabStatus_Rec.png");
        } else if (m_state == kPlaying) {
            text = tr("PLAY", labelText);
            colour(ColourPalette::kWhite);
            icon = QStringLiteral(":/Sidebar_MediaPlayers_Quadrel_tabStatus_Play.png");
        } else if (m_hasDisk) {
            text = tr("READY", labelText);
            colour(ColourPalette::kFoggyGrey);
        } else {
            text = tr("NO MEDIA", labelText);
            colour(ColourPalette::kFoggyGrey);
        }
    }
    const SwitcherPixmap pixmap = icon.isEmpty() ? SwitcherPixmap() : SwitcherPixmap(icon);
    m_iconName = icon;
    m_icon->setPixmap(pixmap);
    // A hidden label takes no room in the layout, so the text is centred alone when there is no
    // icon. Testing the pixmap and not the name also hides the label if the picture fails to load.
    m_icon->setVisible(!pixmap.isNull());
    m_text->setText(text);
    m_text->setPalette(pal);
}

// ---- SidebarWidgetQuadrels ----------------------------------------------------------------------

SidebarWidgetQuadrels::SidebarWidgetQuadrels(QWidget* parent, SidebarTimeSource* timeSource)
    : SidebarWidgetBase(parent), m_timeSource(timeSource)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_border = new SidebarWidgetBorder(this, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the palette's size to its layout's size hint, so it grows and shrinks with its content
    // and the user can't resize it. resizeEvent passes each new size on to a graphics scene.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_pages = new ResizableStackedWidget(this);
    m_pages->setFixedWidth(304);
    layout->addWidget(m_pages);

    auto* page0 = new QWidget(m_pages);
    // Row 0 takes the status labels, row 2 the tabs and row 3 the stack of controls. The tabs and
    // labels are added later by connectToModels.
    m_grid = new QGridLayout(page0);
    m_grid->setContentsMargins(1, 2, 1, 1);
    m_grid->setVerticalSpacing(0);
    m_grid->setHorizontalSpacing(4);
    m_group = new QButtonGroup(page0);
    m_group->setExclusive(true);
    m_controls = new ResizableStackedWidget(page0);
    m_grid->addWidget(m_controls, 3, 0, 1, -1);
    // The clicked button's id is used directly as the page index, so a tab's id must equal the
    // position of its control in m_controls.
    connect(m_group, &QButtonGroup::idClicked, m_controls, &QStackedWidget::setCurrentIndex);
    m_pages->addWidget(page0);

    auto* page1 = new QWidget(m_pages);
    auto* none = new QVBoxLayout(page1);
    none->setContentsMargins(0, 35, 0, 24);
    none->setAlignment(Qt::AlignCenter);
    auto* icon = new QLabel(page1);
    icon->setPixmap(SwitcherPixmap(QStringLiteral(":/Settings_quadrel_Disabled.png")));
    none->addWidget(icon, 0, Qt::AlignCenter);
    none->addSpacing(8);
    auto tr = [](const char* s) { return QCoreApplication::translate("SidebarWidgetQuadrels", s, "quadrel sidebar"); };
    auto* title = new QLabel(tr("No Quadrel Detected"), page1);
    title->setObjectName(QStringLiteral("noQuadrelTitle"));
    title->setFont(SwitcherFont(7, 2, false));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kBonesGrey);
    title->setPalette(titlePalette);
    title->setFixedHeight(25);
    title->setAlignment(Qt::AlignCenter);
    none->addWidget(title, 0, Qt::AlignCenter);
    none->addSpacing(2);
    auto* hint = new QLabel(tr("Connect a Corvane Design Quadrel"), page1);
    hint->setObjectName(QStringLiteral("noQuadrelHint"));
    hint->setFont(SwitcherFont(9, 2, false));
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kFoggyGrey);
    hint->setPalette(hintPalette);
    hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    none->addWidget(hint);
    m_pages->addWidget(page1);
    // Page 1 is the "nothing connected" page. It stays up until playerConnectionChanged finds a
    // connected recorder.
    m_pages->setCurrentIndex(1);
}

// Sorts by id, which is the model index, so that the result doesn't depend on the order in which
// the group lists its buttons. The cast holds because connectToModels adds only QuadrelTabButton
// objects to this group.
QList<QuadrelTabButton*> SidebarWidgetQuadrels::tabs() const
{
    QList<QuadrelTabButton*> out;
    for (QAbstractButton* b : m_group->buttons())
        out << static_cast<QuadrelTabButton*>(b);
    std::sort(out.begin(), out.end(), [this](QuadrelTabButton* a, QuadrelTabButton* b) {
        return m_group->id(a) < m_group->id(b);
    });
    return out;
}

// Reads the labels from the grid and not from the child list, which gives them in column order.
// Columns start at 1 because column 0 is an empty margin.
QList<PlaybackStateLabel*> SidebarWidgetQuadrels::statusLabels() const
{
    QList<PlaybackStateLabel*> out;
    for (int c = 1; c <= m_models.size(); ++c)
        if (QLayoutItem* item = m_grid->itemAtPosition(0, c))
            if (auto* l = qobject_cast<PlaybackStateLabel*>(item->widget()))
                out << l;
    return out;
}

// Returns null for an index out of range, as QStackedWidget::widget then gives null and
// qobject_cast passes it through.
SidebarWidgetQuadrelControl* SidebarWidgetQuadrels::control(int index) const
{
    return qobject_cast<SidebarWidgetQuadrelControl*>(m_controls->widget(index));
}

// Rebuilds everything for the new list, so pointers obtained earlier from tabs, statusLabels or
// control are dangling afterwards. The models themselves are neither owned nor deleted here.
void SidebarWidgetQuadrels::connectToModels(QList<SidebarModelQuadrel*> models)
{
    // Cuts only the links from the old models to the palette, which outlives this call. Without
    // it, a model present in both lists would be connected twice. Links to the old controls,
    // labels and tabs end when those objects are deleted below.
    for (SidebarModelQuadrel* old : m_models)
        if (old)
            disconnect(old, nullptr, this, nullptr);
    m_models = models;
    while (QWidget* w = m_controls->widget(0)) {
        // removeWidget takes the page out of the stack but doesn't delete it, hence the explicit
        // delete. The loop ends when widget(0) returns null.
        m_controls->removeWidget(w);
        delete w;
    }
    // The grid moved the labels under its own page when they were added, so they are no longer
    // direct children. findChildren searches the whole tree and still finds them.
    for (PlaybackStateLabel* l : findChildren<PlaybackStateLabel*>())
        delete l;
    for (QAbstractButton* b : m_group->buttons()) {
        m_grid->removeWidget(b);
        m_group->removeButton(b);
        delete b;
    }
    // QGridLayout keeps stretch and minimum width for columns that have become empty. This must
    // run while m_columns still holds the old count: going from 4 recorders to 2, it clears
    // columns 0 to 5, and otherwise columns 3 to 5 would keep their old settings and push the tabs
    // off centre.
    for (int c = 0; c <= m_columns + 1; ++c) {
        m_grid->setColumnStretch(c, 0);
        m_grid->setColumnMinimumWidth(c, 0);
    }
    m_columns = models.size();
    m_grid->removeWidget(m_controls);
    // The control stack spans the tab columns and the two margins. With 2 recorders the tabs are
    // in columns 1 and 2, the margins are columns 0 and 3, and the span is 4. Equal stretch on
    // both margins centres the tabs.
    m_grid->addWidget(m_controls, 3, 0, 1, m_columns + 2);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(m_columns + 1, 1);

    using M = SidebarModelQuadrel;
    using C = SidebarWidgetQuadrelControl;
    // The index i is at once the tab id, the page in m_controls and, plus one, the grid column. It
    // matches the page because the stack was emptied above and controls are added in the same
    // order.
    for (int i = 0; i < models.size(); ++i) {
        M* model = models[i];
        const int column = i + 1;
        connect(model, &M::connectionStatusChanged, this, &SidebarWidgetQuadrels::playerConnectionChanged);
        auto* control = new C(model, m_controls, m_timeSource);
        m_controls->addWidget(control);
        // Requests run from control to model here, and the connections after them bring the
        // model's reports back. A new model property needs a line in the second group to be shown.
        connect(control, &C::clipSelected, model, &M::setCurrentClip);
        connect(control, &C::playButtonClicked, model, &M::play);
        connect(control, &C::recordButtonClicked, model, &M::record);
        connect(control, &C::stopButtonClicked, model, &M::stop);
        connect(control, &C::previousButtonClicked, model, &M::previousClip);
        connect(control, &C::nextButtonClicked, model, &M::nextClip);
        connect(control, &C::shuttleSpeedChanged, model, &M::setShuttleSpeed);
        connect(control, &C::jogOccurred, model, &M::jog);
        connect(control, &C::loopedPlaybackToggled, model, &M::setLoopedPlayback);
        connect(control, &C::singleClipPlaybackToggled, model, &M::setSingleClipPlayback);
        connect(model, &M::playerControllableChanged, control, &C::setPlayerControllable);
        connect(model, &M::connectionStatusChanged, control, &C::setConnectionStatus);
        connect(model, &M::activeStorageMediaChanged, control, &C::setActiveStorageMedia);
        connect(model, &M::clipListChanged, control, &C::setClipList);
        connect(model, &M::currentClipChanged, control, &C::setCurrentClip);
        connect(model, &M::currentClipTimeChanged, control, &C::setCurrentClipTime);
        connect(model, &M::recordTimeChanged, control, &C::setRecordTime);
        connect(model, &M::playerStateChanged, control, &C::setPlayerState);
        connect(model, &M::shuttleSpeedChanged, control, &C::setShuttleSpeed);
        connect(model, &M::loopedPlaybackChanged, control, &C::setLoopedPlayback);
        connect(model, &M::singleClipPlaybackChanged, control, &C::setSingleClipPlayback);
        connect(model, &M::clipInfoChanged, control, &C::setClipInfo);

        m_grid->setColumnStretch(column, 0);
        // The parent given here is temporary, since addWidget moves the label, and later the tab,
        // to the page that holds the grid.
        auto* label = new PlaybackStateLabel(this);
        m_grid->addWidget(label, 0, column, Qt::AlignCenter);
        connect(model, &M::connectionStatusChanged, label, &PlaybackStateLabel::setConnectionStatus);
        connect(model, &M::playerStateChanged, label, &PlaybackStateLabel::setPlaybackState);
        connect(model, &M::remoteAccessEnabledChanged, label, &PlaybackStateLabel::setRemoteEnabled);
        connect(model, &M::activeStorageMediaChanged, label, &PlaybackStateLabel::setActiveStorageMedia);

        auto* tab = new QuadrelTabButton(this);
        m_group->addButton(tab, i);
        m_grid->setColumnMinimumWidth(column, tab->width() + 4);
        m_grid->addWidget(tab, 2, column, Qt::AlignCenter);
        connect(model, &M::nameChanged, tab, &QAbstractButton::setText);
        connect(model, &M::programTalliedChanged, tab, &QuadrelTabButton::setProgramTally);
        connect(model, &M::previewTalliedChanged, tab, &QuadrelTabButton::setPreviewTally);
        connect(model, &M::connectionStatusChanged, tab, &QuadrelTabButton::setConnectionStatus);

        // Signal to signal: one control's change is broadcast by the palette and the next line
        // delivers it to each control. All clip lists therefore open and close together, and
        // switching tabs keeps the same layout.
        connect(control, &C::clipListPanelOpened, this, &SidebarWidgetQuadrels::openAllClipListPanels);
        connect(this, &SidebarWidgetQuadrels::openAllClipListPanels, control, &C::openClipListPanel);
    }
    if (QAbstractButton* first = m_group->button(0))
        first->click();
}

// Looks at all models and not just the one that changed, so losing one recorder of three keeps
// page 0 while another is connected. Null entries are skipped, and an empty list gives page 1.
void SidebarWidgetQuadrels::playerConnectionChanged()
{
    bool any = false;
    for (SidebarModelQuadrel* m : m_models)
        any = any || (m && m->getConnectionStatus() == kConnected);
    m_pages->setCurrentIndex(any ? 0 : 1);
}

void SidebarWidgetQuadrels::resizeEvent(QResizeEvent* event)
{
    SidebarWidgetBase::resizeEvent(event);
    // The proxy exists only when the palette is embedded in a graphics scene; otherwise this is
    // null. Setting minimum and maximum to the same size makes the proxy follow the palette
    // exactly when a clip list opens or closes.
    if (QGraphicsProxyWidget* proxy = graphicsProxyWidget()) {
        proxy->setMinimumSize(size());
        proxy->setMaximumSize(size());
    }
}

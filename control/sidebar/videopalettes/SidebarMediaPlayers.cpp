/*
 * Drives media players from a palette that has one block of transport buttons and a media box for
 * each model. A model flattens the pool's clips and stills into one list, m_sources, whose
 * positions are the indices of the media box. Button presses become calls on the player, and the
 * buttons change when the switcher reports back through the callbacks. Name changes are gathered
 * by a timer before the list is sent again. The palette rebuilds its blocks in connectToModels,
 * and a flush of the models afterwards fills them with current values.
 */
#include "SidebarMediaPlayers.h"

#include "APIMediaPlayer.h"
#include "ColourPalette.h"
#include "LineWidgets.h"
#include "SidebarControls.h"
#include "SidebarLabels.h"
#include "SwitcherFont.h"
#include "SwitcherPixmap.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

// ---- model ----------------------------------------------------------------------------------

SidebarModelMediaPlayer::SidebarModelMediaPlayer(int playerNumber, IVynSwitcherMediaPool* pool,
                                                 IVynSwitcherMediaPlayer* player, IVynSwitcherInput* input,
                                                 QObject* parent)
    : QObject(parent), m_playerNumber(playerNumber), m_player(player)
{
    // A child of the model, so the destructor just unbinds it and leaves the deletion to QObject.
    m_input = new APIInputCallback(input, this);
    m_timer = new QTimer(this);
    // Single shot, because one refresh is enough for a burst of changes; scheduleRefreshMediaList
    // starts it again when needed.
    m_timer->setSingleShot(true);
    m_timer->setInterval(kListUpdateDelayMs);

    connect(m_input, &APIInputCallback::shortNameChanged, this, &SidebarModelMediaPlayer::nameChanged);
    connect(m_timer, &QTimer::timeout, this, &SidebarModelMediaPlayer::refreshMediaList);
    // The stills report their slot as int: negative slots are no slot of ours.
    connect(&m_stills, &APIStillsCallback::nameChanged, this, [this](int index, QString name) {
        if (index >= 0)
            onStillNameChanged(uint32_t(index), name);
    });
    connect(&m_stills, &APIStillsCallback::validChanged, this, [this](int index, bool valid) {
        if (index >= 0)
            onStillValidChanged(uint32_t(index), valid);
    });
    // Comes last, since it binds m_stills and may end in becomeInert, which needs the members set
    // up above.
    createAPIObjects(pool);
}

SidebarModelMediaPlayer::~SidebarModelMediaPlayer()
{
    // The player and clip callbacks are created without a parent, so nothing else deletes them.
    // The player's callback goes before m_player gives up the player it was built on.
    delete m_playerCallback;
    m_playerCallback = nullptr;
    qDeleteAll(m_clips);
    m_clips.clear();
    m_timer->stop();
    // Deleting a child also takes it out of its parent's list, so QObject does not delete the
    // timer a second time.
    delete m_timer;
    m_timer = nullptr;
    m_input->setInterface(nullptr);
    m_stills.setInterface(nullptr);
    m_player.reset();
    m_sources.clear();
}

void SidebarModelMediaPlayer::createAPIObjects(IVynSwitcherMediaPool* pool)
{
    if (!m_player) {
        becomeInert();
        return;
    }
    m_playerCallback = new APIMediaPlayerCallback(m_player.get());
    connect(m_playerCallback, &APIMediaPlayerCallback::sourceChanged, this, &SidebarModelMediaPlayer::onSourceChanged);
    connect(m_playerCallback, &APIMediaPlayerCallback::playingChanged, this, &SidebarModelMediaPlayer::playingChanged);
    connect(m_playerCallback, &APIMediaPlayerCallback::atBeginningChanged, this,
            &SidebarModelMediaPlayer::onAtBeginningChanged);
    connect(m_playerCallback, &APIMediaPlayerCallback::loopChanged, this, &SidebarModelMediaPlayer::loopingChanged);

    uint32_t clipCount = 0, stillCount = 0;
    COMPtr<IVynSwitcherStills> stills;
    // The tests run left to right, so a null pool is caught before it is called, and a GetStills
    // that succeeds but yields nothing also ends here.
    if (!pool || pool->GetClipCount(&clipCount) < 0 || pool->GetStills(stills.out()) < 0 || !stills ||
        stills->GetCount(&stillCount) < 0) {
        becomeInert();
        return;
    }
    for (uint32_t i = 0; i < clipCount; ++i) {
        COMPtr<IVynSwitcherClip> clip;
        // One missing clip gives up the whole model. Skipping it would shift the later callbacks,
        // and m_clips[i] has to stay the callback of clip i because the switcher's clip number is
        // used as the position.
        if (pool->GetClip(i, clip.out()) < 0 || !clip) {
            becomeInert();
            return;
        }
        auto* callback = new APIClipCallback;
        connect(callback, &APIClipCallback::nameChanged, this, &SidebarModelMediaPlayer::onClipNameChanged);
        connect(callback, &APIClipCallback::validChanged, this, &SidebarModelMediaPlayer::onClipValidChanged);
        callback->setInterface(clip.get());
        m_clips.append(callback);
    }
    m_stills.setInterface(stills.get());
    m_sources.reserve(int(clipCount + stillCount));
    // Clips come first, then stills, each in slot order. With 2 clips and 20 stills, still 0 sits
    // at position 2 and still 19 at position 21. userChangedMedia and onSourceChanged both depend
    // on this order.
    for (uint32_t i = 0; i < clipCount; ++i)
        m_sources.append(MediaPlayerSource(kVynMediaPlayerSourceTypeClip, i));
    for (uint32_t i = 0; i < stillCount; ++i)
        m_sources.append(MediaPlayerSource(kVynMediaPlayerSourceTypeStill, i));
}

// Leaves a model that can still be called: with no player the user slots and flush return early,
// and with no entries name reports find nothing to change. Deleting a null callback is harmless,
// so this can run at any stage of createAPIObjects.
void SidebarModelMediaPlayer::becomeInert()
{
    m_sources.clear();
    m_player.reset();
    delete m_playerCallback;
    m_playerCallback = nullptr;
    m_stills.setInterface(nullptr);
    qDeleteAll(m_clips);
    m_clips.clear();
}

// The pointers lead into m_sources itself, so writing through them changes the stored entry, and
// they must not be kept across a change to the list. Entries were appended in slot order, so the
// position in the result equals the slot number of that type.
QList<SidebarModelMediaPlayer::MediaPlayerSource*> SidebarModelMediaPlayer::getSources(
    VynSwitcherMediaPlayerSourceType type)
{
    QList<MediaPlayerSource*> out;
    for (MediaPlayerSource& s : m_sources)
        if (s.type == type)
            out.append(&s);
    return out;
}

QString SidebarModelMediaPlayer::mediaLabel(const MediaPlayerSource& entry)
{
    QString word;
    if (entry.type == kVynMediaPlayerSourceTypeClip)
        word = tr("Clip", "media player");
    else if (entry.type == kVynMediaPlayerSourceTypeStill)
        word = tr("Still", "media player");
    // Slots count from 0 and labels from 1: still 4 named Logo reads "Still 5: Logo". The index is
    // widened before the addition so the largest 32-bit value cannot wrap to 0. %L2 writes the
    // number with the locale's digit grouping.
    QString label = QStringLiteral("%1 %L2").arg(word).arg(qulonglong(entry.index) + 1);
    if (!entry.name.isEmpty())
        label += QStringLiteral(": %1").arg(entry.name);
    return label;
}

void SidebarModelMediaPlayer::scheduleRefreshMediaList()
{
    m_timer->setInterval(kListUpdateDelayMs);
    // Starting a running timer restarts it, so the list is sent once the names have been quiet for
    // the whole delay. Thirty names arriving close together cause one refresh instead of thirty.
    m_timer->start();
}

void SidebarModelMediaPlayer::flush()
{
    if (!m_player)
        return;
    m_input->flush();
    m_playerCallback->flush();
    m_stills.flush();
    for (APIClipCallback* clip : m_clips)
        clip->flush();
    // Sends the list at once, after the callbacks have had their turn to update the names, without
    // waiting for the timer.
    refreshMediaList();
}

void SidebarModelMediaPlayer::refreshMediaList()
{
    QStringList labels;
    labels.reserve(m_sources.size());
    for (const MediaPlayerSource& s : m_sources)
        labels << mediaLabel(s);
    emit mediaListChanged(labels);
    // The index follows the labels because the box can select just an entry it already has. This
    // also repeats a selection that was reported while the box was still empty. A negative index
    // means no source is known yet.
    if (m_currentMediaIndex >= 0)
        emit mediaChanged(m_currentMediaIndex);
}

void SidebarModelMediaPlayer::userPressedAtStart()
{
    if (m_player)
        m_player->SetAtBeginning();
}

void SidebarModelMediaPlayer::userPressedPlay()
{
    // The state is read from the player, not from the button, so a button that lags behind cannot
    // send the wrong command. If the read fails, nothing is sent.
    bool playing = false;
    if (m_player && m_player->GetPlaying(&playing) >= 0)
        m_player->SetPlaying(!playing);
}

void SidebarModelMediaPlayer::userPressedLoop()
{
    bool looping = false;
    if (m_player && m_player->GetLoop(&looping) >= 0)
        m_player->SetLoop(!looping);
}

void SidebarModelMediaPlayer::userPressedPrev()
{
    // The step stops on the clip's first frame: nothing is sent before it.
    uint32_t frame = 0;
    // The test for zero also guards the unsigned subtraction: 0 - 1 would ask for frame
    // 4294967295.
    if (m_player && m_player->GetClipFrame(&frame) >= 0 && frame > 0)
        m_player->SetClipFrame(frame - 1);
}

void SidebarModelMediaPlayer::userPressedNext()
{
    // The step stops on the clip's last frame: nothing is sent past it.
    uint32_t frame = 0, type = 0, index = 0, frames = 0;
    // Just a clip has a next frame, and its number has to lie within m_clips before it is used as
    // a position.
    if (!m_player || m_player->GetClipFrame(&frame) < 0 || m_player->GetSource(&type, &index) < 0 ||
        type != kVynMediaPlayerSourceTypeClip || index >= uint32_t(m_clips.size()))
        return;
    IVynSwitcherClip* clip = m_clips[int(index)]->getInterface();
    // frames is tested for zero first, as frames - 1 would wrap around. In a clip of 100 frames,
    // frame 98 steps to 99 and frame 99 sends nothing.
    if (clip && clip->GetFrameCount(&frames) >= 0 && frames > 0 && frame < frames - 1)
        m_player->SetClipFrame(frame + 1);
}

void SidebarModelMediaPlayer::userChangedMedia(int mediaIndex)
{
    // The index comes from the media box and is a position in m_sources. With 2 clips, position 3
    // selects still 1. m_currentMediaIndex is left alone here and moves when the switcher reports
    // the new source to onSourceChanged.
    if (!m_player || mediaIndex < 0 || mediaIndex >= m_sources.size())
        return;
    const MediaPlayerSource& s = m_sources[mediaIndex];
    m_player->SetSource(s.type, s.index);
}

// Turns the switcher's type and slot back into a list position, the reverse of userChangedMedia. A
// slot outside the known range is ignored, so the previous selection stays.
void SidebarModelMediaPlayer::onSourceChanged(VynSwitcherMediaPlayerSourceType type, uint32_t index)
{
    const QList<MediaPlayerSource*> ofType = getSources(type);
    if (index >= uint32_t(ofType.size()))
        return;
    // The probe carries no name, so the lookup needs an equality that compares type and index
    // alone.
    const int p = m_sources.indexOf(MediaPlayerSource(type, ofType[int(index)]->index));
    if (p < 0)
        return;
    m_currentMediaIndex = p;
    emit mediaChanged(p);
    if (type == kVynMediaPlayerSourceTypeStill) {
        // A still has no transport. Returning here spares the reads below, whose values disabled
        // controls would drop.
        emit controlsEnabledChanged(false);
        return;
    }
    if (type != kVynMediaPlayerSourceTypeClip || !m_player)
        return;
    // The enabled state has to go out before the transport values, because setAtBegin and
    // setPlaying ignore what arrives while the controls are disabled.
    if (index < uint32_t(m_clips.size())) {
        IVynSwitcherClip* clip = m_clips[int(index)]->getInterface();
        bool valid = false;
        if (clip && clip->IsValid(&valid) >= 0)
            emit controlsEnabledChanged(valid);
    }
    bool atBeginning = false, playing = false;
    if (m_player->GetAtBeginning(&atBeginning) >= 0)
        emit atBeginChanged(atBeginning);
    if (m_player->GetPlaying(&playing) >= 0)
        emit playingChanged(playing);
}

void SidebarModelMediaPlayer::onAtBeginningChanged(bool isAtBeginning) { emit atBeginChanged(isAtBeginning); }

void SidebarModelMediaPlayer::onStillNameChanged(uint32_t index, QString name)
{
    onSourceNameChanged(kVynMediaPlayerSourceTypeStill, index, name);
}

void SidebarModelMediaPlayer::onClipNameChanged(uint32_t index, QString name)
{
    onSourceNameChanged(kVynMediaPlayerSourceTypeClip, index, name);
}

void SidebarModelMediaPlayer::onSourceNameChanged(VynSwitcherMediaPlayerSourceType type, uint32_t index,
                                                  QString name)
{
    // A name reported before the entries exist finds an empty list and is dropped by the range
    // check.
    const QList<MediaPlayerSource*> ofType = getSources(type);
    if (index >= uint32_t(ofType.size()))
        return;
    ofType[int(index)]->name = name;
    scheduleRefreshMediaList();
}

void SidebarModelMediaPlayer::onClipValidChanged(uint32_t index, bool isValid)
{
    onValidChanged(kVynMediaPlayerSourceTypeClip, index, isValid);
}

void SidebarModelMediaPlayer::onStillValidChanged(uint32_t index, bool isValid)
{
    onValidChanged(kVynMediaPlayerSourceTypeStill, index, isValid);
}

void SidebarModelMediaPlayer::onValidChanged(VynSwitcherMediaPlayerSourceType type, uint32_t index, bool isValid)
{
    const QList<MediaPlayerSource*> ofType = getSources(type);
    // A slot that became invalid loses its name, so its label shrinks from, say, "Clip 2: Intro"
    // to "Clip 2". A slot that became valid gets its name through the name report instead.
    if (index < uint32_t(ofType.size()) && !isValid) {
        ofType[int(index)]->name.clear();
        scheduleRefreshMediaList();
    }
    if (m_currentMediaIndex < 0 || m_currentMediaIndex >= m_sources.size() || !m_player)
        return;
    // Past this point the change concerns the source now selected; other slots must not touch the
    // transport buttons.
    if (!(m_sources[m_currentMediaIndex] == MediaPlayerSource(type, index)))
        return;
    // Stills are left out, since their controls stay disabled whether or not the slot is valid.
    if (type == kVynMediaPlayerSourceTypeClip)
        emit controlsEnabledChanged(isValid);
    // Controls enabled anew follow the player's transport again, as after a change of source.
    bool atBeginning = false, playing = false;
    if (m_player->GetAtBeginning(&atBeginning) >= 0)
        emit atBeginChanged(atBeginning);
    if (type == kVynMediaPlayerSourceTypeClip && m_player->GetPlaying(&playing) >= 0)
        emit playingChanged(playing);
}

// ---- one player's controls ------------------------------------------------------------------

namespace {

SidebarWidgetPixmapButton* makeTransportButton(QWidget* parent, const QString& image)
{
    // Both arguments are filled in one pass, so the %1 inside the second one survives as the place
    // for the state. For "play" the pattern becomes ":/Sidebar_MediaPlayers_MP_play%1.png", and
    // pix("Push") then loads ":/Sidebar_MediaPlayers_MP_playPush.png".
    const QString pattern = QStringLiteral(":/Sidebar_MediaPlayers_MP_%1%2").arg(image, QStringLiteral("%1.png"));
    auto pix = [&](const char* state) { return SwitcherPixmap(pattern.arg(QLatin1String(state))); };
    auto* button = new SidebarWidgetPixmapButton(parent, pix("Default"), true);
    button->setNormalPixmap(pix("Default"), pix("Push"));
    button->setCheckedPixmap(pix("Active"), pix("Push"));
    button->setHoverPixmap(pix("Hover"));
    button->setDisabledPixmap(pix("Disabled"), SwitcherPixmap());
    // The checked look is meant to follow the switcher's reports through setPlaying, setLooping
    // and setAtBegin, not the press itself.
    button->setUserCheckable(false);
    button->setObjectName(image);
    return button;
}

} // namespace

SidebarWidgetMediaPlayerControls::SidebarWidgetMediaPlayerControls(QWidget* parent) : QWidget(parent)
{
    m_name = new SidebarWidgetLabel(QString(), ColourPalette::kBonesGrey, SwitcherFont(7, 2, false),
                                    Qt::AlignRight | Qt::AlignVCenter, this);
    // The name is the switcher's: never read as markup.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFixedWidth(69);
    m_atStart = makeTransportButton(this, QStringLiteral("back_to_start"));
    m_play = makeTransportButton(this, QStringLiteral("play"));
    m_prev = makeTransportButton(this, QStringLiteral("back"));
    m_next = makeTransportButton(this, QStringLiteral("forward"));
    m_loop = makeTransportButton(this, QStringLiteral("loop"));
    m_mediaLabel = new SidebarWidgetLabel(LabelText, this);
    m_mediaLabel->setText(tr("Media:", "media player"));
    m_mediaLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_mediaLabel->setFixedWidth(96);
    m_media = new SidebarWidgetComboBox(this);

    auto* top = new QHBoxLayout;
    // The first button starts at 1 + 69 + 14 = 84, and the stretches share the remaining width
    // between the other four.
    top->setContentsMargins(1, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(m_name);
    top->addSpacing(14);
    top->addWidget(m_atStart);
    for (SidebarWidgetPixmapButton* b : {m_play, m_prev, m_next, m_loop}) {
        top->addStretch();
        top->addWidget(b);
    }
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    bottom->addWidget(m_mediaLabel);
    bottom->addSpacing(10);
    bottom->addWidget(m_media);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 20, 20, 20);
    layout->setSpacing(14);
    layout->addLayout(top);
    layout->addLayout(bottom);

    // The buttons act on pressed, so the command goes out when the mouse goes down and not on
    // release.
    connect(m_atStart, &QAbstractButton::pressed, this, &SidebarWidgetMediaPlayerControls::atStartPressed);
    connect(m_play, &QAbstractButton::pressed, this, &SidebarWidgetMediaPlayerControls::playPressed);
    connect(m_prev, &QAbstractButton::pressed, this, &SidebarWidgetMediaPlayerControls::prevPressed);
    connect(m_next, &QAbstractButton::pressed, this, &SidebarWidgetMediaPlayerControls::nextPressed);
    connect(m_loop, &QAbstractButton::pressed, this, &SidebarWidgetMediaPlayerControls::loopPressed);
    // activated is emitted for a choice by the user, even of the entry already selected, and not
    // for setCurrentIndex.
    connect(m_media, qOverload<int>(&QComboBox::activated), this, &SidebarWidgetMediaPlayerControls::onMediaIndexChanged);
}

void SidebarWidgetMediaPlayerControls::onMediaIndexChanged(int index)
{
    if (index >= 0)
        emit mediaChanged(index);
}

// Enabling also turns on the two step buttons, even during playback. A setPlaying has to follow to
// disable them again, which is why the model sends the playing state after this one.
void SidebarWidgetMediaPlayerControls::setControlsEnabled(bool enabled)
{
    m_controlsEnabled = enabled;
    for (SidebarWidgetPixmapButton* b : {m_atStart, m_play, m_prev, m_next, m_loop})
        b->setEnabled(enabled);
}

void SidebarWidgetMediaPlayerControls::setName(QString name) { m_name->setText(name); }

void SidebarWidgetMediaPlayerControls::setPlaying(bool playing)
{
    // Without this test a report of "not playing" would enable the step buttons while a still is
    // selected.
    if (!m_controlsEnabled)
        return;
    m_play->setChecked(playing);
    m_prev->setEnabled(!playing);
    m_next->setEnabled(!playing);
}

void SidebarWidgetMediaPlayerControls::setLooping(bool looping)
{
    if (m_controlsEnabled)
        m_loop->setChecked(looping);
}

void SidebarWidgetMediaPlayerControls::setAtBegin(bool atBegin)
{
    if (m_controlsEnabled)
        m_atStart->setChecked(atBegin);
}

void SidebarWidgetMediaPlayerControls::setMedia(int mediaIndex)
{
    // Keeps the box from announcing a selection that came from the switcher. The former blocking
    // state is restored instead of plain false, so a block set by a caller survives.
    const bool wasBlocked = m_media->blockSignals(true);
    m_media->setCurrentIndex(mediaIndex);
    m_media->blockSignals(wasBlocked);
}

void SidebarWidgetMediaPlayerControls::setMediaList(QStringList mediaList) { m_media->setItems(mediaList); }

// ---- palette --------------------------------------------------------------------------------

SidebarWidgetMediaPlayers::SidebarWidgetMediaPlayers(QWidget* parent) : SidebarWidgetBase(parent)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedWidth(304);
    m_border = new SidebarWidgetBorder(this, true);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

// Reads the blocks from the layout, so there is no second list to keep in step. The cast skips the
// separators, and the order is that of the models.
QList<SidebarWidgetMediaPlayerControls*> SidebarWidgetMediaPlayers::blocks() const
{
    QList<SidebarWidgetMediaPlayerControls*> out;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto* b = qobject_cast<SidebarWidgetMediaPlayerControls*>(m_layout->itemAt(i)->widget()))
            out.append(b);
    return out;
}

// One less than the number of blocks, as connectToModels puts a line before each block but the
// first: 3 models give 2, none gives 0.
int SidebarWidgetMediaPlayers::separatorCount() const
{
    int n = 0;
    for (int i = 0; i < m_layout->count(); ++i)
        if (qobject_cast<HLineWidget*>(m_layout->itemAt(i)->widget()))
            ++n;
    return n;
}

void SidebarWidgetMediaPlayers::connectToModels(QList<SidebarModelMediaPlayer*> models)
{
    // takeAt hands over the item but deletes neither it nor its widget, so both are deleted here.
    // Deleting a block also ends its connections to the old models, which themselves stay alive.
    // The loop ends when takeAt returns null.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    using M = SidebarModelMediaPlayer;
    using B = SidebarWidgetMediaPlayerControls;
    for (int i = 0; i < models.size(); ++i) {
        M* model = models[i];
        if (i > 0)
            m_layout->addWidget(new HLineWidget(ColourPalette::kHurricaneGrey, this));
        // A new block starts without a name or media list and shows nothing until its model emits
        // again.
        auto* block = new B(this);
        m_layout->addWidget(block);
        connect(block, &B::atStartPressed, model, &M::userPressedAtStart);
        connect(block, &B::loopPressed, model, &M::userPressedLoop);
        connect(block, &B::mediaChanged, model, &M::userChangedMedia);
        connect(block, &B::playPressed, model, &M::userPressedPlay);
        connect(block, &B::prevPressed, model, &M::userPressedPrev);
        connect(block, &B::nextPressed, model, &M::userPressedNext);
        connect(model, &M::controlsEnabledChanged, block, &B::setControlsEnabled);
        connect(model, &M::nameChanged, block, &B::setName);
        connect(model, &M::atBeginChanged, block, &B::setAtBegin);
        connect(model, &M::loopingChanged, block, &B::setLooping);
        connect(model, &M::playingChanged, block, &B::setPlaying);
        connect(model, &M::mediaChanged, block, &B::setMedia);
        connect(model, &M::mediaListChanged, block, &B::setMediaList);
    }
}

/*
 * Shows the fade-to-black controls of one mix-effect block and, on block 0, a strip of downstream
 * keys, and turns button presses into switcher commands. setSwitcher drives it: it drops the old
 * API objects, enumerates the new ones, rebuilds the widgets, connects the two sides and then
 * flushes the callbacks so that the widgets get their first values. Commands run from widget
 * signals through the on...Pressed and on...Change slots to the switcher; state returns through
 * the callback objects, and those reports set the button colours. A keyer's index ties together
 * its interface, its callback, its caption and its DownStreamKey. Paging hides and shows existing
 * keys and is derived from m_tabCount.
 */
#include "DownStreamKeyerView.h"

#include "ColourPalette.h"
#include "SwitcherControlButton.h"
#include "SwitcherControlRateEdit.h"
#include "VynSwitcherAPI.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Deletes a widget, with the overlays of the switching buttons inside it (they live beside
// their buttons, in the buttons' parent).
void deleteWithOverlays(QWidget* widget)
{
    // The layout also holds a spacer, whose item returns a null widget.
    if (!widget)
        return;
    // findChildren searches all levels below the widget but leaves out the widget itself, so a
    // widget that is a button is added separately.
    QList<SwitcherControlButton*> buttons = widget->findChildren<SwitcherControlButton*>();
    if (auto* self = qobject_cast<SwitcherControlButton*>(widget))
        buttons.append(self);
    // The overlays must go first, while the buttons that lead to them still exist. The FTB button
    // sits directly in the view, so its overlay is a sibling that deleting the button alone would
    // leave behind.
    for (SwitcherControlButton* button : buttons)
        delete button->overlay();
    delete widget;
}

} // namespace

// ---- DownStreamKey ------------------------------------------------------------------------------

DownStreamKey::DownStreamKey(int keyIndex, QWidget* parent) : QWidget(parent), m_keyIndex(keyIndex)
{
    // Built top to bottom as TIE, rate, ON AIR, AUTO with no gaps. The widgets are children of
    // this one, so Qt deletes them with it.
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tie = new SwitcherControlButton(tr("TIE", "downstream keyer view"), this);
    m_rate = new SwitcherControlRateEdit(this);
    m_onAir = new SwitcherControlButton(tr("ON\nAIR", "downstream keyer view"), this);
    m_auto = new SwitcherControlButton(tr("AUTO", "downstream keyer view"), this);
    layout->addWidget(m_tie);
    layout->addWidget(m_rate);
    layout->addWidget(m_onAir);
    layout->addWidget(m_auto);
    // Puts the rate field at the bottom of the sibling stack, so a sibling that overlaps its edges
    // is painted over it.
    m_rate->lower();
    // A press is passed on with the key's index and leaves the button's style alone; the colour
    // changes when the switcher's report reaches the on...Changed slots.
    connect(m_tie, &QAbstractButton::pressed, this, [this] { emit tieButtonPressed(m_keyIndex); });
    connect(m_onAir, &QAbstractButton::pressed, this, [this] { emit onAirButtonPressed(m_keyIndex); });
    connect(m_auto, &QAbstractButton::pressed, this, [this] { emit autoButtonPressed(m_keyIndex); });
    connect(m_rate, &SwitcherControlRateEdit::rateChanged, this, [this](int frames) { emit keyRateChanged(m_keyIndex, frames); });
}

void DownStreamKey::onTieChanged(bool on) { m_tie->setStyle(on ? SwitcherControlButton::Yellow : SwitcherControlButton::Clear, false); }

void DownStreamKey::onOnAirChanged(bool on)
{
    m_onAir->setStyle(on ? SwitcherControlButton::Red : SwitcherControlButton::Clear, false);
}

void DownStreamKey::onAutoChanged(bool on) { m_auto->setStyle(on ? SwitcherControlButton::Red : SwitcherControlButton::Clear, false); }

// Receives the configured rate as well as the frames remaining in a transition, so the field shows
// whichever was reported last and can count down.
void DownStreamKey::onRateChanged(int frames) { m_rate->setRate(frames); }

// ---- DownStreamKeyerView ------------------------------------------------------------------------

DownStreamKeyerView::DownStreamKeyerView(int meIndex, QWidget* parent) : QWidget(parent), m_meIndex(meIndex)
{
    setObjectName(QStringLiteral("DownStreamKeyerView"));
    // paintEvent fills the whole rectangle itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_NoSystemBackground);
    m_layout = new QGridLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

DownStreamKeyerView::~DownStreamKeyerView()
{
    // The view lets go of its callbacks here, while the child widgets they signal still exist; the
    // QWidget destructor deletes those widgets afterwards.
    setEnabled(false);
    m_switcher.reset();
    dropAPIObjects();
}

// May be called again to rebind. With null the view is disabled and its API references are
// dropped, but the widgets of the last binding stay in place; commands then find no interface and
// do nothing.
void DownStreamKeyerView::setSwitcher(IVynSwitcher* switcher)
{
    setEnabled(switcher != nullptr);
    m_switcher = COMPtr<IVynSwitcher>(switcher);
    dropAPIObjects();
    if (!switcher)
        return;
    // The order matters: populateButtons makes one key per callback found here,
    // connectKeyCallbacks needs both sides to exist, and the flushes come last because signals
    // emitted before the connections would reach no widget.
    createAPIObjects();
    populateButtons();
    connectKeyCallbacks();
    updateDskLayout(0);
    if (m_ftbCallback)
        m_ftbCallback->flush();
    for (const QSharedPointer<APIDownstreamKeyCallback>& callback : m_dskCallbacks)
        callback->flush();
}

void DownStreamKeyerView::dropAPIObjects()
{
    // Callbacks are released ahead of the interfaces they were constructed with.
    m_ftbCallback.reset();
    m_block.reset();
    m_dskCallbacks.clear();
    m_dskInterfaces.clear();
}

// Makes two passes over the switcher: one to find this view's block, one to count the downstream
// keyers. If m_meIndex lies beyond the last block, m_block stays null and the fade-to-black slots
// do nothing.
void DownStreamKeyerView::createAPIObjects()
{
    m_totalKeyers = 0;
    COMPtr<IVynSwitcherMixEffectBlockIterator> blocks;
    if (m_switcher->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, blocks.outVoid()) == S_OK && blocks) {
        int position = 0;
        IVynSwitcherMixEffectBlock* raw = nullptr;
        while (blocks->Next(&raw) == S_OK && raw) {
            // Adopting takes over the reference that Next returned, so blocks skipped by the
            // continue below are released too.
            auto block = COMPtr<IVynSwitcherMixEffectBlock>::adopt(raw);
            raw = nullptr;
            if (position++ != m_meIndex)
                continue;
            m_ftbCallback.reset(new APIFadeToBlackCallback(block.get()));
            m_block = block;
            APIFadeToBlackCallback* ftb = m_ftbCallback.data();
            // Frames remaining and rate share one slot, as they share one field. The two state
            // signals also share a slot, which reads both flags afresh instead of relying on an
            // argument.
            connect(ftb, &APIFadeToBlackCallback::framesRemainingChanged, this, &DownStreamKeyerView::onFTBRateChanged);
            connect(ftb, &APIFadeToBlackCallback::rateChanged, this, &DownStreamKeyerView::onFTBRateChanged);
            connect(ftb, &APIFadeToBlackCallback::fullyBlackChanged, this, &DownStreamKeyerView::onFTBStateChanged);
            connect(ftb, &APIFadeToBlackCallback::inTransitionChanged, this, &DownStreamKeyerView::onFTBStateChanged);
        }
    }

    COMPtr<IVynSwitcherDownstreamKeyIterator> keys;
    if (m_switcher->CreateIterator(IID_IVynSwitcherDownstreamKeyIterator, keys.outVoid()) != S_OK || !keys)
        return;
    IVynSwitcherDownstreamKey* raw = nullptr;
    int j = 0;
    while (keys->Next(&raw) == S_OK && raw) {
        auto key = COMPtr<IVynSwitcherDownstreamKey>::adopt(raw);
        raw = nullptr;
        // The index counts from 0 in enumeration order, which on block 0 is also the position in
        // m_dskInterfaces and in m_keys. On other blocks this callback is dropped at the end of
        // the pass.
        QSharedPointer<APIDownstreamKeyCallback> callback(new APIDownstreamKeyCallback(key.get(), j++));
        // The count stops at the type's maximum instead of wrapping to 0, which would read as
        // having no keyers. It is kept on all blocks, because calculateWidth uses it even where no
        // keys are shown.
        if (m_totalKeyers < UINT16_MAX)
            ++m_totalKeyers;
        if (m_meIndex == 0) {
            m_dskInterfaces.append(key);
            m_dskCallbacks.append(callback);
        }
    }
}

// Rebuilds the column from nothing, returning to the first page. The pointer lists are emptied
// before the widgets die, so they hold no dangling entries.
void DownStreamKeyerView::populateButtons()
{
    m_tabCount = 0;
    m_pageCount = 0;
    m_keys.clear();
    m_captions.clear();
    // takeAt hands over the item, and deleting an item does not delete its widget, so both are
    // deleted.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        deleteWithOverlays(item->widget());
        delete item;
    }
    m_ftbButton = nullptr;
    m_ftbRate = nullptr;
    // The borders are not layout items, so the loop above does not reach them.
    delete m_keyBorder;
    m_keyBorder = nullptr;
    delete m_ftbBorder;
    m_ftbBorder = nullptr;

    // Next free grid row: 0 without keys, 2 once the caption row and the key row are in place.
    int row = 0;
    const int kept = m_dskCallbacks.size();
    if (m_meIndex == 0 && kept > 0) {
        m_keyBorder = new SwitcherControlBorder(this, this);
        auto* captionRow = new QWidget(this);
        auto* captionLayout = new QHBoxLayout(captionRow);
        captionLayout->setSpacing(0);
        captionLayout->setContentsMargins(0, 0, 0, 0);
        auto* keyRow = new QWidget(this);
        auto* keyLayout = new QHBoxLayout(keyRow);
        keyLayout->setSpacing(0);
        keyLayout->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < kept; ++i) {
            // Captions count from 1 while indexes count from 0: the key with index 0 reads "DSK
            // 1".
            auto* caption = new SwitcherControlLabel(tr("DSK %L1", "downstream keyer view").arg(i + 1), captionRow,
                                                     ColourPalette::kFoggyGrey);
            captionLayout->addWidget(caption, -1, Qt::AlignHCenter);
            m_captions.append(caption);
            auto* key = new DownStreamKey(i, keyRow);
            keyLayout->addWidget(key, -1, Qt::AlignHCenter);
            m_keys.append(key);
        }
        // Starts at column 1 and spans four columns; column 0 is kept as a left margin.
        m_layout->addWidget(captionRow, 0, 1, 1, 4);
        m_layout->addWidget(keyRow, 1, 1, 1, 4);
        m_keyBorder->addWidget(keyRow);
        m_layout->setRowStretch(0, 0);
        m_layout->setRowStretch(1, 0);
        row = 2;
        // Once per strip: rebinding must not make one Tab page twice.
        if (!m_keysConnected) {
            connect(Keyboard::instance(), &Keyboard::globalKeyPressed, this, &DownStreamKeyerView::onGlobalKeyPressed);
            connect(Keyboard::instance(), &Keyboard::globalKeyReleased, this, &DownStreamKeyerView::onGlobalKeyReleased);
            m_keysConnected = true;
        }
        // Rounds up for four keys to a page: 5 keyers give (5 + 3) / 4 = 2 pages. resizeEvent
        // recounts with the real page size, which is 2 when narrow.
        m_pageCount = uint16_t((kept + 3) / 4);
        // These are the same widths that calculateWidth returns, so the two must change together.
        // 122 is room for two keys: 2 * 52 + 18.
        if (m_narrow || m_totalKeyers == 0)
            setFixedWidth(122);
        else
            setFixedWidth(std::min<int>(std::max<int>(m_totalKeyers, kMinNumKeysDisplayed), 4) * 52 + 18);
    }

    // This stretching row takes the spare height and pushes the fade-to-black controls to the
    // bottom. The layout owns the spacer until the next rebuild.
    m_layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), row, 1, 1, 4);
    m_layout->setRowStretch(row, 100);
    ++row;
    auto* caption = new SwitcherControlLabel(
        tr("Fade to Black", "fade to black (do not translate to Japanese due to limited space)"), this,
        ColourPalette::kFoggyGrey);
    m_layout->addWidget(caption, row, 1, 1, 2);
    m_layout->setRowStretch(row, 0);
    ++row;
    m_ftbRate = new SwitcherControlRateEdit(this);
    // onFTBRateChange sends an edited rate to the switcher; onFTBRateChanged, one letter longer,
    // shows a reported one.
    connect(m_ftbRate, &SwitcherControlRateEdit::rateChanged, this, &DownStreamKeyerView::onFTBRateChange);
    m_layout->addWidget(m_ftbRate, row, 1);
    m_ftbButton = new SwitcherControlButton(tr("FTB", "fade to black"), this);
    connect(m_ftbButton, &QAbstractButton::pressed, this, &DownStreamKeyerView::onFTBButtonPressed);
    m_layout->addWidget(m_ftbButton, row, 2);
    m_layout->setRowStretch(row, 0);

    m_layout->setColumnStretch(0, 1);
    m_layout->setColumnMinimumWidth(0, 9);
    // The spacer reaches column 4, so the count is 5: columns 1 to 3 get no stretch and column 4
    // gets 100 against 1 for column 0, taking nearly all spare width.
    const int columns = m_layout->columnCount();
    for (int c = 1; c <= columns - 2; ++c)
        m_layout->setColumnStretch(c, 0);
    m_layout->setColumnStretch(columns - 1, 100);

    m_ftbBorder = new SwitcherControlBorder(this, this);
    m_ftbBorder->addWidget(m_ftbButton);
    m_ftbBorder->addWidget(m_ftbRate);
}

// Runs after populateButtons, on fresh keys and callbacks. Connections of an earlier binding ended
// with the objects they joined, so one press is not delivered twice.
void DownStreamKeyerView::connectKeyCallbacks()
{
    for (const QSharedPointer<APIDownstreamKeyCallback>& callback : m_dskCallbacks) {
        const int index = callback->index();
        if (index < 0 || index >= m_keys.size())
            continue;
        DownStreamKey* key = m_keys[index];
        APIDownstreamKeyCallback* cb = callback.data();
        connect(cb, &APIDownstreamKeyCallback::tieChanged, key, &DownStreamKey::onTieChanged);
        connect(cb, &APIDownstreamKeyCallback::onAirChanged, key, &DownStreamKey::onOnAirChanged);
        connect(cb, &APIDownstreamKeyCallback::autoChanged, key, &DownStreamKey::onAutoChanged);
        connect(cb, &APIDownstreamKeyCallback::rateChanged, key, &DownStreamKey::onRateChanged);
        connect(cb, &APIDownstreamKeyCallback::framesRemainingChanged, key, &DownStreamKey::onRateChanged);
        connect(key, &DownStreamKey::tieButtonPressed, this, &DownStreamKeyerView::onTieButtonPressed);
        connect(key, &DownStreamKey::autoButtonPressed, this, &DownStreamKeyerView::onAutoButtonPressed);
        connect(key, &DownStreamKey::onAirButtonPressed, this, &DownStreamKeyerView::onOnAirButtonPressed);
        connect(key, &DownStreamKey::keyRateChanged, this, &DownStreamKeyerView::onKeyRateChange);
    }
}

// Also records the mode, which changes keysPerPage from now on; the keys shown are repaged at the
// next resize or paging key. Examples when not narrow: 1 keyer gives 2 * 52 + 18 = 122, 3 give
// 174, 4 or more give 226.
uint16_t DownStreamKeyerView::calculateWidth(bool narrow)
{
    m_narrow = narrow;
    if (m_totalKeyers == 0 || narrow)
        return 122;
    return uint16_t(std::min<int>(std::max<int>(m_totalKeyers, kMinNumKeysDisplayed), 4) * 52 + 18);
}

// Yields 0 when there are no keyers and the view is not narrow, which is why callers raise it to
// at least 1 before dividing.
int DownStreamKeyerView::keysPerPage() const { return m_narrow ? 2 : std::min<int>(m_totalKeyers, 4); }

// Shows one page, counted from 0, and hides the rest. With 5 keys at 4 a page, page 1 shows just
// index 4. A page past the end would show nothing, so callers keep it below m_pageCount.
void DownStreamKeyerView::updateDskLayout(int page)
{
    if (m_keys.isEmpty())
        return;
    const int perPage = std::max(1, keysPerPage());
    for (int i = 0; i < m_keys.size(); ++i) {
        m_captions[i]->hide();
        m_keys[i]->hide();
    }
    for (int i = page * perPage; i < (page + 1) * perPage && i < m_keys.size(); ++i) {
        m_captions[i]->show();
        m_keys[i]->show();
    }
}

void DownStreamKeyerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() == 0 || m_keys.isEmpty())
        return;
    const int perPage = std::max(1, keysPerPage());
    // Recounts with the current page size: 5 keys at 2 a page give (5 + 1) / 2 = 3 pages. The
    // modulo below keeps the page in range when the count shrinks.
    m_pageCount = uint16_t((m_keys.size() + perPage - 1) / perPage);
    updateDskLayout(m_tabCount % std::max<int>(1, m_pageCount));
}

void DownStreamKeyerView::onGlobalKeyPressed(VynKey key)
{
    if (m_keys.isEmpty() || m_pageCount == 0)
        return;
    // Holding Shift peeks at another page: page 1 from the first page, the first page from
    // elsewhere. m_tabCount is untouched, so the release can restore the page.
    if (key == VynKeyShift && m_pageCount > 1)
        updateDskLayout(m_tabCount % m_pageCount == 0 ? 1 : 0);
}

void DownStreamKeyerView::onGlobalKeyReleased(VynKey key)
{
    if (m_keys.isEmpty() || m_pageCount == 0)
        return;
    if (key == VynKeyTab) {
        // Tab moves on when released, and the modulo wraps the last page round to the first.
        ++m_tabCount;
        updateDskLayout(m_tabCount % m_pageCount);
    } else if (key == VynKeyShift) {
        updateDskLayout(m_tabCount % m_pageCount);
    }
}

// ---- commands -----------------------------------------------------------------------------------

void DownStreamKeyerView::onTieButtonPressed(int index)
{
    // Covers blocks other than 0 and an unbound view too, since their interface list is empty.
    if (index < 0 || index >= m_dskInterfaces.size())
        return;
    // The toggle starts from the switcher's current value, not from the button's colour, which may
    // lag behind. If the read fails, nothing is written.
    bool tie = false;
    if (m_dskInterfaces[index]->GetTie(&tie) == S_OK)
        m_dskInterfaces[index]->SetTie(!tie);
}

void DownStreamKeyerView::onOnAirButtonPressed(int index)
{
    if (index < 0 || index >= m_dskInterfaces.size())
        return;
    // Read and inverted in the same way as the tie.
    bool onAir = false;
    if (m_dskInterfaces[index]->GetOnAir(&onAir) == S_OK)
        m_dskInterfaces[index]->SetOnAir(!onAir);
}

void DownStreamKeyerView::onAutoButtonPressed(int index)
{
    if (index < 0 || index >= m_dskInterfaces.size())
        return;
    m_dskInterfaces[index]->PerformAutoTransition();
}

void DownStreamKeyerView::onKeyRateChange(int index, int frames)
{
    // Negative values are refused before the cast, where -1 would become 4294967295.
    if (index < 0 || index >= m_dskInterfaces.size() || frames < 0)
        return;
    m_dskInterfaces[index]->SetRate(uint32_t(frames));
}

void DownStreamKeyerView::onFTBButtonPressed()
{
    // Null while no switcher is bound or when the switcher has no block at this index.
    if (m_block)
        m_block->PerformFadeToBlack();
}

void DownStreamKeyerView::onFTBRateChange(int frames)
{
    if (m_block && frames >= 0)
        m_block->SetFadeToBlackRate(uint32_t(frames));
}

// ---- fade-to-black display ----------------------------------------------------------------------

void DownStreamKeyerView::onFTBRateChanged(int frames)
{
    // The field does not exist until the first populateButtons.
    if (m_ftbRate)
        m_ftbRate->setRate(frames);
}

void DownStreamKeyerView::onFTBStateChanged()
{
    if (!m_ftbButton || !m_block)
        return;
    // Both flags are needed for one style, so a failed read leaves the button as it was. During a
    // fade the button is red with false as second argument; once fully black it is red with true.
    bool fullyBlack = false, inTransition = false;
    if (m_block->GetFadeToBlackFullyBlack(&fullyBlack) != S_OK || m_block->GetFadeToBlackInTransition(&inTransition) != S_OK)
        return;
    m_ftbButton->setStyle(fullyBlack || inTransition ? SwitcherControlButton::Red : SwitcherControlButton::Clear, fullyBlack);
}

void DownStreamKeyerView::paintEvent(QPaintEvent*)
{
    {
        // The inner scope ends this painter before the borders draw, as Qt allows one active
        // painter on a widget at a time.
        QPainter painter(this);
        painter.fillRect(rect(), ColourPalette::kBackgroundColour);
    }
    // Null on blocks other than 0 and when there are no downstream keyers, as no key row is built
    // then.
    if (m_keyBorder)
        m_keyBorder->drawOnto(this);
    if (m_ftbBorder)
        m_ftbBorder->drawOnto(this);
}

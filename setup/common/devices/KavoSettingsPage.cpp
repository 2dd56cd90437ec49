#include "KavoSettingsPage.h"

#include "BlockProtocolClient.h"
#include "BlockProtocolDevice.h"
#include "CardButtons.h"
#include "CommonDialog.h"
#include "CardSections.h"
#include "CommonGui.h"
#include "ConnectedDevice.h"
#include "HighDpiPixmap.h"
#include "KavoSettingsSlider.h"
#include "KavoSettingsWidgets.h"
#include "KavoProductCard.h"
#include "PutBackCheck.h"
#include "SettingsPage.h"
#include "SettingsWidgets.h"
#include "SetupColourPalette.h"
#include "TightLayouts.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

namespace {

using P = ColourPalette;

constexpr int kDefaultWaitMs = BlockProtocolClient::kResponseTimeoutMs + KavoSettingsPage::kWaitMarginMs;

// The settings a change name holds: a block of several keys is named by their captions joined.
QStringList captionsOf(const QString& name)
{
    return name.split(QStringLiteral(", "), Qt::SkipEmptyParts);
}

// Of blocks sent in turn, the last of each name: what the device was last asked for.
std::vector<BlockProtocol::Block> lastOfEachName(const QList<BlockProtocol::Block>& blocks)
{
    QHash<QString, BlockProtocol::Block> last;
    for (const BlockProtocol::Block& block : blocks)
        last.insert(QString::fromStdString(block.name()).toUpper(), block);
    return std::vector<BlockProtocol::Block>(last.cbegin(), last.cend());
}

QWidget* lineWidget(QWidget* parent, int x, int y, int width)
{
    auto* line = new QWidget(parent);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("QWidget { background: %1; }").arg(P::toHtmlQString(P::kBonesGray)));
    line->setGeometry(x, y, width, 1);
    return line;
}

} // namespace

// ---- page -------------------------------------------------------------------------------------

KavoSettingsPage::KavoSettingsPage(KavoProductCard* card, std::shared_ptr<ConnectedDevice> device)
    : StatusPage(card), m_device(std::move(device)), m_tabbedPages(new KavoCardTabbedPages(P::kAccentColour, nullptr)),
      m_footer(new CardFooter(nullptr)), m_errorLabel(SettingsPage::createNoticeLabel(nullptr)),
      m_progressLabel(new QLabel(nullptr)),
      m_answerTimer(new QTimer(this)),
      m_disconnectTimer(new QTimer(this))
{
    auto* layout = new TightVBoxLayout(this);
    layout->addWidget(m_tabbedPages);
    layout->addWidget(m_errorLabel);
    m_progressLabel->setTextFormat(Qt::PlainText);
    m_progressLabel->setWordWrap(true);
    m_progressLabel->setFont(CommonGui::font(CommonGui::Regular12));
    m_progressLabel->setContentsMargins(30, 6, 30, 6);
    m_progressLabel->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(P::toHtmlQString(P::kWinterSkyGray)));
    m_progressLabel->hide();
    layout->addWidget(m_progressLabel);
    layout->addWidget(new CardSeparatorDark(nullptr));
    layout->addWidget(m_footer);

    connect(m_tabbedPages, &KavoCardTabbedPages::tabSelected, this, &KavoSettingsPage::settingsTabSelected);
    // Through the virtual operations, so that derived pages' overrides run.
    connect(m_footer, &CardFooter::cancelPressed, this, [this] { onCancelPressed(); });
    connect(m_footer, &CardFooter::savePressed, this, [this] { onSavePressed(); });
    connect(m_footer, &CardFooter::menuOptionPressed, this, &KavoSettingsPage::menuOptionPressed);
    connect(m_footer, &CardFooter::settingsButtonPushed, this, &KavoSettingsPage::settingsButtonPushed);
    setSettingsButtonVisible(false);

    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(kDefaultWaitMs);
    connect(m_answerTimer, &QTimer::timeout, this, &KavoSettingsPage::onAnswersTimedOut);
    m_disconnectTimer->setSingleShot(true);
    m_disconnectTimer->setInterval(kDefaultWaitMs);
    connect(m_disconnectTimer, &QTimer::timeout, this, &KavoSettingsPage::onDisconnectTimedOut);
}

KavoSettingsPage::~KavoSettingsPage()
{
    // Deleted before its close ended (the window's bound): what was not put back is named.
    if (m_closing)
        reportPutBack();
    if (m_device)
        m_device->disconnect(this);
    // The tabs' sections use the device's handlers: they go while the page still holds the device.
    while (!children().isEmpty())
        delete children().first();
}

int KavoSettingsPage::addTab(KavoSettingsTab* tab, QString title, Side side)
{
    const int index = m_tabbedPages->addTab(tab, title, side);
    connect(tab, &KavoSettingsTab::changesSettled, this, &KavoSettingsPage::onTabChangesSettled, Qt::UniqueConnection);
    connect(tab, &KavoSettingsTab::changeRefused, this, [this](const QString& reason) {
        if (m_awaitingAnswers && !m_refusals.contains(reason))
            m_refusals << reason;
    });
    connect(tab, &KavoSettingsTab::refusalMended, this, &KavoSettingsPage::dropRefusal);
    connect(tab, &KavoSettingsTab::changeAnsweredOne, this, [this] {
        if (!m_awaitingAnswers)
            return;
        ++m_saveAnswered;
        updateProgress();
        // Each answer has the protocol's own time-out; the wait starts again with every one.
        m_answerTimer->start();
    });
    return index;
}

void KavoSettingsPage::watchChanges(BlockProtocolClient* client, ChangeNamer namer)
{
    if (!client || !namer)
        return;
    m_client = client;
    connect(client, &BlockProtocolClient::blockQueued, this,
            [this, namer](quint64 serial, const BlockProtocol::Block& block) {
                const QString name = namer(block);
                if (name.isEmpty())
                    return;
                m_watched.insert(serial, name);
                m_watchedBlocks.insert(serial, block);
                if (m_puttingBack) {
                    m_putBackBlocks.insert(serial);
                    m_putBackSent[name] << block;
                } else {
                    for (const QString& caption : captionsOf(name))
                        if (!m_followed.contains(caption))
                            m_followed << caption;
                }
                if (!m_awaitingAnswers)
                    return;
                m_saveBlocks.insert(serial);
                m_saveSent[name] << block;
                // A setting sent as several blocks is one change of the Save.
                if (m_saveOutstanding.value(name) == 0 && !m_applying)
                    ++m_saveTotal;
                ++m_saveOutstanding[name];
                updateProgress();
            });
    connect(client, &BlockProtocolClient::blockReceived, this,
            [this](const BlockProtocol::Block& block) { PutBackCheck::take(m_reported, block); });
    connect(client, &BlockProtocolClient::blockWritten, this, [this](quint64 serial) {
        const auto it = m_watched.constFind(serial);
        if (it == m_watched.constEnd())
            return;
        m_written.insert(serial);
        if (m_awaitingAnswers && !m_handed.contains(it.value()))
            m_handed << it.value();
        // A change (not a put-back) on the device: it may hold it from now on.
        if (!m_putBackBlocks.contains(serial)) {
            QStringList added;
            for (const QString& caption : captionsOf(it.value())) {
                if (!m_mayHold.contains(caption)) {
                    m_mayHold << caption;
                    added << caption;
                }
            }
            if (!added.isEmpty())
                m_addedByBlock.insert(serial, added);
        }
    });
    connect(client, &BlockProtocolClient::blockAnswered, this,
            [this](quint64 serial, const BlockProtocol::Block&, BlockProtocolClient::SendStatus status) {
                const auto it = m_watched.find(serial);
                if (it == m_watched.end())
                    return;
                const QString name = it.value();
                m_watched.erase(it);
                m_watchedBlocks.remove(serial);
                m_saveBlocks.remove(serial);
                const bool written = m_written.remove(serial);
                const QStringList added = m_addedByBlock.take(serial);
                if (m_putBackBlocks.remove(serial)) {
                    if (status == BlockProtocolClient::Ack) {
                        m_putBackFailed.removeAll(name);
                        m_putBackRefused.removeAll(name);
                        // The device holds what the card found again.
                        for (const QString& caption : captionsOf(name))
                            m_mayHold.removeAll(caption);
                    } else {
                        QStringList& list = status == BlockProtocolClient::Nak ? m_putBackRefused : m_putBackFailed;
                        if (!list.contains(name))
                            list << name;
                    }
                } else if (status == BlockProtocolClient::Nak) {
                    // Refused: the device holds what it held before this change.
                    for (const QString& caption : added)
                        m_mayHold.removeAll(caption);
                } else if (m_puttingBack && status == BlockProtocolClient::Timeout && written
                           && !m_putBackFailed.contains(name)) {
                    // An edit the device may hold, its answer lost with the connection.
                    m_putBackFailed << name;
                }
                if (m_closing) {
                    // Each block has the protocol's own time-out: the wait starts again with every
                    // answer, so a put-back queued behind a slow one is not cut short.
                    if (m_disconnectTimer->isActive())
                        m_disconnectTimer->start();
                    emit closeProgressed();
                }
                // A change withdrawn by Cancel (NotSent) is no refusal: the Cancel's report names it.
                QString refusal;
                if (status == BlockProtocolClient::Nak)
                    //: %1 names the setting, as its row does
                    refusal = tr("The device refused the change of %1.").arg(name);
                else if (status == BlockProtocolClient::Timeout && written)
                    refusal = tr("The device did not answer the change of %1.").arg(name);
                else if (status == BlockProtocolClient::Timeout)
                    refusal = tr("The change of %1 was not sent: the connection ended first.").arg(name);
                // The connection ended before the device answered: a later page names it with
                // the edits dropped.
                if (status == BlockProtocolClient::Timeout && !m_awaitingAnswers && !m_closing
                    && !m_lostChanges.contains(name))
                    m_lostChanges << name;
                if (m_awaitingAnswers) {
                    auto add = [&name](QStringList& list) {
                        if (!list.contains(name))
                            list << name;
                    };
                    if (status == BlockProtocolClient::Ack)
                        add(m_taken);
                    else
                        add(m_missed);
                    if (status == BlockProtocolClient::Nak)
                        add(m_refused);
                    if (status == BlockProtocolClient::Timeout) {
                        m_lostDuringSave = true;
                        if (written)
                            add(m_unknown);
                    }
                    // One line per setting: the first block's failure tells it.
                    if (!refusal.isEmpty()) {
                        if (m_named.contains(name))
                            refusal.clear();
                        else
                            m_named << name;
                    }
                    const auto outstanding = m_saveOutstanding.find(name);
                    if (outstanding != m_saveOutstanding.end() && --outstanding.value() == 0)
                        ++m_saveAnswered;
                } else if (m_reportPending && status == BlockProtocolClient::Nak && !m_refused.contains(name)) {
                    // Connected again after a lost Save: a change of it sent again (the rest of a
                    // setting of several blocks) that the device refuses; the report says so.
                    m_refused << name;
                }
                onChangeAnswered(refusal);
                reportAfterReconnect();
            });
}

int KavoSettingsPage::changesInFlight() const
{
    int count = m_watched.size();
    for (int i = 0; i < numTabs(); ++i) {
        if (KavoSettingsTab* tab = getTab(i))
            count += tab->changesInFlight();
    }
    return count;
}

void KavoSettingsPage::onChangeAnswered(const QString& refusal)
{
    if (!m_awaitingAnswers) {
        // A change made outside Save (a live control): its control shows the device's value again.
        // Connected again after a lost Save, the report to come says what the device holds.
        if (!refusal.isEmpty() && !m_closing) {
            qWarning("KavoSettingsPage: %s", qPrintable(refusal));
            // What stopped the last Save stays on show above it: those fields still hold edits
            // the device does not have.
            const QString note = tr("%1 The device's value is shown again.").arg(refusal);
            if (!m_reportPending)
                showError(m_failure.isEmpty() ? note : m_failure + QLatin1Char('\n') + note);
        }
        return;
    }
    if (!refusal.isEmpty() && !m_refusals.contains(refusal))
        m_refusals << refusal;
    updateProgress();
    m_answerTimer->start();
    onTabChangesSettled();
}

void KavoSettingsPage::updateProgress()
{
    if (!m_awaitingAnswers || m_applying) {
        m_progressLabel->hide();
        return;
    }
    const int answered = qMin(m_saveAnswered, m_saveTotal);
    if (m_cancelRequested)
        m_progressLabel->setText(tr("Cancelling: the changes not yet sent are stopped; waiting for the device to "
                                    "answer those already handed to it..."));
    else
        m_progressLabel->setText(tr("Saving: %1 of %2 changes answered by the device...").arg(answered).arg(m_saveTotal));
    m_progressLabel->show();
}

int KavoSettingsPage::numTabs() const { return m_tabbedPages->numTabs(); }
KavoSettingsTab* KavoSettingsPage::getTab(int index) const { return m_tabbedPages->getTab(index); }
KavoSettingsTab* KavoSettingsPage::getTab(QString title) const { return m_tabbedPages->getTab(title); }
int KavoSettingsPage::currentTab() const { return m_tabbedPages->currentTab(); }
void KavoSettingsPage::selectTab(int index) { m_tabbedPages->selectTab(index); }
void KavoSettingsPage::showTab(QString title, bool visible) { m_tabbedPages->showTab(title, visible); }

void KavoSettingsPage::setSettingsButtonVisible(bool visible) { m_footer->setSettingsButtonVisible(visible); }
void KavoSettingsPage::setSettingsButtonEnabled(bool enabled) { m_footer->setSettingsButtonEnabled(enabled); }
void KavoSettingsPage::clearMenu() { m_footer->clearSettingsMenu(); }
void KavoSettingsPage::addMenuOption(QString const& text, int id) { m_footer->addSettingsOption(text, id); }
void KavoSettingsPage::addSeparator() { m_footer->addSeparator(); }
void KavoSettingsPage::addSubMenu(QMenu* menu) { m_footer->addSubMenu(menu); }
void KavoSettingsPage::setDeviceHasNoSettings() { m_footer->setDeviceHasNoSettings(); }

void KavoSettingsPage::setWaitTimesForTesting(int answersMs, int disconnectMs)
{
    m_answerTimer->setInterval(answersMs);
    m_disconnectTimer->setInterval(disconnectMs);
}

void KavoSettingsPage::onSavePressed()
{
    if (m_closing || m_awaitingAnswers)
        return;
    // Value boxes that refused part of what was typed or pasted: what they show (a box emptied
    // by the refusal shows its slider's value again once it loses the focus) is not what was meant.
    QList<QPair<KavoSettingsTab*, KavoSettingsSliderLineEdit*>> refusedBoxes;
    for (int i = 0; i < numTabs(); ++i) {
        KavoSettingsTab* tab = getTab(i);
        if (!tab)
            continue;
        for (KavoSettingsSliderLineEdit* box : tab->findChildren<KavoSettingsSliderLineEdit*>())
            if (box->isVisibleTo(tab) && box->isEnabled() && box->inputRefused())
                refusedBoxes.append({tab, box});
    }
    // A line edit being typed in loses focus and finishes its edit first.
    m_footer->setFocus(Qt::OtherFocusReason);
    if (m_connectionLost)
        return;
    m_errorLabel->hide();
    m_refusals.clear();
    m_taken.clear();
    m_missed.clear();
    m_unknown.clear();
    m_unknownLine.clear();
    m_refused.clear();
    m_named.clear();
    m_notices.clear();
    m_saveOutstanding.clear();
    m_saveBlocks.clear();
    m_handed.clear();
    m_completing.clear();
    m_saveSent.clear();
    m_lostDuringSave = false;
    m_reportPending = false;
    m_cancelledSave = false;
    // What is asked for, as shown now: once the device is reached again after a lost Save, what
    // it reports is compared with this.
    m_asked.clear();
    for (int i = 0; i < numTabs(); ++i) {
        KavoSettingsTab* tab = getTab(i);
        if (!tab || !tab->listsEdits())
            continue;
        for (const QString& name : tab->editedSettings())
            m_asked.append(Asked{name, tab, tab->settingValue(name, false)});
    }
    m_awaitingAnswers = true;
    // Changes sent just before (a field whose edit ended as Save took the focus, a live edit still
    // queued or unanswered) belong to this Save: Save waits for them, and Cancel stops those not
    // yet handed to the device.
    for (auto it = m_watched.cbegin(); it != m_watched.cend(); ++it) {
        m_saveBlocks.insert(it.key());
        m_saveSent[it.value()] << m_watchedBlocks.value(it.key());
        ++m_saveOutstanding[it.value()];
        if (m_written.contains(it.key()) && !m_handed.contains(it.value()))
            m_handed << it.value();
    }
    m_applying = true;
    int tabCounted = 0;
    for (int i = 0; i < numTabs(); ++i) {
        if (KavoSettingsTab* tab = getTab(i)) {
            const int before = tab->changesInFlight();
            tab->applyChanges();
            tabCounted += qMax(0, tab->changesInFlight() - before);
        }
    }
    for (const auto& refused : qAsConst(refusedBoxes)) {
        const QString value = refused.second->text().trimmed();
        const QString row = refused.first->rowCaption(refused.second);
        //: %1 names the setting as its row does, %2 is what its box shows
        refused.first->refuseSave(
            value.isEmpty()
                ? tr("Part of what was typed into the %1 box was refused; the box is empty.").arg(row)
                : tr("Part of what was typed into the %1 box was refused; check the value %2.").arg(row, value),
            refused.second);
    }
    m_applying = false;
    const int inFlight = changesInFlight();
    if (inFlight == 0) {
        finishAnswers(m_refusals.join(QLatin1Char('\n')));
        return;
    }
    m_saveAnswered = 0;
    // Each setting counts once, however many blocks carry it.
    m_saveTotal = tabCounted + m_saveOutstanding.size();
    for (auto it = m_saveOutstanding.cbegin(); it != m_saveOutstanding.cend(); ++it)
        m_saveAnswered += it.value() == 0 ? 1 : 0;
    updateProgress();
    m_footer->saveButton()->setEnabled(false);
    m_answerTimer->start();
}

void KavoSettingsPage::onCancelPressed()
{
    if (m_closing)
        return;
    if (m_awaitingAnswers) {
        // What is not handed to the device yet stays unsent; the changes already handed go on:
        // the page says what the device took once it has answered them.
        if (!m_cancelRequested) {
            m_cancelRequested = true;
            // No edit while the Save's answers come: the report says what the device holds.
            m_tabbedPages->setEnabled(false);
            updateProgress();
            withdrawUnsent();
        }
        return;
    }
    m_reportPending = false;
    m_answerTimer->stop();
    m_awaitingAnswers = false;
    // A line edit being typed in finishes its edit first, so that it is put back too.
    m_footer->setFocus(Qt::OtherFocusReason);
    putBackAndClose();
}

void KavoSettingsPage::putBackAndClose()
{
    m_puttingBack = true;
    // The note on what is left goes over the window the card is shown in.
    m_noteWindow = qobject_cast<QMainWindow*>(window());
    QStringList left;
    m_leftAsSet.clear();
    for (int i = 0; i < numTabs(); ++i) {
        if (KavoSettingsTab* tab = getTab(i)) {
            tab->revertChanges();
            for (const QString& name : tab->changesLeftOnDevice())
                for (const QString& caption : captionsOf(name))
                    if (mayHold(caption) && !left.contains(caption))
                        left << caption;
            for (const QString& name : tab->leftAsAnotherClientSet())
                for (const QString& caption : captionsOf(name))
                    if (!m_leftAsSet.contains(caption))
                        m_leftAsSet << caption;
        }
    }
    const QString separator = QStringLiteral(", ");
    if (!left.isEmpty()) {
        //: %1 lists the settings, as their rows name them
        m_leftLine = tr("These changes stay on the device: Cancel does not put them back: %1.").arg(left.join(separator));
        qWarning("KavoSettingsPage: %s", qPrintable(m_leftLine));
    }
    if (!m_leftAsSet.isEmpty())
        //: %1 lists the settings, as their rows name them
        qWarning("KavoSettingsPage: %s",
                 qPrintable(tr("Left as another client set it: %1.").arg(m_leftAsSet.join(separator))));
    m_progressLabel->setText(
        tr("Cancelling: the device's settings are being put back. The card closes once the device has answered."));
    m_progressLabel->show();
    closeConnection();
}

void KavoSettingsPage::closeWithWindow()
{
    if (m_closing)
        return;
    m_closeWithWindow = true;
    onCancelPressed();
}

void KavoSettingsPage::withdrawUnsent()
{
    if (!m_client)
        return;
    // A setting of several blocks that is partly on its way keeps the rest: half a setting on
    // the device would be neither the old value nor the new.
    const QStringList handed = m_handed;
    m_client->withdrawQueued([this, &handed](quint64 serial, const BlockProtocol::Block&) {
        return m_saveBlocks.contains(serial) && !handed.contains(m_watched.value(serial));
    });
    if (!m_awaitingAnswers)
        return; // every answer is in
    for (const quint64 serial : qAsConst(m_saveBlocks)) {
        const QString name = m_watched.value(serial);
        if (!m_written.contains(serial) && !name.isEmpty() && !m_completing.contains(name))
            m_completing << name;
    }
}

void KavoSettingsPage::onTabChangesSettled()
{
    if (!m_awaitingAnswers || m_applying)
        return;
    if (changesInFlight() > 0)
        return;
    finishAnswers(m_refusals.join(QLatin1Char('\n')));
}

void KavoSettingsPage::onAnswersTimedOut()
{
    if (!m_awaitingAnswers)
        return;
    for (int i = 0; i < numTabs(); ++i) {
        if (KavoSettingsTab* tab = getTab(i))
            tab->dropChangesInFlight();
    }
    m_watched.clear();
    m_watchedBlocks.clear();
    m_written.clear();
    m_refusals << tr("The device did not answer in time.");
    finishAnswers(m_refusals.join(QLatin1Char('\n')));
}

void KavoSettingsPage::finishAnswers(const QString& failure)
{
    m_answerTimer->stop();
    m_awaitingAnswers = false;
    m_progressLabel->hide();
    m_footer->saveButton()->setEnabled(true);
    const bool cancelled = m_cancelRequested;
    m_cancelRequested = false;
    for (const QString& name : qAsConst(m_missed))
        m_taken.removeAll(name);
    // What the device took of this Save stays there, as the report says.
    keepTaken();
    if (cancelled && m_closeWithWindow) {
        // The card closes with the window (or a termination signal): no report stays on show,
        // so what the Save did is said on standard error. Then, as a Cancel does, what the card
        // changed on the device besides is put back (the live edits made before the Save).
        QString report = cancelReport(failure);
        if (!m_unknown.isEmpty())
            //: %1 lists the settings, as their rows name them
            report += QLatin1Char('\n') + tr("Not confirmed: the device had not answered these when the card closed, "
                                             "and may still take them: %1.")
                                              .arg(m_unknown.join(QStringLiteral(", ")));
        const QStringList back = toPutBack();
        if (!back.isEmpty())
            //: %1 lists the settings, as their rows name them
            report += QLatin1Char('\n')
                + tr("The card puts back what it changed on the device before: %1.").arg(back.join(QStringLiteral(", ")));
        qWarning("KavoSettingsPage: the card closed during Save.\n%s", qPrintable(report));
        putBackAndClose();
        return;
    }
    m_tabbedPages->setEnabled(true);
    if (failure.isEmpty() && !cancelled) {
        closeConnection();
        return;
    }
    if (!failure.isEmpty())
        qWarning("KavoSettingsPage: the settings were not saved: %s", qPrintable(failure));
    const QString separator = QStringLiteral(", ");
    m_unknownLine.clear();
    if (!m_unknown.isEmpty())
        //: %1 lists the settings, as their rows name them
        m_unknownLine = tr("Not known yet whether the device took: %1. What it reports once it answers again tells.")
                            .arg(m_unknown.join(separator));
    m_cancelLine.clear();
    if (cancelled) {
        m_cancelledSave = m_lostDuringSave;
        for (int i = 0; i < numTabs(); ++i) {
            if (KavoSettingsTab* tab = getTab(i))
                tab->showDeviceValues();
        }
        // A tab that cannot put a control on the device's value leaves it an edit (one the device
        // took shows the device's value).
        QStringList unconfirmed = unconfirmedShown();
        for (const QString& name : unsavedEdits())
            if (!m_taken.contains(name) && !unconfirmed.contains(name))
                unconfirmed << name;
        // What the next Cancel does: the changes the device took stay; what the card changed on
        // the device besides (live edits made before the Save) goes back.
        const QStringList back = toPutBack();
        const QString again = back.isEmpty()
            ? tr("Cancel again closes the card.")
            //: %1 lists the settings, as their rows name them
            : tr("Cancel again puts these back on the device and closes the card: %1.").arg(back.join(separator));
        if (unconfirmed.isEmpty())
            m_cancelLine = tr("The controls show the device's values; %1").arg(again);
        else
            //: %1 lists the settings, as their rows name them, %2 says what the next Cancel does
            m_cancelLine = tr("The controls show the device's values except these, which show changes the device has "
                              "not confirmed: %1. %2")
                               .arg(unconfirmed.join(separator), again);
    }
    m_failure = saveReport(failure);
    showError(m_failure);
    if (!failure.isEmpty())
        emit saveFailed(failure);
}

// What the last Save that did not finish left, from its refusals (one a line): after a Cancel,
// what it did; otherwise what the device took, and that the rest (or all) was not saved and why.
QString KavoSettingsPage::saveReport(const QString& failure) const
{
    const bool cancelled = !m_cancelLine.isEmpty();
    QStringList lines;
    if (cancelled) {
        lines << cancelReport(failure);
    } else if (!m_taken.isEmpty()) {
        // What reached the device first, then what did not and why.
        //: %1 lists the settings, as their rows name them
        lines << tr("These changes reached the device: %1.").arg(m_taken.join(QStringLiteral(", ")));
        if (!failure.isEmpty())
            lines << tr("The rest was not saved. %1").arg(failure);
    } else if (!failure.isEmpty()) {
        lines << tr("The settings were not saved. %1").arg(failure);
    }
    if (!m_unknownLine.isEmpty())
        lines << m_unknownLine;
    if (cancelled)
        lines << m_cancelLine;
    return lines.join(QLatin1Char('\n'));
}

// What a cancelled Save did, change by change: taken, refused, unknown, not sent.
QString KavoSettingsPage::cancelReport(const QString& failure) const
{
    const QString separator = QStringLiteral(", ");
    QStringList notSent;
    for (const QString& name : qAsConst(m_missed)) {
        if (!m_handed.contains(name) && !m_refused.contains(name) && !m_unknown.contains(name))
            notSent << name;
    }
    QStringList lines;
    if (m_handed.isEmpty() && m_taken.isEmpty() && m_refused.isEmpty() && m_unknown.isEmpty() && !notSent.isEmpty())
        lines << tr("Cancel came before Save had handed any change to the device: it has none of them.");
    else
        lines << tr("Save was cancelled.");
    for (const QString& name : m_completing)
        //: %1 names the setting, as its row does
        lines << tr("%1 had been partly handed to the device when Cancel came; the rest was sent to complete it.")
                     .arg(name);
    if (!m_taken.isEmpty())
        //: %1 lists the settings, as their rows name them
        lines << tr("The device took these changes: %1.").arg(m_taken.join(separator));
    if (!m_refused.isEmpty())
        //: %1 lists the settings, as their rows name them
        lines << tr("The device refused these changes: %1.").arg(m_refused.join(separator));
    // Anything else that went wrong (an answer that never came, a field that could not be sent).
    QStringList refusedLines;
    for (const QString& name : m_refused)
        refusedLines << tr("The device refused the change of %1.").arg(name);
    for (const QString& line : failure.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!refusedLines.contains(line))
            lines << line;
    }
    if (!notSent.isEmpty())
        //: %1 lists the settings, as their rows name them
        lines << tr("These changes were not sent: %1.").arg(notSent.join(separator));
    return lines.join(QLatin1Char('\n'));
}

void KavoSettingsPage::setConnectionLost(bool lost)
{
    m_connectionLost = lost;
    m_footer->saveButton()->setEnabled(!lost);
    if (lost) {
        // Only what the device reports on the next connection tells what it holds.
        m_reported.clear();
        m_reportPending = false;
        showError(lostText());
        return;
    }
    m_reportPending = true;
    reportAfterReconnect();
}

QString KavoSettingsPage::lostText() const
{
    QString text = m_failure + QLatin1Char('\n');
    if (m_device && m_device->lastEndWasTimeout())
        //: %1 is a number of seconds
        text += tr("The device answers slowly: it did not answer within %1 seconds, and the connection was closed. ")
                    .arg(BlockProtocolClient::kResponseTimeoutMs / 1000);
    // A cancelled Save left no edits to keep.
    text += m_cancelledSave
        ? tr("The connection to the device was lost. Connecting again.")
        : tr("The connection to the device was lost. Connecting again: the edits that were not saved are kept.");
    return text;
}

bool KavoSettingsPage::tabsListEdits() const
{
    for (int i = 0; i < numTabs(); ++i) {
        if (KavoSettingsTab* tab = getTab(i); tab && !tab->listsEdits())
            return false;
    }
    return numTabs() > 0;
}

QStringList KavoSettingsPage::unsavedEdits() const
{
    QStringList edits;
    for (int i = 0; i < numTabs(); ++i) {
        if (KavoSettingsTab* tab = getTab(i))
            edits += tab->editedSettings();
    }
    edits.removeDuplicates();
    return edits;
}

// Settings this Save asked for whose control shows a value the device has not reported: a tab
// puts a control on the device's value only where the device reports one.
QStringList KavoSettingsPage::unconfirmedShown() const
{
    QStringList names;
    for (const Asked& asked : qAsConst(m_asked)) {
        if (!asked.tab || names.contains(asked.setting))
            continue;
        const QVariant shown = asked.tab->settingValue(asked.setting, false);
        if (shown.isValid() && shown != asked.tab->settingValue(asked.setting, true))
            names << asked.setting;
    }
    return names;
}

// Whether the device reported on this connection what the last block of each of the change's
// blocks (by name) sent in the Save asked for.
bool KavoSettingsPage::reportedAsSent(const QString& name) const
{
    const std::vector<BlockProtocol::Block> last = lastOfEachName(m_saveSent.value(name));
    return !last.empty() && std::all_of(last.begin(), last.end(), [this](const BlockProtocol::Block& block) {
        return PutBackCheck::hold(m_reported, block);
    });
}

// Connected again after a lost Save: what the device reported on the new connection (and the
// answers to what was sent since) decides what it holds.
void KavoSettingsPage::reportAfterReconnect()
{
    if (!m_reportPending || m_connectionLost || m_closing || m_awaitingAnswers || !m_watched.isEmpty())
        return;
    m_reportPending = false;
    const QString separator = QStringLiteral(", ");
    const QChar newline = QLatin1Char('\n');
    QString shown;
    if (!tabsListEdits()) {
        // Each change of the Save the device did not answer as taken against what it reported on
        // this connection: the blocks sent, key by key.
        QStringList held = m_taken;
        QStringList refused;
        QStringList missing;
        QStringList changeLines;
        for (const QString& name : qAsConst(m_missed)) {
            for (const QString& line : {tr("The device refused the change of %1.").arg(name),
                                        tr("The device did not answer the change of %1.").arg(name),
                                        tr("The change of %1 was not sent: the connection ended first.").arg(name)})
                changeLines << line;
            if (held.contains(name) || refused.contains(name) || missing.contains(name))
                continue;
            if (reportedAsSent(name))
                held << name;
            else
                (m_refused.contains(name) ? refused : missing) << name;
        }
        // What the report says the device has stays there at a later Cancel or close.
        QStringList kept;
        for (const QString& name : qAsConst(held))
            kept += captionsOf(name);
        for (int i = 0; i < numTabs(); ++i) {
            if (KavoSettingsTab* tab = getTab(i); tab && !kept.isEmpty())
                tab->keepOnDevice(kept);
        }
        QStringList state;
        if (!held.isEmpty())
            //: %1 lists the settings, as their rows name them
            state << tr("The device has these changes: %1.").arg(held.join(separator));
        if (!refused.isEmpty())
            //: %1 lists the settings, as their rows name them
            state << tr("The device refused these changes: %1.").arg(refused.join(separator));
        if (!missing.isEmpty())
            //: %1 lists the settings, as their rows name them
            state << tr("The device does not have these changes: %1.").arg(missing.join(separator));
        // Why else the Save stopped (a field that could not be sent) still holds.
        for (const QString& line : qAsConst(m_refusals))
            if (!changeLines.contains(line) && !state.contains(line))
                state << line;
        if (m_cancelledSave) {
            for (int i = 0; i < numTabs(); ++i) {
                if (KavoSettingsTab* tab = getTab(i))
                    tab->showDeviceValues();
            }
            state << tr("Save was cancelled: the controls show the device's values.");
        } else if (!refused.isEmpty() || !missing.isEmpty() || !unsavedEdits().isEmpty()) {
            state << tr("Save sends the edits that were not saved.");
        } else {
            state << tr("Every change of the Save is on the device.");
        }
        state << m_notices;
        m_unknownLine.clear();
        m_failure = state.join(newline);
        shown = tr("The connection was lost during Save; the device is connected again.") + newline + m_failure;
    } else {
        const QStringList edits = unsavedEdits();
        // Each change asked for against what the device reported on this connection.
        QStringList held;
        QStringList missing;
        for (const Asked& asked : qAsConst(m_asked)) {
            const QString& name = asked.setting;
            if (held.contains(name) || missing.contains(name))
                continue;
            const QVariant now = asked.tab ? asked.tab->settingValue(name, true) : QVariant();
            const bool holds = now.isValid() && asked.value.isValid() ? now == asked.value
                                                                      : !edits.contains(name) && m_taken.contains(name);
            (holds ? held : missing) << name;
        }
        // What the report says the device has stays there at a later Cancel or close.
        if (!held.isEmpty()) {
            QStringList kept;
            for (const QString& name : qAsConst(held))
                kept += captionsOf(name);
            for (int i = 0; i < numTabs(); ++i) {
                if (KavoSettingsTab* tab = getTab(i))
                    tab->keepOnDevice(kept);
            }
        }
        QStringList refused;
        QStringList shownAsDevice;
        // Controls left on a value the device does not report (it reports none for the setting).
        QStringList unconfirmed;
        const QStringList notReported = unconfirmedShown();
        for (const QString& name : qAsConst(missing)) {
            if (m_refused.contains(name))
                refused << name;
            if (edits.contains(name))
                continue;
            (notReported.contains(name) ? unconfirmed : shownAsDevice) << name;
        }
        // What the device holds and what is left: kept for a later loss of the connection.
        QStringList state;
        if (!held.isEmpty())
            //: %1 lists the settings, as their rows name them
            state << tr("The device has these changes: %1.").arg(held.join(separator));
        if (!refused.isEmpty())
            //: %1 lists the settings, as their rows name them
            state << tr("The device refused these changes: %1.").arg(refused.join(separator));
        if (!shownAsDevice.isEmpty() && !m_cancelledSave)
            //: %1 lists the settings, as their rows name them
            state << tr("The device does not have these changes; their controls show its values: %1.")
                         .arg(shownAsDevice.join(separator));
        if (m_cancelledSave) {
            // Cancelled: what the device does not hold goes back to its values.
            for (int i = 0; i < numTabs(); ++i) {
                if (KavoSettingsTab* tab = getTab(i))
                    tab->showDeviceValues();
            }
            const QStringList stillShown = unconfirmedShown();
            QStringList back;
            unconfirmed.clear();
            for (const QStringList* names : std::initializer_list<const QStringList*>{&missing, &edits}) {
                for (const QString& name : *names) {
                    QStringList& list = stillShown.contains(name) ? unconfirmed : back;
                    if (!list.contains(name))
                        list << name;
                }
            }
            if (!back.isEmpty())
                //: %1 lists the settings, as their rows name them
                state << tr("Save was cancelled: these show the device's values again: %1.").arg(back.join(separator));
        }
        if (!unconfirmed.isEmpty())
            //: %1 lists the settings, as their rows name them
            state << tr("These controls show changes the device has not confirmed: %1.").arg(unconfirmed.join(separator));
        if (!m_cancelledSave && !edits.isEmpty())
            //: %1 lists the settings, as their rows name them
            state << tr("Save sends the edits the device does not have: %1.").arg(edits.join(separator));
        else if (!m_cancelledSave && missing.isEmpty())
            state << tr("Every change of the Save is on the device.");
        state << m_notices;
        m_failure = state.join(newline);
        shown = tr("The connection was lost during Save; the device is connected again.") + newline + m_failure;
    }
    if (m_device && m_device->lastEndWasTimeout())
        //: %1 is a number of seconds
        shown += newline
            + tr("The device answers slowly: an answer that takes more than %1 seconds closes the connection again.")
                  .arg(BlockProtocolClient::kResponseTimeoutMs / 1000);
    showError(shown);
}

void KavoSettingsPage::showNotice(const QString& text)
{
    if (text.isEmpty() || m_notices.contains(text))
        return;
    m_notices << text;
    if (m_reportPending)
        return; // the report tells it
    const QString shown = m_errorLabel->isHidden() ? QString() : m_errorLabel->text();
    showError(shown.isEmpty() ? text : shown + QLatin1Char('\n') + text);
}

void KavoSettingsPage::dropRefusal(const QString& reason)
{
    if (m_awaitingAnswers || !m_refusals.contains(reason))
        return;
    const QChar newline = QLatin1Char('\n');
    const QString before = saveReport(m_refusals.join(newline));
    if (m_failure != before) {
        // Connected again: the device's report has taken the place of the Save's, with the
        // refusal on a line of its own where it still held.
        QStringList lines = m_failure.split(newline);
        if (!lines.contains(reason))
            return;
        m_refusals.removeAll(reason);
        lines.removeAll(reason);
        m_failure = lines.join(newline);
        QStringList shown = m_errorLabel->text().split(newline);
        shown.removeAll(reason);
        m_errorLabel->setText(shown.join(newline));
        return;
    }
    m_refusals.removeAll(reason);
    m_failure = saveReport(m_refusals.join(newline));
    // What follows the report on show (the notices since, the connection's state) stays.
    const QString shown = m_errorLabel->text();
    if (m_errorLabel->isHidden() || !shown.startsWith(before))
        return;
    QString rest = shown.mid(before.size());
    if (m_failure.isEmpty() && rest.startsWith(QLatin1Char('\n')))
        rest.remove(0, 1);
    if (m_failure.isEmpty() && rest.isEmpty()) {
        m_errorLabel->clear();
        m_errorLabel->hide();
        return;
    }
    m_errorLabel->setText(m_failure + rest);
}

void KavoSettingsPage::showError(const QString& text)
{
    m_errorLabel->setText(text);
    m_errorLabel->show();
}

void KavoSettingsPage::closeConnection()
{
    if (m_closing)
        return;
    m_closing = true;
    // Nothing more reaches the device from this page. The footer holding the focus lets it go
    // first, so that the focus does not move on into the tab (and scroll it).
    if (m_footer->hasFocus())
        m_footer->clearFocus();
    m_tabbedPages->setEnabled(false);
    m_footer->setEnabled(false);
    if (!m_device) {
        emitClosePageOnce();
        return;
    }
    connect(m_device.get(), &ConnectedDevice::disconnected, this, &KavoSettingsPage::onDeviceDisconnected,
            Qt::UniqueConnection);
    m_disconnectTimer->start();
    m_device->close();
}

void KavoSettingsPage::onDeviceDisconnected()
{
    if (m_closing)
        emitClosePageOnce();
}

void KavoSettingsPage::onDisconnectTimedOut()
{
    qWarning("KavoSettingsPage: the device did not report that it disconnected within %d ms; closing the card",
             m_disconnectTimer->interval());
    emitClosePageOnce();
}

void KavoSettingsPage::emitClosePageOnce()
{
    m_disconnectTimer->stop();
    if (m_closed)
        return;
    m_closed = true;
    reportPutBack();
    emit closePage();
}

QStringList KavoSettingsPage::notPutBack() const
{
    QStringList names;
    for (const QStringList* list : {&m_putBackFailed, &m_putBackRefused})
        names += namesMayHold(*list);
    QStringList outstanding;
    for (const quint64 serial : qAsConst(m_putBackBlocks))
        outstanding << m_watched.value(serial);
    names += namesMayHold(outstanding);
    names.removeDuplicates();
    return names;
}

// The captions of the changes named of which the device may hold a change: a change never handed
// to the device (withdrawn, or queued when the connection ended) left it as it was.
QStringList KavoSettingsPage::namesMayHold(const QStringList& changes) const
{
    QStringList names;
    for (const QString& name : changes)
        for (const QString& caption : captionsOf(name))
            if (mayHold(caption) && !names.contains(caption))
                names << caption;
    return names;
}

// A setting whose changes the page followed is changed on the device when one of them was handed
// over and not refused, and no put-back was confirmed since; of another the page cannot tell.
bool KavoSettingsPage::mayHold(const QString& caption) const
{
    return m_mayHold.contains(caption) || !m_followed.contains(caption);
}

// What the tabs' revertChanges would send back, of what the device may hold changed.
QStringList KavoSettingsPage::toPutBack() const
{
    QStringList names;
    for (int i = 0; i < numTabs(); ++i) {
        if (KavoSettingsTab* tab = getTab(i)) {
            for (const QString& name : tab->putBackSettings())
                for (const QString& caption : captionsOf(name))
                    if (mayHold(caption) && !names.contains(caption))
                        names << caption;
        }
    }
    return names;
}

// The changes of the last Save the device took stay there: the page has said so.
void KavoSettingsPage::keepTaken()
{
    QStringList taken;
    for (const QString& name : qAsConst(m_taken))
        taken += captionsOf(name);
    if (taken.isEmpty())
        return;
    for (int i = 0; i < numTabs(); ++i) {
        if (KavoSettingsTab* tab = getTab(i))
            tab->keepOnDevice(taken);
    }
}

QString KavoSettingsPage::unconfirmedLine(const QStringList& names)
{
    //: %1 lists the settings, as their rows name them
    return tr("Not confirmed as put back: the device had not answered when the card closed, and may still take the "
              "put-back: %1.")
        .arg(names.join(QStringLiteral(", ")));
}

void KavoSettingsPage::reportPutBack()
{
    if (m_putBackReported || !m_puttingBack)
        return;
    m_putBackReported = true;
    const QString separator = QStringLiteral(", ");
    QStringList lines;
    const QStringList refused = namesMayHold(m_putBackRefused);
    QStringList unconfirmed;
    for (const QString& name : notPutBack())
        if (!refused.contains(name))
            unconfirmed << name;
    if (!unconfirmed.isEmpty()) {
        lines << unconfirmedLine(unconfirmed);
        qWarning("KavoSettingsPage: %s", qPrintable(lines.back()));
    }
    if (!refused.isEmpty()) {
        //: %1 lists the settings, as their rows name them
        lines << tr("The device refused to put these back: %1.").arg(refused.join(separator));
        qWarning("KavoSettingsPage: %s", qPrintable(lines.back()));
    }
    // Said on standard error when the put-back began.
    if (!m_leftAsSet.isEmpty())
        //: %1 lists the settings, as their rows name them
        lines << tr("Left as another client set it: %1.").arg(m_leftAsSet.join(separator));
    if (!m_leftLine.isEmpty())
        lines << m_leftLine;
    // The window stays: the note stays over it until it is read. A window that closes (or a
    // signal) leaves no screen to say it on.
    if (lines.isEmpty() || m_closeWithWindow || !m_noteWindow)
        return;
    auto* note = new CommonDialog(tr("Settings Left Changed"), m_noteWindow);
    note->setAttribute(Qt::WA_DeleteOnClose);
    // Told by a property: the dialog's name belongs to its style sheet.
    note->setProperty("settingsNote", QStringLiteral("putBack"));
    auto show = [note](const QStringList& shownLines) {
        QStringList shown;
        for (const QString& line : shownLines)
            shown << line.toHtmlEscaped();
        note->showOneText(shown.join(QStringLiteral("<br>")));
    };
    show(lines);
    note->showOneButton(tr("Close"));
    connect(note, &CommonDialog::closeClicked, note, &QWidget::close);
    note->show();
    note->raise();
    if (unconfirmed.isEmpty())
        return;
    // Over the network the note follows what the device reports meanwhile.
    auto* device = qobject_cast<BlockProtocolDevice*>(m_device.get());
    if (!device || device->getConnectionType() != ConnectionType::Ethernet || device->getResolvedAddress().isNull())
        return;
    QList<PutBackCheck::Setting> settings;
    for (const QString& caption : qAsConst(unconfirmed)) {
        QList<BlockProtocol::Block> sent;
        for (auto it = m_putBackSent.cbegin(); it != m_putBackSent.cend(); ++it)
            if (captionsOf(it.key()).contains(caption))
                sent += it.value();
        if (!sent.isEmpty())
            settings.append({caption, lastOfEachName(sent)});
    }
    if (settings.isEmpty())
        return;
    auto* check = new PutBackCheck(device->getResolvedAddress(), device->getResolvedPort(), settings, note);
    auto taken = std::make_shared<QStringList>();
    connect(check, &PutBackCheck::putBack, note, [lines, taken, show, unconfirmed](const QStringList& captions) {
        *taken += captions;
        QStringList still;
        for (const QString& caption : unconfirmed)
            if (!taken->contains(caption))
                still << caption;
        QStringList corrected = lines.mid(1);
        if (!still.isEmpty())
            corrected.prepend(unconfirmedLine(still));
        //: %1 lists the settings, as their rows name them
        corrected.prepend(
            tr("The device has taken the put-back since the card closed: %1.").arg(taken->join(QStringLiteral(", "))));
        qInfo("KavoSettingsPage: %s", qPrintable(corrected.front()));
        show(corrected);
    });
}


// ---- tab button -------------------------------------------------------------------------------

KavoTabButton::KavoTabButton(QString caption) : QAbstractButton(nullptr), m_caption(std::move(caption))
{
    setFont(CommonGui::font(CommonGui::Regular13));
    setCheckable(true);
    const QFontMetrics metrics(font());
    const int w = metrics.horizontalAdvance(m_caption);
    const int h = metrics.height();
    const int d = metrics.descent();
    m_textRect = QRect(QPoint(0, 37 - h + d), QPoint(w + 59, 36 + d));
    setFixedSize(w + 60, 50);
}

void KavoTabButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (isChecked()) {
        painter.fillRect(QRect(QPoint(0, 48), QPoint(width() - 1, 49)), P::kWebOrange);
        painter.setFont(CommonGui::font(CommonGui::Semibold13));
        painter.setPen(P::kWinterSkyGray);
    } else {
        painter.setFont(CommonGui::font(CommonGui::Regular13));
        painter.setPen(P::kRaincloudGray);
    }
    painter.drawText(m_textRect, Qt::AlignCenter, m_caption);
}

// ---- tabbed pages -----------------------------------------------------------------------------

KavoCardTabbedPages::KavoCardTabbedPages(QColor, QWidget* parent)
    : QWidget(parent), m_buttonGroup(nullptr), m_tabBar(new TightHBoxLayout), m_pages(new QStackedWidget(nullptr))
{
    lineWidget(this, 30, 49, 560);
    auto* layout = new TightVBoxLayout(this);
    layout->addLayout(m_tabBar);
    m_tabBar->addItem(new QSpacerItem(0, 50, QSizePolicy::Fixed, QSizePolicy::Fixed));
    m_tabBar->addSpacing(30);
    m_tabBar->addStretch();
    m_tabBar->addSpacing(30);
    m_buttonGroup = new QButtonGroup(this);
    connect(m_buttonGroup, &QButtonGroup::idClicked, this, &KavoCardTabbedPages::onButtonClicked);
    layout->addWidget(m_pages, 1);
    connect(m_pages, &QStackedWidget::currentChanged, this, &KavoCardTabbedPages::tabSelected);
}

int KavoCardTabbedPages::addTab(KavoSettingsTab* tab, QString const& title, KavoSettingsPage::Side side)
{
    auto* button = new KavoTabButton(title);
    const int index = m_pages->addWidget(tab);
    m_buttonGroup->addButton(button, index);
    if (side == KavoSettingsPage::Left) {
        m_tabBar->insertWidget(m_leftIndex, button);
        ++m_leftIndex;
        ++m_rightIndex;
    } else {
        m_tabBar->insertWidget(m_rightIndex, button);
    }
    if (index == m_currentIndex)
        button->setChecked(true);
    return index;
}

int KavoCardTabbedPages::numTabs() const { return m_pages->count(); }

KavoSettingsTab* KavoCardTabbedPages::getTab(int index) const
{
    return qobject_cast<KavoSettingsTab*>(m_pages->widget(index));
}

KavoTabButton* KavoCardTabbedPages::tabButton(int index) const
{
    return static_cast<KavoTabButton*>(m_buttonGroup->button(index));
}

KavoSettingsTab* KavoCardTabbedPages::getTab(QString title) const
{
    int counter = 0;
    for (QAbstractButton* b : m_buttonGroup->buttons()) {
        auto* button = static_cast<KavoTabButton*>(b);
        if (button->caption() == title)
            return getTab(counter);
        ++counter;
    }
    return nullptr;
}

int KavoCardTabbedPages::currentTab() const { return m_pages->currentIndex(); }

void KavoCardTabbedPages::selectTab(int index)
{
    QAbstractButton* button = m_buttonGroup->button(index);
    if (!button || index >= m_pages->count())
        return;
    button->setChecked(true);
    m_pages->setCurrentIndex(index);
}

void KavoCardTabbedPages::showTab(QString title, bool visible)
{
    for (QAbstractButton* b : m_buttonGroup->buttons()) {
        if (static_cast<KavoTabButton*>(b)->caption() == title) {
            b->setVisible(visible);
            return;
        }
    }
}

void KavoCardTabbedPages::onButtonClicked(int index)
{
    m_currentIndex = index;
    m_pages->setCurrentIndex(index);
}

// ---- separator and section --------------------------------------------------------------------

Separator::Separator(QWidget* parent) : QWidget(parent)
{
    setFixedSize(620, 18);
    m_line = lineWidget(this, 30, 17, 560);
}

KavoSettingsTab::Section::Section(const QString& title) : QWidget(nullptr), separator(new Separator)
{
    if (title.isEmpty()) {
        setFixedHeight(17);
        return;
    }
    setFixedHeight(37);
    QLabel* label = CommonGui::label(CommonGui::Semibold13, P::kWinterSkyGray, this);
    label->setTextFormat(Qt::PlainText);
    label->setText(title);
    label->move(30, 12);
}

// ---- tab --------------------------------------------------------------------------------------

KavoSettingsTab::KavoSettingsTab(QWidget* parent)
    : QWidget(parent), m_outerLayout(new TightVBoxLayout(this)), m_scrollArea(new CardScrollArea(nullptr)),
      m_contentLayout(new TightVBoxLayout)
{
    auto* content = new QWidget(nullptr);
    content->setLayout(m_contentLayout);
    m_scrollArea->setWidget(content);
    m_outerLayout->addWidget(m_scrollArea, 1);
}

KavoSettingsTab::~KavoSettingsTab() = default;

void KavoSettingsTab::addHeader(QString const& title, QString const& iconPath, bool withBookmarks)
{
    auto* header = new QWidget(nullptr);
    header->setFixedHeight(40);
    int titleX = 30;
    if (!iconPath.isEmpty()) {
        auto* icon = new QLabel(header);
        icon->setPixmap(GetHighDpiPixmapIfRequired(iconPath));
        icon->move(30, 11);
        titleX = 92;
    }
    QLabel* label = CommonGui::label(CommonGui::Semibold13, P::kWinterSkyGray, header);
    label->setTextFormat(Qt::PlainText);
    label->setText(title);
    label->move(titleX, 11);
    if (withBookmarks) {
        m_bookmarkButton = new SettingsBookmarkButton(tr("Jump to"), header);
        m_bookmarkButton->move(439, 8);
        connect(m_bookmarkButton, &QPushButton::clicked, this, &KavoSettingsTab::onRaiseBookmarkMenu);
        m_bookmarkMenu = new CardPopupMenu(this);
        m_bookmarkMenu->setMinimumWidth(145);
        connect(m_bookmarkMenu, &CardPopupMenu::menuOptionPressed, this, &KavoSettingsTab::onBookmarkSelected);
    }
    m_outerLayout->insertWidget(m_outerLayout->count() - 1, header);
    m_outerLayout->insertWidget(m_outerLayout->count() - 1, new CardSeparatorDark(nullptr));
}

void KavoSettingsTab::addBookmark(QString const& title)
{
    if (!m_bookmarkMenu)
        return;
    m_bookmarkMenu->addOption(title, m_bookmarks.size(), false);
    auto* bookmark = new CardBookmark(title, nullptr);
    m_contentLayout->addWidget(bookmark);
    m_bookmarks.append(bookmark);
}

void KavoSettingsTab::onRaiseBookmarkMenu()
{
    if (m_bookmarkMenu && m_bookmarkButton)
        m_bookmarkMenu->raiseMenuBelow(m_bookmarkButton, QPoint(0, m_bookmarkButton->height() + 2));
}

void KavoSettingsTab::onBookmarkSelected(int index)
{
    if (index < 0 || index >= m_bookmarks.size())
        return;
    m_scrollArea->verticalScrollBar()->setValue(m_bookmarks.at(index)->y());
}

KavoSettingsTab::Section* KavoSettingsTab::addSection(QString const& title)
{
    if (m_currentSection)
        m_currentSection->separator->show();
    auto* section = new Section(title);
    m_currentSection = section;
    m_contentLayout->addWidget(section);
    m_contentLayout->addWidget(section->separator);
    m_sections.append(section);
    section->separator->hide();
    return section;
}

FlatImageButton* KavoSettingsTab::addSectionButton(QString const& iconPath)
{
    if (!m_currentSection)
        return nullptr;
    auto* button = new FlatImageButton(CommonGui::createTransparentIcon(iconPath, CommonGui::Opacity75), m_currentSection);
    const QPixmap full = GetHighDpiPixmapIfRequired(iconPath);
    button->setHoverImage(full);
    button->setCheckedImage(full);
    button->move(583 - button->width(), m_currentSection->height() - button->height() + 3);
    return button;
}

void KavoSettingsTab::addControlRow(QWidget* row)
{
    if (m_currentSection) {
        m_contentLayout->insertWidget(m_contentLayout->indexOf(m_currentSection->separator), row);
        m_currentSection->rows.append(row);
    } else {
        m_contentLayout->addWidget(row);
    }
}

QLabel* KavoSettingsTab::controlRowLabel(QString const& text, QWidget* parent)
{
    QLabel* label = CommonGui::label(CommonGui::Regular12, P::kWinterSkyGray, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->move(28, 7);
    label->setFixedSize(200, 24);
    label->setText(text);
    return label;
}

QString KavoSettingsTab::rowCaption(QWidget const* widget) const
{
    QWidget* row = findRowContaining(widget);
    QLabel* label = row ? row->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    QString caption = label ? label->text().trimmed() : QString();
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption;
}

QWidget* KavoSettingsTab::addLabelledControlRow(QString const& title)
{
    auto* row = new QWidget(nullptr);
    row->setFixedHeight(32);
    controlRowLabel(title, row);
    addControlRow(row);
    return row;
}

void KavoSettingsTab::endSettingsTab()
{
    m_contentLayout->addSpacing(40);
    m_contentLayout->addStretch();
}

void KavoSettingsTab::showSection(Section* section, bool visible)
{
    if (!section)
        return;
    for (QWidget* row : section->rows)
        row->setVisible(visible);
    section->setVisible(visible);
    updateSectionSeparators();
}

void KavoSettingsTab::updateSectionSeparators()
{
    Separator* remembered = nullptr;
    for (Section* section : m_sections) {
        if (section->isVisible()) {
            if (remembered)
                remembered->show();
            remembered = section->separator;
        } else {
            section->separator->hide();
        }
    }
    if (remembered)
        remembered->hide();
}

QWidget* KavoSettingsTab::findRowContaining(QWidget const* widget) const
{
    if (!widget)
        return nullptr;
    for (int i = 0; i < m_contentLayout->count(); ++i) {
        QWidget* row = m_contentLayout->itemAt(i)->widget();
        if (row && (row == widget || row->isAncestorOf(widget)))
            return row;
    }
    return nullptr;
}

void KavoSettingsTab::showRowContaining(QWidget const* widget, bool visible)
{
    if (QWidget* row = findRowContaining(widget))
        row->setVisible(visible);
}

void KavoSettingsTab::enableRowContaining(QWidget const* widget, bool enabled)
{
    if (QWidget* row = findRowContaining(widget))
        row->setEnabled(enabled);
}

void KavoSettingsTab::refuseSave(const QString& reason, QLineEdit* field)
{
    refuseSave(reason);
    if (!field)
        return;
    // Once per refusal: the first change that leaves the field acceptable mends it.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(field, &QLineEdit::textChanged, this, [this, field, reason, connection] {
        auto* settings = qobject_cast<KavoSettingsLineEdit*>(field);
        const bool taken = settings ? settings->hasValidInput() : field->hasAcceptableInput();
        if (!taken || field->text().trimmed().isEmpty())
            return;
        disconnect(*connection);
        emit refusalMended(reason);
    });
}

void KavoSettingsTab::changeSent()
{
    ++m_changesInFlight;
}

void KavoSettingsTab::changeAnswered(const QString& refusal)
{
    if (!refusal.isEmpty())
        emit changeRefused(refusal);
    if (m_changesInFlight == 0)
        return;
    --m_changesInFlight;
    emit changeAnsweredOne();
    if (m_changesInFlight == 0)
        emit changesSettled();
}

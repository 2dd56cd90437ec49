/*
 * Shows one talkback channel's mutable SDI inputs as pages of boxes, where a checked box means the
 * input is muted. setInterface gathers the inputs, builds the boxes, then connects the talkback
 * callback and flushes it to load the current state. Clicks go to SetInputMuteSDI, and reports set
 * the boxes with signals blocked. The channel's overall SDI mute enables or disables all boxes and
 * is passed on with the widget's index.
 */
#include "SettingsVeltrixTalkbackWidget.h"

#include "APIInput.h"
#include "CheckBoxPages.h"
#include "StyledWidgets.h"
#include "SwitcherPager.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Eleven rows to a column make three columns on a full page of 33.
const int kBoxesPerPage = 33;
const int kRowsPerColumn = 11;
const uint32_t kPortSDI = 1;

} // namespace

SettingsVeltrixTalkbackWidget::SettingsVeltrixTalkbackWidget(int index, QWidget* parent)
    : QWidget(parent), m_index(index), m_pager(new SwitcherPager(this)), m_pages(new QStackedWidget(this)),
      m_muteGroup(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pages, 10);
    m_pager->setCount(1);
    m_pager->setFixedHeight(23);
    m_pager->hide();
    layout->addWidget(m_pager, 0, Qt::AlignHCenter | Qt::AlignTop);
    connect(m_pager, &SwitcherPager::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    m_muteGroup->setExclusive(false);
    connect(m_muteGroup, &QButtonGroup::idToggled, this,
            &SettingsVeltrixTalkbackWidget::onTalkbackInputMuteCheckboxToggled);
}

SettingsVeltrixTalkbackWidget::~SettingsVeltrixTalkbackWidget() { freeResources(); }

void SettingsVeltrixTalkbackWidget::freeResources()
{
    // Goes first, as the owner of the wrappers and context of their connections, so no report
    // arrives while the boxes are being removed.
    delete m_scope;
    m_nameSources.clear();
    m_boxes.clear();
    m_numbers.clear();
    m_ids.clear();
    // buttons() returns a copy of the list, so removing buttons does not disturb the loop. The
    // boxes themselves are deleted with their pages.
    for (QAbstractButton* b : m_muteGroup->buttons())
        m_muteGroup->removeButton(b);
    while (QWidget* page = m_pages->widget(0)) {
        m_pages->removeWidget(page);
        delete page;
    }
    m_pager->setCount(1);
    m_pager->hide();
    m_talkback.reset();
}

void SettingsVeltrixTalkbackWidget::setInterface(IVynSwitcher* switcher, IVynSwitcherVeltrixAudioMixer* mixer,
                                                 IVynSwitcherTalkback* talkback)
{
    freeResources();
    if (!switcher || !mixer || !talkback)
        return;
    m_scope = new QObject(this);
    m_talkback = COMPtr<IVynSwitcherTalkback>(talkback);
    populateMutableInputs(mixer);
    // Without mutable inputs no callback is made and talkbackMuteSDIChanged is not emitted, but
    // m_talkback stays set, so userChangedTalkbackEnabled and isTalkbackMuted still work.
    if (m_nameSources.isEmpty())
        return;
    createTalbackMuteLayout();
    auto* callback = new APITalkbackCallback(talkback, m_scope);
    connect(callback, &APITalkbackCallback::muteSDIChanged, m_scope,
            [this](bool muted) { onTalkbackMuteSDIChanged(muted); });
    connect(callback, &APITalkbackCallback::inputMuteSDIChanged, m_scope,
            [this](VynSwitcherAudioInputId id, bool muted) { onTalkbackInputMuteSDIChanged(id, muted); });
    QVector<VynSwitcherAudioInputId> ids;
    for (auto it = m_boxes.constBegin(); it != m_boxes.constEnd(); ++it)
        ids.append(it.key()); // ascending
    // Comes last, because the reports need both the boxes and the connections in place.
    callback->flush(ids);
}

void SettingsVeltrixTalkbackWidget::populateMutableInputs(IVynSwitcherVeltrixAudioMixer* mixer)
{
    COMPtr<IVynSwitcherVeltrixAudioInputIterator> inputs;
    if (mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, inputs.outVoid()) != S_OK || !inputs)
        return;
    int position = 0;
    COMPtr<IVynSwitcherVeltrixAudioInput> input;
    while (inputs->Next(input.out()) == S_OK && input) {
        uint32_t type = 0, port = 0;
        int64_t id = 0;
        // A failed read ends the enumeration but keeps the inputs already gathered.
        if (input->GetType(&type) != S_OK || input->GetId(&id) != S_OK ||
            input->GetCurrentExternalPortType(&port) != S_OK)
            return;
        // Counts every input read, before the filters below. If the second of three inputs cannot
        // be muted, the boxes are numbered 1 and 3.
        ++position;
        bool canMute = false;
        if (port != kPortSDI || m_talkback->InputCanMuteSDI(id, &canMute) != S_OK || !canMute)
            continue;
        COMPtr<IVynSwitcherInput> video;
        if (!video.queryFrom(input.get(), IID_IVynSwitcherInput))
            continue;
        m_nameSources.insert(id, new APIInputCallback(video.get(), m_scope));
        m_numbers.insert(id, position);
    }
}

void SettingsVeltrixTalkbackWidget::createTalbackMuteLayout()
{
    const int n = m_nameSources.size();
    if (n == 0)
        return;
    // Rounds up: 33 inputs give 65 / 33 = 1 page, 34 give 66 / 33 = 2.
    const int pages = (n + kBoxesPerPage - 1) / kBoxesPerPage;
    m_pager->setCount(pages);
    m_pager->setVisible(n > kBoxesPerPage);
    const QList<long long> ids = m_nameSources.keys();
    for (int p = 0; p < pages; ++p) {
        auto* page = new QWidget(m_pages);
        m_pages->addWidget(page);
        populateTalkbackMuteLayout(newCheckBoxPageGrid(page), ids, p);
    }
}

void SettingsVeltrixTalkbackWidget::populateTalkbackMuteLayout(QGridLayout* grid, const QList<long long>& ids, int page)
{
    fillCheckBoxPage(grid, ids.size(), page, kBoxesPerPage, kRowsPerColumn, [&](int i, int row, int column) {
        return addTalkbackMuteCheckbox(ids[i], grid->parentWidget(), grid, row, column);
    });
}

QString SettingsVeltrixTalkbackWidget::labelText(long long id, const QString& name) const
{
    // Both values go into one arg call, so a user's name that contains "%1" or "%2" is shown as
    // typed and not substituted again.
    return tr("SDI Input %1: %2", "title for an SDI Input number %1, %2 refers to the label set by the user")
        .arg(QString::number(m_numbers.value(id)), name);
}

bool SettingsVeltrixTalkbackWidget::addTalkbackMuteCheckbox(long long id, QWidget* parent, QGridLayout* grid, int row,
                                                            int column)
{
    // Button ids are int while input ids are 64-bit, so two ids can shorten to the same value:
    // 4294967297 becomes 1 on the usual platforms. The later one gets no box, which keeps m_ids
    // unambiguous.
    if (m_boxes.contains(id) || m_ids.contains(int(id)))
        return false;
    auto* box = new StyledCheckBox(parent);
    box->setFixedSize(209, 20); // before the text, which is elided to this width
    box->setText(labelText(id, QString()), true);
    box->setEnabled(true);
    grid->addWidget(box, row, column, Qt::AlignLeft);
    m_muteGroup->addButton(box, int(id));
    m_ids.insert(int(id), id);
    m_boxes.insert(id, box);
    // The box starts with an empty name and gets the real one from this flush, so it must already
    // be in m_boxes and the signal connected.
    if (APIInputCallback* source = m_nameSources.value(id)) {
        connect(source, &APIInputCallback::longNameChanged, m_scope,
                [this, id](const QString& name) { checkBoxSDIInputNameChanged(id, name); });
        source->flush();
    }
    return true;
}

void SettingsVeltrixTalkbackWidget::checkBoxSDIInputNameChanged(long long id, const QString& name)
{
    if (StyledCheckBox* box = m_boxes.value(id))
        box->setText(labelText(id, name), true);
}

void SettingsVeltrixTalkbackWidget::onTalkbackInputMuteCheckboxToggled(int id, bool checked)
{
    // Turns the shortened button id back into the full input id that the switcher expects.
    const auto it = m_ids.constFind(id);
    if (m_talkback && it != m_ids.constEnd())
        m_talkback->SetInputMuteSDI(it.value(), checked);
}

void SettingsVeltrixTalkbackWidget::onTalkbackInputMuteSDIChanged(long long id, bool muted)
{
    StyledCheckBox* box = m_boxes.value(id);
    if (!box)
        return;
    // Keeps a reported state from firing idToggled and being sent back as if the user had clicked.
    const QSignalBlocker blocker(m_muteGroup);
    const QSignalBlocker boxBlocker(box);
    box->setChecked(muted);
}

void SettingsVeltrixTalkbackWidget::onTalkbackMuteSDIChanged(bool muted)
{
    // While the whole channel is muted the single boxes cannot be clicked, but they keep their
    // check marks.
    for (QAbstractButton* b : m_muteGroup->buttons())
        b->setEnabled(!muted);
    // The index lets one receiver serve several of these widgets.
    emit talkbackMuteSDIChanged(m_index, muted);
}

// Enabled is the opposite of muted, so true sends SetMuteSDI(false). The boxes are left alone here
// and follow when muteSDIChanged arrives.
void SettingsVeltrixTalkbackWidget::userChangedTalkbackEnabled(bool enabled)
{
    if (m_talkback)
        m_talkback->SetMuteSDI(!enabled);
}

// Asks the switcher directly instead of keeping a copy. False can also mean that there is no
// talkback or that the read failed.
bool SettingsVeltrixTalkbackWidget::isTalkbackMuted()
{
    bool muted = false;
    if (!m_talkback || m_talkback->GetMuteSDI(&muted) != S_OK)
        return false;
    return muted;
}

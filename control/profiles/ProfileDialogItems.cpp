/*
 * Lets the user choose which areas of a profile are saved or restored, with checkboxes laid out
 * from a static table. prepare links each checkbox to the tree nodes whose group and item names
 * match, then enables and ticks it by what those nodes hold. The M/E boxes share one place behind
 * tabs, where a master checkbox mirrors the items of its page. On confirmation the nodes of
 * unticked items are disabled, so the choice is handed back through the tree itself, and a restore
 * that changes the video mode may ask first.
 */
#include "ProfileDialogItems.h"

#include "ColourPalette.h"
#include "PopupDialog.h"
#include "ProfileNode.h"
#include "ProfileTree.h"
#include "ScrollContainers.h"
#include "SidebarButtons.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMap>
#include <QMultiHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

// These strings are labels to translate and, untranslated, the keys compared with the nodes' item
// names, so changing a spelling breaks the link to the tree.
const char* const kMeItems[] = {
    QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Program"),         QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Preview"),
    QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Next Transition"), QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Transition Style"),
    QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Fade To Black"),   QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Key 1"),
    QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Key 2"),           QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Key 3"),
    QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Key 4"),
};
const char* const kDownstreamItems[] = {QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Downstream Keys")};
const char* const kTessaraItems[] = {QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Tessara")};
const char* const kColorItems[] = {QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Color Generators")};
const char* const kAudioItems[] = {QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Audio Mixer")};
const char* const kCameraItems[] = {QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Camera Settings")};
const char* const kMediaItems[] = {
    QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Media Pool"),     QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Media Player 1"),
    QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Media Player 2"), QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Media Player 3"),
    QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Media Player 4"),
};
const char* const kMacroItems[] = {QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Macros")};
const char* const kOtherItems[] = {
    QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Settings"), QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Video Mode"),
    QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Auxiliary"), QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Quadrels"),
};
// Further clocks of the switcher get an item each when the dialog is prepared.
const char* const kOutputItems[] = {
    QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Settings"),
    QT_TRANSLATE_NOOP("ProfileCheckBoxNames", "Counter 1"),
};
// Compared with the untranslated box key, and used to find the group whose nodes supply the
// counters.
const QString kOutputKey = QStringLiteral("Output");
const QString kCounterPrefix = QStringLiteral("Counter ");
// The counters line up across the dialog's width before a new line starts.
const int kCounterColumns = 5;
// The grid step of the checkboxes; offerCounters uses the same two numbers to enlarge the box and
// the dialog.
const int kItemWidth = 200;
const int kLineHeight = 30;
const QSize kDialogSize(1056, 610);

// The item that is not ticked by default on a restore and that can lead to the warnings in
// onButtonClicked.
const QString kVideoModeItem = QStringLiteral("Video Mode");
const QString kVideoModeKey = QStringLiteral("videoMode");

// The nodes of one group in tree order (the hash gives the latest first).
QList<ProfileNode*> groupNodes(const QMultiHash<QString, ProfileNode*>& groups, const QString& key)
{
    QList<ProfileNode*> nodes = groups.values(key);
    std::reverse(nodes.begin(), nodes.end());
    return nodes;
}

// Returns the property whether or not it is set, or null if the node has none with that key.
ProfileProperty* firstProperty(ProfileNode* node, const QString& key)
{
    for (ProfileProperty* p : node->getProperties())
        if (p->key() == key)
            return p;
    return nullptr;
}

// Whether a save of the node puts anything into the file. An area that the switcher has nothing
// of (no colour generators, an empty media pool) is read all the same but writes no element.
bool writesSomething(ProfileNode* node)
{
    return node->loaded() && !node->leftOutOfFile() && ProfileTree::hasFileContent(node);
}

// Runs the popup and deletes it; only a result of 1 means yes. A null popup counts as agreement.
bool runPopup(PopupDialog* popup)
{
    if (!popup)
        return true;
    // exec runs an event loop in which the popup could be destroyed along with its parent; the
    // guard is then null and the delete does nothing.
    QPointer<PopupDialog> guard(popup);
    const int result = popup->exec();
    delete guard.data();
    return result == 1;
}

} // namespace

// Takes the item count from the array's size, so items must be a real array and not a pointer.
#define GROUP(title, count, x, y, w, h, items, columns)                                                                \
    {                                                                                                                  \
        QT_TRANSLATE_NOOP("ProfileGroupBoxDescs", title), count, QRect(x, y, w, h), items,                             \
            int(sizeof(items) / sizeof(items[0])), columns                                                             \
    }

// Positions in this table matter: the constructor treats row 0 as the tabbed one, and
// offerCounters reads row 9 as the output box. The M/E row makes four boxes with the same
// rectangle, of which the tabs show one at a time.
const ProfileDialogItems::GroupBoxDesc ProfileDialogItems::kGroupBoxDescs[10] = {
    GROUP("M/E %1", 4, 23, 155, 1010, 76, kMeItems, 5),
    GROUP("Downstream Key", 1, 23, 245, 200, 60, kDownstreamItems, 1),
    GROUP("Tessara", 1, 223, 245, 200, 60, kTessaraItems, 1),
    GROUP("Color", 1, 423, 245, 200, 60, kColorItems, 1),
    GROUP("Audio", 1, 623, 245, 200, 60, kAudioItems, 1),
    GROUP("Camera", 1, 823, 245, 200, 60, kCameraItems, 1),
    GROUP("Media", 1, 23, 331, 1010, 60, kMediaItems, 5),
    GROUP("Macro", 1, 23, 416, 200, 60, kMacroItems, 1),
    GROUP("Other", 1, 223, 416, 800, 60, kOtherItems, 4),
    GROUP("Output", 1, 23, 501, 400, 60, kOutputItems, 2),
};

#undef GROUP

// Serves both as an ordinary item and as a master that drives other checkboxes; without slaves it
// behaves as a two-state box.
ProfileCheckBox::ProfileCheckBox(QWidget* parent) : StyledCheckBox(parent) {}

void ProfileCheckBox::appendSlave(StyledCheckBox* slave)
{
    m_slaves.append(slave);
    // Connected to clicked, which setChecked does not emit, so changes made by the master or by
    // the dialog do not come back here.
    connect(slave, &QAbstractButton::clicked, this, &ProfileCheckBox::onSlaveClicked);
}

// Replaces Qt's three-step cycle on a click: a partial master goes to unchecked, and an unchecked
// one to checked. A click therefore never produces the partial state, which comes from
// setMasterState alone.
void ProfileCheckBox::nextCheckState()
{
    setCheckState(checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
    const bool on = checkState() == Qt::Checked;
    for (StyledCheckBox* slave : qAsConst(m_slaves))
        if (slave->isEnabled())
            slave->setChecked(on);
}

void ProfileCheckBox::onSlaveClicked(bool) { setMasterState(); }

// Derives the master's state from the enabled slaves only: with 7 of 9 enabled, 7 ticks give
// checked, 3 give partial and 0 give unchecked.
void ProfileCheckBox::setMasterState()
{
    if (m_slaves.isEmpty())
        return;
    int enabled = 0;
    int checked = 0;
    for (StyledCheckBox* slave : qAsConst(m_slaves)) {
        if (!slave->isEnabled())
            continue;
        ++enabled;
        if (slave->isChecked())
            ++checked;
    }
    // Tested first, so that a page with all its items disabled shows unchecked instead of matching
    // 0 against 0.
    if (checked == 0)
        setCheckState(Qt::Unchecked);
    else if (checked == enabled)
        setCheckState(Qt::Checked);
    else
        setCheckState(Qt::PartiallyChecked);
}

ProfileGroupBox::ProfileGroupBox(const QString& title, const QString& key, bool showTitle, bool tabbed, QWidget* parent)
    : QWidget(parent), m_title(title), m_key(key), m_tabbed(tabbed), m_showTitle(showTitle)
{
    setFont(SwitcherFont(9, 2, false));
}

QList<ProfileCheckBox*> ProfileGroupBox::checkBoxes() const
{
    // Restricted to direct children, which are the items that addCheckBox creates with the box as
    // their parent.
    return findChildren<ProfileCheckBox*>(QString(), Qt::FindDirectChildrenOnly);
}

void ProfileGroupBox::paintEvent(QPaintEvent*)
{
    // The tabbed boxes draw no title, since the tab above them carries it.
    if (!m_showTitle)
        return;
    QPainter painter(this);
    painter.setPen(ColourPalette::kBonesGrey);
    painter.setFont(font());
    painter.drawText(QPoint(12, 19), m_title);
}

// Paints the background of the tabbed row and keeps tabs, pages and masters together. The tab bar
// and the pages are children of the dialog rather than of this widget, so it can lie beneath them.
ProfileGroupBoxController::ProfileGroupBoxController(QWidget* parent, const QRect& row)
    : QWidget(parent), m_tabBar(new SidebarWidgetTabButtons(parent)), m_pages(new ResizableStackedWidget(parent)), m_row(row)
{
    // Reaches 30 pixels above the row to take in the tabs: a row at y 155 gives a widget from y
    // 125.
    setGeometry(row.adjusted(0, -30, 0, 0));
    lower();
    m_pages->setGeometry(row);
    connect(m_tabBar, &SidebarWidgetTabButtons::currentChanged, this, &ProfileGroupBoxController::onCurrentChanged);
}

// Adds the box as a page, with a tab that holds its master checkbox. The box must already contain
// its items, because the slaves are collected here once.
void ProfileGroupBoxController::addTab(ProfileGroupBox* box)
{
    auto* master = new ProfileCheckBox(m_tabBar);
    master->setFixedSize(20, 20);
    master->setTristate(true);
    master->setUntranslatedText(box->key());
    for (ProfileCheckBox* item : box->checkBoxes())
        master->appendSlave(item);
    m_tabBar->addTab(box->getTitle(), master);
    m_pages->addWidget(box);
    // Appended in step with the pages, as masterOf uses the page index to find the master.
    m_masters.append(master);
    // The bar grows by 100 pixels per tab, so four tabs take 400.
    m_tabBar->setGeometry(23, m_row.top() - 30, 100 * m_masters.size(), 30);
    m_tabBar->layoutTabs();
}

// Returns null for a box that is not one of the pages.
ProfileCheckBox* ProfileGroupBoxController::masterOf(ProfileGroupBox* box) const
{
    const int index = m_pages->indexOf(box);
    return index >= 0 && index < m_masters.size() ? m_masters.at(index) : nullptr;
}

void ProfileGroupBoxController::setEnabled(bool flag, ProfileGroupBox* box)
{
    const int index = m_pages->indexOf(box);
    ProfileCheckBox* master = masterOf(box);
    if (!master)
        return;
    master->setEnabled(flag);
    // A page that is not on offer must not keep a tick from an earlier use of the dialog.
    if (!flag)
        master->setCheckState(Qt::Unchecked);
    m_tabBar->setEnabled(index, flag);
}

// Needed after the items were changed by code, as those changes send no clicked signal to the
// master.
void ProfileGroupBoxController::setState(ProfileGroupBox* box)
{
    ProfileCheckBox* master = masterOf(box);
    if (master && master->isEnabled())
        master->setMasterState();
}

void ProfileGroupBoxController::setCurrent(int index)
{
    m_tabBar->setCurrent(index);
    m_pages->setCurrentIndex(index);
}

void ProfileGroupBoxController::onCurrentChanged(int index) { setCurrent(index); }

void ProfileGroupBoxController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The pages' geometry is in the dialog's coordinates; subtracting this widget's position turns
    // (23, 155) into (0, 30).
    const QRect stack = m_pages->geometry().translated(-pos());
    painter.setOpacity(0.6);
    painter.setBrush(ColourPalette::kHurricaneGrey);
    painter.drawRoundedRect(stack, 5, 5);
    painter.setBrush(ColourPalette::kOwlGrey);
    painter.drawRoundedRect(stack.adjusted(1, 1, -1, -1), 4, 4);
    painter.setBrush(ColourPalette::kHurricaneGrey);
    // Squares off the top left corner, where the first tab meets the page; the smaller square then
    // restores the inner colour within the border.
    painter.drawRect(QRect(stack.topLeft(), QSize(5, 5)));
    painter.setOpacity(0.65);
    painter.setBrush(ColourPalette::kOwlGrey);
    painter.drawRect(QRect(stack.topLeft() + QPoint(1, 1), QSize(5, 5)));
    painter.setOpacity(0.6);
    const QRect bar = m_tabBar->geometry().translated(-pos());
    painter.setBrush(ColourPalette::kHurricaneGrey);
    // The bar is rounded at the top and straight at the bottom: at a height of 30 the rounded part
    // covers y 0 to 19 and the rectangle y 9 to 29, hiding the lower curves.
    painter.drawRoundedRect(QRect(bar.left(), bar.top(), bar.width(), bar.height() / 2 + 5), 5, 5);
    painter.drawRect(QRect(bar.left(), bar.center().y() - 5, bar.width(), bar.bottom() - bar.center().y() + 6));
}

ProfileDialogItems::ProfileDialogItems(QMainWindow* parent) : SwitcherDialog(parent)
{
    setFixedSize(kDialogSize);
    setFont(SwitcherFont(9, 2, false));
    QPalette p = palette();
    p.setColor(QPalette::Window, ColourPalette::kOwlGrey);
    setPalette(p);

    addButton(tr("Cancel", "profile dialog"), 0);
    // Button 1 confirms; its text stays empty until prepare knows whether this is a save or a
    // restore.
    addButton(QString(), 1);
    connect(this, &SwitcherDialog::buttonClicked, this, &ProfileDialogItems::onButtonClicked);

    for (int row = 0; row < 10; ++row) {
        const GroupBoxDesc& desc = kGroupBoxDescs[row];
        const bool tabbed = row == 0;
        if (tabbed)
            m_controller = new ProfileGroupBoxController(this, desc.rect);
        for (int i = 0; i < desc.count; ++i) {
            // The key stays in English for matching with the tree, while the title is translated.
            // For tabbed boxes both get their number, as in "M/E 2", the title in the digits of
            // the locale.
            QString key = QString::fromLatin1(desc.title);
            QString title = QCoreApplication::translate("ProfileGroupBoxDescs", desc.title);
            if (tabbed) {
                key = key.arg(i + 1);
                title = title.arg(QLocale().toString(i + 1));
            }
            auto* box = new ProfileGroupBox(title, key, !tabbed, tabbed, this);
            box->setGeometry(desc.rect);
            // The items go in before addTab below, which connects them to the master.
            for (int item = 0; item < desc.itemCount; ++item)
                addCheckBox(box, QString::fromLatin1(desc.items[item]), desc.items[item], item, desc.columns,
                            tabbed ? 19 : 33);
            if (key == kOutputKey)
                m_outputBox = box;
            m_groupBoxes.append(box);
            if (tabbed) {
                m_controller->addTab(box);
                box->setMaster(m_controller);
            }
        }
        if (tabbed)
            m_controller->setCurrent(0);
    }

    auto* all = new StyledPushButton(tr("Select All", "profile dialog"), this);
    auto* none = new StyledPushButton(tr("Select None", "profile dialog"), this);
    // Both buttons take the wider of the two widths, so translated texts still line up.
    const int width = qMax(all->sizeHint().width(), none->sizeHint().width());
    all->setGeometry(23, 43, width, all->sizeHint().height());
    none->setGeometry(23 + width + 20, 43, width, none->sizeHint().height());
    connect(all, &QAbstractButton::clicked, this, &ProfileDialogItems::selectAll);
    connect(none, &QAbstractButton::clicked, this, &ProfileDialogItems::selectNone);

    for (int y : {85, 318, 403, 488})
        m_lines.append(QLine(33, y, 1023, y));
}

ProfileCheckBox* ProfileDialogItems::addCheckBox(ProfileGroupBox* box, const QString& item, const char* translatable,
                                                 int index, int columns, int top)
{
    // Places the item in a grid filled line by line: index 5 of 5 columns with top 19 lands at x
    // 9, y 49. The text is translated only when a table string is given; counters found in the
    // tree use their item name.
    auto* check = new ProfileCheckBox(box);
    check->setText(translatable ? QCoreApplication::translate("ProfileCheckBoxNames", translatable) : item, false);
    check->setUntranslatedText(item);
    check->setRestoreByDefault(item != kVideoModeItem);
    check->setGeometry(9 + kItemWidth * (index % columns), top + kLineHeight * (index / columns), 190, 20);
    // A widget added to a parent that is already visible stays hidden until shown, which matters
    // for counters added later.
    check->show();
    m_checkBoxes.append(check);
    connect(check, &QCheckBox::stateChanged, this, &ProfileDialogItems::onCheckboxStateChange);
    return check;
}

// One item per clock: the table's first counter, then every further "Counter n" of the tree in
// ascending n, the row and the dialog growing to hold them.
void ProfileDialogItems::offerCounters(const QList<ProfileNode*>& nodes)
{
    if (!m_outputBox)
        return;
    // The counters of the previous tree are removed first, and taken off m_checkBoxes before the
    // delete so that no loop meets a dangling pointer.
    for (ProfileCheckBox* check : qAsConst(m_extraCounters)) {
        m_checkBoxes.removeOne(check);
        delete check;
    }
    m_extraCounters.clear();
    const GroupBoxDesc& desc = kGroupBoxDescs[9];
    QMap<int, QString> counters;
    for (ProfileNode* node : nodes) {
        const QString item = node->itemName();
        if (!item.startsWith(kCounterPrefix))
            continue;
        bool ok = false;
        const int number = item.mid(kCounterPrefix.size()).toInt(&ok);
        // The name must be exactly what the number would produce, which turns away "Counter 02"; 1
        // is left out because the table already has it. The map sorts by number and merges
        // duplicates.
        if (ok && number > 1 && item == kCounterPrefix + QString::number(number))
            counters.insert(number, item);
    }
    int index = desc.itemCount;
    for (const QString& item : qAsConst(counters))
        m_extraCounters.append(addCheckBox(m_outputBox, item, nullptr, index++, kCounterColumns, 33));
    const int items = index;
    // Rounds up to whole lines: "Settings" and six counters make 7 items, hence 2 lines, a width
    // of 1010 and 30 pixels more height for both box and dialog. With the table's 2 items the
    // original size returns.
    const int lines = (items + kCounterColumns - 1) / kCounterColumns;
    const int width = items <= desc.columns ? desc.rect.width() : 10 + kItemWidth * qMin(items, kCounterColumns);
    const int extra = kLineHeight * (lines - 1);
    m_outputBox->setGeometry(QRect(desc.rect.topLeft(), QSize(width, desc.rect.height() + extra)));
    setFixedSize(kDialogSize + QSize(0, extra));
}

// Needs the group as well, since "Settings" exists under both "Other" and "Output". Returns null
// if there is no such item.
ProfileCheckBox* ProfileDialogItems::checkBox(const QString& group, const QString& item) const
{
    for (ProfileGroupBox* box : m_groupBoxes)
        if (box->key() == group)
            for (ProfileCheckBox* check : box->checkBoxes())
                if (check->untranslatedText() == item)
                    return check;
    return nullptr;
}

void ProfileDialogItems::paintFace(QPainter& painter)
{
    SwitcherDialog::paintFace(painter);
    painter.setFont(font());
    painter.setPen(ColourPalette::kBonesGrey);
    painter.drawText(QPoint(34, 114), tr("Switcher", "profile dialog"));
    SwitcherPainter lines(&painter);
    lines.setPen(QPen(ColourPalette::kOwlGrey));
    lines.drawLines(m_lines);
}

// Confirming is possible only while at least one enabled item is ticked; the masters are not in
// m_checkBoxes and do not count.
void ProfileDialogItems::updateConfirmButton()
{
    bool any = false;
    for (ProfileCheckBox* check : qAsConst(m_checkBoxes))
        if (check->isEnabled() && check->isChecked()) {
            any = true;
            break;
        }
    if (QAbstractButton* confirm = buttonGroup()->button(1))
        confirm->setEnabled(any);
}

void ProfileDialogItems::onCheckboxStateChange(int) { updateConfirmButton(); }

void ProfileDialogItems::selectAll()
{
    for (ProfileCheckBox* check : qAsConst(m_checkBoxes))
        if (check->isEnabled())
            check->setChecked(true);
    // setChecked does not emit clicked, so the masters have to be brought up to date by hand.
    if (m_controller)
        for (ProfileGroupBox* box : qAsConst(m_groupBoxes))
            if (box->isTabbed())
                m_controller->setState(box);
}

void ProfileDialogItems::selectNone()
{
    for (ProfileCheckBox* check : qAsConst(m_checkBoxes))
        if (check->isEnabled())
            check->setChecked(false);
    if (m_controller)
        for (ProfileGroupBox* box : qAsConst(m_groupBoxes))
            if (box->isTabbed())
                m_controller->setState(box);
}

// Resets the dialog for a tree and a mode and links the items to its nodes. With a null tree there
// are no groups, so nothing gets linked.
void ProfileDialogItems::prepare(QSharedPointer<ProfileTree> tree, bool saveMode)
{
    m_saveMode = saveMode;
    m_tree = tree;
    const QString text = saveMode ? tr("Save") : tr("Restore");
    setWindowTitle(text);
    if (QAbstractButton* confirm = buttonGroup()->button(1))
        confirm->setText(text);

    // Clears what the previous tree left behind, including the node links, before new ones are
    // made.
    for (ProfileCheckBox* check : qAsConst(m_checkBoxes)) {
        check->setEnabled(false);
        check->setChecked(false);
        check->unlinkNodes();
    }

    QMultiHash<QString, ProfileNode*> groups;
    if (tree)
        tree->getGroups(groups);
    // Has to come before the loop over the boxes, which must already find the new counters among
    // the children of the output box.
    offerCounters(groupNodes(groups, kOutputKey));
    for (ProfileGroupBox* box : qAsConst(m_groupBoxes)) {
        const QList<ProfileNode*> nodes = groupNodes(groups, box->key());
        if (nodes.isEmpty()) {
            if (box->isTabbed() && m_controller)
                m_controller->setEnabled(false, box);
            continue;
        }
        // Must run before the items are linked, because it can change which of these nodes count
        // as loaded.
        if (!saveMode && box->key() == QLatin1String("Other"))
            reformatVideoModeInTree(nodes);
        bool hasSomething = false;
        for (ProfileCheckBox* check : box->checkBoxes()) {
            for (ProfileNode* node : nodes) {
                if (node->itemName() != check->untranslatedText())
                    continue;
                check->linkNode(node);
                const bool offered = saveMode ? writesSomething(node) : node->loaded() && node->supported();
                // Several nodes may share an item; a later one with nothing to offer does not
                // disable what an earlier one enabled.
                check->setEnabled(check->isEnabled() || offered);
                // A save starts with all that is on offer ticked, a restore leaves out the items
                // not restored by default, such as the video mode.
                check->setChecked(check->isEnabled() && (saveMode || check->restoreByDefault()));
                if (saveMode ? offered : node->supported())
                    hasSomething = true;
            }
        }
        if (box->isTabbed() && m_controller) {
            m_controller->setEnabled(hasSomething, box);
            if (hasSomething)
                m_controller->setState(box);
        }
    }
    // Enabling a checkbox emits no stateChanged, so the button is refreshed once more at the end.
    updateConfirmButton();
}

// Both accept and reject end here, so the dialog does not keep the tree alive after it closes.
void ProfileDialogItems::done(int result)
{
    m_tree.reset();
    SwitcherDialog::done(result);
}

void ProfileDialogItems::show(QSharedPointer<ProfileTree> tree, bool saveMode)
{
    prepare(std::move(tree), saveMode);
    exec();
}

void ProfileDialogItems::onButtonClicked(int id)
{
    if (id != 1) {
        reject();
        return;
    }
    bool changesVideoMode = false;
    // The video mode is examined only if changing it could have consequences: a reboot, or a
    // recording or stream in progress.
    const bool hinted = canRebootRestoringVideoMode || switcherRecording || switcherStreaming;
    for (ProfileCheckBox* check : qAsConst(m_checkBoxes)) {
        if (!check->isEnabled() || !check->isChecked()) {
            for (ProfileNode* node : check->linkedNodes())
                node->setEnabled(false);
            continue;
        }
        if (m_saveMode || !hinted || changesVideoMode || check->untranslatedText() != kVideoModeItem)
            continue;
        for (ProfileNode* node : check->linkedNodes())
            for (ProfileProperty* p : node->getProperties())
                if (p->key() == kVideoModeKey && p->isSet())
                    changesVideoMode = true;
    }
    // A group can have a node of its own, such as one named "M/E 1", that no checkbox stands for.
    // When nothing in the group is chosen, it is disabled here so that the save does not write it.
    if (m_saveMode && m_tree) {
        QMultiHash<QString, ProfileNode*> groups;
        m_tree->getGroups(groups);
        for (ProfileGroupBox* box : qAsConst(m_groupBoxes)) {
            bool chosen = false;
            for (ProfileCheckBox* check : box->checkBoxes())
                if (check->isEnabled() && check->isChecked())
                    chosen = true;
            if (chosen)
                continue;
            for (ProfileNode* node : groupNodes(groups, box->key()))
                if (node->itemName() == box->key()) {
                    node->setEnabled(false);
                    break;
                }
        }
    }
    m_tree.reset();

    if (changesVideoMode) {
        // The reboot question comes first, and the one about recording and streaming follows only
        // if it was agreed to.
        if (canRebootRestoringVideoMode &&
            !runPopup(PopupDialog::createDialog(PopupDialog::ProfileRestoreVideoModeReboot, this)))
            return;
        if (!runPopup(PopupDialog::createRecordingStreamingWarningDialog(switcherRecording, switcherStreaming, this)))
            return;
    }
    accept();
}

// Moves a video mode stored on the "Settings" node to the "VideoMode" node, so that it is governed
// by its own checkbox and not restored along with the settings. Does nothing unless both nodes
// exist and the old value is set.
void ProfileDialogItems::reformatVideoModeInTree(const QList<ProfileNode*>& nodes)
{
    ProfileNode* settings = nullptr;
    ProfileNode* videoMode = nullptr;
    for (ProfileNode* node : nodes) {
        if (node->name() == QLatin1String("Settings"))
            settings = node;
        else if (node->name() == QLatin1String("VideoMode"))
            videoMode = node;
    }
    if (!settings || !videoMode)
        return;
    ProfileProperty* old = firstProperty(settings, kVideoModeKey);
    if (!old || !old->isSet())
        return;
    QVariant value;
    // The value is read before the reset clears it. The reset happens even if "VideoMode" has a
    // value already, and that value then wins.
    old->value(value);
    old->reset();
    ProfileProperty* current = firstProperty(videoMode, kVideoModeKey);
    if (current && !current->isSet()) {
        current->setValue(value);
        // Nothing was read from the file for this node, yet prepare offers only loaded nodes on a
        // restore.
        videoMode->loadArtificially();
    }
}

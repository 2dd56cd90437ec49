#include "SettingsTab.h"

#include "CardButtons.h"
#include "CardSections.h"
#include "CommonGui.h"
#include "HighDpiPixmap.h"
#include "ProductCard.h"
#include "RolloverIcon.h"
#include "SetupColourPalette.h"
#include "TightLayouts.h"

#include <QButtonGroup>
#include <QDebug>
#include <QGridLayout>
#include <QScrollBar>

#include <algorithm>

namespace {

using P = ColourPalette;

QLabel* rowText(QWidget* parent)
{
    QLabel* l = CommonGui::label(CommonGui::Regular12, P::kWinterSkyGray, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

GridSettings gridSettings(int h, int v, int alignment, int columns, int hm, int vm, int labelTop)
{
    GridSettings s;
    s.horizontalSpacing = h;
    s.verticalSpacing = v;
    s.alignment = alignment;
    s.columns = columns;
    s.horizontalMargin = hm;
    s.verticalMargin = vm;
    s.labelTopMargin = labelTop;
    return s;
}

const GridSettings kCheckBoxGroup = gridSettings(30, 7, Qt::AlignLeft | Qt::AlignTop, 2, 16, 0, 4);
const GridSettings kGridRadioGroup = gridSettings(30, 6, Qt::AlignLeft | Qt::AlignTop, 2, 16, 4, 4);
const GridSettings kUnlabelledImageGroup = gridSettings(27, 0, Qt::AlignHCenter | Qt::AlignTop, 0, 78, 16, 10);

} // namespace

RowSpacer::RowSpacer(int height, QWidget* parent) : QWidget(parent) { setFixedHeight(height); }

CardSeparatorDarkMiddle::CardSeparatorDarkMiddle(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* line = new CardSeparatorDark(this);
    line->setFixedSize(560, 1);
    layout->addWidget(line);
}

SettingsTab::SettingsTab(QWidget* parent) : QWidget(parent), m_content(new QWidget)
{
    m_rowLayout = new TightVBoxLayout(m_content);
    m_content->setContentsMargins(0, 14, 0, 0);
    m_outerLayout = new TightVBoxLayout(this);
    m_outerLayout->addWidget(new CardSeparatorDark(this));
    m_scrollArea = new CardScrollArea(this);
    m_scrollArea->setWidget(m_content);
    m_outerLayout->addWidget(m_scrollArea, 1);
}

void SettingsTab::insertRow(QWidget* widget)
{
    if (m_activeSection) {
        const QList<QWidget*>& rows = m_activeSection->rows();
        const int after = rows.isEmpty() ? -1 : m_rowLayout->indexOf(rows.last());
        if (after < 0)
            m_rowLayout->addWidget(widget);
        else
            m_rowLayout->insertWidget(after + 1, widget);
        m_activeSection->addRow(widget);
    } else {
        m_rowLayout->addWidget(widget);
    }
}

void SettingsTab::addWidget(QWidget* widget) { insertRow(widget); }

RowSpacer* SettingsTab::addRowSpacer(int height)
{
    auto* spacer = new RowSpacer(height, m_content);
    insertRow(spacer);
    return spacer;
}

void SettingsTab::separatorsBefore(RowKind kind)
{
    if (m_lastRowKind != None) {
        if (kind == Section) {
            addRowSpacer(28);
            insertRow(new CardSeparatorDarkMiddle(m_content));
        } else {
            insertRow(new CardSeparatorDark(m_content));
        }
    }
    m_lastRowKind = kind;
}

void SettingsTab::addControlRow(QWidget* row)
{
    if (m_lastRowKind != None && m_lastRowKind != Section && !m_inRowGroup && !m_suppressNextSpacer)
        addRowSpacer(11);
    m_lastRowKind = Control;
    insertRow(row);
    m_suppressNextSpacer = false;
}

void SettingsTab::insertGroupFrame(QFrame* frame)
{
    if (m_lastRowKind != None && m_lastRowKind != Section && !m_inRowGroup && !m_suppressNextSpacer)
        addRowSpacer(11);
    m_lastRowKind = Control;
    insertRow(frame);
}

void SettingsTab::endSettingsTab()
{
    m_activeSection = nullptr;
    m_lastRowKind = Plain;
    m_rowLayout->addWidget(new RowSpacer(36, m_content));
    m_rowLayout->addStretch(0);
}

QWidget* SettingsTab::addHeader(const QString& title, const QString& iconPath, bool withBookmarks)
{
    auto* header = new QWidget(this);
    header->setFixedHeight(40);
    int x = 30;
    if (!iconPath.isEmpty()) {
        auto* icon = new QLabel(header);
        icon->setPixmap(GetHighDpiPixmapIfRequired(iconPath));
        icon->move(30, 11);
        x = 92;
    }
    QLabel* label = CommonGui::label(CommonGui::Semibold13, P::kWinterSkyGray, header);
    label->setText(title);
    label->move(x, 11);
    if (withBookmarks) {
        m_bookmarkButton = new SettingsBookmarkButton(tr("Jump to"), header);
        m_bookmarkButton->move(439, 8);
        m_bookmarkMenu = new CardPopupMenu(this);
        m_bookmarkMenu->setMinimumWidth(145);
        connect(m_bookmarkButton, &QAbstractButton::clicked, this, &SettingsTab::onRaiseBookmarkMenu);
        connect(m_bookmarkMenu, &CardPopupMenu::menuOptionPressed, this, &SettingsTab::onBookmarkSelected);
    }
    const int at = m_outerLayout->indexOf(m_scrollArea);
    m_outerLayout->insertWidget(at, header);
    m_outerLayout->insertWidget(at + 1, new CardSeparatorDark(this));
    return header;
}

QWidget* SettingsTab::addBookmark(const QString& title)
{
    auto* bookmark = new CardBookmark(title, m_content);
    separatorsBefore(Heading);
    insertRow(bookmark);
    if (m_bookmarkMenu)
        m_bookmarkMenu->addOption(title, m_bookmarks.size(), false);
    else
        qWarning() << "SettingsTab: bookmark" << title << "added without a bookmark menu";
    m_bookmarks.append(bookmark);
    return bookmark;
}

void SettingsTab::onRaiseBookmarkMenu()
{
    if (m_bookmarkMenu && m_bookmarkButton)
        m_bookmarkMenu->raiseMenuBelow(m_bookmarkButton, QPoint(0, m_bookmarkButton->height() + 2));
}

void SettingsTab::onBookmarkSelected(int id)
{
    if (id < 0 || id >= m_bookmarks.size())
        return;
    m_scrollArea->verticalScrollBar()->setValue(m_bookmarks.at(id)->y());
}

CardSection* SettingsTab::addSection(const QString& title)
{
    auto* section = new CardSection(title, m_content);
    addSection(section);
    return section;
}

CardSection* SettingsTab::addSection(CardSection* section)
{
    m_activeSection = section;
    if (!m_sections.isEmpty())
        separatorsBefore(Section);
    insertRow(section);
    m_sections.append(section);
    return section;
}

FlatImageButton* SettingsTab::addSectionButton(CardSection* section, const QString& iconPath)
{
    const QPixmap icon = GetHighDpiPixmapIfRequired(iconPath);
    auto* button = new FlatImageButton(CommonGui::createTransparentIcon(icon, CommonGui::Opacity75), section);
    button->setHoverImage(icon);
    button->setCheckedImage(icon);
    button->move(590 - button->width(), (section->height() - button->height()) / 2);
    return button;
}

void SettingsTab::setActiveSection(CardSection* section)
{
    m_activeSection = section;
    m_lastRowKind = (section && section->rows().size() == 2) ? Heading : Plain;
}

void SettingsTab::showSection(CardSection* section, bool show)
{
    if (!section || section->isVisibleTo(this) == show)
        return;
    if (show)
        section->showSection();
    else
        section->hideSection();
}

QLabel* SettingsTab::newRowLabel(int x, Qt::AlignmentFlag alignment, QWidget* parent, bool)
{
    QLabel* l = rowText(parent);
    l->setAlignment(alignment | Qt::AlignVCenter);
    l->move(x, 7);
    return l;
}

QWidget* SettingsTab::addLabelledControlRow(const QString& label)
{
    auto* row = new QWidget(m_content);
    row->setFixedHeight(31);
    addControlRow(row);
    QLabel* l = rowText(row);
    l->setText(label);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFixedWidth(160);
    l->move(30, 7);
    return row;
}

SettingsLabel* SettingsTab::addLabelRow(const QString& label, const QString& text)
{
    QWidget* row = addLabelledControlRow(label);
    auto* value = new SettingsLabel(row);
    value->setTextFormat(Qt::PlainText);
    value->setText(text);
    value->setFixedWidth(385);
    value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    value->move(214, 7);
    return value;
}

SettingsLineEdit* SettingsTab::addLineEditRow(const QString& label, LineEditKind kind)
{
    QWidget* row = addLabelledControlRow(label);
    auto* edit = new SettingsLineEdit(P::kAccentColour, row);
    edit->setFixedWidth(260);
    edit->move(205, 3);
    if (kind == NonEmpty)
        edit->setStandardVerifier(SettingsLineEdit::NonEmpty);
    else if (kind == IpAddress)
        edit->setStandardVerifier(SettingsLineEdit::IpAddress);
    watchLineEdit(edit);
    return edit;
}

void SettingsTab::watchLineEdit(SettingsLineEdit* edit)
{
    connect(edit, &QLineEdit::textEdited, this, &SettingsTab::onLineEditChanged);
    connect(edit, &QLineEdit::editingFinished, this, &SettingsTab::onLineEditChanged);
    m_watchedLineEdits.append(edit);
}

void SettingsTab::reportChanges(QObject* source)
{
    // Called from the control's own signal; the sender is the control itself.
    onAnyControlChanged(source);
}

QButtonGroup* SettingsTab::beginRadioGroup(const QString& label)
{
    m_radioRow = addLabelledControlRow(label);
    m_radioGroup = new QButtonGroup(this);
    m_radioNextY = 8;
    QButtonGroup* group = m_radioGroup;
    connect(group, &QButtonGroup::idClicked, this, [this, group](int) { reportChanges(group); },
            Qt::DirectConnection);
    return group;
}

SettingsRadioButton* SettingsTab::addRadioButtonRow(const QString& text, int id)
{
    if (!m_radioGroup || !m_radioRow)
        return nullptr;
    auto* button = new SettingsRadioButton(text, m_radioRow);
    button->adjustSize();
    button->move(205, m_radioNextY);
    m_radioNextY += 27;
    m_radioGroup->addButton(button, id);
    connect(button, &QAbstractButton::clicked, this, [this, button] { reportChanges(button); });
    return button;
}

void SettingsTab::endRadioGroup()
{
    if (!m_radioRow)
        return;
    m_radioNextY += 1;
    m_radioRow->setFixedHeight(m_radioNextY);
}

CardPushButton* SettingsTab::addPushButtonRow(const QString& label, const QString& buttonText)
{
    QWidget* row = addLabelledControlRow(label);
    auto* button = new CardPushButton(buttonText, row, 114, 25);
    button->move(205, 5);
    return button;
}

CardPushButton* SettingsTab::addCardPushButtonRow(const QString& label, const QString& buttonText)
{
    return addPushButtonRow(label, buttonText);
}

SettingsCheckBox* SettingsTab::addCheckBoxRow(const QString& label, const QString& text)
{
    QWidget* row = addLabelledControlRow(label);
    auto* box = new SettingsCheckBox(text, row);
    box->resize(box->sizeHint());
    if (m_inRowGroup) {
        row->setFixedHeight(24);
        box->move(203, 2);
    } else {
        box->move(203, 8);
    }
    connect(box, &QAbstractButton::clicked, this, [this, box] { reportChanges(box); });
    return box;
}

SettingsComboBox* SettingsTab::addComboBoxRow(const QString& label, SettingsComboBox::ComboWidth width)
{
    QWidget* row = addLabelledControlRow(label);
    auto* box = new SettingsComboBox(row, width);
    box->move(205, 3);
    connect(box, qOverload<int>(&QComboBox::activated), this, [this, box](int) { reportChanges(box); },
            Qt::DirectConnection);
    return box;
}

SettingsSliderAndValue SettingsTab::commonAddSliderRow(const QString& label)
{
    QWidget* row = addLabelledControlRow(label);
    row->setFixedHeight(38);
    auto* slider = new SettingsSlider(row);
    slider->move(205, 2);
    auto* value = new SettingsSliderValue(QStringLiteral("%1"), nullptr, row, 0, 1.0f);
    value->move(485, 3);
    connect(slider, &QAbstractSlider::actionTriggered, this, [this, slider](int) { reportChanges(slider); });
    m_suppressNextSpacer = true;
    SettingsSliderAndValue pair;
    pair.slider = slider;
    pair.value = value;
    return pair;
}

SettingsSliderAndValue SettingsTab::addSliderRowAndValue(const QString& label) { return commonAddSliderRow(label); }

QSlider* SettingsTab::addSliderRow(const QString& label, const QString& valueFormat, int, float)
{
    const SettingsSliderAndValue pair = addSliderRowAndValue(label);
    auto* slider = qobject_cast<QSlider*>(pair.slider);
    if (auto* value = qobject_cast<SettingsSliderValue*>(pair.value))
        if (slider)
            value->setDisplaySlider(slider, valueFormat);
    return slider;
}

SettingsSliderWithEditableValue* SettingsTab::addSliderRowWithEditableValue(const QString& label, double minimum,
                                                                             double maximum, int decimalPlaces,
                                                                             const QString& unitLabel,
                                                                             bool defaultEnabled, double defaultValue)
{
    QWidget* row = addLabelledControlRow(label);
    row->setFixedHeight(38);
    auto* slider = new SettingsSliderWithEditableValue(row);
    slider->move(205, 0);
    slider->setDecimalPlaces(decimalPlaces);
    slider->setMinimum(minimum);
    slider->setMaximum(maximum);
    slider->setLabel(unitLabel);
    slider->setDefaultEnabled(defaultEnabled);
    slider->setDefaultValue(defaultValue);
    connect(slider, qOverload<>(&SettingsSliderWithEditableValue::valueChanged), this,
            [this, slider] { reportChanges(slider); });
    m_suppressNextSpacer = true;
    return slider;
}

SliderLink* SettingsTab::linkSliders(SettingsSliderWithEditableValue* a, SettingsSliderWithEditableValue* b,
                                     SliderLink::Type type)
{
    return new SliderLink(a, b, type, m_content);
}

SettingsAlertAndResponse SettingsTab::addAlert(const QString& label, const QString& alertText,
                                               const QString& responseText, bool alarmed)
{
    QWidget* row = addLabelledControlRow(label);
    SettingsAlertAndResponse pair;
    QLabel* alert = CommonGui::label(CommonGui::Regular12, P::kAccentColour, row);
    alert->setTextFormat(Qt::PlainText);
    alert->move(214, 6);
    auto* response = new CardPushButton(responseText, row, 114, 25);
    response->move(476, 3);
    connect(response, &QAbstractButton::clicked, this, [this, response] { reportChanges(response); });
    pair.alert = alert;
    pair.response = response;
    pair.setAlarmed(alarmed, alertText);
    return pair;
}

QLabel* SettingsTab::addMessageRow(const QString& text, const QList<QPixmap>& pixmaps, bool inControlColumn)
{
    auto* row = new QWidget(m_content);
    QLabel* message = rowText(row);
    message->setWordWrap(true);
    message->setText(text);
    if (inControlColumn) {
        message->setFixedWidth(498);
        message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        message->move(205, 0);
    } else {
        message->setFixedWidth(560);
        message->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        message->move(30, 0);
    }
    int height = 31;
    const int line = QFontMetrics(message->font()).height();
    const int hint = message->heightForWidth(message->width());
    if (hint > line)
        height += hint - line;
    message->setFixedHeight(qMax(hint, line));
    int y = 9;
    if (!pixmaps.isEmpty()) {
        int x = (652 - 80 * pixmaps.size()) / 2;
        for (const QPixmap& p : pixmaps) {
            auto* picture = new QLabel(row);
            picture->setPixmap(p);
            picture->move(x, 0);
            x += 80;
        }
        height += 49;
        y = 60;
    }
    message->move(message->x(), y);
    row->setFixedHeight(height);
    addControlRow(row);
    return message;
}

RolloverIcon* SettingsTab::addIconWithRolloverText(const QPixmap& pixmap, const QString& text, QWidget* anchor,
                                                   QWidget* parent, QWidget* calloutParent)
{
    auto* icon = new RolloverIcon(pixmap, text, parent, calloutParent);
    if (anchor)
        icon->move(anchor->x() + anchor->width() + 10, anchor->y() + (anchor->height() - pixmap.height()) / 2);
    return icon;
}

RolloverIcon* SettingsTab::decorateRowWidgetWithRolloverIcon(QWidget* anchor, const QPixmap& pixmap,
                                                             const QString& text)
{
    return addIconWithRolloverText(pixmap, text, anchor, anchor->parentWidget(), this);
}

FirmwareUpdateRow* SettingsTab::addFirmwareUpdateRow(QString currentVersion, QString availableVersion,
                                                     bool updateAvailable, bool compatible)
{
    auto* row = new FirmwareUpdateRow(currentVersion, availableVersion, updateAvailable, !compatible, this);
    addControlRow(row);
    return row;
}

QFrame* SettingsTab::createRowWithGridLayout(const QString* label, QFrame*& frame, QGridLayout*& grid,
                                             const GridSettings& s)
{
    frame = new QFrame(m_content);
    frame->setFixedWidth(620);
    auto* layout = new TightHBoxLayout(frame);
    if (label) {
        QLabel* l = rowText(frame);
        l->setText(*label);
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        l->setFixedWidth(190);
        l->setContentsMargins(0, s.labelTopMargin, 0, 0);
        layout->addWidget(l, 0, Qt::AlignRight | Qt::AlignTop);
    }
    auto* inner = new QFrame(frame);
    inner->setFixedWidth(label ? 430 : 620);
    layout->addWidget(inner);
    grid = new QGridLayout(inner);
    grid->setContentsMargins(s.horizontalMargin, s.verticalMargin, s.horizontalMargin, s.verticalMargin);
    grid->setAlignment(Qt::Alignment(s.alignment));
    grid->setVerticalSpacing(s.verticalSpacing);
    grid->setHorizontalSpacing(s.horizontalSpacing);
    grid->setSizeConstraint(QLayout::SetNoConstraint);
    return frame;
}

QFrame* SettingsTab::beginCheckBoxGroup(const QString& label)
{
    return createRowWithGridLayout(&label, m_checkBoxGroupFrame, m_checkBoxGroupLayout, kCheckBoxGroup);
}

QPair<SettingsCheckBox*, SettingsCheckBox*> SettingsTab::addCheckBoxGroupRow(const QString& text1, const QString& text2)
{
    if (!m_checkBoxGroupLayout)
        return {nullptr, nullptr};
    QWidget* inner = m_checkBoxGroupLayout->parentWidget();
    auto make = [&](const QString& text, int column) {
        auto* box = new SettingsCheckBox(text, inner);
        box->setFixedHeight(24);
        m_checkBoxGroupLayout->addWidget(box, m_checkBoxGroupRow, column, Qt::AlignLeft | Qt::AlignTop);
        connect(box, &QAbstractButton::clicked, this, [this, box] { reportChanges(box); });
        return box;
    };
    SettingsCheckBox* first = make(text1, 0);
    SettingsCheckBox* second = text2.isEmpty() ? nullptr : make(text2, 1);
    ++m_checkBoxGroupRow;
    return {first, second};
}

void SettingsTab::endCheckBoxGroup()
{
    if (!m_checkBoxGroupFrame)
        return;
    insertGroupFrame(m_checkBoxGroupFrame);
    m_checkBoxGrids.append(m_checkBoxGroupLayout);
    align(m_checkBoxGrids, FixedWidth, true, 112);
    m_checkBoxGroupFrame = nullptr;
    m_checkBoxGroupLayout = nullptr;
    m_checkBoxGroupRow = 0;
}

void SettingsTab::addCheckBoxGroup(const QString& label, QVector<SettingsCheckBox**> outBoxes, QStringList texts)
{
    const int n = outBoxes.size();
    QFrame* frame = beginCheckBoxGroup(label);
    if (n == 1) {
        frame->setFixedHeight(31);
        frame->setContentsMargins(0, 3, 0, 0);
    }
    for (int i = 0; i < n && i < texts.size(); ++i)
        *outBoxes[i] = addCheckBoxGroupRow(texts.at(i), QString()).first;
    endCheckBoxGroup();
}

void SettingsTab::alignCheckBoxGroups(bool includeHidden) { align(m_checkBoxGrids, FixedWidth, includeHidden, 112); }

QFrame* SettingsTab::beginRadioGroupWithGridLayout(const QString& label)
{
    m_gridRadioGroup = new QButtonGroup(this);
    QButtonGroup* group = m_gridRadioGroup;
    connect(group, &QButtonGroup::idClicked, this, [this, group](int) { reportChanges(group); },
            Qt::DirectConnection);
    return createRowWithGridLayout(&label, m_gridRadioFrame, m_gridRadioLayout, kGridRadioGroup);
}

SettingsRadioButton* SettingsTab::addRadioButtonRowToGrid(const QString& text, int id)
{
    if (!m_gridRadioGroup || !m_gridRadioFrame)
        return nullptr;
    auto* button = new SettingsRadioButton(text, m_gridRadioLayout->parentWidget());
    button->setFixedHeight(20);
    m_gridRadioLayout->addWidget(button, m_gridRadioRow, m_gridRadioColumn, Qt::AlignLeft | Qt::AlignTop);
    m_gridRadioGroup->addButton(button, id);
    connect(button, &QAbstractButton::clicked, this, [this, button] { reportChanges(button); });
    return button;
}

void SettingsTab::endRadioGroupWithGridLayout()
{
    if (!m_gridRadioFrame)
        return;
    insertGroupFrame(m_gridRadioFrame);
    m_checkBoxGrids.append(m_gridRadioLayout);
    align(m_checkBoxGrids, FixedWidth, true, 112);
    m_gridRadioRow = 0;
    m_gridRadioColumn = 0;
    m_gridRadioFrame = nullptr;
    m_gridRadioLayout = nullptr;
}

QButtonGroup* SettingsTab::addRadioButtonGroup(const QString& label, QVector<SettingsRadioButton**> outButtons,
                                               const QVector<QString>& texts, const QVector<unsigned>& ids, int)
{
    const int n = outButtons.size();
    QFrame* frame = beginRadioGroupWithGridLayout(label);
    QButtonGroup* group = m_gridRadioGroup;
    if (n == 1) {
        frame->setFixedHeight(31);
        frame->setContentsMargins(0, 5, 0, 0);
    }
    for (int i = 0; i < n && i < texts.size() && i < ids.size(); ++i) {
        setGridRadioCell(i, 0);
        *outButtons[i] = addRadioButtonRowToGrid(texts.at(i), int(ids.at(i)));
    }
    endRadioGroupWithGridLayout();
    return group;
}

QButtonGroup* SettingsTab::beginImageButtonGroup(const QString& label, const GridSettings& settings)
{
    QButtonGroup* group = openImageGroup(&label, settings);
    m_imageGrids.append(m_imageGroupLayout);
    return group;
}

// Label-less groups take no part in the image groups' alignment.
QButtonGroup* SettingsTab::beginImageButtonGroup(const GridSettings& settings) { return openImageGroup(nullptr, settings); }

QButtonGroup* SettingsTab::openImageGroup(const QString* label, const GridSettings& settings)
{
    m_imageGroupSettings = settings;
    createRowWithGridLayout(label, m_imageGroupFrame, m_imageGroupLayout, settings);
    m_imageGroupButtons = new QButtonGroup(this);
    QButtonGroup* group = m_imageGroupButtons;
    connect(group, &QButtonGroup::idClicked, this, [this, group](int) { reportChanges(group); },
            Qt::DirectConnection);
    connect(group, qOverload<QAbstractButton*, bool>(&QButtonGroup::buttonToggled), this,
            &SettingsTab::onImageGroupButtonToggled);
    return group;
}

QVector<ImageGroupButton*> SettingsTab::addImageButtonGroupRow(const QVector<QPixmap>& pixmaps,
                                                               const QVector<unsigned>& ids,
                                                               const QVector<QString>& captions, bool plain)
{
    QVector<ImageGroupButton*> result;
    if (!m_imageGroupLayout || (!captions.isEmpty() && captions.size() != pixmaps.size()) ||
        (!ids.isEmpty() && ids.size() != pixmaps.size()))
        return result;
    QWidget* inner = m_imageGroupLayout->parentWidget();
    int rowHeight = 0;
    for (int i = 0; i < pixmaps.size(); ++i) {
        auto* button = captions.isEmpty() ? new ImageGroupButton(pixmaps.at(i), plain, inner)
                                          : new ImageGroupButton(pixmaps.at(i), captions.at(i), plain, inner);
        m_imageGroupLayout->addWidget(button, m_imageGroupRow, i, Qt::AlignHCenter | Qt::AlignTop);
        m_imageGroupButtons->addButton(button->button(), ids.isEmpty() ? -1 : int(ids.at(i)));
        rowHeight = qMax(rowHeight, button->layout()->sizeHint().height());
        result.append(button);
    }
    m_imageGroupHeight += rowHeight;
    ++m_imageGroupRow;
    return result;
}

void SettingsTab::endImageButtonGroup()
{
    if (!m_imageGroupFrame)
        return;
    const GridSettings& s = m_imageGroupSettings;
    m_imageGroupFrame->setFixedHeight((m_imageGroupRow - 1) * s.verticalSpacing + m_imageGroupHeight +
                                      2 * s.verticalMargin);
    insertGroupFrame(m_imageGroupFrame);
    align(m_imageGrids, Uniform, true, 0);
    m_imageGroupFrame = nullptr;
    m_imageGroupRow = 0;
    m_imageGroupLayout = nullptr;
    m_imageGroupButtons = nullptr;
    m_imageGroupHeight = 0;
}

void SettingsTab::alignImageButtonGroups(bool includeHidden) { align(m_imageGrids, Uniform, includeHidden, 0); }

QButtonGroup* SettingsTab::addImageButtonGroup(const QString* label, const QVector<QPixmap>& pixmaps,
                                               const QVector<unsigned>& ids, const QVector<QString>& captions,
                                               QVector<ImageGroupButton*>* outButtons, const GridSettings& settings,
                                               bool plain)
{
    if (pixmaps.isEmpty())
        return nullptr;
    const int c = settings.columns < 1 ? pixmaps.size() : settings.columns;
    const int rows = (pixmaps.size() + c - 1) / c;
    QButtonGroup* group = label ? beginImageButtonGroup(*label, settings) : beginImageButtonGroup(kUnlabelledImageGroup);
    for (int r = 0; r < rows; ++r) {
        const int from = r * c;
        const int count = std::min(c, int(pixmaps.size()) - from);
        const QVector<ImageGroupButton*> buttons =
            addImageButtonGroupRow(pixmaps.mid(from, count), ids.isEmpty() ? ids : ids.mid(from, count),
                                   captions.isEmpty() ? captions : captions.mid(from, count), plain);
        if (outButtons)
            *outButtons += buttons;
    }
    endImageButtonGroup();
    return group;
}

QButtonGroup* SettingsTab::addImageButtonGroup(const QString& label, const QVector<QPixmap>& pixmaps,
                                               const QVector<unsigned>& ids, const QVector<QString>& captions,
                                               QVector<ImageGroupButton*>* outButtons, const GridSettings& settings)
{
    return addImageButtonGroup(&label, pixmaps, ids, captions, outButtons, settings, false);
}

QButtonGroup* SettingsTab::addImageButtonGroup(const QVector<QPixmap>& pixmaps, const QVector<unsigned>& ids,
                                               const QVector<QString>& captions,
                                               QVector<ImageGroupButton*>* outButtons, const GridSettings& settings)
{
    return addImageButtonGroup(nullptr, pixmaps, ids, captions, outButtons, settings, false);
}

QButtonGroup* SettingsTab::addPlainImageButtonGroup(const QVector<QPixmap>& pixmaps, const QVector<unsigned>& ids,
                                                    const QVector<QString>& captions,
                                                    QVector<ImageGroupButton*>* outButtons,
                                                    const GridSettings& settings)
{
    return addImageButtonGroup(nullptr, pixmaps, ids, captions, outButtons, settings, true);
}

QButtonGroup* SettingsTab::addImageButtonGroup(const QString& label, const QVector<QPixmap*>& pixmaps,
                                               const QVector<unsigned>& ids, const QVector<QString>& captions,
                                               QVector<ImageGroupButton*>* outButtons, const GridSettings& settings)
{
    QVector<QPixmap> copies;
    for (const QPixmap* p : pixmaps)
        copies.append(p ? *p : QPixmap());
    return addImageButtonGroup(label, copies, ids, captions, outButtons, settings);
}

void SettingsTab::align(const QVector<QPointer<QGridLayout>>& grids, AlignmentType type, bool includeHidden,
                        int fixedWidth)
{
    QVector<int> widest;
    int widestAll = 0;
    auto counts = [&](QWidget* w) { return w && (includeHidden || w->isVisibleTo(this)); };
    for (const QPointer<QGridLayout>& grid : grids) {
        if (!grid)
            continue;
        if (QWidget* owner = grid->parentWidget())
            owner->adjustSize();
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c) {
                QLayoutItem* item = grid->itemAtPosition(r, c);
                QWidget* w = item ? item->widget() : nullptr;
                if (!counts(w))
                    continue;
                if (type == PerColumn) {
                    if (widest.size() <= c)
                        widest.resize(c + 1);
                    widest[c] = qMax(widest[c], w->width());
                } else if (type == Uniform) {
                    widestAll = qMax(widestAll, w->width());
                }
            }
    }
    for (const QPointer<QGridLayout>& grid : grids) {
        if (!grid)
            continue;
        for (int c = 0; c < grid->columnCount(); ++c) {
            bool used = false;
            for (int r = 0; r < grid->rowCount() && !used; ++r) {
                QLayoutItem* item = grid->itemAtPosition(r, c);
                used = counts(item ? item->widget() : nullptr);
            }
            int width = 0;
            if (used)
                width = type == FixedWidth ? fixedWidth : type == Uniform ? widestAll : (c < widest.size() ? widest[c] : 0);
            grid->setColumnMinimumWidth(c, width);
        }
        if (QWidget* owner = grid->parentWidget())
            owner->adjustSize();
    }
}

QWidget* SettingsTab::findRowContaining(const QWidget* widget) const
{
    if (!widget)
        return nullptr;
    for (int i = 0; i < m_rowLayout->count(); ++i) {
        QWidget* row = m_rowLayout->itemAt(i)->widget();
        if (row && (row == widget || row->isAncestorOf(widget)))
            return row;
    }
    return nullptr;
}

void SettingsTab::showRowContaining(const QWidget* widget, bool show)
{
    QWidget* row = findRowContaining(widget);
    if (!row)
        return;
    row->setVisible(show);
    const int i = m_rowLayout->indexOf(row);
    QWidget* above = i > 0 ? m_rowLayout->itemAt(i - 1)->widget() : nullptr;
    QWidget* below = i + 1 < m_rowLayout->count() ? m_rowLayout->itemAt(i + 1)->widget() : nullptr;
    if (qobject_cast<RowSpacer*>(above))
        above->setVisible(show);
    else if (qobject_cast<CardSection*>(above) && qobject_cast<RowSpacer*>(below))
        below->setVisible(show);
}

void SettingsTab::removeRowContaining(const QWidget* widget)
{
    QWidget* row = findRowContaining(widget);
    if (!row)
        return;
    const int i = m_rowLayout->indexOf(row);
    QWidget* above = i > 0 ? m_rowLayout->itemAt(i - 1)->widget() : nullptr;
    bool deletedSpacer = false;
    if (qobject_cast<RowSpacer*>(above)) {
        deleteWidget(above);
        deletedSpacer = true;
    }
    const int j = m_rowLayout->indexOf(row);
    QWidget* below = j + 1 < m_rowLayout->count() ? m_rowLayout->itemAt(j + 1)->widget() : nullptr;
    deleteWidget(row);
    if (!deletedSpacer && qobject_cast<RowSpacer*>(below) && m_activeSection && m_activeSection->rows().contains(below))
        deleteWidget(below);
}

void SettingsTab::deleteWidget(QWidget* widget)
{
    if (!widget)
        return;
    for (CardSection* section : m_sections)
        if (section->removeRow(widget))
            break;
    // Grids inside the removed widget leave the alignment lists (the others stay aligned).
    const QList<QGridLayout*> inside = widget->findChildren<QGridLayout*>();
    for (QGridLayout* grid : inside) {
        m_checkBoxGrids.removeAll(QPointer<QGridLayout>(grid));
        m_imageGrids.removeAll(QPointer<QGridLayout>(grid));
    }
    m_watchedLineEdits.removeAll(qobject_cast<SettingsLineEdit*>(widget));
    for (SettingsLineEdit* edit : widget->findChildren<SettingsLineEdit*>())
        m_watchedLineEdits.removeAll(edit);
    delete widget;
}

void SettingsTab::setEnabledRowContaining(const QWidget* widget, bool enabled)
{
    if (QWidget* row = findRowContaining(widget))
        row->setEnabled(enabled);
}

bool SettingsTab::isASectionHeaderSeperator(QWidget* widget) const { return qobject_cast<CardSeparatorDark*>(widget); }

void SettingsTab::setSettingsStatus(SettingsPage::SettingsStatus status)
{
    if (status == m_settingsStatus)
        return;
    m_settingsStatus = status;
    emit settingsStatusChanged();
}

void SettingsTab::onAnyControlChanged(QObject*)
{
    if (m_settingsStatus == SettingsPage::SettingsUnchanged)
        setSettingsStatus(SettingsPage::SettingsChanged);
}

void SettingsTab::checkLineEditInvalidStatus()
{
    if (m_settingsStatus != SettingsPage::SettingsInvalid)
        return;
    for (SettingsLineEdit* edit : m_watchedLineEdits)
        if (!edit->hasAcceptableInput())
            return;
    setSettingsStatus(SettingsPage::SettingsChanged);
}

void SettingsTab::onLineEditChanged()
{
    auto* edit = qobject_cast<QLineEdit*>(sender());
    if (!edit)
        return;
    if (edit->hasAcceptableInput()) {
        checkLineEditInvalidStatus();
        onAnyControlChanged(edit);
    } else {
        setSettingsStatus(SettingsPage::SettingsInvalid);
    }
}

void SettingsTab::onImageGroupButtonToggled(QAbstractButton* button, bool checked)
{
    auto* group = qobject_cast<QButtonGroup*>(sender());
    if (!group)
        return;
    for (QAbstractButton* other : group->buttons()) {
        if (checked && other == button)
            continue;
        if (auto* holder = qobject_cast<ImageGroupButton*>(other->parentWidget()))
            holder->onToggled(false);
    }
}

#include "SettingsInputWidget.h"

#include "StyledWidgets.h"
#include "SwitcherComboBox.h"
#include "Validators.h"
#include "VynCommonQt.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherVideoAPI.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QSignalBlocker>
#include <QTimer>

#include <functional>

namespace {

// The long name: no control characters and no unpaired surrogates, then the byte limit; `cut`
// runs when the limit shortened the text.
class LongNameValidator : public MaxByteUnicodeValidator {
public:
    LongNameValidator(QObject* parent, std::function<void()> cut) : m_cut(std::move(cut))
    {
        setParent(parent);
        setMaxByteSize(20);
    }
    State validate(QString& text, int& position) const override
    {
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.category() == QChar::Other_Control)
                return Invalid;
            if (c.isHighSurrogate()) {
                if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                    return Invalid;
                ++i;
            } else if (c.isLowSurrogate()) {
                return Invalid;
            }
        }
        const int before = text.size();
        const State state = MaxByteUnicodeValidator::validate(text, position);
        if (text.size() != before && m_cut)
            m_cut();
        return state;
    }

private:
    std::function<void()> m_cut;
};

QString longNameTooLong()
{
    return SettingsInputWidget::tr("a name holds at most 20 bytes of text: what did not fit was left out",
                                   "Settings dialog, Input Labels");
}

struct PortTypeRow {
    uint32_t bit;
    const char* text;
};
const PortTypeRow kPortTypes[] = {
    {1, QT_TRANSLATE_NOOP("SettingsInputWidget", "SDI")},
    {2, QT_TRANSLATE_NOOP("SettingsInputWidget", "HDMI")},
    {4, QT_TRANSLATE_NOOP("SettingsInputWidget", "Component")},
    {8, QT_TRANSLATE_NOOP("SettingsInputWidget", "Composite")},
    {16, QT_TRANSLATE_NOOP("SettingsInputWidget", "S-Video")},
};

template <class Getter>
bool readName(Getter getter, QString& out)
{
    CFStringRef s = nullptr;
    const bool ok = getter(&s) >= 0 && s;
    if (ok)
        VynstringToQString(s, out);
    if (s)
        CFRelease(s);
    return ok;
}

bool sendName(IVynSwitcherInput* input, bool longName, const QString& text)
{
    CFStringRef s = nullptr;
    VynstringAllocateFromQString(&s, text);
    if (!s)
        return false;
    const HRESULT r = longName ? input->SetLongName(s) : input->SetShortName(s);
    CFRelease(s);
    return r >= 0;
}

uint32_t comboValue(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? 0u : combo->currentData().toUInt();
}

} // namespace

QValidator::State AsciiValidator::validate(QString& text, int&) const
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return Invalid;
    return Acceptable;
}

SettingsInputWidget::SettingsInputWidget(AsciiValidator* shortNameValidator, QWidget* parent)
    : QWidget(parent), m_number(new StyledLabel(this)), m_typeCombo(new SwitcherComboBox(this)),
      m_longName(new StyledLineEdit(this)), m_shortName(new StyledLineEdit(this)),
      m_longNameValidator(
          new LongNameValidator(this, [this] { noteLater(&m_longNameNotice, m_longName, longNameTooLong()); }))
{
    setFixedHeight(25);
    m_number->setFixedSize(15, 25);
    m_number->setTextFormat(Qt::PlainText);
    m_typeCombo->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    m_typeCombo->setEnabled(false);
    m_longName->setValidator(m_longNameValidator);
    m_longName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_shortName->setFixedSize(56, 25);
    m_shortName->setMaxLength(4);
    m_shortName->setValidator(shortNameValidator);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_number);
    layout->addSpacing(5);
    layout->addWidget(m_typeCombo);
    layout->addSpacing(8);
    layout->addWidget(m_longName);
    layout->addSpacing(8);
    layout->addWidget(m_shortName);

    connect(m_typeCombo, QOverload<int>::of(&QComboBox::activated), this, &SettingsInputWidget::widgetContentsChanged);
    connect(m_longName, &QLineEdit::textChanged, this, &SettingsInputWidget::widgetContentsChanged);
    connect(m_shortName, &QLineEdit::textChanged, this, &SettingsInputWidget::widgetContentsChanged);
    // An edit may change the refusals. A field's note stays until Save sends the row, the
    // switcher's names come back or the field is corrected: typing on after a refused character
    // (the B of "ÜB") must not take away the word about it.
    connect(m_longName, &QLineEdit::textEdited, this,
            [this](const QString& text) { followEdit(&m_longNameNotice, text); });
    connect(m_shortName, &QLineEdit::textEdited, this,
            [this](const QString& text) { followEdit(&m_shortNameNotice, text); });
    connect(m_longName, &QLineEdit::inputRejected, this, [this] {
        noteLater(&m_longNameNotice, m_longName,
                  tr("a name cannot hold control characters", "Settings dialog, Input Labels"));
    });
    connect(m_shortName, &QLineEdit::inputRejected, this, [this] {
        noteLater(&m_shortNameNotice, m_shortName,
                  tr("a label holds up to 4 letters, digits, spaces or ASCII punctuation marks",
                     "Settings dialog, Input Labels"));
    });
}

void SettingsInputWidget::noteLater(Notice* notice, const QLineEdit* field, const QString& text)
{
    // The field calls inside its edit, while it still holds the text it refuses or cuts: the
    // note follows once the edit is done.
    QTimer::singleShot(0, this, [this, notice, field, text] {
        notice->text = text;
        notice->heldText = field->text();
        emit problemsChanged();
    });
}

void SettingsInputWidget::followEdit(Notice* notice, const QString& edited)
{
    // Typing on keeps every character the field held at the note, in order; an edit that
    // deletes or replaces one is a correction, and the field (which holds only what its
    // validator lets through) then holds what the switcher can store.
    if (!notice->text.isEmpty()) {
        int kept = 0;
        for (int i = 0; i < edited.size() && kept < notice->heldText.size(); ++i)
            if (edited.at(i) == notice->heldText.at(kept))
                ++kept;
        if (kept < notice->heldText.size())
            *notice = Notice();
    }
    emit problemsChanged();
}

SettingsInputWidget::~SettingsInputWidget() { release(); }

void SettingsInputWidget::release()
{
    m_callback.reset();
    if (m_input) {
        m_input->Release();
        m_input = nullptr;
    }
}

void SettingsInputWidget::setInterface(IVynSwitcherInput* input)
{
    release();
    if (!input)
        return;
    m_input = input;
    m_input->AddRef();
    m_callback = std::make_shared<APIInputCallback>(input);
    connect(m_callback.get(), &APIInputCallback::longNameChanged, this, &SettingsInputWidget::updateLongNameFromSwitcher);
    connect(m_callback.get(), &APIInputCallback::shortNameChanged, this, &SettingsInputWidget::updateShortNameFromSwitcher);
    connect(m_callback.get(), &APIInputCallback::areNamesDefaultChanged, this,
            &SettingsInputWidget::onAreNamesDefaultChanged);
    connect(m_callback.get(), &APIInputCallback::availableInputPortTypesChanged, this,
            &SettingsInputWidget::availableInputTypesChanged);
    connect(m_callback.get(), &APIInputCallback::currentInputPortTypeChanged, this,
            &SettingsInputWidget::updateInputTypeFromSwitcher);
    m_callback->flush();
    uint32_t availability = 0;
    if (m_input->GetInputAvailability(&availability) >= 0)
        m_shortName->setEnabled(availability != 0);
    uint32_t portType = 0;
    if (m_input->GetPortType(&portType) >= 0)
        m_longName->setEnabled(portType != VynFourCC("edir"));
}

void SettingsInputWidget::setIndex(int index)
{
    m_index = index;
    m_number->setText(QLocale().toString(index + 1));
}

QStringList SettingsInputWidget::refusals() const
{
    // Only edits count: a name the switcher already holds is the switcher's own.
    QStringList reasons;
    if (!m_input)
        return reasons;
    if (m_longName->text().trimmed().isEmpty() && m_longName->text() != getInputLongName())
        reasons << tr("the name cannot be empty", "Settings dialog, Input Labels");
    if (m_shortName->text().trimmed().isEmpty() && m_shortName->text() != getInputShortName())
        reasons << tr("the label cannot be empty", "Settings dialog, Input Labels");
    return reasons;
}

QStringList SettingsInputWidget::problems() const
{
    QStringList all = refusals();
    for (const Notice* notice : {&m_longNameNotice, &m_shortNameNotice})
        if (!notice->text.isEmpty())
            all << notice->text;
    return all;
}

void SettingsInputWidget::clearNotices()
{
    m_longNameNotice = Notice();
    m_shortNameNotice = Notice();
    emit problemsChanged();
}

void SettingsInputWidget::setInputTypeVisible(bool visible) { m_typeCombo->setVisible(visible); }

QString SettingsInputWidget::getInputLongName() const
{
    QString name;
    if (m_input)
        readName([this](CFStringRef* s) { return m_input->GetLongName(s); }, name);
    return name;
}

QString SettingsInputWidget::getInputShortName() const
{
    QString name;
    if (m_input)
        readName([this](CFStringRef* s) { return m_input->GetShortName(s); }, name);
    return name;
}

bool SettingsInputWidget::setInputLongName(const QString& name) { return m_input && sendName(m_input, true, name); }

bool SettingsInputWidget::setInputShortName(const QString& name) { return m_input && sendName(m_input, false, name); }

void SettingsInputWidget::resetNames()
{
    if (m_input)
        m_input->ResetNames();
}

bool SettingsInputWidget::computeLocalChanges() const
{
    if (m_longName->text() != getInputLongName() || m_shortName->text() != getInputShortName())
        return true;
    // A source whose connector cannot be read has only its names to compare.
    uint32_t type = 0;
    if (m_typeCombo->count() == 0 || m_input->GetCurrentExternalPortType(&type) < 0)
        return false;
    return comboValue(m_typeCombo) != type;
}

void SettingsInputWidget::widgetContentsChanged()
{
    if (!m_input)
        return;
    const bool changed = computeLocalChanges();
    if (changed != m_localChanges) {
        m_localChanges = changed;
        emit valuesChanged();
    }
}

void SettingsInputWidget::availableInputTypesChanged(VynSwitcherExternalPortType availableTypes)
{
    {
        const QSignalBlocker blocker(m_typeCombo);
        m_typeCombo->clear();
        for (const PortTypeRow& row : kPortTypes)
            if (availableTypes & row.bit)
                m_typeCombo->addItem(tr(row.text), row.bit);
    }
    m_typeCombo->setEnabled(m_typeCombo->count() > 1);
    updateInputTypeFromSwitcher();
}

void SettingsInputWidget::updateInputTypeFromSwitcher()
{
    uint32_t type = 0;
    if (!m_input || m_typeCombo->count() == 0 || m_input->GetCurrentExternalPortType(&type) < 0)
        return;
    const int index = m_typeCombo->findData(type);
    if (index < 0)
        return;
    {
        const QSignalBlocker blocker(m_typeCombo);
        m_typeCombo->setCurrentIndex(index);
    }
    m_localChanges = computeLocalChanges();
    emit valuesChanged();
}

void SettingsInputWidget::updateLongNameFromSwitcher(const QString& name)
{
    {
        const QSignalBlocker blocker(m_longName);
        m_longName->setText(name);
    }
    m_localChanges = m_input && computeLocalChanges();
    emit valuesChanged();
    emit problemsChanged();
}

void SettingsInputWidget::updateShortNameFromSwitcher(const QString& name)
{
    {
        const QSignalBlocker blocker(m_shortName);
        m_shortName->setText(name);
    }
    m_localChanges = m_input && computeLocalChanges();
    emit valuesChanged();
    emit problemsChanged();
}

void SettingsInputWidget::updateFromSwitcher()
{
    clearNotices();
    updateLongNameFromSwitcher(getInputLongName());
    updateShortNameFromSwitcher(getInputShortName());
    bool isDefault = false;
    if (m_input && m_input->AreNamesDefault(&isDefault) >= 0) {
        m_defaultNames = isDefault;
        emit hasDefaultNamesChanged();
    }
    updateInputTypeFromSwitcher();
}

void SettingsInputWidget::updateAreNamesDefaultFromSwitcher()
{
    bool isDefault = false;
    if (m_input && m_input->AreNamesDefault(&isDefault) >= 0)
        onAreNamesDefaultChanged(isDefault);
}

void SettingsInputWidget::onAreNamesDefaultChanged(bool isDefault)
{
    m_defaultNames = isDefault;
    emit hasDefaultNamesChanged();
}

void SettingsInputWidget::applyLocalChanges()
{
    if (!m_input)
        return;
    // A row the switcher cannot hold sends nothing and keeps its edits, with the reason shown.
    if (!refusals().isEmpty()) {
        emit problemsChanged();
        return;
    }
    if (m_localChanges) {
        bool typeTaken = true;
        if (m_typeCombo->count() > 1)
            typeTaken = m_input->SetCurrentExternalPortType(comboValue(m_typeCombo)) >= 0;
        if (typeTaken) {
            if (m_longName->text() != getInputLongName())
                setInputLongName(m_longName->text());
            setInputShortName(m_shortName->text());
            clearNotices();
            m_localChanges = false;
            emit valuesChanged();
        }
    } else {
        emit valuesChanged();
    }
    m_longName->setText(getInputLongName());
}

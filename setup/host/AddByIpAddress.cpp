#include "AddByIpAddress.h"

#include "BonjourInfoQuery.h"
#include "CardButtons.h"
#include "CommonGui.h"
#include "HostWidgets.h"
#include "SetupColourPalette.h"
#include "SetupValidators.h"
#include "TightLayouts.h"
#include "VisibleDevice.h"

#include <QAbstractButton>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>

namespace {
using P = ColourPalette;
constexpr int kRowWidth = 390;
constexpr int kReasonHeight = 30;

QWidget* row(QHBoxLayout*& layout, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setFixedWidth(kRowWidth);
    layout = new TightHBoxLayout(widget);
    return widget;
}

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    QLabel* label = CommonGui::label(CommonGui::Regular13, P::kWinterSkyGray, parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

bool isAddressCharacter(QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'); }

// A text quoted in a reason: a long one is shortened, so that the reason shows whole.
QString quoted(const QString& text)
{
    constexpr int kLongest = 24;
    return text.size() > kLongest ? text.left(kLongest - 1) + QChar(0x2026) : text;
}

// The first character that is neither a digit nor a dot, as a reason names it.
QString firstForeignCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (isAddressCharacter(c))
            continue;
        if (c == QLatin1Char(' '))
            return AddByIpAddressDialog::tr("a space");
        if (c.isSpace() || !c.isPrint())
            return AddByIpAddressDialog::tr("a character that does not print (U+%1)")
                .arg(c.unicode(), 4, 16, QLatin1Char('0'));
        return QStringLiteral("\u201C%1\u201D").arg(c);
    }
    return QString();
}

// The address as typed: digits and dots are never refused, so a number too big or a missing part
// stays in the field as typed; only a whole address in strict dotted decimal (no leading zeros,
// as the query reads it) is acceptable. Any other character is refused.
class TypedAddressValidator : public IpAddressValidator {
public:
    using IpAddressValidator::IpAddressValidator;
    State validate(QString& text, int&) const override
    {
        for (const QChar c : text) {
            if (!isAddressCharacter(c))
                return Invalid;
        }
        return AddByIpAddressDialog::addressProblem(text).isEmpty() ? Acceptable : Intermediate;
    }
};
} // namespace

// --- AddByIpAddressDialog --------------------------------------------------------------------

AddByIpAddressDialog::AddByIpAddressDialog(QMainWindow* mainWindow) : AdminUtilityDialog(mainWindow)
{
    QFrame* content = frame();
    content->setFixedWidth(kRowWidth);
    auto* layout = new TightVBoxLayout(content);

    QLabel* title = CommonGui::label(CommonGui::Regular15, P::kWinterSkyGray, content);
    title->setTextFormat(Qt::PlainText);
    title->setText(AppDefaults::addByIpAddressMessage());
    title->setAlignment(Qt::AlignCenter);
    title->setFixedHeight(40);
    title->setStyleSheet(QStringLiteral("QFrame { background: %1; border: none; border-top-right-radius: %2; "
                                        "border-top-left-radius: %2; }")
                             .arg(P::toHtmlQString(P::kMilkGray))
                             .arg(10));
    layout->addWidget(title);
    auto* separator = new QWidget(content);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("QWidget { background: %1; }").arg(P::toHtmlQString(P::kBonesGray)));
    layout->addWidget(separator);
    layout->addSpacing(30);

    QHBoxLayout* h = nullptr;
    m_entryRow = row(h, content);
    QLabel* addressLabel = rowLabel(tr("IP address:"), m_entryRow);
    addressLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addressLabel->setFixedSize(126, 28);
    h->addWidget(addressLabel);
    h->addSpacing(20);
    m_lineEdit = new DialogLineEdit(m_entryRow);
    m_lineEdit->setValidator(new TypedAddressValidator(m_lineEdit));
    m_lineEdit->setText(QStringLiteral("0.0.0.0"));
    m_shownText = m_lineEdit->text();
    m_plainStyle = m_lineEdit->styleSheet();
    h->addWidget(m_lineEdit);
    h->addSpacing(30);
    layout->addWidget(m_entryRow);

    m_checkingRow = row(h, content);
    h->addStretch();
    QLabel* checking = rowLabel(tr("Checking address..."), m_checkingRow);
    checking->setAlignment(Qt::AlignCenter);
    checking->setFixedHeight(33);
    h->addWidget(checking);
    h->addSpacing(20);
    m_busyButton = new BusyButton(m_checkingRow);
    connect(m_busyButton, &QAbstractButton::clicked, this, &AddByIpAddressDialog::addCancelled);
    h->addWidget(m_busyButton);
    h->addStretch();
    layout->addWidget(m_checkingRow);

    m_failedRow = row(h, content);
    h->addStretch();
    QLabel* failed = rowLabel(AppDefaults::addByIpAddressFailedMessage(), m_failedRow);
    failed->setAlignment(Qt::AlignCenter);
    failed->setFixedHeight(33);
    h->addWidget(failed);
    h->addStretch();
    layout->addWidget(m_failedRow);

    m_unsupportedRow = row(h, content);
    h->addStretch();
    QLabel* unsupported = rowLabel(tr("The device at this address is not a supported device."), m_unsupportedRow);
    unsupported->setAlignment(Qt::AlignCenter);
    unsupported->setFixedHeight(33);
    h->addWidget(unsupported);
    h->addStretch();
    layout->addWidget(m_unsupportedRow);

    // Why the address cannot be searched, in the space above the buttons (empty in other states).
    m_reasonLabel = CommonGui::label(CommonGui::Regular11, P::kAmapolaRed, content);
    m_reasonLabel->setTextFormat(Qt::PlainText);
    m_reasonLabel->setWordWrap(true);
    m_reasonLabel->setAlignment(Qt::AlignCenter);
    m_reasonLabel->setFixedSize(kRowWidth, kReasonHeight);
    m_reasonLabel->setContentsMargins(20, 0, 20, 0);
    layout->addWidget(m_reasonLabel);

    m_buttonsRow = row(h, content);
    h->addStretch();
    m_cancelButton = new CardPushButton(tr("Cancel"), m_buttonsRow, 114, 28);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &AddByIpAddressDialog::addCancelled);
    h->addWidget(m_cancelButton);
    h->addSpacing(20);
    m_addButton = new CardPushButton(tr("Add"), m_buttonsRow, 114, 28);
    connect(m_addButton, &QAbstractButton::clicked, this, &AddByIpAddressDialog::addDevice);
    h->addWidget(m_addButton);
    h->addSpacing(30);
    layout->addWidget(m_buttonsRow);

    m_closeRow = row(h, content);
    h->addStretch();
    m_closeButton = new CardPushButton(tr("Close"), m_closeRow, 114, 28);
    connect(m_closeButton, &QAbstractButton::clicked, this, &AddByIpAddressDialog::onCloseClicked);
    h->addWidget(m_closeButton);
    h->addSpacing(30);
    layout->addWidget(m_closeRow);
    layout->addSpacing(30);

    // Connected after the initial text: Add starts enabled. A refused keystroke or paste leaves
    // the text as it was and is named until the text changes, without disabling Add for a whole
    // address; every change is judged as a whole. A refused paste is told by the edit after the
    // rejection it makes.
    connect(m_lineEdit, &QLineEdit::inputRejected, this, [this] {
        m_refused = Refused::Keystroke;
        checkAddressValid();
    });
    connect(m_lineEdit, &DialogLineEdit::pasteRejected, this, [this](const QString& pasted) {
        m_refused = Refused::Paste;
        m_refusedPaste = pasted;
        checkAddressValid();
    });
    connect(m_lineEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_shownText = text;
        m_refused = Refused::Nothing;
        checkAddressValid();
    });
    // Return in the field adds a whole address; the field's own handler has moved the focus on.
    setTabOrder(m_lineEdit, m_addButton);
    connect(m_lineEdit, &QLineEdit::returnPressed, this, [this] {
        if (m_entryRow->isVisible() && addressRefusal().isEmpty())
            emit addDevice();
    });

    m_closeButton->installEventFilter(this);
    m_busyButton->installEventFilter(this);
    setState(EnterAddress);
    content->setFixedHeight(content->sizeHint().height());
    positionOverMainWindow();
}

void AddByIpAddressDialog::setState(State state)
{
    // A refused keystroke or paste is named only in the entry it happened in.
    m_refused = Refused::Nothing;
    m_entryRow->setVisible(state == EnterAddress);
    m_buttonsRow->setVisible(state == EnterAddress);
    m_checkingRow->setVisible(state == Checking);
    m_failedRow->setVisible(state == NotFound);
    m_unsupportedRow->setVisible(state == NotSupported);
    m_closeRow->setVisible(state != EnterAddress);
    m_busyButton->setBusy(state == Checking);
    if (state == EnterAddress) {
        checkAddressValid();
        return;
    }
    showReason(QString());
    // The field is hidden: keys stay in the dialog (Close, or Escape).
    if (isVisible())
        m_closeButton->setFocus(Qt::OtherFocusReason);
}

void AddByIpAddressDialog::focusAddress()
{
    m_lineEdit->setFocus(Qt::OtherFocusReason);
    m_lineEdit->selectAll();
}

bool AddByIpAddressDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Return and Enter act as the focused Close or busy button, as Space does.
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (button && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool returnKey = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (returnKey && button->isVisible() && button->isEnabled()) {
            key->accept();
            button->click();
            return true;
        }
    }
    return AdminUtilityDialog::eventFilter(watched, event);
}

void AddByIpAddressDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        AdminUtilityDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    if (m_entryRow->isVisible() || m_checkingRow->isVisible())
        emit addCancelled();
    else if (m_closeRow->isVisible())
        onCloseClicked();
}

void AddByIpAddressDialog::showReason(const QString& text)
{
    // The space grows to the lines the reason takes, so none of it is cut off.
    m_reasonLabel->setText(text);
    const QMargins margins = m_reasonLabel->contentsMargins();
    const int width = kRowWidth - margins.left() - margins.right();
    const int height = m_reasonLabel->fontMetrics()
                           .boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap | Qt::AlignCenter, text)
                           .height();
    const int wanted = qMax(kReasonHeight, height + 4);
    if (wanted == m_reasonLabel->height())
        return;
    m_reasonLabel->setFixedHeight(wanted);
    if (QFrame* content = frame()) {
        content->setFixedHeight(content->sizeHint().height());
        adjustSize();
    }
}

QString AddByIpAddressDialog::address() const { return m_lineEdit->text(); }

QString AddByIpAddressDialog::addressProblem(const QString& text)
{
    if (text.isEmpty())
        return tr("Type the device's IPv4 address: four numbers from 0 to 255, separated by dots.");
    const QString shown = quoted(text);
    const QStringList parts = text.split(QLatin1Char('.'));
    int numbers = 0;
    for (const QString& part : parts)
        numbers += part.isEmpty() ? 0 : 1;
    if (numbers > 4)
        return tr("%1 is not an IPv4 address: it has more than four numbers.").arg(shown);
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        if (part.size() > 3)
            return tr("%1 is not an IPv4 address: %2 has more than three digits.").arg(shown, quoted(part));
        if (part.toInt() > 255)
            return tr("%1 is not an IPv4 address: %2 is more than 255.").arg(shown, part);
        if (part.size() > 1 && part.front() == QLatin1Char('0'))
            return tr("%1 is not an IPv4 address: %2 starts with a zero.").arg(shown, part);
    }
    // Dots in the wrong place, once the numbers are right.
    if (text.contains(QLatin1String("..")))
        return tr("%1 is not an IPv4 address: it has two dots in a row.").arg(shown);
    if (numbers == 4 && text.endsWith(QLatin1Char('.')))
        return tr("%1 is not an IPv4 address: it ends with a dot.").arg(shown);
    if (text.startsWith(QLatin1Char('.')))
        return tr("%1 is not an IPv4 address: it starts with a dot.").arg(shown);
    if (parts.size() < 4 || parts.contains(QString()))
        return tr("%1 is not a whole IPv4 address: it needs four numbers from 0 to 255, separated by dots.").arg(shown);
    return QString();
}

QString AddByIpAddressDialog::addressRefusal() const
{
    for (const QChar c : m_shownText) {
        if (!isAddressCharacter(c))
            return tr("Only digits and dots make an IPv4 address.");
    }
    return addressProblem(m_shownText);
}

QString AddByIpAddressDialog::addressNote() const
{
    switch (m_refused) {
    case Refused::Keystroke:
        return tr("Only digits and dots make an IPv4 address; a character that was typed was not taken.");
    case Refused::Paste: {
        const QString foreign = firstForeignCharacter(m_refusedPaste);
        if (!foreign.isEmpty())
            //: %1 names the character, for example a space
            return tr("The text that was pasted was not taken: it holds %1, and an IPv4 address holds only digits "
                      "and dots.").arg(foreign);
        return tr("The text that was pasted was not taken.");
    }
    case Refused::Nothing:
        break;
    }
    return addressRefusal();
}

void AddByIpAddressDialog::checkAddressValid()
{
    const QString reason = addressRefusal();
    const QString note = addressNote();
    m_addButton->setEnabled(reason.isEmpty());
    m_addButton->setToolTip(reason);
    m_lineEdit->setToolTip(note);
    if (!m_entryRow->isHidden())
        showReason(note);
    const bool marked = !reason.isEmpty();
    if (marked != m_marked) {
        m_marked = marked;
        m_lineEdit->setStyleSheet(
            marked ? m_plainStyle
                    + QStringLiteral("QLineEdit, QLineEdit:focus { border: 1px solid %1; }").arg(P::toHtmlQString(P::kAmapolaRed))
                   : m_plainStyle);
    }
}

void AddByIpAddressDialog::onCloseClicked()
{
    emit closeClicked();
    hide();
    setState(EnterAddress);
}

// --- AddByIpAddressController ----------------------------------------------------------------

AddByIpAddressController::AddByIpAddressController(QMainWindow* window, const QVector<Family*>& families)
    : QObject(window), m_families(families), m_window(window)
{
}

AddByIpAddressController::~AddByIpAddressController()
{
    dropQuery();
    if (m_dialog) {
        m_dialog->close();
        m_dialog->deleteLater();
    }
}

void AddByIpAddressController::raiseDialog()
{
    if (!m_dialog) {
        m_dialog = new AddByIpAddressDialog(m_window);
        connect(m_dialog, &AddByIpAddressDialog::addDevice, this, &AddByIpAddressController::onAdd);
        connect(m_dialog, &AddByIpAddressDialog::addCancelled, this, &AddByIpAddressController::onBusyCancelled);
        connect(m_dialog, &AddByIpAddressDialog::closeClicked, this, &AddByIpAddressController::onClosed);
    }
    m_dialog->setState(AddByIpAddressDialog::EnterAddress);
    m_dialog->positionOverMainWindow();
    m_dialog->show();
    m_dialog->raise();
    m_dialog->focusAddress();
}

void AddByIpAddressController::onAdd()
{
    if (!m_dialog)
        return;
    // A marked address is never searched: the dialog says why.
    if (!m_dialog->addressRefusal().isEmpty()) {
        m_dialog->checkAddressValid();
        return;
    }
    m_dialog->setState(AddByIpAddressDialog::Checking);
    m_typesToTry.clear();
    for (Family* family : m_families)
        m_typesToTry.unite(family->getBonjourServiceNames());
    startBonjourQuery(QString());
}

void AddByIpAddressController::startBonjourQuery(QString serviceType)
{
    dropQuery();
    m_query = new BonjourInfoQuery;
    const quint64 generation = ++m_generation;
    const std::string address = m_dialog ? m_dialog->address().toStdString() : std::string();
    const std::string type =
        serviceType.isEmpty() ? std::string("_corvane._tcp.local") : serviceType.toUtf8().toStdString();
    // Subscribed before sending, so a fast answer is not missed. Library thread: only posts.
    AddByIpAddressController* target = this;
    m_subscription = m_query->infoReceived.add([target, generation](bool answered) {
        QMetaObject::invokeMethod(target, "onBonjourInfoQueryReceived", Qt::QueuedConnection, Q_ARG(bool, answered),
                                  Q_ARG(quint64, generation));
    });
    m_query->sendInfoQuery(address, m_timeoutMs, type);
}

void AddByIpAddressController::onBonjourInfoQueryReceived(bool success, quint64 generation)
{
    if (!m_query || generation != m_generation)
        return;
    const BonjourInfo record = m_query->getBonjourInfo();
    dropQuery();
    if (success) {
        const bool taken = !m_arrival || m_arrival(record);
        emit deviceAddedByIP(record);
        if (!taken) {
            qWarning("Add by IP address: no plug-in supports the device that answered");
            if (m_dialog)
                m_dialog->setState(AddByIpAddressDialog::NotSupported);
            return;
        }
        if (m_dialog) {
            m_dialog->setState(AddByIpAddressDialog::EnterAddress);
            m_dialog->hide();
        }
        return;
    }
    if (!m_typesToTry.isEmpty()) {
        const QString type = *m_typesToTry.begin();
        m_typesToTry.remove(type);
        const QString name = type + QStringLiteral(".local");
        qDebug().noquote() << "Looking for service: " + name;
        startBonjourQuery(name);
        return;
    }
    if (m_dialog)
        m_dialog->setState(AddByIpAddressDialog::NotFound);
}

void AddByIpAddressController::dropQuery()
{
    if (!m_query)
        return;
    m_query->infoReceived.remove(m_subscription);
    m_subscription = -1;
    delete m_query;
    m_query = nullptr;
}

void AddByIpAddressController::onBusyCancelled()
{
    dropQuery();
    if (m_dialog) {
        m_dialog->setState(AddByIpAddressDialog::EnterAddress);
        m_dialog->hide();
    }
}

void AddByIpAddressController::onClosed() { onBusyCancelled(); }

void AddByIpAddressController::cleanUp() { onBusyCancelled(); }

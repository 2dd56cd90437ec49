// STAND-IN: see WindowShellStandins.h.
#include "WindowShellStandins.h"

#include "ColourPalette.h"
#include "PlatformPaths.h"
#include "Settings.h"
#include "StyledWidgets.h"
#include "Tabs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTranslator>
#include <QVBoxLayout>

#include <unistd.h>

namespace {

// The register of living popups. The PopupDialog constructor appends to it and the destructor
// removes from it; closeAll and dialogs read it. Being a local static, it exists from the first
// call on, whichever of them comes first.
QList<PopupDialog*>& popupList()
{
    static QList<PopupDialog*> list;
    return list;
}

// An id without a text of its own still gives a usable line: 30 becomes "Popup 30".
QString popupText(int id)
{
    switch (id) {
    case 4: return QStringLiteral("Please install the missing components.");
    case 17: return QStringLiteral("Exiting will stop the recording.");
    case 18: return QStringLiteral("Disconnecting will stop the recording.");
    case 19: return QStringLiteral("Exiting will stop the profile save.");
    case 20: return QStringLiteral("Disconnecting will stop the profile save.");
    case 21: return QStringLiteral("The switcher requires a software update.");
    case 23: return QStringLiteral("Can't launch IXOR Setup.");
    case 24: return QStringLiteral("Cannot connect to the selected switcher.");
    default: return QStringLiteral("Popup %1").arg(id);
    }
}

} // namespace

PopupDialog::PopupDialog(int id, QWidget* parent) : SwitcherDialog(parent), m_id(id)
{
    setObjectName(QStringLiteral("popup%1").arg(id));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(this);
    // setDescription finds the label by this name, so it must be set before the first call below.
    label->setObjectName(QStringLiteral("description"));
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    setDescription(popupText(id));
    // Ids 17 to 21 ask for a decision and get Cancel as well as OK; the others, such as 24, only
    // inform and get OK alone.
    const bool question = id >= 17 && id <= 21;
    if (question)
        addButton(tr("Cancel"), 0);
    addButton(tr("OK"), 1);
    // The button's number becomes the dialog's result: 0 for Cancel and 1 for OK, the same values
    // as QDialog's Rejected and Accepted.
    connect(this, &SwitcherDialog::buttonClicked, this, [this](int b) { done(b); });
    popupList().append(this);
}

// Without this the register would keep a dangling pointer, which closeAll would then call.
PopupDialog::~PopupDialog() { popupList().removeAll(this); }

// Keeps the text for description() and shows it in the label, so both stay the same.
void PopupDialog::setDescription(const QString& text)
{
    m_description = text;
    if (auto* label = findChild<QLabel*>(QStringLiteral("description")))
        label->setText(text);
}

PopupDialog* PopupDialog::createDialog(int id, QWidget* parent) { return new PopupDialog(id, parent); }

void PopupDialog::closeAll()
{
    // Rejecting does not itself take a popup off the register; that happens when it is destroyed.
    // A popup that was closed but still exists is therefore rejected again.
    for (PopupDialog* d : popupList())
        d->reject();
}

const QList<PopupDialog*>& PopupDialog::dialogs() { return popupList(); }

// Id 30 lies outside the question range, so there is only an OK button. The text is the fallback
// "Popup 30" until setMaxRevision replaces it.
DeprecatedSwitcherDialog::DeprecatedSwitcherDialog(QWidget* parent) : PopupDialog(30, parent)
{
    setObjectName(QStringLiteral("deprecatedSwitcher"));
}

void DeprecatedSwitcherDialog::setMaxRevision(const QString& maxRevision)
{
    setDescription(QStringLiteral("This switcher is supported up to software %1.").arg(maxRevision));
}

// The environment variable wins when it is set and not empty. Otherwise the directory is a sibling
// of the one holding the executable.
QString Languages::getTranslationDir()
{
    const QByteArray env = qgetenv("IXOR_TRANSLATIONS_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QString::fromStdString(Vyn::Platform::executableDir()) + QStringLiteral("/../Translations");
}

// The directory is scanned on the first call and the result kept for the life of the process, so
// files added later are not noticed. English is put in first and needs no file, which means the
// list is never empty.
QList<QPair<QString, QString>> Languages::getAvailableLanguages()
{
    static const QList<QPair<QString, QString>> list = [] {
        QList<QPair<QString, QString>> l{{QStringLiteral("en"), QStringLiteral("English")}};
        // The first capture is the language code: switchers_de.qm gives "de" and
        // switchers_pt_BR.qm gives "pt_BR".
        static const QRegularExpression re(QStringLiteral("switchers_([a-z]+(_[A-Z]+)?)\\.qm"));
        for (const QString& f : QDir(getTranslationDir()).entryList({QStringLiteral("*.qm")}, QDir::NoFilter, QDir::NoSort)) {
            const auto m = re.match(f);
            if (!m.hasMatch())
                continue;
            const QLocale locale(m.captured(1));
            // QLocale falls back to "C" for a code it does not know, so such a file has no name to
            // show. English variants are dropped because English already heads the list.
            if (locale.name() == QLatin1String("C") || locale.name().startsWith(QLatin1String("en")))
                continue;
            l.append({m.captured(1), locale.nativeLanguageName()});
        }
        return l;
    }();
    return list;
}

// Tries the saved language, or the system's when none is saved, then the same code without its
// last part, then English. The result is therefore a code from getAvailableLanguages, never an
// empty string.
QString Languages::getCurrentLanguage()
{
    QString code = Settings::getInstance()->getTranslationLanguage();
    if (code.isEmpty())
        code = QLocale::system().name();
    const auto list = getAvailableLanguages();
    auto has = [&](const QString& c) {
        for (const auto& e : list)
            if (e.first == c)
                return true;
        return false;
    };
    if (has(code))
        return code;
    // With "de_AT" the cut is at 2, so "de" is tried. A code without an underscore gives -1 and
    // goes straight to English.
    const int cut = code.lastIndexOf('_');
    if (cut >= 2 && has(code.left(cut)))
        return code.left(cut);
    return QStringLiteral("en");
}

bool Languages::hasLanguageBeenConfigured() { return !Settings::getInstance()->getTranslationLanguage().isEmpty(); }

// The old translation is taken out before the new one loads. When loading fails nothing is
// installed, so this translator supplies no texts and the ones written in the source appear.
bool Languages::setTranslationLanguage(const QString& code)
{
    // One translator is reused for each change, so two languages are never installed together
    // through this method. It is not deleted, since the application may still refer to it.
    static QTranslator* translator = new QTranslator;
    QCoreApplication::removeTranslator(translator);
    if (!translator->load(QStringLiteral("switchers_%1").arg(code), getTranslationDir()))
        return false;
    QCoreApplication::installTranslator(translator);
    return true;
}

LanguageDialog::LanguageDialog(QWidget* parent) : SwitcherDialog(parent)
{
    setObjectName(QStringLiteral("languageDialog"));
    setFixedSize(390, 340);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 47, 38, 47);
    m_languageList = new StyledListWidget(this);
    layout->addWidget(m_languageList);
    const QString current = Languages::getCurrentLanguage();
    for (const auto& e : Languages::getAvailableLanguages()) {
        auto* item = new QListWidgetItem(e.second, m_languageList);
        // The row shows the language's own name, so the code travels with the item for
        // onButtonClicked to read.
        item->setData(Qt::UserRole, e.first);
        // Selecting the language in use means that pressing Continue straight away counts as no
        // change.
        if (e.first == current)
            m_languageList->setCurrentItem(item);
    }
    addButton(tr("Continue", "language set up dialog button"), 0);
    connect(this, &SwitcherDialog::buttonClicked, this, &LanguageDialog::onButtonClicked);
}

// Refusing the close event keeps the window's close button from skipping the choice.
void LanguageDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

void LanguageDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject on Escape, which would be another way past the choice.
    if (event->key() == Qt::Key_Escape)
        return;
    SwitcherDialog::keyPressEvent(event);
}

void LanguageDialog::onButtonClicked(int)
{
    // Must be read before the save below, because getCurrentLanguage looks at the saved setting
    // first and would otherwise return the new choice.
    const QString current = Languages::getCurrentLanguage();
    QListWidgetItem* item = m_languageList->currentItem();
    const QString chosen = item ? item->data(Qt::UserRole).toString() : QString();
    // Saved even when it equals the current language: that one may have come from the system, and
    // hasLanguageBeenConfigured turns true only once a code is stored.
    Settings::getInstance()->setTranslationLanguage(chosen);
    if (chosen == current) {
        reject();
        return;
    }
    Settings::getInstance()->sync();
    accept();
}

HLineWidget::HLineWidget(const QColor& colour, QWidget* parent) : QWidget(parent), m_colour(colour)
{
    setFixedHeight(1);
}

void HLineWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_colour);
}

MainHeader::MainHeader(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(23);
    // A plain QWidget child does not paint its palette's Window colour unless this is on.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColourPalette::kWolfGrey);
    setPalette(pal);
}

MainFooter::MainFooter(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("footer"));
    setFixedHeight(40);
    auto* layout = new QHBoxLayout(this);
    m_tabs = new Tabs(this);
    // Tab indexes follow the order of the names: Switcher is 0 and Camera is 3.
    int i = 0;
    for (const char* name : {"Switcher", "Media", "Audio", "Camera"})
        m_tabs->insertTab(i++, new TextTabButton(tr(name), m_tabs));
    layout->addWidget(m_tabs);
    // Takes up the free width, which keeps the tabs at the left and the Settings button at the
    // right.
    layout->addStretch();
    auto* settings = new StyledPushButton(tr("Settings"), this);
    layout->addWidget(settings);
    connect(settings, &QPushButton::clicked, this, &MainFooter::settingsButtonClicked);
}

DisconnectedBody::DisconnectedBody(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("disconnectedBody"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Not Connected"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

SwitcherSplashScreen::SwitcherSplashScreen(const SwitcherImage& image, QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_image(image)
{
    setObjectName(QStringLiteral("splash"));
    // Without an image the window still needs room for the version line, hence the fixed fallback
    // size.
    setFixedSize(m_image.isNull() ? QSize(400, 250) : m_image.logicalSize());
}

void SwitcherSplashScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_image.isNull())
        p.drawImage(rect(), m_image);
    p.setPen(Qt::white);
    p.drawText(rect().adjusted(10, 10, -10, -10), Qt::AlignBottom | Qt::AlignLeft,
               QStringLiteral("%1  %2").arg(m_version, m_year));
}

SwitcherAboutBox::SwitcherAboutBox(QWidget* parent) : QDialog(parent) { setObjectName(QStringLiteral("aboutBox")); }

// Returns false when there is no file at the path or the process cannot be started. A detached
// process keeps running after this one exits.
bool ExternalApp::launchSetupUtility()
{
    const QByteArray env = qgetenv("IXOR_SETUP_UTILITY");
    const QString path = !env.isEmpty() ? QString::fromLocal8Bit(env)
                                        : QString::fromStdString(Vyn::Platform::executableDir()) + QStringLiteral("/ixor-setup");
    return QFileInfo::exists(path) && QProcess::startDetached(path, {});
}

// The user id in the key gives each user a separate segment; user 1000 gets a key ending in
// "-1000".
QString SharedIpAddress::handOverKey()
{
    return QStringLiteral("IxorSwitcherIpAddress-%1").arg(ulong(getuid()));
}

// Never deleted, so the process stays attached and the segment lives at least as long as the
// process does.
SharedIpAddress* SharedIpAddress::getInstance()
{
    static SharedIpAddress* slot = new SharedIpAddress(handOverKey());
    return slot;
}

SharedIpAddress::SharedIpAddress(const QString& key) : QSharedMemory(key)
{
    // The first process creates the segment and later ones find it there and attach. If neither
    // works the object stays detached, and reading and writing do nothing.
    if (!create(kSize) && error() == QSharedMemory::AlreadyExists)
        attach();
}

void SharedIpAddress::writeIpAddress(const QString& address)
{
    if (!isAttached() || !lock())
        return;
    // Leaves one byte for the closing zero. A dotted IPv4 address has at most 15 characters, so it
    // fits whole; longer text is cut.
    const QByteArray bytes = address.toLatin1().left(kSize - 1);
    char* d = static_cast<char*>(data());
    // Clears the rest of a longer earlier address and provides the closing zero, since memcpy
    // copies only the characters.
    memset(d, 0, kSize);
    memcpy(d, bytes.constData(), size_t(bytes.size()));
    unlock();
}

// Reading and clearing happen under one lock, so an address is handed over once: a second read
// gives an empty string until something is written again.
QString SharedIpAddress::readAndClearIpAddress()
{
    if (!isAttached() || !lock())
        return QString();
    char* d = static_cast<char*>(data());
    // The length is bounded, so the read stays inside the segment even if no zero is found.
    const QString text = QString::fromLatin1(d, int(qstrnlen(d, kSize - 1)));
    memset(d, 0, kSize);
    unlock();
    return text;
}

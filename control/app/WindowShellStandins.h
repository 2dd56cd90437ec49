// STAND-IN until the shell's popup catalogue, languages, header and footer, line widgets and small
// windows land in their own files: the same class names with the least the main window needs.
// Delete this file (and its CMake lines) when they do.
#pragma once

#include "SwitcherDialog.h"
#include "SwitcherPixmap.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QSharedMemory>
#include <QString>
#include <QWidget>

class IVynSwitcher;
class StyledListWidget;
class Tabs;

class ProfileMenu {
public:
    enum TaskStatus { Idle = 0, Restoring = 1, Saving = 2 };
};

// A popup whose id, fixed at construction, selects both its text and its buttons. It is listed in
// dialogs() from construction to destruction, whether or not it is visible.
class PopupDialog : public SwitcherDialog {
    Q_OBJECT
public:
    PopupDialog(int id, QWidget* parent);
    ~PopupDialog() override;
    // The dialog comes from new: a parent deletes it with its other children, and with a null
    // parent the caller has to.
    static PopupDialog* createDialog(int id, QWidget* parent);
    static void closeAll();
    // A reference to the live register, not a snapshot: creating or destroying a popup changes it,
    // so do not do either while iterating.
    static const QList<PopupDialog*>& dialogs();
    int popupId() const { return m_id; }
    const QString& description() const { return m_description; }

protected:
    void setDescription(const QString& text);

private:
    int m_id;
    QString m_description;
};

// A popup whose text names a software version, so setMaxRevision belongs before it is shown.
class DeprecatedSwitcherDialog : public PopupDialog {
    Q_OBJECT
public:
    explicit DeprecatedSwitcherDialog(QWidget* parent = nullptr);
    void setMaxRevision(const QString& maxRevision);
};

// Languages are passed around as codes such as "de" or "pt_BR", the part of the translation file's
// name after "switchers_".
class Languages {
public:
    static QString getTranslationDir();
    // Each pair holds the code first and the name to display second.
    static QList<QPair<QString, QString>> getAvailableLanguages();
    static QString getCurrentLanguage();
    static bool hasLanguageBeenConfigured();
    static bool setTranslationLanguage(const QString& code);
};

// Only the Continue button is meant to end this dialog. Accepted means that a different language
// was saved, rejected that the choice equals the language already in use.
class LanguageDialog : public SwitcherDialog {
    Q_OBJECT
public:
    explicit LanguageDialog(QWidget* parent = nullptr);
    StyledListWidget* languageList() const { return m_languageList; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void onButtonClicked(int id);

private:
    StyledListWidget* m_languageList;
};

// A line one pixel high that takes its width from the layout around it.
class HLineWidget : public QWidget {
    Q_OBJECT
public:
    HLineWidget(const QColor& colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

class MainHeader : public QWidget {
    Q_OBJECT
public:
    explicit MainHeader(QWidget* parent = nullptr);
};

class MainFooter : public QWidget {
    Q_OBJECT
public:
    explicit MainFooter(QWidget* parent = nullptr);
    Tabs* tabs() const { return m_tabs; }
    void setSwitcher(IVynSwitcher*) {}

signals:
    void settingsButtonClicked();

private:
    Tabs* m_tabs;
};

class DisconnectedBody : public QWidget {
    Q_OBJECT
public:
    explicit DisconnectedBody(QWidget* parent = nullptr);
};

// Year and version are drawn together in the lower left corner. Their setters do not ask for a
// repaint, so call them before the window is shown.
class SwitcherSplashScreen : public QDialog {
    Q_OBJECT
public:
    SwitcherSplashScreen(const SwitcherImage& image, QWidget* parent = nullptr);
    void setYear(const QString& year) { m_year = year; }
    void setVersion(const QString& version) { m_version = version; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SwitcherImage m_image;
    QString m_year;
    QString m_version;
};

class SwitcherAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit SwitcherAboutBox(QWidget* parent = nullptr);
    void setIcon(const SwitcherPixmap&) {}
    void setTitle(const QString& title) { setWindowTitle(title); }
    void setYear(const QString&) {}
    void setVersion(const QString&) {}
};

class ExternalApp {
public:
    static bool launchSetupUtility();
};

// A small shared-memory slot through which one process leaves an address for another of the same
// user. The reader empties it, and both sides hold the segment's lock while they touch it.
class SharedIpAddress : public QSharedMemory {
public:
    // The bytes asked for and the limit for reading and writing: 15 characters and a closing zero.
    static constexpr int kSize = 16;
    static QString handOverKey();
    static SharedIpAddress* getInstance();
    explicit SharedIpAddress(const QString& key);
    void writeIpAddress(const QString& address);
    QString readAndClearIpAddress();
};

// The older settings page of a product card: a row of tab buttons over a stack of settings tabs,
// a dark separator, and a footer with a settings-menu button and Cancel / Save. The worst status
// of all tabs decides whether Save is enabled; Cancel and Save run the device's step
// (recallRemotePreset / applyChanges) and then ask for the page to be closed. GUI thread only.
#pragma once

#include <QStringList>

#include "ProductCard.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>

class CardFooter;
class CardPopupMenu;
class CardPushButton;
class CardTabbedPages;
class FlatImageButton;
class QButtonGroup;
class QHBoxLayout;
class QMenu;
class QStackedWidget;
class SettingsTab;

class QLabel;

class SettingsPage : public StatusPage {
    Q_OBJECT
public:
    // A larger value is worse.
    enum SettingsStatus { SettingsUnchanged = 0, SettingsChanged = 1, SettingsInvalid = 2 };

    explicit SettingsPage(QWidget* parent);

    virtual int addTab(SettingsTab* tab, QString title);
    int numTabs() const;
    SettingsTab* getTab(int index) const;
    SettingsTab* getTab(QString title) const;
    int currentTab() const;
    void selectTab(int index);
    void showTab(QString title, bool show);

    void setSettingsButtonVisible(bool visible);
    void setSettingsButtonEnabled(bool enabled);
    void clearMenu();
    QAction* addMenuOption(const QString& text, int tag);
    QAction* addSeparator();
    QAction* addSubMenu(QMenu* menu);
    void setIsImmediateApply(bool flag);
    void setDeviceHasNoSettings();
    void enableSaveButton(bool enable);

    CardTabbedPages* tabbedPages() const { return m_tabbedPages; }
    CardFooter* footer() const { return m_footer; }
    // The red line of plain text above a card's footer that pages show news and errors in (hidden).
    static QLabel* createNoticeLabel(QWidget* parent);
    // A red line above the footer with news about the settings (hidden while empty).
    void showNotice(const QString& text);
    QLabel* noticeLabel() const { return m_notice; }
    // The settings whose shown values are edits not saved, as the tabs' rows name them.
    virtual QStringList unsavedEdits() const { return {}; }

signals:
    void closePage();
    void menuOptionPressed(int tag);

protected slots:
    virtual void onTabSettingsStatusChange();
    virtual void onCancelPressed();
    virtual void onSavePressed();

public:
    // Device steps; the base does nothing.
    virtual void applyChanges() {}
    virtual void recallRemotePreset() {}
    virtual void refreshPage() {}

private:
    CardTabbedPages* m_tabbedPages;
    CardFooter* m_footer;
    QLabel* m_notice;
};

class TabButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TabButton(QString title);
    QString title() const { return m_title; }
    QRect textRect() const { return m_textRect; }
    void setAlertVisible(bool visible) { m_alertVisible = visible; }
    bool isAlertVisible() const { return m_alertVisible; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QRect m_textRect;
    QPixmap m_alertPixmap;
    bool m_alertVisible = false;
};

class CardTabbedPages : public QWidget {
    Q_OBJECT
public:
    CardTabbedPages(QColor colour, QWidget* parent);

    int addTab(SettingsTab* tab, const QString& title);
    int numTabs() const;
    SettingsTab* getTab(int index) const;
    SettingsTab* getTab(QString title) const;
    TabButton* tabButton(int index) const;
    int currentTab() const;
    void selectTab(int index);
    void showTab(QString title, bool show);
    void setTabAlertVisible(int index, bool visible);
    SettingsPage::SettingsStatus status() const { return m_status; }
    QColor colour() const { return m_colour; }
    QHBoxLayout* tabBar() const { return m_tabBar; }

signals:
    void settingsStatusChanged();

protected slots:
    void onButtonClicked(int id);
    void onPageStatusChange();

private:
    QColor m_colour;
    int m_currentIndex = 0;
    SettingsPage::SettingsStatus m_status = SettingsPage::SettingsUnchanged;
    QButtonGroup* m_buttonGroup;
    QHBoxLayout* m_tabBar;
    QStackedWidget* m_pages;
};

class CardFooter : public QFrame {
    Q_OBJECT
public:
    explicit CardFooter(QWidget* parent);

    void setSettingsButtonVisible(bool visible);
    void setSettingsButtonEnabled(bool enabled);
    void setSettingsStatus(SettingsPage::SettingsStatus status);
    void clearSettingsMenu();
    QAction* addSettingsOption(const QString& text, int id);
    QAction* addSeparator();
    QAction* addSubMenu(QMenu* menu);
    void setIsImmediateApply(bool flag);
    void setDeviceHasNoSettings();

    FlatImageButton* settingsButton() const { return m_settingsButton; }
    CardPopupMenu* settingsMenu() const { return m_settingsMenu; }
    CardPushButton* cancelButton() const { return m_cancelButton; }
    CardPushButton* saveButton() const { return m_saveButton; }

signals:
    void settingsButtonPushed();
    void menuOptionPressed(int id);
    void cancelPressed();
    void savePressed();

private slots:
    void onSettingsPressed();

private:
    FlatImageButton* m_settingsButton;
    CardPopupMenu* m_settingsMenu;
    CardPushButton* m_cancelButton;
    CardPushButton* m_saveButton;
};

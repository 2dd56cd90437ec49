// The setup utility host's own widgets: the about box, the dialogs' one-line field, the window
// header (title and logo on a gradient) and the footer (cross menu, page dots, view switch).
#pragma once

#include <QClipboard>
#include <QDialog>
#include <QFrame>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPixmap>
#include <QRect>
#include <QStringList>

class DeviceList;
class FlatImageButton;
class QHBoxLayout;
class QSignalMapper;
class SecretButton;
class VisibleDevice;

class AboutBox : public QDialog {
public:
    explicit AboutBox(QWidget* parent);

    void setIcon(const QPixmap& icon) { m_icon = icon; }
    void setTitle(const QString& title);
    void setVersion(const QString& version) { m_version = version; }
    void setYear(const QString& year) { m_year = year; }
    bool isTall() const { return m_tall; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPixmap m_icon;
    QString m_title;
    QString m_version;
    QString m_year;
    bool m_tall = false;
};

// Return moves the focus on. A paste (the paste keys, the context menu's Paste, a middle click
// or a call of paste()) inserts the clipboard's text without the white space around it.
class DialogLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DialogLineEdit(QWidget* parent);

public slots:
    void onReturnPressed();
    // Hides QLineEdit::paste, so the context menu's Paste (connected by name) comes here too.
    void paste();

signals:
    // The validator refused a paste (its text, white space around it taken off): the text is as
    // it was.
    void pasteRejected(const QString& pasted);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void pasteTrimmed(QClipboard::Mode mode);
};

class WindowHeader : public QWidget {
public:
    explicit WindowHeader(QWidget* parent);
    QRect titleRect() const { return m_titleRect; }
    QString title() const { return m_title; }
    // Where the logo is drawn at the current size (logical pixels).
    QPoint logoPosition() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QPixmap m_logo;
    QRect m_titleRect;
};

class CrossMenu : public QMenu {
    Q_OBJECT
public:
    explicit CrossMenu(QWidget* parent);
    void setOptions(const QStringList& options);
    void raiseMenuAbove(QWidget* widget, QPoint point);

signals:
    void menuOptionSelected(QString option);

private:
    QSignalMapper* m_mapper; // each action to its text
};

class FooterLeftRegion : public QFrame {
    Q_OBJECT
public:
    explicit FooterLeftRegion(QFrame* parent);
    void setCrossMenuOptions(const QStringList& options);
    FlatImageButton* crossButton() const { return m_crossButton; }
    SecretButton* secretButton() const { return m_secretButton; }
    CrossMenu* menu() const { return m_menu; }

public slots:
    void onCrossButtonClicked();

signals:
    void crossMenuOptionSelected(QString option);
    void easterEggClicked();

private:
    QStringList m_options;
    CrossMenu* m_menu;
    FlatImageButton* m_crossButton;
    SecretButton* m_secretButton;
};

class DotsWidget : public QFrame {
    Q_OBJECT
public:
    DotsWidget(DeviceList& list, QFrame* parent);
    const QList<FlatImageButton*>& dots() const { return m_dots; }
    FlatImageButton* selectedDot() const { return m_selected; }
    const QPixmap& onPixmap() const { return m_on; }

public slots:
    void onDeviceListChanged(VisibleDevice* device);
    void onDotClicked();

private:
    void addDot();
    void removeDot();
    void updateDisplay();
    void checkSingleDot();
    void updateDots();

    QList<FlatImageButton*> m_dots;
    QHBoxLayout* m_layout;
    QPixmap m_off;
    QPixmap m_on;
    FlatImageButton* m_selected = nullptr;
    DeviceList& m_list;
};

class ViewSelectionBar : public QFrame {
    Q_OBJECT
public:
    explicit ViewSelectionBar(QWidget* parent);
    int getActiveView() const { return m_activeView; }
    FlatImageButton* galleryButton() const { return m_gallery; }
    FlatImageButton* listButton() const { return m_list; }

public slots:
    void onGalleryViewSelected();
    void onListViewSelected();

signals:
    void galleryViewSelected();
    void listViewSelected();

private:
    FlatImageButton* m_gallery;
    FlatImageButton* m_list;
    int m_activeView = 0; // 0 none yet, 1 gallery, 2 list
};

class WindowFooter : public QFrame {
    Q_OBJECT
public:
    WindowFooter(DeviceList& list, QWidget* parent, bool withViewSelection);

    void updateDisplay();
    void showDots();
    void hideDots();
    void setCrossMenuOptions(const QStringList& options);

    FooterLeftRegion* leftRegion() const { return m_left; }
    DotsWidget* dotsWidget() const { return m_dots; }
    ViewSelectionBar* viewBar() const { return m_bar; }

public slots:
    void onDeviceListChanged(VisibleDevice* device);

signals:
    void crossMenuOptionSelected(QString option);
    void easterEggClicked();
    void galleryViewSelected();
    void listViewSelected();

private:
    bool dotsFollowDisplay() const;

    FooterLeftRegion* m_left;
    DotsWidget* m_dots;
    ViewSelectionBar* m_bar = nullptr;
    DeviceList& m_list;
};

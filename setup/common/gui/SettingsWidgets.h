// The small widgets out of which settings-tab rows are built: value label, line edit with its
// validity icon, radio button, check box, combo box with separator items, checkable image button,
// "Jump to" bookmark button and the alert/response pair. Each fixes its look when constructed.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QItemDelegate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

class FlatImageButton;
class RefusedInputWatch;

class SettingsLabel : public QLabel {
    Q_OBJECT
public:
    SettingsLabel(const QString& text, QWidget* parent);
    explicit SettingsLabel(QWidget* parent);
    void setElided(bool elided);
    bool isElided() const { return m_elided; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLook();
    bool m_elided = false;
};

class SettingsLineEdit : public QLineEdit {
    Q_OBJECT
public:
    enum StandardVerifier { NonEmpty = 0, IpAddress = 1 };
    enum IconKind { None = 0, Ok = 1, Alert = 2 };

    SettingsLineEdit(QColor focusColour, QWidget* parent);
    explicit SettingsLineEdit(QWidget* parent);

    void setStandardVerifier(StandardVerifier verifier);
    void setStatusIconEnabled(bool enabled);
    void setIcon(IconKind kind);
    QLabel* statusIcon() const { return m_statusIcon; }
    // The kind shown now (None while hidden).
    IconKind iconKind() const { return m_kind; }
    // A keystroke or paste was refused since the user last deleted text: what is shown is not
    // what was typed.
    bool inputRefused() const;

public slots:
    void updateStatusIcon();
    void onReturnPressed();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    RefusedInputWatch* m_refusedInput; // made first: its slots see each change before the edit's
    QLabel* m_statusIcon;
    bool m_statusIconEnabled = true;
    IconKind m_kind = None;
};

class SettingsRadioButton : public QRadioButton {
    Q_OBJECT
public:
    SettingsRadioButton(const QString& text, QWidget* parent);
    explicit SettingsRadioButton(QWidget* parent);
};

class SettingsCheckBox : public QCheckBox {
    Q_OBJECT
public:
    SettingsCheckBox(const QString& text, QWidget* parent);
    explicit SettingsCheckBox(QWidget* parent);
};

class SettingsComboBoxDelegate : public QItemDelegate {
    Q_OBJECT
public:
    SettingsComboBoxDelegate(QAbstractItemDelegate* wrapped, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QAbstractItemDelegate* m_wrapped;
};

class SettingsComboBox : public QComboBox {
    Q_OBJECT
public:
    enum ComboWidth : int {};

    SettingsComboBox(QWidget* parent, ComboWidth width);
    void setIndexEnabled(int index, bool enabled);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

class ImageGroupButton : public QFrame {
    Q_OBJECT
public:
    ImageGroupButton(const QPixmap& pixmap, bool plain, QWidget* parent);
    ImageGroupButton(const QPixmap& pixmap, const QString& caption, bool plain, QWidget* parent);

    FlatImageButton* button() const { return m_button; }
    QLabel* caption() const { return m_caption; }
    void setImage(const QPixmap& pixmap);
    void setImages(const QPixmap& image, const QPixmap& hoverImage, const QPixmap& checkedImage);
    void updatePalette(bool checked);

public slots:
    void onToggled(bool checked);

private:
    void build(const QPixmap& pixmap, const QString& caption);

    FlatImageButton* m_button = nullptr;
    QLabel* m_caption = nullptr;
    QColor m_checkedColour;
    QColor m_uncheckedColour;
    QColor m_disabledColour;
    bool m_plain;
};

class SettingsBookmarkButton : public QPushButton {
    Q_OBJECT
public:
    SettingsBookmarkButton(const QString& text, QWidget* parent);
};

struct SettingsAlertAndResponse {
    QLabel* alert = nullptr;
    QWidget* response = nullptr;
    void setAlarmed(bool alarmed, const QString& text);
};

// The controls in the rows of a device settings tab: a selectable value label, a line edit with a
// validity icon and the four shared standard validators, a push button, radio buttons, check
// boxes and a combo box whose delegate draws separator items. Each fixes its size, font (style 7)
// and style sheet when it is made; the style sheets are filled from ColourPalette. Texts are
// shown as plain text. GUI thread only; every widget is owned by its Qt parent.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QItemDelegate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

class RefusedInputWatch;

class KavoSettingsLabel : public QLabel {
    Q_OBJECT
public:
    enum Mode { Normal = 0, Highlighted = 1, Error = 2 };

    KavoSettingsLabel(const QString& text, QWidget* parent);
    explicit KavoSettingsLabel(QWidget* parent);

    void build();
    // 0 grey, 1 orange, 2 red; any other value changes nothing.
    void setMode(int mode);
    // Takes effect at the next paint.
    void setElided(bool elided) { m_elided = elided; }
    bool isElided() const { return m_elided; }

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_elided = false;
};

class KavoSettingsLineEdit : public QLineEdit {
    Q_OBJECT
public:
    enum IconKind { NoIcon = 0, OkIcon = 1, AlertIcon = 2 };
    enum StandardValidator { NonEmpty = 0, IpAddress = 1, IpAddressOrEmpty = 2, IpPort = 3 };

    explicit KavoSettingsLineEdit(QWidget* parent);

    void build();
    // 0 to 3 install the shared validator of that kind and enable the icon; any other value
    // removes the validator and disables the icon.
    void setStandardValidator(int kind);
    void setStatusIconEnabled(bool enabled);
    bool isStatusIconEnabled() const { return m_iconEnabled; }
    void setIcon(int kind);
    void updateStyle();
    QLabel* statusIcon() const { return m_statusIcon; }
    // A keystroke was refused since the user last deleted text: what is shown is not what was
    // typed, so the field counts as wrong (alert icon) until it is corrected.
    bool inputRefused() const;
    // Acceptable to the validator and nothing typed was refused.
    bool hasValidInput() const { return hasAcceptableInput() && !inputRefused(); }
    // The device's value of the field, from a report: shown at once, unless the field is being
    // typed in (it has the focus and holds text other than what it last showed or ended its edit
    // with). Then the typed text stays, and the device's value is shown once the edit ends with
    // the text back as it was; an edit that ends with new text goes out instead.
    void showDeviceText(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The common step of the validator, icon-enabled and text changes.
    void refreshStatusIcon();

private slots:
    void updateStatusIcon();
    void onReturnPressed();

private:
    bool beingTyped() const { return hasFocus() && text() != m_settledText; }
    void endTyping();

    QLabel* m_statusIcon = nullptr;
    bool m_iconEnabled = true;
    RefusedInputWatch* m_refusedInput = nullptr;
    // What the field last showed from code or ended an edit with, and a device value kept from it
    // while it was typed in.
    QString m_settledText;
    std::optional<QString> m_keptDeviceText;
};

class KavoSettingsPushButton : public QPushButton {
    Q_OBJECT
public:
    KavoSettingsPushButton(const QString& text, QWidget* parent);

    void setup();
    void setTextColour(const QColor& colour);
    void resetTextColour();

private:
    int m_fixedWidth = 150;
    int m_fixedHeight = 24;
};

class KavoSettingsRadioButton : public QRadioButton {
    Q_OBJECT
public:
    KavoSettingsRadioButton(const QString& text, QWidget* parent);
    explicit KavoSettingsRadioButton(QWidget* parent);
    void build();
};

class KavoSettingsCheckBox : public QCheckBox {
    Q_OBJECT
public:
    KavoSettingsCheckBox(const QString& text, QWidget* parent);
    explicit KavoSettingsCheckBox(QWidget* parent);
    void build();
};

class KavoSettingsComboBoxDelegate : public QItemDelegate {
    Q_OBJECT
public:
    KavoSettingsComboBoxDelegate(QAbstractItemDelegate* wrapped, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QAbstractItemDelegate* m_wrapped;
};

class KavoSettingsComboBox : public QComboBox {
    Q_OBJECT
public:
    KavoSettingsComboBox(QWidget* parent, int width);
    // Greys out (and makes unchoosable) one entry; only with a QStandardItemModel.
    void setIndexEnabled(int index, bool enabled);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// The style sheets, exposed for tests.
namespace KavoSettingsStyles {
QString labelStyle(int mode);
QString lineEditStyle(int rightPadding);
QString pushButtonStyle(const QColor& textColour);
QString radioButtonStyle();
QString checkBoxStyle();
QString comboBoxStyle();
} // namespace KavoSettingsStyles

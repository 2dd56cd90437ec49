// Palette labels, fields, check boxes and the rounded background with separator lines.
#pragma once

#include "StyledStyles.h"
#include "StyledWidgets.h"
#include "SwitcherComboBox.h"

#include <QFont>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QStringList>

enum LabelType {
    LabelSectionTitle = 0,
    LabelSubSectionTitle = 1,
    LabelCaption = 2,
    LabelText = 3,
};

// No Q_OBJECT here, so this label and the drag labels derived from it have no signals of their
// own; the drag labels report through a virtual method instead.
class SidebarWidgetLabel : public QLabel {
public:
    SidebarWidgetLabel(const QString& text, const QColor& colour, const QFont& font,
                       QFlags<Qt::AlignmentFlag> alignment, QWidget* parent = nullptr);
    SidebarWidgetLabel(LabelType type, QWidget* parent = nullptr);

    void init(const QString& text, const QColor& colour, const QFont& font, QFlags<Qt::AlignmentFlag> alignment,
              int height);
};

// setText hides QLineEdit::setText, which is not virtual. A call through a QLineEdit pointer
// therefore emits textChanged as usual, and the spin box relies on this by naming
// QLineEdit::setText when it puts typed text back.
class SidebarWidgetLineEdit : public StyledLineEdit {
    Q_OBJECT
public:
    explicit SidebarWidgetLineEdit(QWidget* parent = nullptr);

    // Sets the text without textChanged or textEdited.
    void setText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class SidebarWidgetComboBox : public SwitcherComboBox {
    Q_OBJECT
public:
    explicit SidebarWidgetComboBox(QWidget* parent = nullptr);

public slots:
    // Replaces the items without a signal, keeping the current index while it is still valid.
    void setItems(QStringList items);
};

class SidebarWidgetRadioButton : public StyledRadioButton {
    Q_OBJECT
public:
    explicit SidebarWidgetRadioButton(QWidget* parent = nullptr);
};

class SidebarWidgetCheckBox : public StyledCheckBox {
    Q_OBJECT
public:
    SidebarWidgetCheckBox(const QString& text, QWidget* parent = nullptr);
};

class SidebarWidgetPropertyCheckBoxStyle : public StyledCheckBoxCustomStyle {
    Q_OBJECT
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

class SidebarWidgetPropertyCheckBox : public StyledCheckBox {
    Q_OBJECT
public:
    explicit SidebarWidgetPropertyCheckBox(QWidget* parent = nullptr);
    SidebarWidgetPropertyCheckBox(const QString& text, QWidget* parent = nullptr);

private:
    void init(const QString& text);
};

// Paints a palette's rounded panel and its separator lines under the widget's own contents.
class SidebarWidgetBorder : public QObject {
public:
    SidebarWidgetBorder(QWidget* widget, bool paintAutomatically);

    void drawOnto(QPaintDevice* device);
    // Like addSeparator, this changes the list and asks for no repaint; a caller that alters the
    // lines of a visible widget has to arrange the update.
    void clearSeparators() { m_separators.clear(); }
    // Takes y as given: no range check, no sorting, and a repeated y is kept twice.
    void addSeparator(int y) { m_separators.append(y); }
    void addSeparatorBefore(QWidget* child, int gap);
    void addSeparatorAfter(QWidget* child, int gap);
    void addSeparatorBetween(QWidget* upper, QWidget* lower);
    // Refers to the live list, so later add or clear calls show through it; copy it to keep a
    // snapshot.
    const QList<int>& separators() const { return m_separators; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint topInWidget(QWidget* child) const;

    // A plain pointer, which does not turn null when the widget is destroyed, so the widget must
    // be alive whenever this object uses it.
    QWidget* m_widget = nullptr;
    QList<int> m_separators;
};

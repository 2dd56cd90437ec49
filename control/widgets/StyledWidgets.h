// The styled widget family: thin subclasses of the Qt controls with the application's look.
#pragma once

#include "SwitcherFont.h"
#include "SwitcherPixmap.h"
#include "Validators.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTextEdit>

class AbsClickSliderStyle;
class StyledCheckBoxCustomStyle;

class StyledLabel : public QLabel {
    Q_OBJECT
public:
    explicit StyledLabel(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    explicit StyledLabel(const QString& text, QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    virtual void init();

signals:
    void onClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class StyledLabelWithFont : public StyledLabel {
    Q_OBJECT
public:
    explicit StyledLabelWithFont(SwitcherFont font, QWidget* parent = nullptr,
                                 Qt::WindowFlags f = Qt::WindowFlags());
    StyledLabelWithFont(SwitcherFont font, const QString& text, QWidget* parent = nullptr,
                        Qt::WindowFlags f = Qt::WindowFlags());
    void init() override;

private:
    SwitcherFont m_font;
};

class StyledCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit StyledCheckBox(QWidget* parent = nullptr);
    StyledCheckBox(const QString& text, bool elide, QWidget* parent = nullptr);
    ~StyledCheckBox() override;

    void setText(const QString& text, bool elide);
    void setId(int id) { m_id = id; }
    int id() const { return m_id; }
    void setNormalPixmaps(const SwitcherPixmap& unchecked, const SwitcherPixmap& checked);
    void setDisabledPixmaps(const SwitcherPixmap& unchecked, const SwitcherPixmap& checked);
    void setPartiallyCheckedPixmap(const SwitcherPixmap& enabled, const SwitcherPixmap& disabled);
    StyledCheckBoxCustomStyle* customStyle() const { return m_style; }

signals:
    void toggledId(int id, bool checked);
    void toggledOnId(int id);

public slots:
    void onToggled(bool checked);

protected:
    bool event(QEvent* event) override;
    // Makes the given style the box's own (it is deleted with the box) and deletes the previous one.
    void replaceCustomStyle(StyledCheckBoxCustomStyle* style);

private:
    void init();
    StyledCheckBoxCustomStyle* m_style = nullptr;
    int m_id = 0;
};

class RadioButtonWithId : public QRadioButton {
    Q_OBJECT
public:
    explicit RadioButtonWithId(QWidget* parent = nullptr);
    void setId(int id) { m_id = id; }
    int id() const { return m_id; }

signals:
    void toggledId(int id, bool checked);
    void toggledOnId(int id);

public slots:
    void onToggled(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_id = 0;
};

class StyledRadioButton : public RadioButtonWithId {
    Q_OBJECT
public:
    explicit StyledRadioButton(QWidget* parent = nullptr);
};

class StyledPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit StyledPushButton(const QString& text, QWidget* parent = nullptr);
    void setTextAlignment(Qt::Alignment alignment);
    Qt::Alignment textAlignment() const { return m_alignment; }
    void setUserCheckable(bool userCheckable) { m_userCheckable = userCheckable; }
    bool isUserCheckable() const { return m_userCheckable; }
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void nextCheckState() override;

private:
    Qt::Alignment m_alignment = Qt::AlignCenter;
    bool m_userCheckable = false;
};

class StyledSlider : public QSlider {
    Q_OBJECT
public:
    explicit StyledSlider(QWidget* parent = nullptr);
    explicit StyledSlider(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~StyledSlider() override;
    void init();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    AbsClickSliderStyle* m_style = nullptr;
};

class StyledLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit StyledLineEdit(QWidget* parent = nullptr);
    void setMaxByteSize(int bytes);
    int maxByteSize() const { return m_validator.maxByteSize(); }

    // Shows a text from the switcher, with signals blocked. Text the operator has typed and not
    // committed yet (the field is modified) stays as typed, cursor and all.
    void showReportedText(const QString& text);
    // The typed text, taken for its commit: the field shows reports again from here on.
    QString takeTypedText();

    // Shows the text in red as one the field did not take, until the text changes.
    void markRefused();

private:
    void clearRefusedMark();

    MaxByteUnicodeValidator m_validator;
    bool m_refused = false;
    QPalette m_unmarked; // the palette before the mark
};

class StyledTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit StyledTextEdit(QWidget* parent = nullptr);
    void setMaxByteSize(int bytes);
    int maxByteSize() const { return m_validator.maxByteSize(); }

public slots:
    void onTextChanged();

private:
    MaxByteUnicodeValidator m_validator;
};

// The text a key typed (or pasted) into the edit would make, and the cursor after it; false for a
// key that types nothing.
bool textAfterKey(const QLineEdit* edit, const QKeyEvent* event, QString* text, int* cursor);

// Whether committing the box's text now would take it (rather than put the value back).
bool styledSpinBoxTakesText(const QAbstractSpinBox* box);
// Marks the box's typed text as refused (see StyledLineEdit::markRefused).
void markRefusedText(QAbstractSpinBox* box);

// Their line edits have no validator of their own, so that the spin box's checks every keystroke.
// Typed numbers are read with NumberText: a comma or a full stop is the decimal point, followed by
// no more digits than decimals() (a whole-number box keeps "3," and takes no digit after it); a
// keystroke that would break that, or add a second mark, is refused. No keystroke is refused for
// the range: the end of the edit clamps a number past it ("150" in 0-100 is 100, "-5" in 0-100 is
// 0, "1e3" is 1000 before that). Return on a text the box cannot take leaves it as typed,
// uncommitted and marked refused; one without a number shows the value again.
class StyledSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit StyledSpinBox(QWidget* parent = nullptr);
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
    double valueFromText(const QString& text) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A typed fraction ("3,5") is refused, never read as more digits: as StyledSpinBox without
// decimals. A validator set on the text refuses keys as it says, but never cuts a number: a digit
// it refuses makes the number as it would read the box's nearest value ("150" in 0-99 is 99, "05"
// is 5) when the validator takes that, and leaves the text marked refused otherwise.
class StyledIntegerSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit StyledIntegerSpinBox(QWidget* parent = nullptr);
    void setValidator(const QValidator* validator);
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
    int valueFromText(const QString& text) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void takeRefusedNumber(const QString& typed);

    bool m_inputRejected = false;
};

class StyledSliderSpinBox : public QWidget {
    Q_OBJECT
public:
    explicit StyledSliderSpinBox(const QString& text, QWidget* parent = nullptr);
    void setSuffix(const QString& suffix);
    void setSliderWidth(int width);
    void setSpinnerWidth(int width);
    double value() const;
    void setRange(double low, double high);
    void setSingleStep(double step);

    StyledLabel* label() const { return m_label; }
    StyledSlider* slider() const { return m_slider; }
    StyledSpinBox* spinBox() const { return m_spinBox; }

signals:
    void valueChanged(double value);

public slots:
    void setValue(double value);
    void onSliderValueChange(int value);
    void onSpinnerValueChanged();

private:
    StyledLabel* m_label;
    StyledSlider* m_slider;
    StyledSpinBox* m_spinBox;
};

class StyledListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit StyledListWidget(QWidget* parent = nullptr);
};

// The 52 x 52 rate box of the switching page: a "Rate" caption over a field that shows a duration
// in frames as seconds:frames at the switcher's frame rate. An entry is reported, not shown: the
// field keeps the old value until its owner passes the switcher's report back in. A report that
// comes while the operator's typing waits for Return or the loss of focus leaves the typing as it is.
#pragma once

#include "StyledWidgets.h"

#include <QPointer>
#include <QWidget>

class QKeyEvent;
class SwitcherControlLabel;
class SwitcherFrameRate;

class SwitcherControlRateEditLineEdit : public StyledLineEdit {
    Q_OBJECT
public:
    explicit SwitcherControlRateEditLineEdit(QWidget* parent);

    // The program's frame rate: the one the main window registers, else one that stays unknown.
    static SwitcherFrameRate* frameRate();
    static void setFrameRate(SwitcherFrameRate* rate);

    int frames() const { return m_frames; }

public slots:
    void setFrames(int frames);
    void userSetFrames(int frames);

signals:
    void framesChanged(int frames);

protected slots:
    virtual void onTextChanged();
    void onFrameRateChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_frames = 1;
};

class SwitcherControlRateEdit : public QWidget {
    Q_OBJECT
public:
    explicit SwitcherControlRateEdit(QWidget* parent);

    int rate() const;
    SwitcherControlRateEditLineEdit* lineEdit() const { return m_edit; }
    SwitcherControlLabel* caption() const { return m_caption; }

public slots:
    void setRate(int frames);

signals:
    void rateChanged(int frames);

private:
    SwitcherControlLabel* m_caption = nullptr;
    SwitcherControlRateEditLineEdit* m_edit = nullptr;
};

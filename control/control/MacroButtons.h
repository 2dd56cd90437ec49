// The macro slots as pages of buttons, twenty to a page in two columns: a button per slot showing
// its name, whether it holds a macro, the selection and the recording slot, with a warning icon
// and call-out tool tip for macros holding operations no longer valid. The stack follows the
// switcher's macro pool and macro control by itself. Main thread only.
#pragma once

#include "APIMacro.h"
#include "StyledStyles.h"
#include "StyledWidgets.h"
#include "SwitcherPixmap.h"

#include <QMap>
#include <QSharedPointer>
#include <QStackedWidget>

#include <vector>

class IVynSwitcher;

class MacroButtonStyle : public StyledPushButtonStyle {
    Q_OBJECT
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

class MacroButton : public StyledPushButton {
    Q_OBJECT
public:
    explicit MacroButton(QWidget* parent = nullptr);

    void setValid(bool valid);
    void setSelected(bool selected);
    void setDisabledWhenInvalid(bool disabled) { m_disabledWhenInvalid = disabled; }
    void setIsRecording(bool recording);
    void setHasUnsupportedOps(bool hasUnsupportedOps);
    void setName(const QString& name);
    QString getElidedText(const QString& text) const;
    QPoint getToolTipPos() const;

    bool isValid() const { return m_valid; }
    bool isSelected() const { return m_selected; }
    bool isRecording() const { return m_recording; }
    bool hasUnsupportedOps() const { return m_hasUnsupportedOps; }
    bool disabledWhenInvalid() const { return m_disabledWhenInvalid; }
    QString name() const { return m_name; }

    static QString toolTipText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    bool m_valid = false;
    bool m_hasUnsupportedOps = false;
    bool m_disabledWhenInvalid = false;
    bool m_recording = false;
    bool m_selected = false;
    QString m_name;
    SwitcherPixmap m_warningIcon;
};

class MacroButtonGroup : public QObject {
    Q_OBJECT
public:
    void addButton(MacroButton* button, int id);
    void clearButtons();
    int selectedId() const;
    void setSelectedId(int id);
    void disableInvalidButtons(bool disable);

signals:
    void buttonClicked(int id);

public slots:
    void onButtonClicked(bool checked);

private:
    QMap<MacroButton*, int> m_buttons;
    MacroButton* m_selected = nullptr;
};

class MacroButtonStack : public QStackedWidget {
    Q_OBJECT
public:
    MacroButtonStack(int buttonsPerPage, QWidget* parent = nullptr);
    ~MacroButtonStack() override;

    void setSwitcher(IVynSwitcher* switcher);
    bool isValid(int index) const;
    int selectedIndex() const { return m_group.selectedId(); }
    void setSelectedIndex(int index) { m_group.setSelectedId(index); }
    void disableInvalidButtons(bool disable) { m_group.disableInvalidButtons(disable); }
    uint32_t slotCount() const { return m_slotCount; }
    // The button of a slot, or null.
    MacroButton* button(int index) const;

signals:
    void buttonClicked(int index);

public slots:
    void setPage(int page);
    void nextPage();
    void previousPage();
    void macroValidChanged(uint index, bool valid);
    void macroHasUnsupportedOpsChanged(uint index, bool hasUnsupportedOps);
    void macroNameChanged(uint index, QString name);
    void recordStatusChanged(VynSwitcherMacroRecordStatus status, uint32_t index);

private:
    void createPages();

    QSharedPointer<APIMacroPoolCallback> m_pool;
    QSharedPointer<APIMacroControlCallback> m_control;
    uint32_t m_slotCount = 0;
    int m_buttonsPerPage;
    MacroButtonGroup m_group;
    std::vector<MacroButton*> m_buttons;
};

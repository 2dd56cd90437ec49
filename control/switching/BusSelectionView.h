// The two bus rows of a mix-effect block (programme and preview), each a row widget of lit
// buttons driven by its InputBusModel; Shift and Tab page both rows together.
#pragma once

#include "COMPtr.h"
#include "InputBusModel.h"
#include "Keyboard.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QWidget>

class IVynSwitcher;
class QGridLayout;
class SwitcherControlBorder;
class SwitcherControlButton;
class SwitcherControlLabel;

// One bus row as the user sees it, made of two grid rows of buttons. It knows buttons by id only
// through the last mapping it received, so the setters ignore an id that mapping does not hold.
class InputBusWidget : public QWidget {
    Q_OBJECT
public:
    // Grid row 0 holds the caption and row 2 the gap between the button rows.
    static constexpr int kTopButtonRow = 1;
    static constexpr int kBottomButtonRow = 3;

    InputBusWidget(int fixedColumns, QWidget* parent);

    // Read-only views for the bus view and the program's checks.
    bool isWide() const { return m_wide; }
    int fixedColumns() const { return m_fixedColumns; }
    const QList<SwitcherControlButton*>& visibleButtons() const { return m_visibleButtons; }
    // Null when the id has no place in the current mapping.
    SwitcherControlButton* buttonOf(InputBusModel::ButtonId id) const { return m_buttons.value(id, nullptr); }
    // Every button of a grid row (kTopButtonRow or kBottomButtonRow), left to right.
    QList<SwitcherControlButton*> rowButtons(int gridRow) const;
    SwitcherControlLabel* caption() const { return m_caption; }
    SwitcherControlBorder* border() const { return m_border; }

signals:
    // `columns` counts the visible buttons of a row, not the grid columns, which include spacers.
    void buttonLayoutChanged(int rows, int columns);
    void buttonPressed(InputBusModel::ButtonId id);

public slots:
    void flush();
    void setIsProgram(bool isProgram);
    void updateButtonMappings(InputBusModel::ButtonMappingList mappings);
    void setButtonName(InputBusModel::ButtonId id, QString name);
    void setButtonEnabled(InputBusModel::ButtonId id, bool enabled);
    void setButtonColour(InputBusModel::ButtonId id, int colour);

protected slots:
    void onButtonPress();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void reflowButtons(bool force);
    // The columns a model may fill: 3 fixed columns give 8 when narrow and 13 when wide. It must
    // match the number of buttons reflowButtons shows per row.
    int logicalColumns() const { return m_fixedColumns + 5 + 5 * int(m_wide); }

    int m_fixedColumns;
    QGridLayout* m_layout = nullptr;
    SwitcherControlLabel* m_caption = nullptr;
    bool m_wide = false;
    SwitcherControlBorder* m_border = nullptr;
    // Top row first, then bottom, each left to right; a mapped position is turned into an index
    // into this list.
    QList<SwitcherControlButton*> m_visibleButtons;
    QMap<InputBusModel::ButtonId, SwitcherControlButton*> m_buttons;
    // Filled together with m_buttons; setButtonEnabled needs the column to tell fixed positions
    // from the rest.
    QMap<InputBusModel::ButtonId, QPoint> m_positions;
};

// Owns the two rows and their models, which populateButtons replaces together. The models talk to
// the rows through signals, while Shift and Tab reach both models from here.
class BusSelectionView : public QWidget {
    Q_OBJECT
public:
    BusSelectionView(int meIndex, QWidget* parent);
    ~BusSelectionView() override;

    void setSwitcher(IVynSwitcher* switcher, int meBlockCount);
    // One or two mix-effect blocks give 3 fixed columns, three or more give 4.
    static int getNumFixedColumns(int meBlockCount) { return meBlockCount < 3 ? 3 : 4; }
    void setProgramAtTop(bool programAtTop, bool isABModeChange);

    // Read-only views: the models (upper row first) and the row widgets.
    const QList<InputBusModel*>& models() const { return m_models; }
    InputBusWidget* upperRow() const { return m_upper; }
    InputBusWidget* lowerRow() const { return m_lower; }

signals:
    void shiftedChanged(bool shifted);
    void tabPressed();

public slots:
    void onTransitionPositionTopChanged(bool isTop, bool isABModeChange);

protected slots:
    void onABModeChanged(bool isABMode);
    void onInputOffsetChanged(int count);
    void onGlobalKeyReleased(VynKey key);
    void onGlobalKeyPressed(VynKey key);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void populateButtons(int meBlockCount);

    int m_meIndex;
    QGridLayout* m_layout = nullptr;
    // Empty until a switcher is set, then two, programme model first at creation; setProgramAtTop
    // may swap their roles but not their order.
    QList<InputBusModel*> m_models;
    InputBusWidget* m_upper = nullptr;
    InputBusWidget* m_lower = nullptr;
    COMPtr<IVynSwitcher> m_switcher;
};

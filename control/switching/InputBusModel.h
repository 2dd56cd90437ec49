// Which switcher input sits on which button of one bus row of one mix-effect block, what each
// button is called, whether it is enabled and lit, and what a press sends to the switcher. The
// model never touches widgets: it publishes logical positions and per-id changes.
#pragma once

#include "COMPtr.h"
#include "VynSwitcherAPI.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <cstdint>

class APIInput;
class APIMixEffectBlockProgramPreviewCallback;

class InputBusModel : public QObject {
    Q_OBJECT
public:
    typedef int ButtonId;
    typedef QVector<QPair<QPoint, ButtonId>> ButtonMappingList;

    struct Input {
        VynSwitcherInputId id = 0;
        uint32_t portType = 0;
        COMPtr<IVynSwitcherInput> input;
        QSharedPointer<APIInput> wrapper;
    };

    InputBusModel(IVynSwitcher* switcher, int meIndex, bool isProgram, int fixedColumns, QObject* parent);
    ~InputBusModel() override;

    static unsigned int getAvailabilityFromMeIndex(int meIndex);

    // Read-only views for the bus view and the program's checks.
    bool isProgram() const { return m_isProgram; }
    bool hasBlock() const { return bool(m_block); }
    int pageOffset() const { return m_pageOffset; }
    bool isAlternateLayer() const { return m_alternateLayer; }
    int collectedInputCount() const { return m_inputs.size(); }
    // The input id behind a button, or -1 when the button has none.
    VynSwitcherInputId inputOfButton(ButtonId id) const;

signals:
    void buttonMappingsChanged(InputBusModel::ButtonMappingList mappings);
    void buttonNameChanged(InputBusModel::ButtonId id, QString name);
    void buttonEnabledChanged(InputBusModel::ButtonId id, bool enabled);
    void buttonColourChanged(InputBusModel::ButtonId id, int colour);
    void programChanged(bool isProgram);
    void inputOffsetChanged(int offset);

public slots:
    void userButtonPressed(InputBusModel::ButtonId id);
    void setButtonLayout(int rowCount, int colCount);
    void setShifted(bool isShifted);
    void userPressedTab();
    void setProgram(bool isProgram, bool updateButtons);

protected slots:
    void onExternalInputButtonMappingChanged();
    void updateButtonsFromAPI(bool updateProgram, bool updatePreview, bool updatePreviewLive);
    void onInputShortNameChanged(QString shortName);

private:
    QList<Input*> getInputsOfType(unsigned int portType) const;
    ButtonId makeButtonId(int row, int column) const { return column + row * m_columns; }
    ButtonId createPositionMapping(ButtonMappingList& list, int row, int column);
    void createAPIObjects();
    void updateButtonMappings();
    void updateSpecialMappings(ButtonMappingList& list);
    int pageSize() const;

    int m_meIndex;
    bool m_isProgram;
    int m_fixedColumns;
    bool m_shifted = false;
    int m_rows = 0;
    int m_columns = 0;
    int m_pageOffset = 0;
    uint16_t m_tabCount = 0;
    bool m_alternateLayer = false;
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherMixEffectBlock> m_block;
    QMap<VynSwitcherInputId, Input*> m_inputs;
    QMap<ButtonId, Input*> m_buttons;
    QSharedPointer<APIMixEffectBlockProgramPreviewCallback> m_programPreview;
};

Q_DECLARE_METATYPE(InputBusModel::ButtonMappingList)

// The Mapping tab of the preferences: each panel button of the connected switcher's model mapped
// to an external input and, with camera control, to a camera type of the capability table. Every
// edit goes to the settings store at once; recordSettings takes a snapshot when the dialog shows
// and restoreSettings writes it back on Cancel. "Set Defaults" sits on the dialog's button bar.
//
// A stored index is a position in the one numbering of external inputs (ExternalInputs), as the
// camera index and the keyboard's digits are; the combo boxes list only the inputs whose
// availability has bit 1, so an input without it shows as "(none)". getNumButtonsToConfigure is the button count the
// camera-control model and the profile nodes use. Main thread only.
#pragma once

#include "COMPtr.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherVideoAPI.h"

#include <QList>
#include <QString>
#include <QWidget>

class QStackedWidget;
class StyledLabel;
class StyledPushButton;
class SwitcherComboBox;
class SwitcherExternalInputComboBox;
class SwitcherPager;

class ButtonMappingPreferences : public QWidget {
    Q_OBJECT
public:
    explicit ButtonMappingPreferences(QWidget* parent = nullptr);
    ~ButtonMappingPreferences() override;

    // The model's mappable buttons (10, 20 or 40): 0 without a switcher, for an unknown model or
    // when the product id cannot be read.
    static int getNumButtonsToConfigure(IVynSwitcher* switcher);

    void setSwitcher(IVynSwitcher* switcher);
    void refreshContents();
    void recordSettings();
    void restoreSettings();

    // The index-th external input with availability bit 1 (a new reference), or null.
    IVynSwitcherInput* getInputByExternalInputIndex(int index);
    // The position among all external inputs, or -1.
    int findExternalInputIndex(IVynSwitcherInput* input);
    void populateCameraMapCombo(SwitcherComboBox* combo, IVynSwitcher* switcher);
    void freeResources();

    // For tests and the dialog.
    int rowCount() const { return m_inputCombos.size(); }
    SwitcherExternalInputComboBox* inputCombo(int row) const { return m_inputCombos.value(row); }
    SwitcherComboBox* cameraCombo(int row) const { return m_cameraCombos.value(row); }
    StyledLabel* label(int row) const { return m_labels.value(row); }
    SwitcherPager* pager() const { return m_pager; }
    QStackedWidget* pages() const { return m_pages; }
    StyledPushButton* setDefaultsButton() const { return m_setDefaults; }

public slots:
    void buttonInputSelected(int buttonIndex, VynSwitcherInputId inputId);
    void buttonInputNoneSelected(int buttonIndex);
    void comboCameraMappingChanged(int index);
    void settingsCameraMappingChanged(int index);
    void resetToDefaults();
    void mappingChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct ButtonSetting {
        int32_t externalInput = 0;
        QString cameraName;
    };

    void createLayout(QWidget* page, int pageIndex);
    bool productId(uint32_t& id);
    void placeSetDefaults();

    COMPtr<IVynSwitcher> m_switcher;
    bool m_hasCameraControl = false;
    int m_buttons = 0;
    QList<StyledLabel*> m_labels;
    QList<SwitcherExternalInputComboBox*> m_inputCombos;
    QList<SwitcherComboBox*> m_cameraCombos;
    QStackedWidget* m_pages;
    SwitcherPager* m_pager;
    QList<ButtonSetting> m_snapshot;
    StyledPushButton* m_setDefaults;
};

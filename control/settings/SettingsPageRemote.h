// The Remote tab: what the switcher's RS-422 port does. A choice is sent at once.
#pragma once

#include "APISerialPort.h"
#include "SwitcherDialog.h"

#include <memory>

class IVynSwitcherSerialPort;
class QButtonGroup;
class QLabel;
class StyledRadioButton;

class SettingsPageRemote : public TabbedDialogPage {
    Q_OBJECT
public:
    explicit SettingsPageRemote(QWidget* parent);
    ~SettingsPageRemote() override;

    void setSwitcher(IVynSwitcher* switcher) override;
    // Null when the function has no radio button.
    QAbstractButton* functionButton(VynSwitcherSerialPortFunction function) const;

public slots:
    void serialPortFunctionChanged(VynSwitcherSerialPortFunction function);
    void remoteRadioButtonClicked(int id);

private:
    void release();

    // Reference owned by the page and given back in release(); null when there is no port to
    // control.
    IVynSwitcherSerialPort* m_port = nullptr;
    // Set and cleared together with m_port.
    std::shared_ptr<APISerialPortCallback> m_callback;
    // The widgets and the group have this page as parent, which deletes them.
    QLabel* m_label;
    QButtonGroup* m_group;
    StyledRadioButton* m_disabled;
    StyledRadioButton* m_visca;
    StyledRadioButton* m_gvg;
};

/*
 * Lets the user choose what the switcher's serial port does and keeps the radio buttons in step
 * with the port. setSwitcher() takes hold of a port and attaches a callback to it; a report from
 * the callback checks a button, while a user's click goes out through SetFunction(). The function
 * codes serve as the button ids, which ties both directions together. The port reference is held
 * from setSwitcher() until release(), and a null m_port means that the page is greyed out.
 */
#include "SettingsPageRemote.h"

#include "StyledWidgets.h"
#include "VynSwitcherAPI.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QSignalBlocker>

namespace {
const int kNone = static_cast<int>(VynFourCC("spfn"));
const int kVisca = static_cast<int>(VynFourCC("spfp"));
const int kGvg = static_cast<int>(VynFourCC("spfg"));
} // namespace

SettingsPageRemote::SettingsPageRemote(QWidget* parent) : TabbedDialogPage(parent)
{
    setObjectName(QStringLiteral("remoteSettingsPage"));
    setFixedWidth(659);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(0, 232);
    grid->addWidget(createTitleLabel(tr("Remote", "Remote (serial) port settings options"), this), 0, 0, 1, 2);
    m_label = new StyledLabel(tr("Use RS-422 control port to:", "Settings for the 'Remote' port (serial port)"), this);
    m_label->setFixedHeight(22);
    grid->addWidget(m_label, 1, 0);

    m_group = new QButtonGroup(this);
    auto make = [this, grid](const QString& text, int id, int row) {
        auto* button = new StyledRadioButton(this);
        button->setText(text);
        button->setId(id);
        m_group->addButton(button, id);
        grid->addWidget(button, row, 1);
        return button;
    };
    m_disabled = make(tr("Disabled", "User selected the 'Remote' port (serial port) to control nothing"), kNone, 1);
    m_visca = make(tr("PTZ control via VISCA", "User selected the 'Remote' port (serial port) to control a VISCA camera"),
                   kVisca, 2);
    m_gvg = make(tr("External control via GVG 100", "User selected the 'Remote' port (serial port) to be set to 'GVG' protocol"),
                 kGvg, 3);
    grid->setRowStretch(4, 1);
    // idClicked is emitted for clicks and not for setChecked(), so showing a reported function
    // does not send it back to the port.
    connect(m_group, &QButtonGroup::idClicked, this, &SettingsPageRemote::remoteRadioButtonClicked);
    // Puts the page in its disabled, unchecked state until a switcher is supplied.
    setSwitcher(nullptr);
}

SettingsPageRemote::~SettingsPageRemote() { release(); }

QAbstractButton* SettingsPageRemote::functionButton(VynSwitcherSerialPortFunction function) const
{
    return m_group->button(static_cast<int>(function));
}

void SettingsPageRemote::release()
{
    // The callback was built on the port, so it is dropped before the port reference is given up.
    m_callback.reset();
    if (m_port) {
        m_port->Release();
        m_port = nullptr;
    }
}

void SettingsPageRemote::setSwitcher(IVynSwitcher* switcher)
{
    release();
    bool visca = false, gvg = false;
    if (switcher) {
        IVynSwitcherSerialPortIterator* iterator = nullptr;
        if (switcher->CreateIterator(IID_IVynSwitcherSerialPortIterator, reinterpret_cast<LPVOID*>(&iterator)) == S_OK &&
            iterator) {
            // One Next() call, so the first port is the one controlled; m_port keeps that
            // reference until release().
            if (iterator->Next(&m_port) != S_OK)
                m_port = nullptr;
            iterator->Release();
        }
    }
    if (m_port) {
        m_callback = std::make_shared<APISerialPortCallback>(m_port);
        connect(m_callback.get(), &APISerialPortCallback::functionChanged, this,
                &SettingsPageRemote::serialPortFunctionChanged);
        m_callback->flush();
        // A failed query counts as unsupported and leaves the button greyed.
        if (m_port->DoesSupportFunction(VynFourCC("spfp"), &visca) != S_OK)
            visca = false;
        if (m_port->DoesSupportFunction(VynFourCC("spfg"), &gvg) != S_OK)
            gvg = false;
    } else {
        const QSignalBlocker blocker(m_group);
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // the buttons are cleared.
        m_group->setExclusive(false);
        for (QAbstractButton* button : m_group->buttons())
            button->setChecked(false);
        m_group->setExclusive(true);
    }
    m_label->setEnabled(m_port != nullptr);
    m_disabled->setEnabled(m_port != nullptr);
    m_visca->setEnabled(visca);
    m_gvg->setEnabled(gvg);
}

void SettingsPageRemote::serialPortFunctionChanged(VynSwitcherSerialPortFunction function)
{
    QAbstractButton* button = functionButton(function);
    // A function without a button leaves the current selection as it is.
    if (!button)
        return;
    const QSignalBlocker blocker(button);
    button->setChecked(true);
}

void SettingsPageRemote::remoteRadioButtonClicked(int id)
{
    if (m_port)
        m_port->SetFunction(static_cast<uint32_t>(id));
}

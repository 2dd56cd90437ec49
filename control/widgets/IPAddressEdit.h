// A styled line edit for dotted IPv4 addresses: red while incomplete. With ports allowed it takes
// "A.B.C.D:PORT" as well, read by the same parser as the program's --address. A digit, dot or
// colon the validator refuses is kept as typed, red and not acceptable, so that no refused key
// leaves another address ("192.168.1.256" is never 192.168.1.25); other keys stay refused.
#pragma once

#include "StyledWidgets.h"

#include <cstdint>

class IPAddressEdit : public StyledLineEdit {
    Q_OBJECT
public:
    IPAddressEdit(QWidget* parent, bool allowEmpty, bool allowPort = false);

    // The address with the first part in the top byte; 0 when empty or incomplete.
    uint32_t getIPv4Address() const;
    // The port typed after the address; 0 when none (or when the text is not acceptable).
    int port() const;
    // The address as dotted decimal without leading zeros ("010.001.0.9" gives "10.1.0.9"), with
    // ":PORT" when one was typed; empty when the text is empty or incomplete.
    QString normalisedAddress() const;

public slots:
    void onTextChanged(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_inputRejected = false;
};

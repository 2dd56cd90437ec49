// A styled line edit for dotted IPv4 addresses: red while incomplete.
#pragma once

#include "StyledWidgets.h"

#include <cstdint>

class IPAddressEdit : public StyledLineEdit {
    Q_OBJECT
public:
    IPAddressEdit(QWidget* parent, bool allowEmpty);

    // The address with the first part in the top byte; 0 when empty or incomplete.
    uint32_t getIPv4Address() const;
    // The address as dotted decimal without leading zeros ("010.001.0.9" gives "10.1.0.9");
    // empty when the text is empty or incomplete.
    QString normalisedAddress() const;

public slots:
    void onTextChanged(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
};

// Combo boxes that pick one of the switcher's inputs by name and report it by input id: one
// filtered by availability, and a family filtered by port type that ends with "(none)".
#pragma once

#include "SwitcherComboBox.h"

#include "VynSwitcherAPI.h"

#include <QList>
#include <QString>

#include <vector>

class APIInput;

class SwitcherInputComboBox : public SwitcherComboBox {
    Q_OBJECT
public:
    explicit SwitcherInputComboBox(QWidget* parent = nullptr);
    ~SwitcherInputComboBox() override;

    void populate(IVynSwitcher* switcher, unsigned int availabilityMask, std::vector<VynSwitcherInputId> excluded);
    void clear();
    void setId(int id) { m_id = id; }
    int id() const { return m_id; }
    VynSwitcherInputId currentInput() const;
    int findInputListIndex(VynSwitcherInputId input) const;
    // The wrapper of each item, in item order (null for an entry without input).
    const QList<APIInput*>& inputWrappers() const { return m_inputs; }

public slots:
    void setInput(VynSwitcherInputId inputId);

signals:
    void inputSelected(VynSwitcherInputId input);
    void inputSelected(int id, VynSwitcherInputId input);

private slots:
    void onInputSelected(int listIndex);
    void refreshInputNames();

protected:
    QList<APIInput*> m_inputs;
    int m_id = -1;
};

class SwitcherInputPortComboBox : public SwitcherInputComboBox {
    Q_OBJECT
public:
    SwitcherInputPortComboBox(unsigned int portType, unsigned int availabilityMask, QWidget* parent = nullptr);

    virtual void populate(IVynSwitcher* switcher);
    virtual void prePopulate(IVynSwitcher* switcher);
    virtual QString constructDisplayName(APIInput* input, int position);
    int findInputNoneListIndex() const;

public slots:
    void setInputNone();

signals:
    void inputNoneSelected();
    void inputNoneSelected(int id);

private slots:
    void onInputSelected(int listIndex);
    void refreshInputNames();

protected:
    // Lists the inputs that `accepts` lets through, then the "(none)" entry.
    void populateWith(IVynSwitcher* switcher, bool checkAvailability);

    unsigned int m_portType;
    unsigned int m_availabilityMask;
};

class SwitcherAuxInputComboBox : public SwitcherInputPortComboBox {
    Q_OBJECT
public:
    explicit SwitcherAuxInputComboBox(QWidget* parent = nullptr);

    void populate(IVynSwitcher* switcher) override;
    void prePopulate(IVynSwitcher* switcher) override;
    QString constructDisplayName(APIInput* input, int position) override;
    QString prefix() const { return m_prefix; }

private:
    QString m_prefix;
};

class SwitcherExternalInputComboBox : public SwitcherInputPortComboBox {
    Q_OBJECT
public:
    explicit SwitcherExternalInputComboBox(QWidget* parent = nullptr);

    QString constructDisplayName(APIInput* input, int position) override;
};

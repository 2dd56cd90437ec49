// The switcher's inputs that pass a filter, as one list of long names for the source choosers,
// with the mapping between list positions and input ids.
#pragma once

#include "VynSwitcherAPI.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class APIInputCallback;

class InputSourceModel : public QObject {
    Q_OBJECT
public:
    struct Input {
        VynSwitcherInputId id = -1;
        QString name;
        APIInputCallback* callback = nullptr;
    };

    InputSourceModel(IVynSwitcher* switcher, unsigned int availabilityMask, unsigned int portType,
                     QObject* parent = nullptr);
    ~InputSourceModel() override;

    int currentIndex() const { return m_currentIndex; }
    VynSwitcherInputId currentInput() const;
    int inputCount() const { return m_inputs.size(); }
    // The listed input ids in list order.
    QList<VynSwitcherInputId> inputIds() const;

public slots:
    void flush();
    void setCurrentIndex(int index);
    void setCurrentInput(VynSwitcherInputId id);

signals:
    void activated(int index);
    void inputsChanged(QStringList inputs);

private slots:
    void onInputNameChanged(QString name);
    void flushInputList();

private:
    int m_currentIndex = -1;
    QList<Input> m_inputs;
    QTimer m_rebuildTimer;
};

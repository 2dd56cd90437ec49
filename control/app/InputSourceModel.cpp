/*
 * Enumerates a switcher's inputs once, at construction, and keeps those that pass both filters in
 * a fixed order, so a list position identifies an input. Each kept input has a callback object
 * that reports its long name. A reported name restarts a short timer, and when that runs out the
 * whole list of names goes out in one signal.
 */
#include "InputSourceModel.h"

#include "APIInput.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherVideoAPI.h"

InputSourceModel::InputSourceModel(IVynSwitcher* switcher, unsigned int availabilityMask, unsigned int portType,
                                   QObject* parent)
    : QObject(parent)
{
    IVynSwitcherInputIterator* iterator = nullptr;
    if (!switcher || switcher->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<LPVOID*>(&iterator)) != S_OK ||
        !iterator)
        return;
    IVynSwitcherInput* input = nullptr;
    while (iterator->Next(&input) == S_OK && input) {
        VynSwitcherInputId id = -1;
        bool listed = input->GetInputId(&id) == S_OK;
        if (listed && availabilityMask != 0) {
            uint32_t availability = 0;
            // Every bit of the mask must be present: mask 5 accepts availability 7 but not 3. A
            // mask of 0 skips the query, and a failed query leaves the input out.
            listed = input->GetInputAvailability(&availability) == S_OK &&
                     (availability & availabilityMask) == availabilityMask;
        }
        if (listed && portType != 0) {
            uint32_t type = 0;
            listed = input->GetPortType(&type) == S_OK && type == portType;
        }
        if (listed) {
            auto* callback = new APIInputCallback(input, this);
            connect(callback, &APIInputCallback::longNameChanged, this, &InputSourceModel::onInputNameChanged);
            m_inputs.append(Input{id, QString(), callback});
        }
        input->Release();
        input = nullptr;
    }
    iterator->Release();

    m_rebuildTimer.setInterval(50);
    m_rebuildTimer.setSingleShot(true);
    connect(&m_rebuildTimer, &QTimer::timeout, this, &InputSourceModel::flushInputList);
}

InputSourceModel::~InputSourceModel() { m_rebuildTimer.stop(); }

VynSwitcherInputId InputSourceModel::currentInput() const
{
    if (m_currentIndex < 0 || m_currentIndex >= m_inputs.size())
        return -1;
    return m_inputs[m_currentIndex].id;
}

QList<VynSwitcherInputId> InputSourceModel::inputIds() const
{
    QList<VynSwitcherInputId> ids;
    for (const Input& in : m_inputs)
        ids << in.id;
    return ids;
}

void InputSourceModel::flush()
{
    for (const Input& in : m_inputs)
        in.callback->flush();
    // Stopped after the loop, since a name reported during it starts the timer again; the direct
    // call below already sends the list, so no delayed second signal follows.
    m_rebuildTimer.stop();
    flushInputList();
}

void InputSourceModel::setCurrentIndex(int index)
{
    // A negative index passes and means no selection, so currentInput() then gives -1. An index
    // past the end is ignored, and activated() is not emitted here.
    if (index < m_inputs.size())
        m_currentIndex = index;
}

void InputSourceModel::setCurrentInput(VynSwitcherInputId id)
{
    for (int i = 0; i < m_inputs.size(); ++i) {
        if (m_inputs[i].id == id) {
            m_currentIndex = i;
            emit activated(i);
            return;
        }
    }
}

void InputSourceModel::onInputNameChanged(QString name)
{
    auto* callback = qobject_cast<APIInputCallback*>(sender());
    if (!callback)
        return;
    for (Input& in : m_inputs) {
        if (in.callback == callback) {
            in.name = name;
            // start() on a running timer begins the 50 ms anew, so names arriving at 0, 20 and 40
            // ms give one signal at about 90 ms.
            m_rebuildTimer.start();
            return;
        }
    }
}

void InputSourceModel::flushInputList()
{
    QStringList names;
    for (const Input& in : m_inputs)
        names << in.name;
    emit inputsChanged(names);
}

/*
 * Binds one auxiliary output of the switcher as the camera preview and numbers the external inputs
 * as cameras. setPreviewOutputAux does the work: it runs from the constructor and again on each
 * settings change, and rebuilds the output, its callback and three lists that share one index.
 * Reports from the output and the input wrappers then come back through slots that turn input ids
 * into camera indices. Since the first binding happens during construction, its signals reach no
 * outside listener; flush sends the state again.
 */
#include "CameraControlMonitorModel.h"

#include "ExternalInputs.h"
#include "Settings.h"
#include "VynSwitcherCodes.h"
#include "VynSwitcherPrivate.h"

namespace {

COMPtr<IVynSwitcherInputIterator> inputIterator(IVynSwitcher* switcher)
{
    COMPtr<IVynSwitcherInputIterator> it;
    if (switcher)
        switcher->CreateIterator(IID_IVynSwitcherInputIterator, it.outVoid());
    return it;
}

// The next input of the walk, or null at its end.
COMPtr<IVynSwitcherInput> nextInput(IVynSwitcherInputIterator* it)
{
    IVynSwitcherInput* raw = nullptr;
    // A failed call and a null input both end the walk, so a loop over nextInput sees a shorter
    // list rather than an error.
    if (it->Next(&raw) != S_OK || !raw)
        return {};
    // By COM convention Next hands over a reference the caller must release, so it is adopted
    // rather than counted a second time.
    return COMPtr<IVynSwitcherInput>::adopt(raw);
}

} // namespace

CameraControlMonitorModel::CameraControlMonitorModel(IVynSwitcher* switcher, QObject* parent)
    : QObject(parent), m_switcher(switcher)
{
    // Counts the inputs that answer to the auxiliary interface. This happens once, so
    // isAuxIndexValid keeps the same limit for the model's lifetime.
    if (COMPtr<IVynSwitcherInputIterator> it = inputIterator(switcher)) {
        while (COMPtr<IVynSwitcherInput> input = nextInput(it.get())) {
            COMPtr<IVynSwitcherInputAux> aux;
            if (aux.queryFrom(input.get(), IID_IVynSwitcherInputAux))
                ++m_auxCount;
        }
    }
    // Stays -1 when the switcher is null or its product id cannot be read. The stored choice is
    // looked up by product id, so each product has its own.
    int wanted = -1;
    COMPtr<IVynSwitcherPrivate> priv;
    uint32_t productId = 0;
    if (switcher && priv.queryFrom(switcher, IID_IVynSwitcherPrivate) && priv->GetProductId(&productId) == S_OK)
        wanted = Settings::getInstance()->getCameraPreviewOutputAux(productId);
    setPreviewOutputAux(wanted);
    connect(Settings::getInstance(), &Settings::cameraPreviewOutputAuxChanged, this,
            &CameraControlMonitorModel::setPreviewOutputAux);
}

CameraControlMonitorModel::~CameraControlMonitorModel()
{
    m_cameraInputs.clear();
    m_previewOutputCallback.reset();
    m_previewOutput = {};
    m_switcher = {};
}

bool CameraControlMonitorModel::isCameraRoutable(int cameraIndex) const
{
    return cameraIndex >= 0 && cameraIndex < m_routable.size() && m_routable[cameraIndex];
}

// Rebinds from scratch. An early return leaves the camera lists empty and emits nothing, so
// isCameraRoutable is then false for every index.
void CameraControlMonitorModel::setPreviewOutputAux(int auxIndex)
{
    m_previewOutput = {};
    m_previewOutputId = -1;
    m_cameraIds.clear();
    m_routable.clear();
    m_previewOutputCallback.reset();
    m_cameraInputs.clear();

    COMPtr<IVynSwitcherInputIterator> it = inputIterator(m_switcher.get());
    if (!it)
        return;
    bool haveBase = false;
    VynSwitcherInputId base = 0;
    int k = 0;
    while (COMPtr<IVynSwitcherInput> input = nextInput(it.get())) {
        COMPtr<IVynSwitcherInputAux> aux;
        if (!aux.queryFrom(input.get(), IID_IVynSwitcherInputAux))
            continue;
        if (!haveBase) {
            if (input->GetInputId(&base) != S_OK)
                return;
            haveBase = true;
        }
        // Treats auxiliary input ids as consecutive from the first one found. With a first id of
        // 100, a wanted id of 102 matches at k = 2, the third output. The 64-bit subtraction
        // cannot overflow.
        if (int64_t(auxIndex) - int64_t(base) == k) {
            m_previewOutput = aux;
            m_previewOutputId = auxIndex;
            break;
        }
        ++k;
    }

    uint32_t mask = 0;
    if (m_previewOutput && m_previewOutput->GetInputAvailabilityMask(&mask) != S_OK)
        return;

    // Every external input is a camera, so the camera index is the same here as in the camera
    // model; one the output cannot show (or whose availability cannot be read) is not routable.
    for (const COMPtr<IVynSwitcherInput>& input : ExternalInputs::list(m_switcher.get())) {
        uint32_t availability = 0;
        const bool known = input->GetInputAvailability(&availability) == S_OK;
        VynSwitcherInputId id = 0;
        if (input->GetInputId(&id) != S_OK)
            id = -1; // matches no report
        auto wrapper = QSharedPointer<APIInput>::create(input.get());
        connect(wrapper.data(), &APIInput::programTalliedChanged, this,
                &CameraControlMonitorModel::onInputProgramTalliedChanged);
        connect(wrapper.data(), &APIInput::shortNameChanged, this, &CameraControlMonitorModel::onInputShortNameChanged);
        // The three lists are appended together even when a read failed. Skipping an entry would
        // shift every later camera index.
        m_cameraInputs.append(wrapper);
        m_cameraIds.append(id);
        // With no output bound, a camera counts as routable once its availability is known;
        // setPreviewCamera still does nothing then. With a mask of 4, an availability of 6 passes
        // and one of 3 does not.
        m_routable.append(known && (!m_previewOutput || (availability & mask) != 0));
    }

    if (m_previewOutput) {
        m_previewOutputCallback = QSharedPointer<APIInputAuxCallback>::create(m_previewOutput.get());
        connect(m_previewOutputCallback.data(), &APIInputAuxCallback::inputSourceChanged, this,
                &CameraControlMonitorModel::onAuxInputSourceChanged);
    }
    emit previewOutputAuxChanged(auxIndex);
    // Flushed only after the connection above is made, so that whatever the callback reports
    // reaches onAuxInputSourceChanged.
    if (m_previewOutputCallback)
        m_previewOutputCallback->flush();
}

void CameraControlMonitorModel::setPreviewCamera(int cameraIndex)
{
    if (!m_previewOutput || !isCameraRoutable(cameraIndex))
        return;
    // No signal is sent from here: previewCameraChanged follows only when the output reports its
    // source.
    m_previewOutput->SetInputSource(m_cameraIds[cameraIndex]);
}

void CameraControlMonitorModel::onAuxInputSourceChanged(VynSwitcherInputId inputId)
{
    emit previewCameraChanged(m_cameraIds.indexOf(inputId));
}

// Works only inside a slot started by a wrapper's signal. On a direct call sender() is null and
// the result is -1, which both callers drop.
int CameraControlMonitorModel::cameraOfSender() const
{
    auto* input = qobject_cast<APIInput*>(sender());
    long long id = 0;
    if (!input || !input->getInputId(id))
        return -1;
    return m_cameraIds.indexOf(VynSwitcherInputId(id));
}

void CameraControlMonitorModel::onInputShortNameChanged(QString shortName)
{
    const int k = cameraOfSender();
    if (k >= 0)
        emit cameraNameChanged(k, shortName);
}

void CameraControlMonitorModel::onInputProgramTalliedChanged(bool isTallied)
{
    const int k = cameraOfSender();
    if (k >= 0)
        emit cameraOnAirChanged(k, isTallied);
}

void CameraControlMonitorModel::flush()
{
    emit previewOutputAuxChanged(m_previewOutputId);
    if (m_previewOutputCallback)
        m_previewOutputCallback->flush();
    for (const QSharedPointer<APIInput>& input : m_cameraInputs)
        input->flush();
}

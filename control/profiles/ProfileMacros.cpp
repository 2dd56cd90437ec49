/*
 * Carries macros between the switcher, the profile tree and the profile file. On a save,
 * ProfileNodeMacro::toXml() downloads the macro and makes one ProfileNodeOp per record, whose own
 * toXml() then turns the parameters into properties. On a restore, each operation's toApi() builds
 * a record and hands it to appendOp(), and the last one starts the upload. Transfers finish on
 * another thread: m_mutex guards m_transfer and m_status, notify() sets the status, and
 * waitForTransfer() sleeps until it is nonzero or the wait gives up.
 */
#include "ProfileMacros.h"

#include "APIMacro.h"
#include "ProfileApiProperty.h"
#include "ProfileTree.h"
#include "TavOpInfo.h"
#include "TavOpWrapper.h"
#include "VynCommonQt.h"
#include "VynSwitcherInterfaceIds.h"

#include <QXmlStreamAttribute>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The one event code taken as success. Any other nonzero code also ends the wait, but as a
// failure.
constexpr uint32_t kTransferCompleted = VynFourCC("mats");

using LoopProp = ProfileApiProperty<ProfilePropertyBool, IVynSwitcherMacroControl, bool, unsigned int>;

// A text set by the macro node itself: its own walks do nothing.
class MacroText : public ProfilePropertyQString {
public:
    using ProfilePropertyQString::ProfilePropertyQString;
    bool fromApi(const QString&) override { return true; }
    bool toApi(const QString&) override { return true; }
};

// The text of a parameter up to its first zero byte, as UTF-8.
QString parameterText(const std::string& text)
{
    const size_t end = text.find('\0');
    return QString::fromUtf8(text.data(), int(end == std::string::npos ? text.size() : end));
}

} // namespace

// Saving, reading a file and restoring all build their keys here, so a changed mapping would no
// longer find the attributes of existing profiles. Without the exception, a parameter "id" would
// collide with the property that names the operation.
QString profileOpAttributeKey(const char* parameterName)
{
    // "id" is the Op element's own attribute.
    if (std::strcmp(parameterName, "id") == 0)
        return QStringLiteral("driveId");
    return QString::fromUtf8(parameterName);
}

// ProfileNodeMacroPool

ProfileNodeMacroPool::ProfileNodeMacroPool(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("MacroPool"), QStringLiteral("Macro"), QStringLiteral("Macros")), m_switcher(switcher)
{
}

ProfileNodeMacroPool::~ProfileNodeMacroPool() = default;

int32_t ProfileNodeMacroPool::setUp()
{
    m_pool.reset();
    if (!m_switcher || !m_pool.queryFrom(m_switcher.get(), IID_IVynSwitcherMacroPool))
        return kProfileFailed;
    uint32_t count = 0;
    if (m_pool->GetMaxCount(&count) != S_OK)
        return kProfileFailed;
    m_count = count;
    appendChildTemplate(new ProfileNodeMacro(this));
    return kProfileOk;
}

bool ProfileNodeMacroPool::getNextMacro(unsigned int& slot)
{
    // The counter moves before the test, so no slot is handed out twice. With five slots of which
    // 0 and 3 are valid, the calls give 0, then 3, then false.
    while (m_pool && m_next < m_count) {
        slot = m_next++;
        bool valid = false;
        if (m_pool->IsValid(slot, &valid) < 0)
            return false;
        if (valid)
            return true;
    }
    return false;
}

// ProfileNodeMacro

ProfileNodeMacro::ProfileNodeMacro(ProfileNodeMacroPool* pool)
    : ProfileNode(QStringLiteral("Macro"), QString(), QString()), m_pool(pool)
{
    COMPtr<IVynSwitcherMacroPool> p = pool->macroPool();
    m_callback.reset(new APIMacroPoolCallback(p.get()));
    setCost(100.0f);
    m_index = new ProfilePropertyIndex(this, QString());
    m_name = new MacroText(QStringLiteral("name"));
    m_description = new MacroText(QStringLiteral("description"));
    appendProperty(m_index);
    appendProperty(m_name);
    appendProperty(m_description);
    // Direct, because the node's thread may be asleep in waitForTransfer(); a queued call would
    // need that thread's event loop to wake it.
    QObject::connect(m_callback.get(), &APIMacroPoolCallback::notify, this,
                     [this](uint32_t event, uint32_t slot, COMPtr<IVynSwitcherTransferMacro> transfer) {
                         notify(event, slot, std::move(transfer));
                     },
                     Qt::DirectConnection);
    appendChildTemplate(new ProfileNodeOp(this, nullptr));
}

ProfileNodeMacro::~ProfileNodeMacro()
{
    // No notification reaches a half-destroyed node.
    m_callback.reset();
    // These are the wrappers handed in through appendOp(). Wrappers made from a download belong to
    // their ProfileNodeOp instead.
    qDeleteAll(m_ops);
}

ProfileNode* ProfileNodeMacro::create() { return new (std::nothrow) ProfileNodeMacro(m_pool); }

void ProfileNodeMacro::notify(uint32_t event, uint32_t, COMPtr<IVynSwitcherTransferMacro> transfer)
{
    QMutexLocker lock(&m_mutex);
    // Events of other transfers on the same pool are ignored, as is anything that comes after
    // m_transfer was cleared.
    if (transfer && transfer == m_transfer) {
        m_status = event;
        m_condition.wakeAll();
    }
}

void ProfileNodeMacro::cancel()
{
    ProfileNode::cancel();
    COMPtr<IVynSwitcherTransferMacro> transfer;
    {
        QMutexLocker lock(&m_mutex);
        // The copy keeps the transfer alive should the waiting thread clear m_transfer once the
        // lock is released. Cancel() is called without the lock because a notification raised from
        // within it would block on m_mutex.
        transfer = m_transfer;
        m_condition.wakeAll();
    }
    if (transfer)
        transfer->Cancel();
}

uint32_t ProfileNodeMacro::waitForTransfer()
{
    // On a timeout, cancellation or disconnection the result is 0, which callers treat like any
    // other code that is not kTransferCompleted.
    ProfileDisconnectWatch watch(m_pool->switcher());
    profileWaitUntil(m_mutex, m_condition, [this] { return m_status != 0; }, this, &watch);
    // Copied before the lock is released below, so an event arriving during Cancel() cannot turn
    // an abandoned wait into a success.
    const uint32_t status = m_status;
    if (status == 0 && m_transfer) {
        // Gave up (cancel, disconnection, limit): the transfer must not run on.
        COMPtr<IVynSwitcherTransferMacro> t = m_transfer;
        m_mutex.unlock();
        t->Cancel();
        // The caller's QMutexLocker expects to find the mutex locked on return.
        m_mutex.lock();
    }
    return status;
}

int32_t ProfileNodeMacro::fromApi(const QString&)
{
    unsigned int slot = 0;
    if (!m_pool->getNextMacro(slot))
        return 1;
    m_index->setValue(slot);
    COMPtr<IVynSwitcherMacroPool> pool = m_pool->macroPool();
    AdaptableString name, description;
    if (!pool || pool->GetName(slot, name) < 0 || pool->GetDescription(slot, description) < 0)
        return kProfileFailed;
    return m_name->setValue(QString(name)) && m_description->setValue(QString(description)) ? kProfileOk
                                                                                            : kProfileFailed;
}

int32_t ProfileNodeMacro::fromXml(const QString&)
{
    // From here on toXml() writes the children that were read and downloads nothing.
    m_fromFile = true;
    return kProfileOk;
}

// A macro from a file needs a slot, and each child must be a known operation with a value for
// every parameter; one without operations passes. Macros from the switcher return true at once,
// since toXml() does their checking during the download.
bool ProfileNodeMacro::writableWhole() const
{
    if (!m_fromFile)
        return true;
    unsigned int slot = 0;
    if (!m_index->value(slot))
        return false;
    for (ProfileNode* child : getChildren()) {
        auto* op = dynamic_cast<ProfileNodeOp*>(child);
        const TavOpInfo* info = nullptr;
        std::vector<std::string> texts;
        if (!op || !op->parameterTexts(info, texts))
            return false;
    }
    return true;
}

int32_t ProfileNodeMacro::toXml(const QString&)
{
    unsigned int slot = 0;
    if (!m_index->value(slot))
        return kProfileFailed;

    if (m_fromFile) // written again as read, and only whole
        return writableWhole() ? kProfileOk : kProfileFailed;

    COMPtr<IVynSwitcherMacroPool> pool = m_pool->macroPool();
    if (!pool)
        return kProfileFailed;
    uint32_t status = 0;
    {
        // Taken before the download starts: an event that arrives early waits in notify() until
        // m_transfer is stored and the wait releases the mutex, so it is neither missed nor taken
        // for a foreign one. upload() relies on the same order.
        QMutexLocker lock(&m_mutex);
        m_transfer.reset();
        m_status = 0;
        if (pool->Download(slot, m_transfer.out()) == S_OK && m_transfer) {
            status = waitForTransfer();
            m_macro.reset();
            if (status == kTransferCompleted && m_transfer->GetMacro(m_macro.out()) != S_OK)
                m_macro.reset();
        }
        m_transfer.reset();
    }
    if (status != kTransferCompleted || !m_macro)
        return kProfileFailed;

    void* bytes = nullptr;
    if (m_macro->GetBytes(&bytes) != S_OK || !bytes)
        return kProfileFailed;
    const uint32_t size = m_macro->GetSize();
    const auto* block = static_cast<const unsigned char*>(bytes);
    uint32_t at = 0;
    while (at < size) {
        // The size field itself takes two bytes, so a single byte left over means a damaged block.
        if (size - at < 2)
            return kProfileFailed;
        // Low byte first: the bytes 0x10 0x01 give 0x0110, a record of 272 bytes.
        uint32_t recordSize = uint32_t(block[at]) | uint32_t(block[at + 1]) << 8;
        // Sizes from 0 to 4 all count as 4, so the loop moves on even when a record claims no
        // length.
        if (recordSize <= 4)
            recordSize = 4;
        // Added in 64 bits so the sum cannot wrap. In a block of 20 bytes, a record of 12 at
        // offset 12 would end at 24 and fails the macro.
        if (uint64_t(at) + recordSize > size)
            return kProfileFailed;
        // Each record gets its own malloc() block, which the wrapper takes over once parsing
        // succeeds. If parsing fails, the copy is still this function's to free.
        void* copy = std::malloc(recordSize);
        if (!copy)
            return kProfileFailed;
        std::memcpy(copy, block + at, recordSize);
        TavOpWrapper* wrapper = TavOpWrapperParse(recordSize, copy, true);
        if (!wrapper) {
            std::free(copy);
            return kProfileFailed;
        }
        // Must come before the parameters are read; upload() makes the opposite conversion before
        // it copies the record out.
        wrapper->prepareForHost();
        auto* op = new (std::nothrow) ProfileNodeOp(this, wrapper);
        if (!op) {
            delete wrapper;
            return kProfileFailed;
        }
        appendChild(op);
        at += recordSize;
    }
    // Set only once the whole block is cut up, so after a failure part way
    // childrenKnownBeforeWriting() does not vouch for the operations already appended.
    m_downloaded = true;
    return kProfileOk;
}

int32_t ProfileNodeMacro::toApi(const QString&)
{
    // Without operations there is no appendOp() call to start the upload, so an empty macro is
    // sent from here.
    if (getChildren().isEmpty())
        return upload();
    return kProfileOk;
}

int32_t ProfileNodeMacro::appendOp(TavOpWrapper* wrapper)
{
    // With three operations the first two calls only store their wrapper, and the third uploads
    // and returns the result for the whole macro. If one operation fails earlier, the counts never
    // match and nothing is sent.
    m_ops.append(wrapper);
    if (m_ops.size() == getChildren().size())
        return upload();
    return kProfileOk;
}

int32_t ProfileNodeMacro::upload()
{
    unsigned int slot = 0;
    QString name, description;
    if (!m_index->value(slot) || !m_name->value(name) || !m_description->value(description))
        return kProfileFailed;
    COMPtr<IVynSwitcherMacroPool> pool = m_pool->macroPool();
    if (!pool)
        return kProfileFailed;
    // The buffer is requested at its full size before any record is copied. A null buffer is
    // accepted only when this sum is 0.
    uint32_t sum = 0;
    for (TavOpWrapper* op : qAsConst(m_ops))
        sum += op->rawSize();
    m_macro.reset();
    void* bytes = nullptr;
    if (pool->CreateMacro(sum, m_macro.out()) != S_OK || !m_macro || m_macro->GetBytes(&bytes) != S_OK ||
        (sum && !bytes))
        return kProfileFailed;
    auto* block = static_cast<unsigned char*>(bytes);
    uint32_t at = 0;
    // Records lie end to end: sizes 8 and 12 make a sum of 20, go to offsets 0 and 8, and leave
    // the offset at 20. The checks stop a size that changed since the sum was taken from writing
    // past the buffer or leaving a gap.
    for (TavOpWrapper* op : qAsConst(m_ops)) {
        if (at >= sum)
            return kProfileFailed;
        op->prepareForNetwork();
        const uint16_t n = op->rawSize();
        if (uint64_t(at) + n > sum)
            return kProfileFailed;
        std::memcpy(block + at, op->raw(), n);
        at += n;
    }
    if (at != sum)
        return kProfileFailed;

    AdaptableString n(name), d(description);
    uint32_t status = 0;
    {
        QMutexLocker lock(&m_mutex);
        m_transfer.reset();
        m_status = 0;
        if (pool->Upload(slot, n, d, m_macro.get(), m_transfer.out()) == S_OK && m_transfer)
            status = waitForTransfer();
        m_transfer.reset();
    }
    return status == kTransferCompleted ? kProfileOk : kProfileFailed;
}

// ProfileNodeOp

ProfileNodeOp::ProfileNodeOp(ProfileNodeMacro* macro, TavOpWrapper* wrapper)
    : ProfileNode(QStringLiteral("Op"), QString(), QString()), m_macro(macro), m_wrapper(wrapper)
{
    setFlags(flags() | kEnabled | kLoaded);
    m_id = new ProfilePropertyOpId(this, QString());
    appendProperty(m_id);
}

ProfileNodeOp::~ProfileNodeOp() { delete m_wrapper; }

ProfileNode* ProfileNodeOp::create() { return new (std::nothrow) ProfileNodeOp(m_macro, nullptr); }

// Operations are not listed from the switcher; they appear when the macro's toXml() cuts up a
// download.
int32_t ProfileNodeOp::fromApi(const QString&) { return 1; }

bool ProfileNodeOp::parameterTexts(const TavOpInfo*& info, std::vector<std::string>& texts) const
{
    QString name;
    if (!m_id->value(name) || name.isEmpty())
        return false;
    info = TavOpGetInfo(name.toUtf8().constData());
    if (!info)
        return false;
    texts.clear();
    for (uint32_t i = 0; i < info->paramCount; ++i) {
        // A key that leads to the operation's own name property does not count as a parameter.
        auto* p = dynamic_cast<ProfilePropertyQString*>(getProperty(profileOpAttributeKey(info->params[i].name)));
        QString text;
        if (!p || p == m_id || !p->value(text))
            return false;
        texts.push_back(text.toUtf8().toStdString());
    }
    return true;
}

int32_t ProfileNodeOp::toXml(const QString&)
{
    if (!m_wrapper)
        return kProfileOk; // read from a file: its properties are written as they are
    const TavOpInfo* info = TavOpGetInfo(m_wrapper->opId());
    if (!info || !m_id->setValue(QString::fromUtf8(info->name)))
        return kProfileFailed;
    for (uint32_t i = 0; i < info->paramCount; ++i) {
        std::string text;
        if (!m_wrapper->getParameterValue(i, text))
            return kProfileFailed;
        const QString key = profileOpAttributeKey(info->params[i].name);
        // A property that already exists is reused, so writing the node again does not add the
        // attribute twice.
        auto* p = dynamic_cast<ProfilePropertyQString*>(getProperty(key));
        if (!p || p == m_id) {
            p = new ProfilePropertyQString(key);
            appendProperty(p);
        }
        p->setValue(parameterText(text));
    }
    return kProfileOk;
}

int32_t ProfileNodeOp::toApi(const QString&)
{
    const TavOpInfo* info = nullptr;
    std::vector<std::string> texts;
    if (!parameterTexts(info, texts))
        return kProfileFailed;
    // The record is laid out from the length of each parameter, so all texts must be known before
    // the wrapper is created.
    std::vector<uint16_t> lengths;
    if (!TavOpCreateLengths(*info, texts, &lengths))
        return kProfileFailed;
    TavOpWrapper* wrapper = TavOpWrapperCreate(info->id, unsigned(lengths.size()), lengths.data());
    if (!wrapper)
        return kProfileFailed;
    for (uint32_t i = 0; i < info->paramCount; ++i)
        if (!wrapper->setParameterValue(i, texts[i])) {
            // Until appendOp() is called the wrapper belongs to this function.
            delete wrapper;
            return kProfileFailed;
        }
    // Ownership passes even if this returns a failure, because the macro stores the wrapper before
    // it uploads; deleting it here would free it twice.
    return m_macro->appendOp(wrapper);
}

// ProfilePropertyOpId

ProfilePropertyOpId::ProfilePropertyOpId(ProfileNodeOp* node, const QString& initial)
    : ProfilePropertyQString(QStringLiteral("id"), initial), m_node(node)
{
}

int32_t ProfilePropertyOpId::fromXml(const QXmlStreamAttribute& attribute)
{
    const int32_t read = ProfileProperty::fromXml(attribute);
    if (read < 0)
        return read;
    QString name;
    value(name);
    const TavOpInfo* info = TavOpGetInfo(name.toUtf8().constData());
    if (!info)
        return kProfileFailed;
    // Adds one empty property per parameter as soon as the operation is known, so attributes read
    // after "id" have a place to go. An unknown name fails instead, because its parameters cannot
    // be told.
    for (uint32_t i = 0; i < info->paramCount; ++i)
        m_node->appendProperty(new ProfilePropertyQString(profileOpAttributeKey(info->params[i].name)));
    return kProfileOk;
}

// ProfileNodeMacroControl

ProfileNodeMacroControl::ProfileNodeMacroControl(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("MacroControl"), QStringLiteral("Macro"), QStringLiteral("Macros")),
      m_switcher(switcher)
{
}

ProfileNodeMacroControl::~ProfileNodeMacroControl() = default;

int32_t ProfileNodeMacroControl::setUp()
{
    m_control.reset();
    if (!m_switcher || !m_control.queryFrom(m_switcher.get(), IID_IVynSwitcherMacroControl))
        return kProfileFailed;
    using I = IVynSwitcherMacroControl;
    // Asks for the control at each call, so the property follows m_control if setUp() runs again.
    appendProperty(new LoopProp([this] { return api(); }, &I::GetLoop, &I::SetLoop, QStringLiteral("loop")));
    return kProfileOk;
}

/*
 * Builds the records that describe one media movement each and guards the parts of them that
 * change while they run. The static factories settle the name, the direction and the frame count,
 * then hand out a shared pointer. From then on, the frame, the audio and the failure reason are
 * read and replaced under the record's mutex, so the thread that runs a transfer and the one that
 * watches it can both use it.
 */
#include "Transfer.h"

#include "TransferLock.h"

#include <QFileInfo>
#include <QMutexLocker>

bool transferResultFromEvent(uint32_t eventType, TransferResult& result)
{
    // For an event that ends no transfer, `result` keeps the value it had, so the caller must test
    // the return value before using it.
    switch (eventType) {
    case kVynMediaPoolEventTransferCompleted:
        result = Complete;
        return true;
    case kVynMediaPoolEventTransferFailed:
        result = Failed;
        return true;
    case kVynMediaPoolEventTransferCancelled:
        result = Cancelled;
        return true;
    default:
        return false;
    }
}

Transfer::Transfer(unsigned index, bool download) : m_index(index), m_download(download) {}

Transfer::~Transfer() = default;

QString Transfer::baseName(const QUrl& url)
{
    // A URL that is not a local file gives an empty name, and so does a file whose name starts
    // with a dot: for ".png" the dot is at 0 and nothing stands left of it.
    const QString file = QFileInfo(url.toLocalFile()).fileName();
    const int dot = file.indexOf(QLatin1Char('.'));
    return dot < 0 ? file : file.left(dot);
}

QString Transfer::failureReason() const
{
    QMutexLocker lock(&m_mutex);
    return m_failureReason;
}

void Transfer::setFailureReason(const QString& reason)
{
    QMutexLocker lock(&m_mutex);
    m_failureReason = reason;
}

// ---- StillTransfer --------------------------------------------------------------------------

StillTransfer::StillTransfer(unsigned index, bool download, const QUrl& url, const QString& name)
    : Transfer(index, download), m_fileUrl(url), m_name(name)
{
}

QSharedPointer<StillTransfer> StillTransfer::Upload(unsigned index, const QUrl& url, const QString& name)
{
    return QSharedPointer<StillTransfer>(new StillTransfer(index, false, url, name.isEmpty() ? baseName(url) : name));
}

QSharedPointer<StillTransfer> StillTransfer::Download(unsigned index)
{
    return QSharedPointer<StillTransfer>(new StillTransfer(index, true, QUrl(), QString()));
}

COMPtr<IVynSwitcherFrame> StillTransfer::frame() const
{
    QMutexLocker lock(&m_mutex);
    return m_frame;
}

void StillTransfer::setFrame(COMPtr<IVynSwitcherFrame> frame)
{
    QMutexLocker lock(&m_mutex);
    // After the swap the parameter holds the old frame, so its release comes with the end of the
    // call, when the mutex is free again.
    std::swap(m_frame, frame);
    lock.unlock(); // the old frame goes outside the lock
}

// ---- ClipTransfer ---------------------------------------------------------------------------

ClipTransfer::ClipTransfer(unsigned index, bool download, const QVector<QUrl>& urls, const QString& name)
    : Transfer(index, download), m_fileUrls(urls), m_name(name)
{
}

void ClipTransfer::init(bool audio, int count, bool middleFirst)
{
    m_audio = audio;
    frameCount = count;
    m_middleFirst = middleFirst;
}

QSharedPointer<ClipTransfer> ClipTransfer::Upload(unsigned index, const QVector<QUrl>& urls, const QString& name,
                                                  bool middleFirst)
{
    // Must come before the name is chosen: urls.first() needs at least one element.
    if (urls.isEmpty())
        return {};
    QSharedPointer<ClipTransfer> t(new ClipTransfer(index, false, urls, name.isEmpty() ? baseName(urls.first()) : name));
    // The count comes from the list of files: five files give 5, and middleIndex() then gives 2.
    t->init(false, urls.size(), middleFirst);
    return t;
}

QSharedPointer<ClipTransfer> ClipTransfer::Download(unsigned index, bool middleFirst)
{
    QSharedPointer<ClipTransfer> t(new ClipTransfer(index, true, {}, QString()));
    // While the count is still -1, middleIndex() gives 0, because -1 / 2 rounds towards zero.
    t->init(false, -1, middleFirst);
    return t;
}

QSharedPointer<ClipTransfer> ClipTransfer::UploadAudio(unsigned index, const QUrl& url, const QString& name)
{
    QSharedPointer<ClipTransfer> t(new ClipTransfer(index, false, {url}, name.isEmpty() ? baseName(url) : name));
    // Audio has no frames, hence the count 0, and middleFirst has nothing to order.
    t->init(true, 0, false);
    return t;
}

QSharedPointer<ClipTransfer> ClipTransfer::DownloadAudio(unsigned index)
{
    QSharedPointer<ClipTransfer> t(new ClipTransfer(index, true, {}, QString()));
    t->init(true, 0, false);
    return t;
}

COMPtr<IVynSwitcherFrame> ClipTransfer::frame() const
{
    QMutexLocker lock(&m_mutex);
    return m_frame;
}

void ClipTransfer::setFrame(COMPtr<IVynSwitcherFrame> frame)
{
    QMutexLocker lock(&m_mutex);
    std::swap(m_frame, frame);
    lock.unlock();
}

COMPtr<IVynSwitcherAudio> ClipTransfer::audio() const
{
    QMutexLocker lock(&m_mutex);
    return m_audioObject;
}

void ClipTransfer::setAudio(COMPtr<IVynSwitcherAudio> audio)
{
    QMutexLocker lock(&m_mutex);
    std::swap(m_audioObject, audio);
    lock.unlock();
}

// Must run before the first queued signal that carries one of these types: Qt looks up the
// arguments of a queued call by name, so the strings have to match the spelling used in the
// signals.
void TransferMetaTypes::registerAll()
{
    qRegisterMetaType<TransferResult>("TransferResult");
    qRegisterMetaType<QSharedPointer<StillTransfer>>("QSharedPointer<StillTransfer>");
    qRegisterMetaType<QSharedPointer<ClipTransfer>>("QSharedPointer<ClipTransfer>");
    qRegisterMetaType<COMPtr<TransferLock>>("COMPtr<TransferLock>");
}

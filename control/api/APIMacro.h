// Fixed wrappers of the macro player and recorder and of the macro pool: change signals with the
// values read back when the library reported, and the pool's raw events with their transfer.
#pragma once

#include "APICallback.h"
#include "COMPtr.h"
#include "VynSwitcherMacroAPI.h"

#include <QMetaType>
#include <QString>

Q_DECLARE_METATYPE(COMPtr<IVynSwitcherTransferMacro>)

class APIMacroControlCallbackPrivate;

// Has no parent: its owner deletes it.
class APIMacroControlCallback : public QObject {
    Q_OBJECT
public:
    explicit APIMacroControlCallback(IVynSwitcherMacroControl* object);
    ~APIMacroControlCallback() override;

    int notify(uint32_t eventType);

public slots:
    void flush();

signals:
    void runStatusChanged(VynSwitcherMacroRunStatus status, bool loop, uint32_t index);
    void recordStatusChanged(VynSwitcherMacroRecordStatus status, uint32_t index);

private:
    APIMacroControlCallbackPrivate* sink = nullptr;
    IVynSwitcherMacroControl* interface = nullptr;
};

class APIMacroControlCallbackPrivate
    : public APIFixedCallbackPrivate<IVynSwitcherMacroControlCallback, APIMacroControlCallback> {};

class APIMacroPoolCallbackPrivate;

// Has no parent: its owner deletes it.
class APIMacroPoolCallback : public QObject {
    Q_OBJECT
public:
    explicit APIMacroPoolCallback(IVynSwitcherMacroPool* object);
    ~APIMacroPoolCallback() override;

    void onNotify(uint32_t eventType, uint32_t index, IVynSwitcherTransferMacro* transfer);

public slots:
    void flush();

signals:
    void validChanged(uint index, bool valid);
    void hasUnsupportedOpsChanged(uint index, bool hasUnsupportedOps);
    void nameChanged(uint index, QString name);
    void descriptionChanged(uint index, QString name);
    void notify(VynSwitcherMacroPoolEventType eventType, uint32_t index, COMPtr<IVynSwitcherTransferMacro> transfer);

private:
    APIMacroPoolCallbackPrivate* sink = nullptr;
    IVynSwitcherMacroPool* interface = nullptr;
};

class APIMacroPoolCallbackPrivate : public IUnknownImpl<IVynSwitcherMacroPoolCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(VynSwitcherMacroPoolEventType eventType, uint32_t index,
                                     IVynSwitcherTransferMacro* transfer) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (owner)
            owner->onNotify(eventType, index, transfer);
        return 0;
    }
    APIMacroPoolCallback* owner = nullptr;
    std::mutex mutex; // not recursive; held for the whole of each forwarded notification

protected:
    ~APIMacroPoolCallbackPrivate() override = default;
};

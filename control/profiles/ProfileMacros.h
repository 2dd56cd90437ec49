// The switcher's macros in a profile: "MacroPool" with one "Macro" per valid slot (index, name,
// description) and one "Op" per operation record below it, and "MacroControl" with the player's
// "loop". Reading from the switcher lists the slots; writing the file downloads each macro and
// cuts it into records through the operation core (an "Op" names its operation in "id" and holds
// one attribute per parameter, by the registry's names; a parameter named "id" is written as
// "driveId"). Restoring rebuilds every record and uploads the macro with its name and description
// once its last operation is built. A macro is never written or uploaded in part: an operation
// that cannot be written or rebuilt fails its whole macro.
//
// Macro steps may carry stream keys and passwords: the profile files are user-only and no text of
// a step is ever logged or put into a report.
//
// Transfer ends arrive on the library's callback thread (direct connection to notify()); the wait
// is bounded (ProfileTransferWait.h). cancel() takes the transfer under the lock and cancels it
// outside it.
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "ProfileTransferWait.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherMacroAPI.h"
#include "VynSwitcherTransferAPI.h"

#include <QList>
#include <QMutex>
#include <QWaitCondition>

#include <memory>

class APIMacroPoolCallback;
class TavOpWrapper;
struct TavOpInfo;
class ProfileNodeMacro;

// The attribute that holds a parameter of this registry name ("driveId" for "id").
QString profileOpAttributeKey(const char* parameterName);

class ProfileNodeMacroPool : public ProfileNode {
public:
    explicit ProfileNodeMacroPool(IVynSwitcher* switcher);
    ~ProfileNodeMacroPool() override;

    int32_t setUp() override;

    COMPtr<IVynSwitcherMacroPool> macroPool() const { return m_pool; }
    IVynSwitcher* switcher() const { return m_switcher.get(); }
    // The next valid slot from the shared counter; false at the end or when IsValid fails.
    bool getNextMacro(unsigned int& slot);

private:
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherMacroPool> m_pool;
    unsigned int m_next = 0;
    unsigned int m_count = 0;
};

class ProfileNodeMacro : public ProfileNode {
public:
    explicit ProfileNodeMacro(ProfileNodeMacroPool* pool);
    ~ProfileNodeMacro() override;

    int32_t fromXml(const QString& path) override;
    int32_t toXml(const QString& folder) override;
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    ProfileNode* create() override;
    void cancel() override;

    void notify(uint32_t event, uint32_t slot, COMPtr<IVynSwitcherTransferMacro> transfer);
    // Takes the wrapper; the last operation of the macro uploads it.
    int32_t appendOp(TavOpWrapper* wrapper);
    int32_t upload();
    // False for a macro read from a file that cannot be written whole (it is then left out).
    bool writableWhole() const;
    bool leftOutOfFile() const override { return !writableWhole(); }
    bool childrenKnownBeforeWriting() const override { return m_fromFile || m_downloaded; }

private:
    // Bounded wait for the transfer in progress; the caller holds m_mutex. The event code seen.
    uint32_t waitForTransfer();

    std::unique_ptr<APIMacroPoolCallback> m_callback;
    ProfileNodeMacroPool* m_pool;
    QList<TavOpWrapper*> m_ops;
    COMPtr<IVynSwitcherMacro> m_macro;
    ProfilePropertyIndex* m_index = nullptr;
    ProfilePropertyQString* m_name = nullptr;
    ProfilePropertyQString* m_description = nullptr;
    QMutex m_mutex;
    QWaitCondition m_condition;
    COMPtr<IVynSwitcherTransferMacro> m_transfer;
    uint32_t m_status = 0;
    bool m_fromFile = false;
    bool m_downloaded = false;
};

class ProfileNodeOp : public ProfileNode {
public:
    ProfileNodeOp(ProfileNodeMacro* macro, TavOpWrapper* wrapper);
    ~ProfileNodeOp() override;

    int32_t toXml(const QString& folder) override;
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    ProfileNode* create() override;

    // The parameter texts in registry order, or false when the operation is unknown or a
    // parameter has no value.
    bool parameterTexts(const TavOpInfo*& info, std::vector<std::string>& texts) const;

private:
    ProfileNodeMacro* m_macro;
    ProfilePropertyQString* m_id = nullptr;
    TavOpWrapper* m_wrapper;
};

// "id" of "Op": reading a known operation's name appends its parameter properties.
class ProfilePropertyOpId : public ProfilePropertyQString {
public:
    ProfilePropertyOpId(ProfileNodeOp* node, const QString& initial);
    int32_t fromXml(const QXmlStreamAttribute& attribute) override;

private:
    ProfileNodeOp* m_node;
};

class ProfileNodeMacroControl : public ProfileNode {
public:
    explicit ProfileNodeMacroControl(IVynSwitcher* switcher);
    ~ProfileNodeMacroControl() override;

    int32_t setUp() override;
    COMPtr<IVynSwitcherMacroControl> api() const { return m_control; }

private:
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherMacroControl> m_control;
};

// The mix-effect blocks of a profile: per block its programme and preview, the transition
// selection, style and position with the parameters of each style, the upstream keys and fade to
// black. Blocks and keys are found again by index on every walk. Before a restore the root frees
// the switcher's DVE when the profile needs it.
#pragma once

#include "COMPtr.h"
#include "IUnknownImpl.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "VynSwitcherAPI.h"

#include <QMutex>
#include <QWaitCondition>

#include <functional>

extern const ProfilePropertyBitField::Pair kNextTransSelectionPairs[5];
extern const ProfilePropertyEnum::Pair kTransStylePairs[5];
extern const ProfilePropertyEnum::Pair kKeyTypePairs[4];
extern const ProfilePropertyEnum::Pair kPatternPairs[18];
extern const ProfilePropertyEnum::Pair kStingerSourcePairs[5];
extern const ProfilePropertyEnum::Pair kDveTransStylePairs[35];

// The selection bit of the key with this index (0 to 3); false for any other index.
bool GetKeyTransSelectionByIndex(unsigned int index, unsigned int& bit);

// A property read with a getter of an interface and applied with its setter. `Stored` is the
// base's value type, `Arg` the interface's.
template <class Base, class I, class Arg, class Stored>
class ProfileApiProperty : public Base {
public:
    using Getter = HRESULT (I::*)(Arg*);
    using Setter = HRESULT (I::*)(Arg);
    using Source = std::function<COMPtr<I>()>;

    template <class... Args>
    ProfileApiProperty(Source source, Getter getter, Setter setter, Args&&... args)
        : Base(std::forward<Args>(args)...), m_source(std::move(source)), m_getter(getter), m_setter(setter)
    {
    }

    bool fromApi(const QString& path) override
    {
        if (!Base::fromApi(path))
            return false;
        COMPtr<I> iface = m_source();
        if (!iface)
            return false;
        Arg value{};
        if ((iface.get()->*m_getter)(&value) < 0)
            return false;
        return Base::setValue(static_cast<Stored>(value));
    }

    bool toApi(const QString&) override
    {
        Stored value{};
        if (!Base::isSet() || !Base::value(value))
            return true;
        COMPtr<I> iface = m_source();
        if (!iface)
            return false;
        return (iface.get()->*m_setter)(static_cast<Arg>(value)) >= 0;
    }

private:
    Source m_source;
    Getter m_getter;
    Setter m_setter;
};

class ProfileNodeMixEffectBlock;
class ProfileNodeMebKeys;

// The CanDveWait: wakes the waiting restore when a key reports a change of its can-be-DVE state.
class CanDveWait : public IUnknownImpl<IVynSwitcherKeyCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;

    QMutex mutex;
    QWaitCondition changed;

protected:
    ~CanDveWait() override = default;
};

class ProfileNodeMixEffectBlocks : public ProfileNode {
public:
    // How long a key may take to become ready for the DVE.
    static constexpr int kDveWaitMs = 500;

    explicit ProfileNodeMixEffectBlocks(IVynSwitcher* switcher);
    ~ProfileNodeMixEffectBlocks() override;

    int32_t toApi(const QString& path) override;
    int32_t setUp() override;

    bool requiresDVE(bool& required);
    bool relinquishDVE();
    bool waitForDVE();

    // The next block of the reading pass and its index; empty at the end.
    COMPtr<IVynSwitcherMixEffectBlock> nextMeb(unsigned int& index);
    IVynSwitcher* switcher() const { return m_switcher.get(); }

private:
    COMPtr<IVynSwitcher> m_switcher;
    unsigned int m_number = 0;
    COMPtr<IVynSwitcherMixEffectBlockIterator> m_iterator;
};

class ProfilePropertyMebIndex : public ProfilePropertyIndex {
public:
    explicit ProfilePropertyMebIndex(ProfileNode* node);

    int32_t fromXml(const QXmlStreamAttribute& attribute) override;
    bool fromApi(const QString& path) override;
    void setParentGroupNameRecursively();

private:
    ProfileNode* m_node;
};

class ProfileNodeMixEffectBlock : public ProfileNode {
public:
    ProfileNodeMixEffectBlock(ProfileNodeMixEffectBlocks* parent, IVynSwitcher* switcher);
    ~ProfileNodeMixEffectBlock() override;

    int32_t fromXml(const QString& path) override;
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    COMPtr<IVynSwitcherMixEffectBlock> meb() const { return m_meb; }
    COMPtr<IVynSwitcherTransitionParameters> transition() const { return m_transition; }
    COMPtr<IVynSwitcherMixEffectBlock> getMebByIndex(unsigned int index) const;

private:
    // Binds the block at the index property's position; 1 when there is none.
    int32_t bindByIndex();

    ProfileNodeMixEffectBlocks* m_parent;
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherMixEffectBlock> m_meb;
    COMPtr<IVynSwitcherTransitionParameters> m_transition;
    ProfilePropertyMebIndex* m_index = nullptr;
};

class ProfileNodeMebProgram : public ProfileNode {
public:
    explicit ProfileNodeMebProgram(ProfileNodeMixEffectBlock* block);
    int32_t setUp() override;

private:
    ProfileNodeMixEffectBlock* m_block;
};

class ProfileNodeMebPreview : public ProfileNode {
public:
    explicit ProfileNodeMebPreview(ProfileNodeMixEffectBlock* block);
    int32_t setUp() override;

private:
    ProfileNodeMixEffectBlock* m_block;
};

using TransitionSelectionProperty =
    ProfileApiProperty<ProfilePropertyBitField, IVynSwitcherTransitionParameters, uint32_t, unsigned int>;
using TransitionStyleProperty =
    ProfileApiProperty<ProfilePropertyEnum, IVynSwitcherTransitionParameters, uint32_t, unsigned int>;

// Read from the current selection, applied as the next one (stage 1).
class ProfilePropertyTransSelection : public TransitionSelectionProperty {
public:
    explicit ProfilePropertyTransSelection(ProfileNodeMixEffectBlock* block);
};

class ProfilePropertyNextTransSelection : public TransitionSelectionProperty {
public:
    explicit ProfilePropertyNextTransSelection(ProfileNodeMixEffectBlock* block);
};

// Read from the current style, applied as the next one (stage 1).
class ProfilePropertyTransStyle : public TransitionStyleProperty {
public:
    explicit ProfilePropertyTransStyle(ProfileNodeMixEffectBlock* block);
};

class ProfilePropertyNextTransStyle : public TransitionStyleProperty {
public:
    explicit ProfilePropertyNextTransStyle(ProfileNodeMixEffectBlock* block);
};

class ProfileNodeMebNextTrans : public ProfileNode {
public:
    explicit ProfileNodeMebNextTrans(ProfileNodeMixEffectBlock* block);
    int32_t fromXml(const QString& path) override;
    int32_t setUp() override;
    unsigned int getSupportedTransMask() const;

private:
    ProfileNodeMixEffectBlock* m_block;
    ProfilePropertyTransSelection* m_selection = nullptr;
    ProfilePropertyNextTransSelection* m_nextSelection = nullptr;
};

class ProfileNodeMebTransStyle : public ProfileNode {
public:
    explicit ProfileNodeMebTransStyle(ProfileNodeMixEffectBlock* block);
    int32_t setUp() override;

private:
    ProfileNodeMixEffectBlock* m_block;
};

class ProfileNodeMebFadeToBlack : public ProfileNode {
public:
    explicit ProfileNodeMebFadeToBlack(ProfileNodeMixEffectBlock* block);
    int32_t setUp() override;

private:
    ProfileNodeMixEffectBlock* m_block;
};

// One transition style's parameters, bound to the block's interface for that style. A style the
// switcher lacks is left out quietly when `optional`, and fails otherwise.
class ProfileNodeMebTransParams : public ProfileNode {
public:
    ProfileNodeMebTransParams(const QString& name, ProfileNodeMixEffectBlock* block, const CFUUIDBytes& iid,
                              bool optional);
    ~ProfileNodeMebTransParams() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t apiSetUp();

protected:
    template <class I>
    COMPtr<I> params() const
    {
        return COMPtr<I>(static_cast<I*>(m_params.get()));
    }

    ProfileNodeMixEffectBlock* m_block;

private:
    CFUUIDBytes m_iid;
    bool m_optional;
    COMPtr<IUnknown> m_params;
};

class ProfileNodeMebTransMixParams : public ProfileNodeMebTransParams {
public:
    explicit ProfileNodeMebTransMixParams(ProfileNodeMixEffectBlock* block);
    int32_t setUp() override;
};

class ProfileNodeMebTransDipParams : public ProfileNodeMebTransParams {
public:
    explicit ProfileNodeMebTransDipParams(ProfileNodeMixEffectBlock* block);
    int32_t setUp() override;
};

class ProfileNodeMebTransWipeParams : public ProfileNodeMebTransParams {
public:
    explicit ProfileNodeMebTransWipeParams(ProfileNodeMixEffectBlock* block);
    int32_t setUp() override;
};

class ProfileNodeMebTransStingerParams : public ProfileNodeMebTransParams {
public:
    explicit ProfileNodeMebTransStingerParams(ProfileNodeMixEffectBlock* block);
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
};

class ProfileNodeMebTransDveParams : public ProfileNodeMebTransParams {
public:
    explicit ProfileNodeMebTransDveParams(ProfileNodeMixEffectBlock* block);
    int32_t setUp() override;
};

// Upstream keys.

class ProfileNodeMebKeys : public ProfileNode {
public:
    explicit ProfileNodeMebKeys(ProfileNodeMixEffectBlock* block);
    ~ProfileNodeMebKeys() override;

    int32_t fromApi(const QString& path) override;
    int32_t setUp() override;

    COMPtr<IVynSwitcherKey> getKeyByIndex(unsigned int index) const;
    // The next key of the reading pass and its index; empty at the end.
    COMPtr<IVynSwitcherKey> nextKey(unsigned int& index);
    bool requiresDVE(unsigned int selection, bool& required);

private:
    ProfileNodeMixEffectBlock* m_block;
    COMPtr<IVynSwitcherKeyIterator> m_iterator;
    unsigned int m_number = 0;
};

class ProfilePropertyKeyIndex : public ProfilePropertyIndex {
public:
    ProfilePropertyKeyIndex(ProfileNode* node, ProfileNodeMebKeys* keys);

    int32_t fromXml(const QXmlStreamAttribute& attribute) override;
    bool fromApi(const QString& path) override;
    void setParentGroupNameRecursively();

private:
    ProfileNode* m_node;
    ProfileNodeMebKeys* m_keys;
};

class ProfileNodeMebKey;

class ProfilePropertyKeyType : public ProfileApiProperty<ProfilePropertyEnum, IVynSwitcherKey, uint32_t, unsigned int> {
public:
    explicit ProfilePropertyKeyType(ProfileNodeMebKey* key);
};

class ProfilePropertyKeyOnAir : public ProfileApiProperty<ProfilePropertyBool, IVynSwitcherKey, bool, unsigned int> {
public:
    explicit ProfilePropertyKeyOnAir(ProfileNodeMebKey* key);
};

class ProfileNodeMebKey : public ProfileNode {
public:
    explicit ProfileNodeMebKey(ProfileNodeMebKeys* keys);
    ~ProfileNodeMebKey() override;

    int32_t fromXml(const QString& path) override;
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    COMPtr<IVynSwitcherKey> key() const { return m_key; }

private:
    int32_t bindByIndex();

    ProfilePropertyKeyIndex* m_index = nullptr;
    ProfileNodeMebKeys* m_keys;
    COMPtr<IVynSwitcherKey> m_key;
};

// A key parameter node that takes part in the tree with its key; it holds nothing yet.
class ProfileNodeMebKeyParams : public ProfileNode {
public:
    ProfileNodeMebKeyParams(const QString& name, ProfileNodeMebKey* key);
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;

protected:
    ProfileNodeMebKey* m_key;
};

class ProfileNodeMebKeyLumaParams : public ProfileNodeMebKeyParams {
public:
    explicit ProfileNodeMebKeyLumaParams(ProfileNodeMebKey* key);
};
class ProfileNodeMebKeyChromaParams : public ProfileNodeMebKeyParams {
public:
    explicit ProfileNodeMebKeyChromaParams(ProfileNodeMebKey* key);
};
class ProfileNodeMebKeyAdvancedChromaParams : public ProfileNodeMebKeyParams {
public:
    explicit ProfileNodeMebKeyAdvancedChromaParams(ProfileNodeMebKey* key);
};
class ProfileNodeMebKeyPatternParams : public ProfileNodeMebKeyParams {
public:
    explicit ProfileNodeMebKeyPatternParams(ProfileNodeMebKey* key);
};
class ProfileNodeMebKeyDveParams : public ProfileNodeMebKeyParams {
public:
    explicit ProfileNodeMebKeyDveParams(ProfileNodeMebKey* key);
};
class ProfileNodeMebKeyFlyParams : public ProfileNodeMebKeyParams {
public:
    explicit ProfileNodeMebKeyFlyParams(ProfileNodeMebKey* key);
};

// The mix-effect blocks of a profile: per block its programme and preview, the transition
// selection, style and position with the parameters of each style, the upstream keys and fade to
// black. Blocks and keys are found again by index on every walk. Before a restore the root frees
// the switcher's DVE when the profile needs it.
#pragma once

#include "COMPtr.h"
#include "ProfileApiProperty.h"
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
    // Frees the DVE on the blocks this restore writes to; the others are left as they are.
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
    // Whether any item of this block (programme, preview, a key ...) is chosen for the restore.
    bool restoresAnItem() const;
    bool blockIndex(unsigned int& index) const { return m_index && m_index->value(index); }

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

// The parameter sets of a key: one fixed child of "Key" per interface, bound anew from the key the
// parent holds on every walk. Each node holds one reference to its interface and drops it before
// it asks again.
template <class I>
class ProfileNodeMebKeyParamsOf : public ProfileNode {
public:
    ProfileNodeMebKeyParamsOf(const QString& name, ProfileNodeMebKey* key) : ProfileNode(name, QString(), QString()), m_key(key) {}

    COMPtr<I> params() const { return m_params; }

protected:
    // Asks the parent's key for the interface: 0; `missing` when there is no key (the held
    // reference stays) or the key does not answer (nothing is held then).
    int32_t acquire(const CFUUIDBytes& iid, int32_t missing)
    {
        COMPtr<IVynSwitcherKey> key = m_key ? m_key->key() : COMPtr<IVynSwitcherKey>();
        if (!key)
            return missing;
        m_params.reset();
        return m_params.queryFrom(key.get(), iid) ? kProfileOk : missing;
    }

    ProfileNodeMebKey* m_key;
    COMPtr<I> m_params;
};

class ProfileNodeMebKeyLumaParams : public ProfileNodeMebKeyParamsOf<IVynSwitcherKeyLumaParameters> {
public:
    explicit ProfileNodeMebKeyLumaParams(ProfileNodeMebKey* key);
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    int32_t apiSetUp();
};

// Holds its interface only on keys with the plain chroma keyer; elsewhere it reads and applies
// nothing, quietly.
class ProfileNodeMebKeyChromaParams : public ProfileNodeMebKeyParamsOf<IVynSwitcherKeyChromaParameters> {
public:
    explicit ProfileNodeMebKeyChromaParams(ProfileNodeMebKey* key);
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    int32_t apiSetUp();
};

// Holds its interface only on keys with the advanced chroma keyer. The sampled colour's three
// components are the node's own: read and applied together, before the other attributes.
class ProfileNodeMebKeyAdvancedChromaParams
    : public ProfileNodeMebKeyParamsOf<IVynSwitcherKeyAdvancedChromaParameters> {
public:
    explicit ProfileNodeMebKeyAdvancedChromaParams(ProfileNodeMebKey* key);
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    int32_t apiSetUp();

private:
    ProfilePropertyFloat* m_sampledY = nullptr;
    ProfilePropertyFloat* m_sampledCb = nullptr;
    ProfilePropertyFloat* m_sampledCr = nullptr;
};

class ProfileNodeMebKeyPatternParams : public ProfileNodeMebKeyParamsOf<IVynSwitcherKeyPatternParameters> {
public:
    explicit ProfileNodeMebKeyPatternParams(ProfileNodeMebKey* key);
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    int32_t apiSetUp();
};

extern const ProfilePropertyEnum::Pair kDveBorderBevelPairs[4];

// Only keys of switchers with a DVE answer; elsewhere the node is skipped quietly (1), and a
// profile's element read against such a key is not supported.
class ProfileNodeMebKeyDveParams : public ProfileNodeMebKeyParamsOf<IVynSwitcherKeyDVEParameters> {
public:
    explicit ProfileNodeMebKeyDveParams(ProfileNodeMebKey* key);
    int32_t fromXml(const QString& path) override;
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    int32_t apiSetUp();
};

class ProfileNodeMebKeyFlyKeyFrameParams;

// The fly settings with the two key frames as children. A restore clears the key frames the
// profile does not hold before the fly attributes are applied.
class ProfileNodeMebKeyFlyParams : public ProfileNodeMebKeyParamsOf<IVynSwitcherKeyFlyParameters> {
public:
    static constexpr uint32_t kKeyFrameA = 2048;
    static constexpr uint32_t kKeyFrameB = 4096;

    explicit ProfileNodeMebKeyFlyParams(ProfileNodeMebKey* key);
    int32_t fromXml(const QString& path) override;
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    int32_t apiSetUp();

private:
    ProfileNodeMebKeyFlyKeyFrameParams* m_keyFrameA = nullptr;
    ProfileNodeMebKeyFlyKeyFrameParams* m_keyFrameB = nullptr;
};

// "KeyFrameA" (2048) or "KeyFrameB" (4096), reached through the parent's fly interface; written
// only when the switcher has that key frame stored.
class ProfileNodeMebKeyFlyKeyFrameParams : public ProfileNode {
public:
    ProfileNodeMebKeyFlyKeyFrameParams(ProfileNodeMebKeyFlyParams* fly, unsigned int keyFrame);
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;

    COMPtr<IVynSwitcherKeyFlyKeyFrameParameters> params() const { return m_params; }

private:
    ProfileNodeMebKeyFlyParams* m_fly;
    unsigned int m_keyFrame;
    COMPtr<IVynSwitcherKeyFlyKeyFrameParameters> m_params;
};

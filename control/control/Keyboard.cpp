/*
 * Turns native key codes and modifier flags into one press and one release per key. Both kinds of
 * input end in keyPressed and keyReleased, which compare the key with the m_held bits, drop
 * anything that changes nothing, and tell the listeners and then the signal. The lookup tables are
 * filled in the constructor; setup must run before native events arrive through the connections.
 */
#include "Keyboard.h"

#include "VynNativeKeys.h"

Keyboard* Keyboard::instance()
{
    static Keyboard keyboard;
    return &keyboard;
}

Keyboard::Keyboard()
{
    initialise();
    qRegisterMetaType<VynKey>("VynKey");
}

Keyboard::~Keyboard()
{
    finalise();
    m_callbacks.clear();
    m_keys.clear();
    m_modifiers.clear();
}

void Keyboard::initialise()
{
    static const struct {
        uint32_t codes[2];
        VynKey key;
    } kKeyTable[] = {
        {{29, 82}, VynKey0}, {{18, 83}, VynKey1}, {{19, 84}, VynKey2}, {{20, 85}, VynKey3},
        {{21, 86}, VynKey4}, {{23, 87}, VynKey5}, {{22, 88}, VynKey6}, {{26, 89}, VynKey7},
        {{28, 91}, VynKey8}, {{25, 92}, VynKey9}, {{46, 46}, VynKeyM}, {{49, 49}, VynKeySpace},
        {{36, 76}, VynKeyReturn}, {{123, 123}, VynKeyLeft}, {{124, 124}, VynKeyRight},
        {{125, 125}, VynKeyDown}, {{126, 126}, VynKeyUp}, {{48, 48}, VynKeyTab},
    };
    // emplace ignores a code that is already there, so a row that repeats its code, such as 46 for
    // VynKeyM, adds one entry, while 29 and 82 both lead to VynKey0.
    for (const auto& row : kKeyTable)
        for (uint32_t code : row.codes)
            m_keys.emplace(code, row.key);
    m_modifiers = {{kVynFlagCapsLock, VynKeyCapsLock},
                   {kVynFlagShift, VynKeyShift},
                   {kVynFlagControl, VynKeyControl},
                   {kVynFlagOption, VynKeyOption},
                   {kVynFlagCommand, VynKeyCommand}};
}

void Keyboard::setup(QObject* application, QObject* window)
{
    // Without this a second setup would leave the old objects connected and deliver their events
    // as well.
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    auto has = [](QObject* o, const char* signature) {
        return o && o->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signature)) >= 0;
    };
    // Direct, so the slot reads the event during the emission; the pointer is not kept.
    if (has(application, "macEvent(void*)"))
        m_connections << connect(application, SIGNAL(macEvent(void*)), this, SLOT(onMacEvent(void*)),
                                 Qt::DirectConnection);
    if (has(window, "nativeKeyDown(uint32_t)"))
        m_connections << connect(window, SIGNAL(nativeKeyDown(uint32_t)), this, SLOT(onNativeKeyDown(uint32_t)));
    if (has(window, "nativeKeyUp(uint32_t)"))
        m_connections << connect(window, SIGNAL(nativeKeyUp(uint32_t)), this, SLOT(onNativeKeyUp(uint32_t)));
}

void Keyboard::addCallback(KeyboardCB* callback)
{
    if (!callback)
        return;
    m_callbacks.append(callback);
    for (uint32_t k = 0; k < kKeyCount; ++k)
        if (m_held & (1u << k))
            callback->keyPressed(VynKey(k));
}

// Drops every registration of the callback. A key change already being delivered still reaches it,
// because the loops run over a copy, so it must outlive that delivery.
void Keyboard::removeCallback(KeyboardCB* callback) { m_callbacks.removeAll(callback); }

bool Keyboard::isKeyDown(VynKey key) const { return uint32_t(key) < kKeyCount && (m_held & (1u << key)); }

void Keyboard::keyPressed(VynKey key)
{
    // A repeated key-down for a held key stops here; the range test also keeps the shift below
    // within the 32 bits.
    if (uint32_t(key) >= kKeyCount || isKeyDown(key))
        return;
    // Recorded before the calls, so a listener that asks isKeyDown sees the new state.
    m_held |= 1u << key;
    // The copy lets a listener add or remove callbacks during the loop. One added here gets this
    // key from addCallback's replay and not from the loop, so it sees the press once.
    const QVector<KeyboardCB*> callbacks = m_callbacks;
    for (KeyboardCB* cb : callbacks)
        cb->keyPressed(key);
    emit globalKeyPressed(key);
}

void Keyboard::keyReleased(VynKey key)
{
    // Also covers a key out of range, which isKeyDown reports as not held.
    if (!isKeyDown(key))
        return;
    m_held &= ~(1u << key);
    const QVector<KeyboardCB*> callbacks = m_callbacks;
    for (KeyboardCB* cb : callbacks)
        cb->keyReleased(key);
    emit globalKeyReleased(key);
}

bool Keyboard::nativeKeyToVynKey(unsigned int code, VynKey& key) const
{
    const auto it = m_keys.find(code);
    if (it == m_keys.end())
        return false;
    key = it->second;
    return true;
}

void Keyboard::onNativeKeyDown(uint32_t code)
{
    VynKey key;
    if (nativeKeyToVynKey(code, key))
        keyPressed(key);
}

void Keyboard::onNativeKeyUp(uint32_t code)
{
    VynKey key;
    if (nativeKeyToVynKey(code, key))
        keyReleased(key);
}

void Keyboard::nativeModsChanged(unsigned int flags)
{
    // Works from the full state of the flags: modifiers that did not change are dropped by the two
    // steps, so this can run for every mouse move.
    for (const auto& m : m_modifiers) {
        if (flags & m.first)
            keyPressed(m.second);
        else
            keyReleased(m.second);
    }
}

void Keyboard::activated() { nativeModsChanged(vynCurrentModifierFlags()); }

void Keyboard::deactivated()
{
    for (uint32_t k = 0; k < kKeyCount; ++k)
        keyReleased(VynKey(k));
}

void Keyboard::onMacEvent(void* event)
{
    if (!event)
        return;
    const auto* e = static_cast<const VynNativeEvent*>(event);
    switch (e->type) {
    case kVynNativeLeftMouseDown:
    case kVynNativeLeftMouseUp:
    case kVynNativeMouseMoved:
    case kVynNativeFlagsChanged:
    case kVynNativeSystemDefined:
        nativeModsChanged(e->modifierFlags);
        break;
    case kVynNativeAppKitDefined:
        if (e->subtype == kVynNativeAppActivated)
            activated();
        else if (e->subtype == kVynNativeAppDeactivated)
            deactivated();
        break;
    default:
        break;
    }
}

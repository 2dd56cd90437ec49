/*
 * Reads a mix-effect block's two fade-to-black flags on demand and turns them into a steady image
 * or an alternation driven by the flip-flop. setSwitcher binds to the block and passes the
 * wrapper's notifications on as changed(); nothing here redraws on that signal, so the owner has
 * to answer it with update(). The flip-flop is activated once in the constructor, and flashing is
 * simply the existence of one connection to it.
 */
#include "FadeToBlackIndicator.h"

#include "SwitcherPixmap.h"
#include "VynSwitcherInterfaceIds.h"

namespace {
const QString kOn = QStringLiteral(":/AudioMixer_Cam_Indicator_ON.png");
const QString kAFV = QStringLiteral(":/AudioMixer_Cam_Indicator_AFV.png");
const QString kInactive = QStringLiteral(":/AudioMixer_Cam_Indicator_Inactive.png");
} // namespace

FadeToBlackIndicator::FadeToBlackIndicator(QLabel* label, QObject* parent) : QObject(parent), m_label(label)
{
    m_flipFlop.activate(kFlashPeriod);
    show(kOn);
}

FadeToBlackIndicator::~FadeToBlackIndicator() { setSwitcher(nullptr); }

void FadeToBlackIndicator::show(const QString& name)
{
    if (m_imageName == name)
        return;
    m_imageName = name;
    m_label->setPixmap(SwitcherPixmap(name));
}

void FadeToBlackIndicator::stopFlashing()
{
    if (m_flashConnection)
        disconnect(m_flashConnection);
    m_flashConnection = QMetaObject::Connection();
}

bool FadeToBlackIndicator::setSwitcher(IVynSwitcher* switcher)
{
    stopFlashing();
    // The wrapper was built on the raw block pointer, so it is dropped before the reference that
    // m_block holds.
    m_fadeToBlack.reset();
    m_block = COMPtr<IVynSwitcherMixEffectBlock>();
    if (!switcher)
        return false;
    COMPtr<IVynSwitcherMixEffectBlockIterator> it;
    if (switcher->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, it.outVoid()) != S_OK || !it)
        return false;
    IVynSwitcherMixEffectBlock* first = nullptr;
    if (it->Next(&first) != S_OK || !first)
        return false;
    m_block = COMPtr<IVynSwitcherMixEffectBlock>::adopt(first);
    m_fadeToBlack = std::make_shared<APIFadeToBlackCallback>(m_block.get());
    connect(m_fadeToBlack.get(), &APIFadeToBlackCallback::fullyBlackChanged, this, &FadeToBlackIndicator::changed);
    connect(m_fadeToBlack.get(), &APIFadeToBlackCallback::inTransitionChanged, this, &FadeToBlackIndicator::changed);
    // Flushed after both connections exist, so that a signal raised by the flush reaches
    // changed().
    m_fadeToBlack->flush();
    return true;
}

void FadeToBlackIndicator::update(bool following)
{
    // Without a block, or when a query fails, the flag counts as false and the steady image shows.
    bool black = false, fading = false;
    if (m_block) {
        if (m_block->GetFadeToBlackFullyBlack(&black) != S_OK)
            black = false;
        if (m_block->GetFadeToBlackInTransition(&fading) != S_OK)
            fading = false;
    }
    if (following && (black || fading)) {
        // A second connection would run flash() twice per tick. The image itself changes at the
        // next tick, not here.
        if (!m_flashConnection)
            m_flashConnection = connect(&m_flipFlop, &TimerFlipFlop::timeoutFlipFlop, this, &FadeToBlackIndicator::flash);
        return;
    }
    stopFlashing();
    show(kOn);
}

void FadeToBlackIndicator::flash(bool on)
{
    ++m_flashes;
    show(on ? kAFV : kInactive);
}

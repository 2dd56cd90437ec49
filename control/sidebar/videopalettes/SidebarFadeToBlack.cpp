/*
 * Ties the fade-to-black rate of a mix-effect block and the audio mixer's follow flag to two
 * controls. Reports from the switcher run from the callback and the mixer wrappers through the
 * model's signals to the widget's setters. Edits run back through the widget's signals: the rate
 * ends in a slot that writes to the block, the follow flag passes through a model signal straight
 * to the bound mixers. connectToModel joins the two sides and lets just the first model use the
 * check box.
 */
#include "SidebarFadeToBlack.h"

#include "APIMixEffectBlock.h"
#include "SidebarLabels.h"
#include "SidebarValueControls.h"
#include "SidebarView.h"
#include "VynSwitcherAudioAPI.h"

SidebarModelFadeToBlack::SidebarModelFadeToBlack(IVynSwitcherMixEffectBlock* block, IVynSwitcher* switcher,
                                                 QObject* parent)
    : QObject(parent), m_block(block)
{
    m_callback = new APIFadeToBlackCallback(block, this);
    connect(m_callback, &APIFadeToBlackCallback::rateChanged, this, &SidebarModelFadeToBlack::rateChanged);
    // Without a switcher the rate still works; the mixers stay unbound and the follow flag has no
    // connections.
    if (!switcher)
        return;

    COMPtr<IVynSwitcherAudioMixer> classic;
    // The two mixer kinds are probed independently, so a switcher that offers neither is accepted
    // too.
    if (classic.queryFrom(switcher, IID_IVynSwitcherAudioMixer)) {
        m_classic.setInterface(classic.get());
        connect(&m_classic, &APIAudioMixer::followFadeToBlackChanged, this, &SidebarModelFadeToBlack::audioFollowsChanged);
        connect(this, &SidebarModelFadeToBlack::userChangedAudioFollows, &m_classic,
                &APIAudioMixer::setProgramOutFollowFadeToBlack);
    }
    COMPtr<IVynSwitcherVeltrixAudioMixer> veltrix;
    if (veltrix.queryFrom(switcher, IID_IVynSwitcherVeltrixAudioMixer)) {
        m_veltrix.setInterface(veltrix.get());
        connect(&m_veltrix, &APIVeltrixAudioMixer::followFadeToBlackChanged, this,
                &SidebarModelFadeToBlack::audioFollowsChanged);
        connect(this, &SidebarModelFadeToBlack::userChangedAudioFollows, &m_veltrix,
                &APIVeltrixAudioMixer::setMasterOutFollowFadeToBlack);
    }
}

SidebarModelFadeToBlack::~SidebarModelFadeToBlack()
{
    // Unbinding comes first, while the model is still whole enough to receive a last report.
    m_classic.setInterface(nullptr);
    m_veltrix.setInterface(nullptr);
    // As a child it would otherwise be deleted by the QObject base, after m_block has already let
    // go of the block.
    delete m_callback;
    m_callback = nullptr;
}

void SidebarModelFadeToBlack::flush()
{
    m_callback->flush();
    m_classic.flush();
    m_veltrix.flush();
}

void SidebarModelFadeToBlack::userChangedRate(int rate)
{
    // A negative rate is sent as 0. Converted directly, -1 would become 4294967295.
    if (m_block)
        m_block->SetFadeToBlackRate(rate < 0 ? 0u : unsigned(rate));
}

SidebarWidgetFadeToBlack::SidebarWidgetFadeToBlack(QWidget* parent) : SidebarWidgetSwitchingModel(parent)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    m_border = new SidebarWidgetBorder(this, true);
    m_rateLabel = new SidebarWidgetRateEditLabel(LabelText, this);
    m_rateLabel->setText(tr("Rate:", "sidebar fade to black"));
    m_rate = new SidebarRateEdit(this);
    m_rateLabel->setTarget(m_rate);
    m_audioFollows = new SidebarWidgetCheckBox(tr("Audio Follow Video", "sidebar fade to black checkbox"), this);
    m_audioFollows->setEnabled(false);
    connect(m_rate, &SidebarRateEdit::framesChanged, this, &SidebarWidgetFadeToBlack::rateChanged);
    // clicked comes from the user's action and not from setChecked, so a value set by
    // setAudioFollows is not sent back to the mixer.
    connect(m_audioFollows, &QAbstractButton::clicked, this, &SidebarWidgetFadeToBlack::audioFollowsChanged);
    placeControls();
}

void SidebarWidgetFadeToBlack::placeControls()
{
    setFixedSize(304, 57);
    m_rateLabel->move(16, 16);
    // The 26 is the label's left offset of 16 plus a gap of 10: a label 60 wide puts the edit at x
    // = 86.
    m_rate->move(m_rateLabel->width() + 26, 16);
    m_audioFollows->setGeometry(m_rate->x() + m_rate->width() + 20, 16, 146, 25);
}

void SidebarWidgetFadeToBlack::setRate(int frames) { m_rate->setFrames(frames); }

void SidebarWidgetFadeToBlack::setAudioFollows(bool audioFollows)
{
    // A report of true leaves a disabled box unticked, so a block other than the first does not
    // show the flag.
    m_audioFollows->setChecked(audioFollows && m_audioFollows->isEnabled());
}

void SidebarWidgetFadeToBlack::connectToModel(QObject* object)
{
    auto* model = qobject_cast<SidebarModelFadeToBlack*>(object);
    if (!model)
        return;
    connect(model, &SidebarModelFadeToBlack::rateChanged, this, &SidebarWidgetFadeToBlack::setRate);
    connect(this, &SidebarWidgetFadeToBlack::rateChanged, model, &SidebarModelFadeToBlack::userChangedRate);
    connect(model, &SidebarModelFadeToBlack::audioFollowsChanged, this, &SidebarWidgetFadeToBlack::setAudioFollows);
    connect(this, &SidebarWidgetFadeToBlack::audioFollowsChanged, model,
            &SidebarModelFadeToBlack::userChangedAudioFollows);
    // An empty model list counts as not first, which keeps the box disabled.
    const bool first = !models().isEmpty() && models().first() == object;
    m_audioFollows->setEnabled(first);
    // Clears a tick left over from the model shown before.
    if (!first)
        m_audioFollows->setChecked(false);
    placeControls();
}

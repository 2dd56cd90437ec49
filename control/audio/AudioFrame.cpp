/*
 * Builds the classic mixer page in one pass: it asks the switcher for its mixer, takes the first
 * monitor and headphone output, then walks the audio inputs and makes one strip for each type it
 * knows. Each strip goes into its layout first and is then bound to the shared mixer and monitor.
 * The master strip is bound last, even when no inputs could be walked. Level notifications follow
 * the page's visibility, from the end of setSwitcher and from setVisible.
 */
#include "AudioFrame.h"

#include "AudioMixerStrips.h"
#include "COMPtr.h"
#include "ColourPalette.h"
#include "LineWidgets.h"
#include "ScrollContainers.h"
#include "Settings.h"
#include "VynSwitcherPrivate.h"

namespace {

constexpr uint32_t kTypeEmbedded = VynFourCC("ewvd");
constexpr uint32_t kTypeMediaPlayer = VynFourCC("mdpy");
constexpr uint32_t kTypeExternal = VynFourCC("adin");
constexpr uint32_t kPortMediaPlayerFill = VynFourCC("mpfl");

// The k-th (from 0) switcher input of port type "mpfl", or null; false when the inputs cannot
// be walked.
bool mediaPlayerInput(IVynSwitcher* switcher, int k, COMPtr<IVynSwitcherInput>& out)
{
    // Next hands over a reference with each input, so every path through the loop releases it; the
    // COMPtr in `out` keeps its own. Running out of inputs still returns true with `out`
    // untouched, which the caller tells apart from a failed walk.
    IVynSwitcherInputIterator* it = nullptr;
    if (switcher->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<void**>(&it)) != 0 || !it)
        return false;
    int seen = 0;
    IVynSwitcherInput* input = nullptr;
    while (it->Next(&input) == 0 && input) {
        uint32_t port = 0;
        // The short circuit makes `seen` count matching ports alone. For k = 1 the first fill port
        // compares 0 and is passed over, the second compares 1 and is taken.
        if (input->GetPortType(&port) == 0 && port == kPortMediaPlayerFill && seen++ == k) {
            out = COMPtr<IVynSwitcherInput>(input);
            input->Release();
            break;
        }
        input->Release();
        input = nullptr;
    }
    it->Release();
    return true;
}

} // namespace

AudioFrame::AudioFrame(QWidget* parent) : AudioFrameBase(parent) {}

// Unbinds the wrapper while the page is still whole; the strips are child widgets and go later, in
// the QWidget destructor.
AudioFrame::~AudioFrame() { m_mixer.setInterface(nullptr); }

QString AudioFrame::externalName(bool productKnown, uint32_t productId, uint32_t portType)
{
    // Products whose code is among the first three entries of kProductList get the general name
    // whatever the port type, as does a product whose id could not be read.
    bool early = false;
    for (int i = 0; i < 3; ++i)
        early = early || kProductList[i].productCode == productId;
    if (productKnown && !early) {
        switch (portType) {
        case 64: return tr("XLR");
        case 128: return tr("AES");
        case 256: return tr("RCA");
        case 512: return tr("Mic");
        default: break;
        }
    }
    return tr("EXT");
}

void AudioFrame::setSwitcher(IVynSwitcher* switcher)
{
    // Made before anything can fail, so masterStrip() is set after every call; it stays hidden and
    // outside the layout unless the inputs can be walked.
    m_masterStrip = new MasterAudioMixer(m_master);
    m_masterStrip->setContentsMargins(0, 13, 0, 14);
    m_masterStrip->hide();

    COMPtr<IVynSwitcherPrivate> priv;
    COMPtr<IVynSwitcherAudioMixer> mixer;
    COMPtr<IVynSwitcherAudioMonitorOutput> monitor;
    COMPtr<IVynSwitcherAudioHeadphoneOutput> headphones;
    if (switcher) {
        if (switcher->QueryInterface(IID_IVynSwitcherPrivate, priv.outVoid()) != 0)
            priv.reset();
        if (switcher->QueryInterface(IID_IVynSwitcherAudioMixer, mixer.outVoid()) != 0)
            mixer.reset();
    }
    IVynSwitcherAudioInputIterator* inputs = nullptr;
    if (mixer) {
        // One Next call is enough: the page works with the first monitor output, and the headphone
        // output below is fetched the same way.
        IVynSwitcherAudioMonitorOutputIterator* mit = nullptr;
        if (mixer->CreateIterator(IID_IVynSwitcherAudioMonitorOutputIterator, reinterpret_cast<void**>(&mit)) == 0 &&
            mit) {
            IVynSwitcherAudioMonitorOutput* m = nullptr;
            if (mit->Next(&m) == 0 && m) {
                monitor = COMPtr<IVynSwitcherAudioMonitorOutput>(m);
                m->Release();
            }
            mit->Release();
        }
        IVynSwitcherAudioHeadphoneOutputIterator* hit = nullptr;
        if (mixer->CreateIterator(IID_IVynSwitcherAudioHeadphoneOutputIterator, reinterpret_cast<void**>(&hit)) ==
                0 &&
            hit) {
            IVynSwitcherAudioHeadphoneOutput* h = nullptr;
            if (hit->Next(&h) == 0 && h) {
                headphones = COMPtr<IVynSwitcherAudioHeadphoneOutput>(h);
                h->Release();
            }
            hit->Release();
        }
        if (mixer->CreateIterator(IID_IVynSwitcherAudioInputIterator, reinterpret_cast<void**>(&inputs)) != 0)
            inputs = nullptr;
    }

    if (inputs) {
        m_masterLayout->addWidget(new VLineWidget(ColourPalette::kBlack, m_master));
        m_masterLayout->addWidget(m_masterStrip);
        m_masterStrip->show();

        uint32_t productId = 0;
        const bool productKnown = priv && priv->GetProductId(&productId) == 0;
        // `e`, `k` and `x` count the embedded, media player and external strips so far and give
        // the insert positions. `complete` turns false when the walk breaks off; strips already
        // made stay, but the final width and dividers are left out.
        int e = 0, k = 0, x = 0;
        bool complete = true;
        IVynSwitcherAudioInput* audio = nullptr;
        while (inputs->Next(&audio) == 0 && audio) {
            COMPtr<IVynSwitcherAudioInput> audioInput(audio);
            audio->Release();
            audio = nullptr;
            uint32_t type = 0;
            if (audioInput->GetType(&type) != 0) {
                complete = false;
                break;
            }
            COMPtr<IVynSwitcherInput> input;
            QString name;
            InputAudioMixer* strip = nullptr;
            if (type == kTypeEmbedded) {
                IVynSwitcherInput* in = nullptr;
                if (audioInput->QueryInterface(IID_IVynSwitcherInput, reinterpret_cast<void**>(&in)) == 0 && in) {
                    input = COMPtr<IVynSwitcherInput>(in);
                    in->Release();
                }
                strip = new InputAudioMixer(name, m_row);
                // Embedded strips go in front of the media players in whatever order the inputs
                // arrive. With e = 2 and k = 1 the row is E E M: a new embedded strip takes index
                // 2, a new media player index 3.
                m_rowLayout->insertWidget(e++, strip);
            } else if (type == kTypeMediaPlayer) {
                // Media players are paired by order: the k-th audio input of this type gets the
                // k-th fill input. Without a partner the strip is named by number, "MP 1" for k =
                // 0.
                if (!mediaPlayerInput(switcher, k, input)) {
                    complete = false;
                    break;
                }
                if (!input)
                    name = tr("MP %L1").arg(k + 1);
                strip = new InputAudioMixer(name, m_row);
                m_rowLayout->insertWidget(e + k, strip);
                ++k;
            } else if (type == kTypeExternal) {
                // 32 matches no case in externalName, so a port type that is not filled in ends up
                // as "EXT".
                uint32_t port = 32;
                audioInput->GetCurrentExternalPortType(&port);
                name = externalName(productKnown, productId, port);
                strip = new InputAudioMixer(name, m_master);
                // Index 0 holds the black line, so the first external strip lands at 1, the next
                // at 2, and the master strip stays last.
                m_masterLayout->insertWidget(x + 1, strip);
                strip->setContentsMargins(0, 13, 0, 14);
                ++x;
            } else {
                continue;
            }
            m_strips.append(strip);
            strip->setInterface(name, mixer.get(), input.get(), audioInput.get(), monitor.get());
        }
        inputs->Release();

        if (complete) {
            m_scrollArea->setMaximumWidth(getInputMixerLayoutWidth());
            const int at = m_masterLayout->indexOf(m_masterStrip);
            // The line and the master strip alone make two items; a third means there is an
            // external strip to divide from the master.
            if (m_masterLayout->count() >= 3)
                m_masterLayout->insertWidget(
                    at, new VLineWidget(QVector<QColor>{ColourPalette::kGrey4, ColourPalette::kBlack}, m_master));
            // The index is looked up again because the divider may just have pushed the master
            // strip one place on.
            m_masterLayout->insertSpacing(m_masterLayout->indexOf(m_masterStrip), -6);
        }
    }

    m_masterStrip->setInterface(mixer.get(), monitor.get(), headphones.get(), switcher);
    m_mixer.setInterface(mixer.get());
    // The page may already be visible or still hidden here, so the notifications start from its
    // present state.
    if (mixer)
        m_mixer.setAllLevelNotificationsEnable(isVisible());
}

void AudioFrame::setVisible(bool visible)
{
    AudioFrameBase::setVisible(visible);
    // Showing or hiding can happen before a mixer is bound; setSwitcher then catches up from
    // isVisible().
    if (m_mixer.isBound())
        m_mixer.setAllLevelNotificationsEnable(visible);
}

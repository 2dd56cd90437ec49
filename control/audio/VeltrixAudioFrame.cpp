/*
 * Builds the audio page from what the switcher lists and keeps it in step with later reports.
 * setSwitcher walks the mixer's audio inputs, creates a group for each and binds it; the group's
 * init then walks that input's sources and creates the strips. When a configuration report
 * arrives, the group rebuilds its strips first and then signals the page, which measures the row
 * again. Name changes run from the group down to its strips, and peak resets run up from a strip
 * through the group to the mixer wrapper. The tall state is decided by the page and handed down.
 */
#include "VeltrixAudioFrame.h"

#include "COMPtr.h"
#include "ColourPalette.h"
#include "LineWidgets.h"
#include "SwitcherFont.h"
#include "VeltrixAudioMixer.h"
#include "VeltrixAudioPan.h"
#include "VeltrixMasterAudioMixer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMap>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The codes belong to three separate questions: kType values are compared with an audio input's
// type, the kPort value with a switcher input's port type, and kSource values with an audio
// source's type.
constexpr uint32_t kTypeEmbedded = VynFourCC("ewvd");
constexpr uint32_t kTypeMediaPlayer = VynFourCC("mdpy");
constexpr uint32_t kTypeExternal = VynFourCC("adin");
constexpr uint32_t kTypeMadi = VynFourCC("madi");
constexpr uint32_t kPortMediaPlayerFill = VynFourCC("mpfl");
constexpr uint32_t kSourceMono = VynFourCC("mono");
constexpr uint32_t kSourceStereo = VynFourCC("ster");

// Compares the whole value, not single bits: 64 is "XLR", but 64 and 128 together (192) would give
// "EXT".
QString portName(uint32_t port)
{
    switch (port) {
    case 64: return VeltrixAudioFrame::tr("XLR");
    case 128: return VeltrixAudioFrame::tr("AES");
    case 256: return VeltrixAudioFrame::tr("RCA");
    case 512: return VeltrixAudioFrame::tr("Mic");
    case 2048: return VeltrixAudioFrame::tr("TRS");
    default: return VeltrixAudioFrame::tr("EXT");
    }
}

// The k-th (from 0) switcher input of port type "mpfl", or null; false when the inputs cannot
// be walked.
bool mediaPlayerInput(IVynSwitcher* switcher, int k, COMPtr<IVynSwitcherInput>& out)
{
    // A true result with out still null means that fewer than k + 1 such inputs exist; the caller
    // then names the group itself.
    IVynSwitcherInputIterator* it = nullptr;
    if (switcher->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<void**>(&it)) != 0 || !it)
        return false;
    int seen = 0;
    IVynSwitcherInput* input = nullptr;
    while (it->Next(&input) == 0 && input) {
        uint32_t port = 0;
        // The short-circuit matters: seen advances only on inputs of the wanted port type. For k =
        // 1 the first such input compares 0 with 1 and the second compares 1 with 1 and is taken.
        const bool match = input->GetPortType(&port) == 0 && port == kPortMediaPlayerFill && seen++ == k;
        if (match)
            out = COMPtr<IVynSwitcherInput>(input);
        // Each pointer from Next carries a reference that is given back here, match or not; the
        // match lives on through the reference in out.
        input->Release();
        input = nullptr;
        if (match)
            break;
    }
    it->Release();
    return true;
}

// Gives null when no main window exists yet. The page asks once, in its constructor, so the main
// window and its central widget must be there first; otherwise the layout never becomes tall.
QWidget* findCentralWidget()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<QMainWindow*>(w))
            return window->centralWidget();
    return nullptr;
}

} // namespace

// ---- Group ---------------------------------------------------------------------------------

VeltrixAudioInput::VeltrixAudioInput(const QString& name, uint32_t portType, int index, QWidget* parent)
    : QWidget(parent), m_name(name), m_portType(portType), m_index(index)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_label = new QLabel(name, this);
    // Names come from the switcher; plain text keeps QLabel from reading one that looks like
    // markup as rich text.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(SwitcherFont(7, 1, false));
    m_label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_label->setFixedHeight(27);
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, ColourPalette::kWhite);
    m_label->setPalette(p);
    layout->addWidget(m_label);
    m_sources = new QWidget(this);
    m_sourceLayout = new QHBoxLayout(m_sources);
    m_sourceLayout->setContentsMargins(0, 0, 0, 0);
    m_sourceLayout->setSpacing(10);
    layout->addWidget(m_sources);
    // The group stays disabled until setInterface gives it an audio input.
    setEnabled(false);

    connect(&m_audioInput, &APIVeltrixAudioInput::configurationChanged, this, &VeltrixAudioInput::onConfigurationChanged);
    connect(&m_input, &APIInput::shortNameChanged, this, &VeltrixAudioInput::onShortNameChanged);
}

// Unbinds the wrappers while the group's widgets still exist, so the unbinding itself cannot reach
// a label or strip already destroyed.
VeltrixAudioInput::~VeltrixAudioInput()
{
    m_input.setInterface(nullptr);
    m_audioInput.setInterface(nullptr);
    m_solo.setInterface(nullptr);
}

// Under configuration 4 a mono source is the left strip if it is the group's first and the right
// one otherwise. Under configuration 1 it is plain mono; with any other value it falls through to
// VeltrixSourceOther. Stereo ignores the configuration.
VeltrixAudioSourceType VeltrixAudioInput::stripKind(uint32_t configuration, uint32_t sourceType, bool first)
{
    if (sourceType == kSourceStereo)
        return VeltrixSourceStereo;
    if (sourceType == kSourceMono) {
        if (configuration == 1)
            return VeltrixSourceMono;
        if (configuration == 4)
            return first ? VeltrixSourceDualMonoLeft : VeltrixSourceDualMonoRight;
    }
    return VeltrixSourceOther;
}

// The order matters: init reads all three wrappers, so they are bound before it. The flushes come
// last, so whatever they deliver finds the new strips already connected.
void VeltrixAudioInput::setInterface(IVynSwitcherInput* input, IVynSwitcherVeltrixAudioInput* audioInput,
                                     IVynSwitcherVeltrixAudioSolo* solo)
{
    m_input.setInterface(input);
    m_audioInput.setInterface(audioInput);
    m_solo.setInterface(solo);
    setEnabled(audioInput != nullptr);
    if (audioInput)
        init();
    m_input.flush();
    m_audioInput.flush();
}

// Deletes the old strips and builds one for each active source. A source that cannot be queried
// ends the walk: strips built so far stay, but the width is left as it was. The group is hidden
// meanwhile and shown again on each way out.
void VeltrixAudioInput::init()
{
    hide();
    for (VeltrixInputAudioMixer* strip : m_strips) {
        m_sourceLayout->removeWidget(strip);
        delete strip;
    }
    m_strips.clear();

    unsigned int configuration = 0;
    // If the read fails, the last known configuration stays in use for choosing the strip kinds.
    if (m_audioInput.getConfiguration(configuration))
        m_configuration = configuration;

    IVynSwitcherVeltrixAudioInput* audioInput = m_audioInput.getInterface();
    IVynSwitcherVeltrixAudioSourceIterator* it = nullptr;
    if (!audioInput ||
        audioInput->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, reinterpret_cast<void**>(&it)) != 0 ||
        !it) {
        show();
        return;
    }
    bool complete = true;
    int width = 0;
    IVynSwitcherVeltrixAudioSource* source = nullptr;
    while (it->Next(&source) == 0 && source) {
        // Takes a reference for this round of the loop, so the iterator's own can be released at
        // once and the early exits below need no cleanup.
        COMPtr<IVynSwitcherVeltrixAudioSource> held(source);
        source->Release();
        source = nullptr;
        bool active = false;
        if (held->IsActive(&active) != 0) {
            complete = false;
            break;
        }
        if (!active)
            continue;
        uint32_t type = 0;
        if (held->GetSourceType(&type) != 0) {
            complete = false;
            break;
        }
        // "First" means the first strip built, not the first source listed: inactive sources were
        // skipped above and do not count.
        const VeltrixAudioSourceType kind = stripKind(m_configuration, type, m_strips.isEmpty());
        // Uses the label's text rather than m_name, so strips rebuilt after a configuration change
        // keep a number suffix such as "MADI 2".
        auto* strip = new VeltrixInputAudioMixer(m_label->text(), kind, m_input.getInterface(), audioInput,
                                                 held.get(), m_sources);
        connect(this, &VeltrixAudioInput::shortNameChanged, strip, &VeltrixAudioMixer::onShortNameChanged);
        connect(strip, &VeltrixInputAudioMixer::resetAllPeakLevels, this, &VeltrixAudioInput::resetAllPeakLevels);
        strip->setInterface(m_input.getInterface(), audioInput, held.get(), m_solo.getInterface());
        m_strips.append(strip);
        m_sourceLayout->addWidget(strip);
        width += strip->width();
    }
    it->Release();
    // Adds the layout's 10-pixel gap between neighbours: two strips of 90 give 190. A group
    // without strips has no width to fix.
    if (complete && !m_strips.isEmpty())
        setFixedWidth(width + 10 * (m_strips.size() - 1));
    show();
}

void VeltrixAudioInput::increaseWindowSizes(bool large)
{
    m_tall = large;
    for (VeltrixInputAudioMixer* strip : m_strips)
        strip->increaseWindowSizes(large);
}

// Numbers groups that would otherwise share a name: "XLR" with index 2 becomes "XLR 2". A group
// bound to a switcher input shows that input's name and ignores the call. m_name stays without the
// number, so disabling restores it.
void VeltrixAudioInput::setIndexSuffixEnabled(bool enabled)
{
    if (m_input.isBound())
        return;
    const QString text = enabled ? QStringLiteral("%L1 %L2").arg(m_name).arg(m_index) : m_name;
    m_label->setText(text);
    emit shortNameChanged(text);
}

// A repeat of the known configuration is ignored, which spares the strips a needless rebuild.
// configurationChanged must follow init because the page measures the row in response. The size
// call comes last because init creates strips without telling them the tall state.
void VeltrixAudioInput::onConfigurationChanged(VynSwitcherVeltrixAudioInputConfiguration inputConf)
{
    if (uint32_t(inputConf) == m_configuration)
        return;
    m_configuration = inputConf;
    emit configurationChanging();
    init();
    emit configurationChanged();
    increaseWindowSizes(m_tall);
}

void VeltrixAudioInput::onShortNameChanged()
{
    QString name;
    if (!m_input.getShortName(name))
        return;
    m_name = name;
    m_label->setText(name);
    emit shortNameChanged(name);
}

// ---- Page ----------------------------------------------------------------------------------

VeltrixAudioFrame::VeltrixAudioFrame(QWidget* parent) : AudioFrameBase(parent), m_centralWidget(findCentralWidget())
{
    // The left margin is the space in which paintEvent draws the captions.
    if (auto* grid = layout())
        grid->setContentsMargins(90, 0, 0, 0);
}

// Destroying a visible page does not reach this class's hideEvent, so the registration is given
// back here; the flag prevents a second release after an ordinary hide.
VeltrixAudioFrame::~VeltrixAudioFrame()
{
    if (m_registered) {
        m_registered = false;
        VeltrixAudioVULevelNotifications::GetInstance()->Release();
    }
    m_mixer.setInterface(nullptr);
}

// Collects interfaces and builds the groups inside a lambda, so that a return there only ends the
// collecting: the bindings below still run with whatever was found, null included. Failing to walk
// the talkback channels is the exception and skips them.
void VeltrixAudioFrame::setSwitcher(IVynSwitcher* switcher)
{
    if (!m_masterStrip) {
        m_masterStrip = new VeltrixMasterAudioMixer(tr("Master"), m_master);
        m_masterStrip->setContentsMargins(0, 13, 0, 11);
        m_masterStrip->hide();
    }
    COMPtr<IVynSwitcherVeltrixAudioMixer> mixer;
    COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput> headphones;
    COMPtr<IVynSwitcherVeltrixAudioSolo> solo;
    QVector<COMPtr<IVynSwitcherTalkback>> talkbacks;
    bool bindNothing = false; // the talkback channels could not be walked

    [&] {
        if (!switcher)
            return;
        // The line takes position 0, which is why external groups are inserted from x + 1 on.
        m_masterLayout->insertWidget(0, new VLineWidget(ColourPalette::kBlack, m_master));
        m_masterLayout->addWidget(m_masterStrip);
        m_masterStrip->show();

        IVynSwitcherVeltrixAudioMixer* m = nullptr;
        if (switcher->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer, reinterpret_cast<void**>(&m)) != 0 || !m)
            return;
        mixer = COMPtr<IVynSwitcherVeltrixAudioMixer>(m);
        m->Release();
        IVynSwitcherVeltrixAudioHeadphoneOutputIterator* hit = nullptr;
        if (mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioHeadphoneOutputIterator, reinterpret_cast<void**>(&hit)) !=
                0 ||
            !hit)
            return;
        IVynSwitcherVeltrixAudioHeadphoneOutput* h = nullptr;
        // Only the first headphone output is used. Solo is queried from it, so without that output
        // the groups are bound to a null solo.
        if (hit->Next(&h) == 0 && h) {
            headphones = COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput>(h);
            h->Release();
            IVynSwitcherVeltrixAudioSolo* s = nullptr;
            if (headphones->QueryInterface(IID_IVynSwitcherVeltrixAudioSolo, reinterpret_cast<void**>(&s)) == 0 && s) {
                solo = COMPtr<IVynSwitcherVeltrixAudioSolo>(s);
                s->Release();
            }
        }
        hit->Release();

        IVynSwitcherTalkbackIterator* tit = nullptr;
        if (switcher->CreateIterator(IID_IVynSwitcherTalkbackIterator, reinterpret_cast<void**>(&tit)) != 0 || !tit) {
            bindNothing = true;
            return;
        }
        IVynSwitcherTalkback* t = nullptr;
        while (tit->Next(&t) == 0 && t) {
            talkbacks.append(COMPtr<IVynSwitcherTalkback>(t));
            t->Release();
            t = nullptr;
        }
        tit->Release();

        IVynSwitcherVeltrixAudioInputIterator* it = nullptr;
        if (mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, reinterpret_cast<void**>(&it)) != 0 || !it)
            return;
        // Counters of embedded, MADI, media-player and external groups. The first three give row
        // positions that sort the kinds whatever order they arrive in. For media player, embedded,
        // MADI: the player goes to 0, the embedded group is inserted at 0 and the MADI group at 1,
        // which leaves embedded, MADI, player.
        int e = 0, madi = 0, k = 0, x = 0;
        int lastRow = -1; // the row position of the previous row group
        QMap<uint32_t, int> portCounts;
        bool complete = true;
        IVynSwitcherVeltrixAudioInput* a = nullptr;
        while (it->Next(&a) == 0 && a) {
            COMPtr<IVynSwitcherVeltrixAudioInput> audioInput(a);
            a->Release();
            a = nullptr;
            uint32_t type = 0, port = 0;
            // A failure here ends the walk. Groups already added stay bound, but the numbering,
            // the width limit and the separator after the loop are skipped.
            if (audioInput->GetType(&type) != 0 || audioInput->GetCurrentExternalPortType(&port) != 0) {
                complete = false;
                break;
            }
            QString name;
            COMPtr<IVynSwitcherInput> input;
            bool external = false;
            int row = -1;
            if (type == kTypeEmbedded) {
                IVynSwitcherInput* in = nullptr;
                if (audioInput->QueryInterface(IID_IVynSwitcherInput, reinterpret_cast<void**>(&in)) == 0 && in) {
                    input = COMPtr<IVynSwitcherInput>(in);
                    in->Release();
                }
                row = e++;
            } else if (type == kTypeMadi) {
                name = QStringLiteral("MADI");
                row = e + madi++;
                portCounts[port] += 1;
            } else if (type == kTypeMediaPlayer) {
                if (!mediaPlayerInput(switcher, k, input)) {
                    complete = false;
                    break;
                }
                if (!input)
                    name = tr("MP %L1").arg(k + 1);
                row = e + madi + k++;
            } else if (type == kTypeExternal) {
                portCounts[port] += 1;
                name = portName(port);
                external = true;
            } else {
                // An unlisted type takes the position of the row group before it, pushing that one
                // along, or goes to the end if there is none.
                row = lastRow < 0 ? m_rowLayout->count() : lastRow;
            }
            // Only MADI and external inputs are counted, each before this line, so the first on a
            // port gets index 1 and the second 2.
            const int index = portCounts.value(port, 0);
            VeltrixAudioInput* group;
            if (external) {
                group = new VeltrixAudioInput(name, port, index, m_master);
                m_masterLayout->insertWidget(x + 1, group);
                group->setContentsMargins(0, 13, 0, 14);
                ++x;
            } else {
                group = new VeltrixAudioInput(name, port, index, m_row);
                m_rowLayout->insertWidget(row, group);
                lastRow = row;
            }
            // Binding comes before the connections below, so the page does not react to signals
            // from the group's first setup.
            group->setInterface(input.get(), audioInput.get(), solo.get());
            m_groups.append(group);
            connect(group, &VeltrixAudioInput::configurationChanged, this, &VeltrixAudioFrame::onConfigurationChanged);
            connect(group, &VeltrixAudioInput::configurationChanging, this, &VeltrixAudioFrame::onConfigurationChanging);
            connect(group, &VeltrixAudioInput::resetAllPeakLevels, &m_mixer, &APIVeltrixAudioMixer::resetAllPeakLevels);
        }
        it->Release();
        if (!complete)
            return;
        // Has to wait for the full counts: the first of two XLR groups cannot know that a second
        // follows. A single one stays "XLR", a pair becomes "XLR 1" and "XLR 2".
        for (VeltrixAudioInput* group : m_groups)
            if (portCounts.value(group->portType(), 0) >= 2)
                group->setIndexSuffixEnabled(true);
        m_scrollArea->setMaximumWidth(getInputMixerLayoutWidth());
        // The line at position 0 and the master strip make two items; a third means there is
        // something to separate from the strip.
        if (m_masterLayout->count() >= 3)
            m_masterLayout->insertWidget(
                m_masterLayout->indexOf(m_masterStrip),
                new VLineWidget(QVector<QColor>{ColourPalette::kGrey4, ColourPalette::kBlack}, m_master));
        // Looks up the strip's index again because the separator may just have moved it. The
        // negative spacing pulls the strip 6 pixels closer to what precedes it.
        m_masterLayout->insertSpacing(m_masterLayout->indexOf(m_masterStrip), -6);
    }();
    if (bindNothing)
        return;

    m_masterStrip->setInterface(mixer.get(), headphones.get(), talkbacks, switcher);
    m_mixer.setInterface(mixer.get());
    updateTall();
    update();
}

// A rebuilt group can have more or fewer strips, so the scroll area's width limit is computed
// afresh.
void VeltrixAudioFrame::onConfigurationChanged()
{
    m_scrollArea->setMaximumWidth(getInputMixerLayoutWidth());
    updateTall();
}

void VeltrixAudioFrame::onConfigurationChanging() {}

// The limit is exclusive: a central widget of exactly 860 pixels keeps the normal layout. Only the
// master strip is told here; resizeEvent passes the state on to the groups.
void VeltrixAudioFrame::updateTall()
{
    m_tall = m_centralWidget && m_centralWidget->height() > kTallThreshold;
    if (m_masterStrip)
        m_masterStrip->increaseWindowSizes(m_tall);
}

void VeltrixAudioFrame::showEvent(QShowEvent* event)
{
    AudioFrameBase::showEvent(event);
    // Show events can come more than once, for instance when a minimised window is restored; the
    // flag keeps each AddRef paired with one Release.
    if (!m_registered) {
        m_registered = true;
        VeltrixAudioVULevelNotifications::GetInstance()->AddRef();
    }
}

void VeltrixAudioFrame::hideEvent(QHideEvent* event)
{
    AudioFrameBase::hideEvent(event);
    if (m_registered) {
        m_registered = false;
        VeltrixAudioVULevelNotifications::GetInstance()->Release();
    }
}

void VeltrixAudioFrame::resizeEvent(QResizeEvent* event)
{
    AudioFrameBase::resizeEvent(event);
    updateTall();
    for (VeltrixAudioInput* group : m_groups)
        group->increaseWindowSizes(m_tall);
}

// The upper captions sit at fixed distances from the top, two of them shifted in the tall layout,
// while "Pan" is measured from the bottom: a tall page of 900 puts it at 725, a normal one of 600
// at 447.
QList<VeltrixAudioFrame::Caption> VeltrixAudioFrame::captions() const
{
    const int h = height();
    return {{tr("Input"), 80},
            {tr("Equalizer"), 191},
            {tr("Dynamics"), m_tall ? 234 : 227},
            {tr("dB"), m_tall ? 317 : 288},
            {tr("Pan"), m_tall ? h - 175 : h - 153}};
}

void VeltrixAudioFrame::paintEvent(QPaintEvent* event)
{
    AudioFrameBase::paintEvent(event);
    QPainter painter(this);
    const SwitcherFont font(11, 1, false);
    painter.setFont(font);
    QColor colour = ColourPalette::kWhite;
    colour.setAlphaF(0.7);
    painter.setPen(colour);
    const QFontMetrics metrics(font);
    // Captions end 5 pixels left of the scroll area: with the area at x = 90, a caption 30 pixels
    // wide starts at 55.
    const int right = m_scrollArea->x() - 5;
    for (const Caption& c : captions()) {
        // Only where the repaint reaches: the strips' meters repaint below them often.
        if (!event->rect().intersects(QRect(0, c.baseline - metrics.ascent(), right, metrics.height())))
            continue;
        painter.drawText(right - metrics.horizontalAdvance(c.text), c.baseline, c.text);
    }
}

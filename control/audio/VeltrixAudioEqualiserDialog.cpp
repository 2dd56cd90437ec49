/*
 * Shows one equaliser in a window: a toggle, a graph and a make-up gain track with its number
 * above, a column per band below. The constructor builds the fixed parts; setInterface ties them
 * to an equaliser, creates the columns and can be called again to change or drop it. Operator
 * actions travel to the equaliser over the connections in m_connections, and its reports return
 * through onMakeUpGainChanged and enabledChanged, which block signals so that nothing is echoed.
 * clearBinding undoes a binding, and m_bandCount tells paintFace how many panels to draw.
 */
#include "VeltrixAudioEqualiserDialog.h"

#include "ColourPalette.h"
#include "SidebarControls.h"
#include "StyledWidgets.h"
#include "SwitcherPainter.h"
#include "VeltrixAudioEqualiserBand.h"
#include "VeltrixAudioMakeUpTrack.h"
#include "VeltrixEqualizerWidget.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLocale>
#include <QPaintEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The name is filled in after the lookup, so one translation serves every mixer name.
QString dialogTitle(const QString& name)
{
    return QCoreApplication::translate("VeltrixAudioEqualiserDialog", "%1 - Equalizer",
                                       "title for the equiliser, shows as: inputName - equaliser, %1 being the name")
        .arg(name);
}

// Sets the colour for all palette groups, so the text looks the same in an inactive window or a
// disabled widget.
void setTextColour(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::All, QPalette::WindowText, colour);
    w->setPalette(p);
    w->update();
}

} // namespace

VeltrixAudioEqualiserDialog::VeltrixAudioEqualiserDialog(const QString& mixerName, VeltrixEqualizerGraph* graph,
                                                         QWidget* parent)
    : VeltrixAudioDialog(1020, 712, dialogTitle(mixerName), true, parent), m_font(10, 2, false)
{
    setWindowTitle(dialogTitle(mixerName));
    QWidget* central = centralWidget();
    m_outerLayout = new QVBoxLayout(central);
    m_outerLayout->setContentsMargins(0, 0, 0, 0);
    m_outerLayout->setSpacing(0);
    m_upper = new QWidget(central);
    m_upper->setFixedSize(central->width(), 364);
    m_lower = new QWidget(central);
    m_lower->setFixedSize(1020, 300);
    m_outerLayout->addWidget(m_upper);
    m_outerLayout->addWidget(m_lower);
    m_outerLayout->addStretch();

    m_toggle = new SidebarWidgetPixmapButton(m_upper, false);
    m_toggle->setUserCheckable(true);
    m_toggle->setCheckable(true);
    const SwitcherPixmap on(":/AudioMixer_Veltrix_Toggle_Eq_On");
    const SwitcherPixmap off(":/AudioMixer_Veltrix_Toggle_Eq_Off");
    m_toggle->setCheckedPixmap(on, on);
    m_toggle->setNormalPixmap(off, off);
    // This connection belongs to the dialog and outlives a binding; only the step from
    // checkToggled to the equaliser is made and dropped with each one.
    connect(m_toggle, &QAbstractButton::toggled, this, &VeltrixAudioEqualiserDialog::checkToggled);

    m_title = new StyledLabelWithFont(
        SwitcherFont(9, 3, false),
        QCoreApplication::translate("VeltrixAudioEqualiserDialog", "Equalizer", "Equaliser Dialog"), m_upper);
    setTextColour(m_title, ColourPalette::kWhite);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setMargin(0);
    const QFontMetrics titleMetrics(m_title->font());
    m_title->setFixedSize(titleMetrics.horizontalAdvance(m_title->text()), titleMetrics.height());

    m_graph = new VeltrixEqualizerWidget(QMargins(44, 17, 50, 60), 10, 16, graph, m_upper);
    m_graph->setFixedSize(964, 334);

    m_track = new VeltrixAudioMakeUpTrack(m_upper, -20.0, 20.0, 5, ColourPalette::kAquamarine);
    m_track->setFixedSize(25, 304);

    m_label = new StyledLabelWithFont(m_font, m_upper);
    setTextColour(m_label, ColourPalette::kAquamarine);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setMargin(0);

    m_lowerLayout = new QHBoxLayout(m_lower);
    m_lowerLayout->setContentsMargins(17, 0, 17, 0);
    m_lowerLayout->setSpacing(5);
    // This stretch must remain the last item: setInterface inserts the columns just before it,
    // which keeps them to the left.
    m_lowerLayout->addStretch();

    // The layout methods place parts by the sizes of others, so they run only after all of them
    // have their fixed sizes.
    doUpperLayout();
    doTextLayout();
}

// Unbinding here ends the reports while the members still exist; QObject itself would disconnect
// only after this class's part is gone.
VeltrixAudioEqualiserDialog::~VeltrixAudioEqualiserDialog() { clearBinding(); }

void VeltrixAudioEqualiserDialog::clearBinding()
{
    // Disconnects by handle, so the permanent connections made in the constructor stay.
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    qDeleteAll(m_bands);
    m_bands.clear();
    m_bandCount = 0;
    update();
}

// The old binding goes first, or signals would arrive twice and the old columns would remain. A
// null equaliser leaves the dialog without bands.
void VeltrixAudioEqualiserDialog::setInterface(APIVeltrixAudioEqualiser* equaliser)
{
    clearBinding();
    if (!equaliser) {
        m_graph->setInterface(nullptr);
        return;
    }
    m_connections << connect(equaliser, &APIVeltrixAudioEqualiser::makeUpGainChanged, this,
                             &VeltrixAudioEqualiserDialog::onMakeUpGainChanged);
    m_connections << connect(m_track, &VeltrixAudioMakeUpTrack::makeUpGainChanged, equaliser,
                             &APIVeltrixAudioEqualiser::setGain);
    m_connections << connect(this, &VeltrixAudioDialog::reset, equaliser, &APIVeltrixAudioEqualiser::reset);
    m_connections << connect(this, &VeltrixAudioEqualiserDialog::checkToggled, equaliser,
                             &APIVeltrixAudioEqualiser::setEnabled);
    m_connections << connect(equaliser, &APIVeltrixAudioEqualiser::enabledChanged, this,
                             [this](bool on) { enabledChanged(on); });

    if (IVynSwitcherVeltrixAudioEqualizer* eq = equaliser->getInterface()) {
        // Holds a reference of its own while the bands are enumerated, matched by the Release at
        // the end of the block.
        eq->AddRef();
        IVynSwitcherVeltrixAudioEqualizerBandIterator* it = nullptr;
        if (eq->CreateIterator(IID_IVynSwitcherVeltrixAudioEqualizerBandIterator, reinterpret_cast<LPVOID*>(&it)) ==
                S_OK &&
            it) {
            IVynSwitcherVeltrixAudioEqualizerBand* band = nullptr;
            while (it->Next(&band) == S_OK && band) {
                ++m_bandCount;
                auto* column = new VeltrixAudioEqualiserBand(m_bandCount, m_lower);
                column->setInterface(band);
                // Next hands over a reference to each band, which is given up here; whatever the
                // column keeps needs its own. Clearing the pointer stops the loop from taking the
                // previous band for a new one.
                band->Release();
                band = nullptr;
                m_lowerLayout->insertWidget(m_lowerLayout->count() - 1, column);
                m_bands << column;
                m_connections << connect(equaliser, &APIVeltrixAudioEqualiser::enabledChanged, column,
                                         &VeltrixAudioEqualiserBand::equaliserActiveChanged);
            }
            it->Release();
        }
        eq->Release();
    }
    m_graph->setInterface(equaliser);
    // Comes last, so that signals raised by the flush find the columns, the graph and the track
    // connected.
    equaliser->flush();
    update();
}

void VeltrixAudioEqualiserDialog::setMixerName(const QString& mixerName) { setWindowTitle(dialogTitle(mixerName)); }

void VeltrixAudioEqualiserDialog::checkedChanged(bool checked)
{
    // Without the blocker the change would run through checkToggled and be sent to the equaliser
    // as an operator's choice.
    const QSignalBlocker block(m_toggle);
    m_toggle->setChecked(checked);
}

void VeltrixAudioEqualiserDialog::onMakeUpGainChanged(double gain)
{
    // A track being dragged is not pulled away from the operator, but the number below still
    // follows the report. The blocker keeps setMakeUpGain from sending the gain back.
    if (!m_track->fader().isDown()) {
        const QSignalBlocker block(m_track);
        m_track->setMakeUpGain(gain);
    }
    m_label->setText(QLocale().toString(gain, 'f', 2));
    // The label is sized to its text, so "-10.25" after "0.00" needs a new size and position.
    doTextLayout();
}

void VeltrixAudioEqualiserDialog::enabledChanged(bool on)
{
    m_enabled = on;
    {
        const QSignalBlocker block(m_toggle);
        m_toggle->setChecked(on);
    }
    m_toggle->update();
    m_track->setActive(on);
    setTextColour(m_label, on ? ColourPalette::kAquamarine : ColourPalette::kSmokeGrey);
    m_label->repaint();
}

// The order matters, as each part is placed from the one before: the title is centred on the
// toggle's height, the graph starts at its lower edge and the track stands at the graph's right.
void VeltrixAudioEqualiserDialog::doUpperLayout()
{
    m_toggle->move(44, 16);
    m_title->move(m_toggle->x() + m_toggle->width() + 12,
                  m_toggle->y() + m_toggle->height() / 2 - m_title->height() / 2);
    m_graph->move(0, m_toggle->y() + m_toggle->height());
    m_track->move(m_graph->width(), m_graph->y() - 4);
}

void VeltrixAudioEqualiserDialog::doTextLayout()
{
    // Shared by all dialogs and measured once, which holds because the constructor gives each the
    // same font.
    static const QFontMetrics metrics(m_font);
    const QRect r = metrics.tightBoundingRect(m_label->text());
    m_label->setFixedSize(r.width() + 5, r.height() + 5);
    m_label->move(m_track->x() + m_track->width() / 2 - m_label->width() / 2, m_track->y() + 301);
}

void VeltrixAudioEqualiserDialog::resizeEvent(QResizeEvent* event)
{
    doUpperLayout();
    doTextLayout();
    VeltrixAudioDialog::resizeEvent(event);
}

// The corners are inclusive, so a panel is 160 wide and 300 high. The start of 17 and the step of
// 165 follow m_lowerLayout's left margin and its spacing of 5, and must change with them. Panel 5
// spans 842 to 1001, so six fit the width of 1020.
QRect VeltrixAudioEqualiserDialog::bandPanelRect(int i)
{
    return QRect(QPoint(17 + 165 * i, 394), QPoint(176 + 165 * i, 693));
}

void VeltrixAudioEqualiserDialog::paintFace(QPainter& painter)
{
    // The base face is painted first, as the panels lie on top of it.
    VeltrixAudioDialog::paintFace(painter);
    SwitcherPainter panels(&painter);
    panels->setRenderHint(QPainter::Antialiasing);
    QPen pen(ColourPalette::kBlack2);
    pen.setWidth(1);
    panels.setPen(pen);
    panels.setBrush(ColourPalette::kThunderstormGrey);
    for (int i = 0; i < m_bandCount; ++i)
        panels.drawRoundedRectHQ(bandPanelRect(i), 4, 4);
}

// What a program started after a change draws: the audio page (strips, master, monitor and
// headphone controls) and the settings dialog's Audio tab of both mixers, bound once before a
// change and followed by its reports, against the same pages bound afresh on a second connection
// made after it (as a second program would be), and bound afresh on the first connection. Each
// row changes one value at the switcher, which reports it to every client; every widget's drawn
// value (texts, checks, positions, enabled and shown) must then be the same in all three.
#include "AudioFrame.h"
#include "AudioFrameHolder.h"
#include "AudioMixerStrips.h"
#include "AudioOutputs.h"
#include "CatalogueAtoms.h"
#include "SettingsPageAudio.h"
#include "SettingsPageVeltrixAudio.h"
#include "SimSession.h"
#include "VeltrixAnswers.h"
#include "VeltrixAudioFrame.h"
#include "VeltrixAudioMixer.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

// One line per widget of `page`: where it sits (its ancestors' classes and names, strips by their
// name), whether it is shown and enabled, and what it draws. Sorted, so creation order is left out.
QStringList drawn(QWidget* page)
{
    QStringList out;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        QString where;
        for (QWidget* p = w; p && p != page; p = p->parentWidget()) {
            QString part = QString::fromLatin1(p->metaObject()->className());
            if (!p->objectName().isEmpty())
                part += '#' + p->objectName();
            if (auto* a = qobject_cast<AudioMixer*>(p))
                part += '(' + a->nameLabel()->text() + ')';
            else if (auto* g = qobject_cast<VeltrixAudioInput*>(p))
                part += '(' + g->labelText() + ')';
            where = part + '/' + where;
        }
        QString line = where + (w->isVisibleTo(page) ? "" : " hidden") + (w->isEnabled() ? "" : " disabled");
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            line += " '" + b->text() + "'" + (b->isChecked() ? " checked" : "");
        else if (auto* s = qobject_cast<QAbstractSlider*>(w))
            line += ' ' + QString::number(s->value());
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            line += " '" + e->text() + "'";
        else if (auto* l = qobject_cast<QLabel*>(w))
            line += " '" + l->text() + "'";
        if (auto* m = qobject_cast<AudioMonitorFader*>(w))
            line += " reads '" + m->valueText() + "'";
        if (auto* s = qobject_cast<InputAudioMixer*>(w))
            line += " tally " + s->tallyImageName();
        out << line;
    }
    out.sort();
    return out;
}

// The lines of `a` missing from `b` and those of `b` missing from `a`.
std::string difference(const QStringList& a, const QStringList& b)
{
    QStringList left = a, right = b;
    for (const QString& l : a)
        if (right.removeOne(l))
            left.removeOne(l);
    return ("first only:\n  " + left.join("\n  ") + "\nsecond only:\n  " + right.join("\n  ")).toStdString();
}

// Both pages a program shows for the mixer: the footer's audio page and the Audio tab.
class Pages {
public:
    Pages(IVynSwitcher* root, bool veltrix)
    {
        holder.resize(1600, 780);
        holder.setSwitcher(root);
        if (veltrix)
            tab = std::make_unique<SettingsPageVeltrixAudio>(nullptr);
        else
            tab = std::make_unique<SettingsPageAudio>(nullptr);
        tab->setSwitcher(root);
    }
    ~Pages()
    {
        tab->setSwitcher(nullptr);
        holder.setSwitcher(nullptr);
    }
    QStringList lines() const
    {
        return (holder.page() ? drawn(holder.page()) : QStringList{"no page"}) + QStringList{"--- tab"} +
               drawn(tab.get());
    }

    AudioFrameHolder holder;
    std::unique_ptr<TabbedDialogPage> tab;
};

struct Row {
    const char* what;
    std::vector<std::pair<const char*, std::map<std::string, uint64_t>>> commands;
};

uint64_t s32(int32_t v) { return uint64_t(uint32_t(v)); }
uint64_t s16(int16_t v) { return uint64_t(uint16_t(v)); }
// A classic gain on the wire: 32768 is 0 dB.
uint64_t classicGain(double dB) { return uint64_t(std::lround(32768 * std::pow(10.0, dB / 20))); }

void checkRows(const sim::Topology& t, bool veltrix, const std::vector<Row>& rows)
{
    QLocale::setDefault(QLocale::c());
    testsupport::SimSession s(t);
    ASSERT_TRUE(s.ok()) << s.error();
    Pages first(s.root(), veltrix);
    ASSERT_TRUE(waitUntil([&] { return first.holder.page() != nullptr; }));
    QStringList before = first.lines();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const auto& c : r.commands) {
            const sim::Bytes a = sim::BuildCatalogueAtom(c.first, c.second);
            ASSERT_FALSE(a.empty()) << c.first;
            ASSERT_TRUE(s.sim().RunCommand(a)) << c.first;
        }
        // The program bound before the change draws it.
        EXPECT_TRUE(waitUntil([&] { return first.lines() != before; })) << "the change shows nowhere";

        // A second program, connected after the change, and a fresh bind of the first.
        IVynSwitcher* second = nullptr;
        const std::string error = testsupport::connectToSimulator(s.sim().port(), &second);
        ASSERT_TRUE(second) << error;
        {
            Pages later(second, veltrix);
            Pages again(s.root(), veltrix);
            EXPECT_TRUE(waitUntil([&] { return later.lines() == first.lines(); }))
                << "a second program:\n" << difference(first.lines(), later.lines());
            EXPECT_TRUE(waitUntil([&] { return again.lines() == first.lines(); }))
                << "bound afresh:\n" << difference(first.lines(), again.lines());
            before = first.lines();
        }
        second->Release();
    }
}

TEST(SecondProgram, ClassicAudioPagesDrawWhatTheSwitcherHolds)
{
    const sim::Topology t = sim::Topology::ClassicAudioSettings();
    const uint64_t cam1 = 1, cam2 = 2;
    checkRows(t, false,
              {
                  {"monitor outputs carry the monitor", {{"CAMm", {{"mask", 1}, {"enabled", 1}}}}},
                  {"monitor gain", {{"CAMm", {{"mask", 2}, {"gain", classicGain(-33.39)}}}}},
                  // Steps smaller than a knob position: some leave the knob where it is.
                  {"monitor gain up a little", {{"CAMm", {{"mask", 2}, {"gain", classicGain(-33.36)}}}}},
                  {"monitor gain up a little more", {{"CAMm", {{"mask", 2}, {"gain", classicGain(-33.33)}}}}},
                  {"monitor gain a hair from a knob position", {{"CAMm", {{"mask", 2}, {"gain", classicGain(-47.83)}}}}},
                  {"monitor dimmed", {{"CAMm", {{"mask", 32}, {"dim", 1}}}}},
                  {"monitor muted", {{"CAMm", {{"mask", 4}, {"mute", 1}}}}},
                  {"monitor unmuted", {{"CAMm", {{"mask", 4 | 32}, {"mute", 0}, {"dim", 0}}}}},
                  {"solo on CAM2", {{"CAMm", {{"mask", 8 | 16}, {"solo", 1}, {"solo_input", cam2}}}}},
                  {"CAM1 on", {{"CAMI", {{"mask", 1}, {"id", cam1}, {"mix", 1}}}}},
                  {"CAM2 follows video", {{"CAMI", {{"mask", 1}, {"id", cam2}, {"mix", 2}}}}},
                  {"CAM1 gain", {{"CAMI", {{"mask", 2}, {"id", cam1}, {"gain", classicGain(-12.34)}}}}},
                  {"CAM2 balance", {{"CAMI", {{"mask", 4}, {"id", cam2}, {"balance", s16(-4200)}}}}},
                  {"XLR takes RCA", {{"CAMI", {{"mask", 8}, {"id", 1101}, {"xlr", 1}}}}},
                  {"master gain", {{"CAMM", {{"mask", 1}, {"gain", classicGain(-7.77)}}}}},
                  {"master follows fade to black", {{"CAMM", {{"mask", 4}, {"follow_ftb", 1}}}}},
                  {"audio follows video crossfades", {{"CAMP", {{"mask", 1}, {"afv", 1}}}}},
                  {"talkback muted on SDI", {{"CATM", {{"mask", 1}, {"channel", 0}, {"mute_sdi", 1}}}}},
                  {"CAM2 talkback muted while talkback is off",
                   {{"CTIP", {{"mask", 1}, {"channel", 0}, {"input", cam2}, {"mute_sdi", 1}}}}},
                  {"talkback on SDI again", {{"CATM", {{"mask", 1}, {"channel", 0}, {"mute_sdi", 0}}}}},
                  {"a mix-minus output carries the master", {{"CMMP", {{"mask", 1}, {"index", 0}, {"mode", 2}}}}},
                  {"monitor outputs carry the programme", {{"CAMm", {{"mask", 1}, {"enabled", 0}}}}},
              });
}

TEST(SecondProgram, VeltrixAudioPagesDrawWhatTheSwitcherHolds)
{
    const sim::Topology t = sim::Topology::VeltrixAudioSettings(4);
    const uint64_t cam1 = 1, src1 = uint64_t(sim::SimVeltrixSourceId(1, 1));
    const uint64_t mp1 = sim::kSimVeltrixMediaPlayerInput, mpSrc = uint64_t(sim::SimVeltrixSourceId(3010, 1));
    auto source = [](uint64_t id, uint64_t src, std::map<std::string, uint64_t> v) {
        v["id"] = id;
        v["source"] = src;
        return std::make_pair("CFSP", v);
    };
    checkRows(t, true,
              {
                  {"CAM1 fader", {source(cam1, src1, {{"mask", 128}, {"fader", s32(-1234)}})}},
                  {"CAM1 pan", {source(cam1, src1, {{"mask", 64}, {"pan", s16(-3500)}})}},
                  {"CAM1 input gain", {source(cam1, src1, {{"mask", 2}, {"gain", s32(-650)}})}},
                  {"CAM1 off", {source(cam1, src1, {{"mask", 256}, {"mix", 1}})}},
                  {"CAM1 follows video", {source(cam1, src1, {{"mask", 256}, {"mix", 4}})}},
                  {"MP1 off", {source(mp1, mpSrc, {{"mask", 256}, {"mix", 1}})}},
                  {"master fader", {{"CFMP", {{"mask", 8}, {"fader", s32(-890)}}}}},
                  {"master follows fade to black", {{"CFMP", {{"mask", 16}, {"follow_ftb", 1}}}}},
                  {"audio follows video crossfades", {{"CMPP", {{"mask", 1}, {"afv", 1}}}}},
                  {"headphone level", {{"CFMH", {{"mask", 1}, {"level", s32(-1500)}}}}},
                  {"headphone master", {{"CFMH", {{"mask", 2 | 4}, {"master", s32(-600)}, {"master_mute", 0}}}}},
                  {"headphone talkback", {{"CFMH", {{"mask", 8 | 16}, {"talkback", s32(-900)}, {"talkback_mute", 0}}}}},
                  {"headphone sidetone", {{"CFMH", {{"mask", 128}, {"sidetone", s32(-2500)}}}}},
                  {"solo on CAM1", {{"CFMS", {{"mask", 1 | 2}, {"solo", 1}, {"solo_id", cam1}, {"solo_source", src1}}}}},
                  {"MADI 1 split", {{"CFIP", {{"mask", 1}, {"id", 1301}, {"config", 4}}}}},
                  {"XLR line level", {{"CFIP", {{"mask", 2}, {"id", 1101}, {"level", 2}}}}},
                  {"microphone power", {{"CFEP", {{"mask", 1}, {"id", 1201}, {"power_mode", 1}}}}},
                  {"talkback muted on SDI", {{"CATM", {{"mask", 1}, {"channel", 0}, {"mute_sdi", 1}}}}},
                  {"CAM2 talkback muted while talkback is off",
                   {{"CTIP", {{"mask", 1}, {"channel", 0}, {"input", 2}, {"mute_sdi", 1}}}}},
                  {"talkback on SDI again", {{"CATM", {{"mask", 1}, {"channel", 0}, {"mute_sdi", 0}}}}},
                  {"a mix-minus output carries the master", {{"CMMP", {{"mask", 1}, {"index", 0}, {"mode", 2}}}}},
              });
}

} // namespace

// Helpers of the settings pages' tests: answering a catalogue popup from inside its own event loop
// with a queued click, choosing combo items as the operator does, and the video topology.
#pragma once

#include "InitialState.h"
#include "PopupDialog.h"
#include "StyledWidgets.h"

#include <QComboBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>
#include <QTimer>

namespace settingstest {

// Answers the popups that open next, one answer each in turn (accepting or refusing), and
// records their names; stops looking once every answer is given. Destroying it stops the search.
class PopupAnswer {
public:
    explicit PopupAnswer(bool accept) : PopupAnswer(std::vector<bool>{accept}) {}
    explicit PopupAnswer(std::vector<bool> answers) : m_answers(std::move(answers))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start(1);
    }
    // The first popup's name, empty when none was answered.
    QString name() const { return m_names.isEmpty() ? QString() : m_names.first(); }
    const QStringList& names() const { return m_names; }
    bool answered() const { return !m_names.isEmpty(); }

private:
    void look()
    {
        for (PopupDialog* d : PopupDialog::dialogs()) {
            if (!d->isVisible() || d->buttons().isEmpty() || m_done.contains(d))
                continue;
            m_done.append(d);
            const bool accept = m_answers[size_t(m_names.size())];
            m_names << d->objectName();
            if (size_t(m_names.size()) == m_answers.size())
                m_timer.stop();
            QAbstractButton* b = accept ? d->buttons().last() : d->buttons().first();
            QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
            return;
        }
    }

    std::vector<bool> m_answers;
    QStringList m_names;
    QList<QPointer<PopupDialog>> m_done;
    QTimer m_timer;
};

// Picks the item with this value and reports it as the operator's choice; false when absent.
inline bool choose(QComboBox* combo, const QVariant& value)
{
    const int index = combo->findData(value);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    return true;
}

// A switcher with four inputs and the video settings asked for, offering 1080i50 (6),
// 1080i59.94 (7) and 1080p50 (12) with multiview and down-converted modes per core mode.
inline sim::Topology videoTopology(bool autoMode, bool sdMethod, bool hdMode, bool sdi3g, uint8_t multiviews)
{
    sim::Topology t = sim::Topology::T0(4);
    t.autoVideoMode = autoMode;
    t.sdMethodSelectable = sdMethod;
    t.hdModeSelectable = hdMode;
    t.sdi3gSelectable = sdi3g;
    t.multiviews = multiviews;
    t.videoModes = {{6, 0x40 | 0x10, 0x10 | 0x40, false}, {7, 0x80, 0x80, false}, {12, 0x40 | 0x1000, 0x10, true}};
    return t;
}

inline QString popupName(int id) { return QString::fromLatin1(PopupDialog::s_popupNames[id]); }

} // namespace settingstest

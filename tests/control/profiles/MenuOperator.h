// Plays the operator of the File menu's flows: each step waits for its moment (a file dialog or
// the item dialog running) and then acts, in order, from a timer of the main thread.
#pragma once

#include "FileDialog.h"
#include "FileDialogChoice.h"
#include "ProfileDialogItems.h"

#include <QFileDialog>
#include <QTimer>

#include <deque>
#include <functional>

// Plays the operator: each step waits for its moment and then acts, in order.
class Operator {
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    Operator()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (!m_steps.empty() && m_steps.front().ready()) {
                Step s = m_steps.front();
                m_steps.pop_front();
                s.act();
            }
        });
        m_timer.start();
    }
    Operator& chooseFile(const QString& path)
    {
        m_steps.push_back(
            {[path] {
                 return !FileDialog::running().isEmpty() &&
                        testsupport::chooseInFileDialog(FileDialog::running().last()->runningDialog(), path);
             },
             [] { QMetaObject::invokeMethod(FileDialog::running().last()->runningDialog(), "accept"); }});
        return *this;
    }
    Operator& answerItems(ProfileDialogItems* dialog, int id, std::function<void()> before = {})
    {
        m_steps.push_back({[dialog] { return dialog->isVisible(); },
                           [dialog, id, before] {
                               if (before)
                                   before();
                               dialog->onButtonClicked(id);
                           }});
        return *this;
    }
    bool done() const { return m_steps.empty(); }

private:
    std::deque<Step> m_steps;
    QTimer m_timer;
};

// Answers the popups that a flow raises in nested modal loops: each visible popup is recorded by
// its title and description and accepted or rejected in turn (accepted once the list runs out).
#pragma once

#include "PopupDialog.h"

#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <deque>

class PopupAnswers {
public:
    explicit PopupAnswers(std::deque<bool> answers = {}) : m_answers(std::move(answers))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }
    QStringList titles;
    QStringList descriptions;

private:
    void answer()
    {
        for (PopupDialog* popup : PopupDialog::dialogs()) {
            if (!popup->isVisible() || popup->property("answered").toBool())
                continue;
            popup->setProperty("answered", true);
            titles << popup->title();
            descriptions << popup->description();
            const bool accept = m_answers.empty() || m_answers.front();
            if (!m_answers.empty())
                m_answers.pop_front();
            if (accept)
                popup->accept();
            else
                popup->reject();
        }
    }
    std::deque<bool> m_answers;
    QTimer m_timer;
};

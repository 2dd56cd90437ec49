/*
 * Replaces the whole page on each setSwitcher call, choosing the page class by which mixer
 * interface the switcher answers to, then gives the new page the holder's size and visibility.
 * Later size and visibility changes are passed on by hand, as the page sits in no layout.
 */
#include "AudioFrameHolder.h"

#include "AudioFrame.h"
#include "VeltrixAudioFrame.h"
#include "VeltrixAudioPan.h"

AudioFrameHolder::AudioFrameHolder(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("audioPage")); }

void AudioFrameHolder::setSwitcher(IVynSwitcher* switcher)
{
    if (m_page) {
        // The page's class has to be read before the delete; the notification service is detached
        // afterwards, once the page no longer exists.
        const bool veltrix = qobject_cast<VeltrixAudioFrame*>(m_page) != nullptr;
        delete m_page;
        m_page = nullptr;
        if (veltrix)
            VeltrixAudioVULevelNotifications::GetInstance()->setInterface(nullptr);
    }
    if (!switcher)
        return;

    IVynSwitcherAudioMixer* classic = nullptr;
    IVynSwitcherVeltrixAudioMixer* veltrix = nullptr;
    if (switcher->QueryInterface(IID_IVynSwitcherAudioMixer, reinterpret_cast<void**>(&classic)) == 0 && classic) {
        m_page = new AudioFrame(this);
        m_page->setSwitcher(switcher);
        // Gives back the reference from QueryInterface, needed here just to learn that the mixer
        // exists; the page queries the switcher for its own.
        classic->Release();
    } else if (switcher->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer, reinterpret_cast<void**>(&veltrix)) == 0 &&
               veltrix) {
        m_page = new VeltrixAudioFrame(this);
        m_page->setSwitcher(switcher);
        VeltrixAudioVULevelNotifications::GetInstance()->setInterface(veltrix);
        veltrix->Release();
    }
    if (m_page) {
        m_page->resize(size());
        m_page->setVisible(isVisible());
    }
}

void AudioFrameHolder::setVisible(bool visible)
{
    // Qt shows and hides children without calling their setVisible, so the page's override, which
    // switches its notifications, has to be called explicitly.
    if (m_page)
        m_page->setVisible(visible);
    QWidget::setVisible(visible);
}

void AudioFrameHolder::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_page)
        m_page->resize(size());
}

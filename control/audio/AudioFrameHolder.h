// The audio page of the main window: on every switcher (or none) it throws its page away and
// builds the page of the mixer the switcher offers: the classic page when it offers the classic
// mixer (also when it offers both), the Veltrix page when it offers only that one, none
// otherwise. It binds the Veltrix level-notification service to the Veltrix page's mixer and
// detaches it when that page goes. Main thread only.
#pragma once

#include <QWidget>

class AudioFrameBase;
class IVynSwitcher;

class AudioFrameHolder : public QWidget {
    Q_OBJECT
public:
    explicit AudioFrameHolder(QWidget* parent = nullptr);

    void setSwitcher(IVynSwitcher* switcher);
    AudioFrameBase* page() const { return m_page; }

public slots:
    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    AudioFrameBase* m_page = nullptr;
};

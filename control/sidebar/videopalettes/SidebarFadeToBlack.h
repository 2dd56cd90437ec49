// The fade-to-black palette: one model per mix-effect block (rate, and the audio mixer's follow
// flag), shown for the selected block.
#pragma once

#include "APIAudio.h"
#include "APIAudioVeltrix.h"
#include "COMPtr.h"
#include "SidebarWidgetBase.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherTypes.h"

class APIFadeToBlackCallback;
class SidebarRateEdit;
class SidebarWidgetBorder;
class SidebarWidgetCheckBox;
class SidebarWidgetRateEditLabel;

class SidebarModelFadeToBlack : public QObject {
    Q_OBJECT
public:
    SidebarModelFadeToBlack(IVynSwitcherMixEffectBlock* block, IVynSwitcher* switcher, QObject* parent = nullptr);
    ~SidebarModelFadeToBlack() override;

    // True once the constructor has found this mixer on the switcher; with a null switcher both
    // queries give false.
    bool hasClassicMixer() const { return m_classic.isBound(); }
    bool hasVeltrixMixer() const { return m_veltrix.isBound(); }

signals:
    void rateChanged(int rate);
    void audioFollowsChanged(bool audioFollows);
    // Signal-to-signal: reaches whichever mixer the switcher has.
    void userChangedAudioFollows(bool audioFollows);

public slots:
    void flush();
    void userChangedRate(int rate);

private:
    COMPtr<IVynSwitcherMixEffectBlock> m_block;
    // The mixer wrappers are held by value and live exactly as long as the model. The destructor
    // unbinds them before these members are destroyed.
    APIAudioMixer m_classic;
    APIVeltrixAudioMixer m_veltrix;
    APIFadeToBlackCallback* m_callback = nullptr;
};

class SidebarWidgetFadeToBlack : public SidebarWidgetSwitchingModel {
    Q_OBJECT
public:
    explicit SidebarWidgetFadeToBlack(QWidget* parent = nullptr);

    SidebarRateEdit* rateEdit() const { return m_rate; }
    SidebarWidgetCheckBox* audioFollows() const { return m_audioFollows; }

signals:
    // These two signals carry edits from the controls towards the model. The model's signals of
    // the same names run the other way, with values reported by the switcher, so take care which
    // side a connection starts from.
    void rateChanged(int frames);
    void audioFollowsChanged(bool audioFollows);

public slots:
    void setRate(int frames);
    void setAudioFollows(bool audioFollows);
    void connectToModel(QObject* model) override;

private:
    // Runs again on connectToModel, so positions that depend on the label's width are worked out
    // anew.
    void placeControls();

    SidebarWidgetBorder* m_border;
    SidebarWidgetRateEditLabel* m_rateLabel;
    SidebarRateEdit* m_rate;
    SidebarWidgetCheckBox* m_audioFollows;
};

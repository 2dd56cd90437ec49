// Wrappers of a mix-effect block: programme and preview, the running transition, fade to black.
// Each block wrapper registers its own sink, so several can watch one block.
#pragma once

#include "APICallback.h"

// Named ahead because the sink's template arguments need the owner type before it is defined.
class APIMixEffectBlockCallbackBase;

class APIMixEffectBlockCallbackBasePrivate
    : public APIFixedCallbackPrivate<IVynSwitcherMixEffectBlockCallback, APIMixEffectBlockCallbackBase> {};

// Used alone it binds to a block but reports nothing, since its own flush() and notify() do no
// work. A subclass overrides both and adds the signals.
class APIMixEffectBlockCallbackBase : public QObject {
    Q_OBJECT
public:
    APIMixEffectBlockCallbackBase(IVynSwitcherMixEffectBlock* block, QObject* parent = nullptr);
    ~APIMixEffectBlockCallbackBase() override;

public slots:
    virtual void flush();

public:
    // Takes an event code from the sink or from flush(). The result is 0 for unknown codes and a
    // null block too, so it does not tell whether a signal was emitted.
    virtual int notify(unsigned int eventType);

protected:
    // For subclasses: binding waits until their own constructor calls bind().
    struct Deferred {};
    // The empty tag just selects this overload. A subclass that passes it without calling bind()
    // could still replay values through flush(), but would receive no events.
    APIMixEffectBlockCallbackBase(IVynSwitcherMixEffectBlock* block, QObject* parent, Deferred);
    void bind();
    void unbind();

    // Stays null until bind() hands it to apiBindFixed() together with the block.
    APIMixEffectBlockCallbackBasePrivate* sink = nullptr;
    // May be null: notify() then returns early, and flush() emits nothing.
    IVynSwitcherMixEffectBlock* interface = nullptr;
};

class APIMixEffectBlockProgramPreviewCallback : public APIMixEffectBlockCallbackBase {
    Q_OBJECT
public:
    APIMixEffectBlockProgramPreviewCallback(IVynSwitcherMixEffectBlock* block, QObject* parent = nullptr);
    ~APIMixEffectBlockProgramPreviewCallback() override;
    int notify(unsigned int eventType) override;

public slots:
    void flush() override;

signals:
    void programInputChanged(VynSwitcherInputId inputId);
    void previewInputChanged(VynSwitcherInputId inputId);
    void previewLiveChanged(bool isLive);
};

class APITransitionCallback : public APIMixEffectBlockCallbackBase {
    Q_OBJECT
public:
    APITransitionCallback(IVynSwitcherMixEffectBlock* block, QObject* parent = nullptr);
    ~APITransitionCallback() override;
    int notify(unsigned int eventType) override;

public slots:
    void flush() override;

signals:
    void inTransitionChanged(bool inTransition);
    void positionChanged(double position);
    void framesRemainingChanged(int frames);
    void previewTransitionChanged(bool previewTransition);
};

// Shares two signal names with APITransitionCallback, framesRemainingChanged and
// inTransitionChanged, but here they describe the fade.
class APIFadeToBlackCallback : public APIMixEffectBlockCallbackBase {
    Q_OBJECT
public:
    APIFadeToBlackCallback(IVynSwitcherMixEffectBlock* block, QObject* parent = nullptr);
    ~APIFadeToBlackCallback() override;
    int notify(unsigned int eventType) override;

public slots:
    void flush() override;

signals:
    void rateChanged(int frames);
    void framesRemainingChanged(int frames);
    void fullyBlackChanged(bool fullyBlack);
    void inTransitionChanged(bool inTransition);
};

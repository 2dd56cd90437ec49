// Fixed wrappers of a block's transition settings: style and selection, and the mix, dip, wipe,
// stinger and DVE parameters.
#pragma once

#include "APICallback.h"

// Declared ahead because the wrapper holds a pointer to its sink, while the sink's base class in
// turn takes the wrapper as a template argument. A pointer member needs no more than this
// declaration.
class APITransitionParametersCallbackPrivate;

// Reports changes only and offers no setters; code that wants to alter a setting has to go through
// the library interface itself.
class APITransitionParametersCallback : public QObject {
    Q_OBJECT
public:
    APITransitionParametersCallback(IVynSwitcherTransitionParameters* object, QObject* parent = nullptr);
    ~APITransitionParametersCallback() override;

    // Public, so it can also be called directly with a single code to read and report that one
    // setting again.
    int notify(uint32_t eventType);

public slots:
    // A slot, so a replay of the current values can be triggered by another object's signal.
    // Connect the listeners first, as signals emitted before that are lost to them.
    void flush();

signals:
    void styleChanged(VynSwitcherTransitionStyle style);
    void nextStyleChanged(VynSwitcherTransitionStyle style);
    void selectionChanged(VynSwitcherTransitionSelection selection);
    void nextSelectionChanged(VynSwitcherTransitionSelection selection);

private:
    // The constructor does not set this in its initializer list, so the null given here is what
    // the bind call starts from.
    APITransitionParametersCallbackPrivate* sink = nullptr;
    IVynSwitcherTransitionParameters* interface = nullptr;
};

// The body is empty because the behaviour comes from the template, which is given the library's
// callback interface and the wrapper class. It is a class and not an alias, since an alias could
// not be declared ahead as above. It follows the wrapper so that the wrapper is a complete type
// when the base is instantiated.
class APITransitionParametersCallbackPrivate : public APIFixedCallbackPrivate<IVynSwitcherTransitionParametersCallback, APITransitionParametersCallback> {};

class APITransitionMixParametersCallbackPrivate;

// The smallest of the wrappers: a single event code and a single signal, with the same bind,
// notify and flush steps as the others.
class APITransitionMixParametersCallback : public QObject {
    Q_OBJECT
public:
    APITransitionMixParametersCallback(IVynSwitcherTransitionMixParameters* object, QObject* parent = nullptr);
    ~APITransitionMixParametersCallback() override;

    int notify(uint32_t eventType);

public slots:
    void flush();

signals:
    // The getter writes a uint32_t and the signal hands it on as an int, so listeners work with a
    // signed frame count.
    void rateChanged(int frames);

private:
    APITransitionMixParametersCallbackPrivate* sink = nullptr;
    IVynSwitcherTransitionMixParameters* interface = nullptr;
};

class APITransitionMixParametersCallbackPrivate : public APIFixedCallbackPrivate<IVynSwitcherTransitionMixParametersCallback, APITransitionMixParametersCallback> {};

class APITransitionDipParametersCallbackPrivate;

class APITransitionDipParametersCallback : public QObject {
    Q_OBJECT
public:
    APITransitionDipParametersCallback(IVynSwitcherTransitionDipParameters* object, QObject* parent = nullptr);
    ~APITransitionDipParametersCallback() override;

    int notify(uint32_t eventType);

public slots:
    void flush();

signals:
    void rateChanged(int frames);
    // Carries the id of the input and not the input object, so a listener that needs more than the
    // id must look the input up.
    void dipInputChanged(VynSwitcherInputId input);

private:
    APITransitionDipParametersCallbackPrivate* sink = nullptr;
    IVynSwitcherTransitionDipParameters* interface = nullptr;
};

class APITransitionDipParametersCallbackPrivate : public APIFixedCallbackPrivate<IVynSwitcherTransitionDipParametersCallback, APITransitionDipParametersCallback> {};

class APITransitionWipeParametersCallbackPrivate;

// The only wrapper in this header with a signal that joins two library values, which is why it has
// fewer signals than event codes.
class APITransitionWipeParametersCallback : public QObject {
    Q_OBJECT
public:
    APITransitionWipeParametersCallback(IVynSwitcherTransitionWipeParameters* object, QObject* parent = nullptr);
    ~APITransitionWipeParametersCallback() override;

    int notify(uint32_t eventType);

public slots:
    void flush();

signals:
    void rateChanged(int frames);
    void patternChanged(VynSwitcherPatternStyle pattern);
    void borderSizeChanged(double size);
    void borderInputChanged(VynSwitcherInputId input);
    void symmetryChanged(double symmetry);
    void softnessChanged(double softness);
    // Sent when either offset changes and always with both values, so a listener need not remember
    // the other one. It can therefore arrive with one argument unchanged.
    void offsetChanged(double hOffset, double vOffset);
    void reverseChanged(bool reverse);
    void flipFlopChanged(bool flipflop);

private:
    APITransitionWipeParametersCallbackPrivate* sink = nullptr;
    IVynSwitcherTransitionWipeParameters* interface = nullptr;
};

class APITransitionWipeParametersCallbackPrivate : public APIFixedCallbackPrivate<IVynSwitcherTransitionWipeParametersCallback, APITransitionWipeParametersCallback> {};

class APITransitionStingerParametersCallbackPrivate;

class APITransitionStingerParametersCallback : public QObject {
    Q_OBJECT
public:
    APITransitionStingerParametersCallback(IVynSwitcherTransitionStingerParameters* object, QObject* parent = nullptr);
    ~APITransitionStingerParametersCallback() override;

    int notify(uint32_t eventType);

public slots:
    void flush();

signals:
    void rateChanged(int frames);
    void sourceChanged(VynSwitcherStingerTransitionSource source);
    void premultipliedChanged(bool premulti);
    void clipChanged(double clip);
    void gainChanged(double gain);
    void inverseChanged(bool inverse);
    // This and the next three signals count in frames, so turning them into seconds takes the
    // frame rate, which the signals do not carry. At 25 frames per second, 50 frames last 2
    // seconds.
    void prerollChanged(int frames);
    void durationChanged(int frames);
    void triggerPointChanged(int frames);
    void mixRateChanged(int frames);

private:
    APITransitionStingerParametersCallbackPrivate* sink = nullptr;
    IVynSwitcherTransitionStingerParameters* interface = nullptr;
};

class APITransitionStingerParametersCallbackPrivate : public APIFixedCallbackPrivate<IVynSwitcherTransitionStingerParametersCallback, APITransitionStingerParametersCallback> {};

class APITransitionDVEParametersCallbackPrivate;

// Covers the motion settings as well as those of the key used with the effect. The key part is
// split into single signals, so a listener must keep the latest fill, cut, clip and gain itself.
class APITransitionDVEParametersCallback : public QObject {
    Q_OBJECT
public:
    APITransitionDVEParametersCallback(IVynSwitcherTransitionDVEParameters* object, QObject* parent = nullptr);
    ~APITransitionDVEParametersCallback() override;

    int notify(uint32_t eventType);

public slots:
    void flush();

signals:
    void rateChanged(int frames);
    void logoRateChanged(int frames);
    void reverseChanged(bool on);
    void flipFlopChanged(bool on);
    void styleChanged(VynSwitcherDVETransitionStyle style);
    // Fill and cut share the argument type, so the compiler will not notice if their slots are
    // swapped in a connection.
    void fillSourceChanged(VynSwitcherInputId input);
    void cutSourceChanged(VynSwitcherInputId input);
    void keyEnabledChanged(bool on);
    void premultipliedEnabledChanged(bool on);
    void clipChanged(double clip);
    void gainChanged(double gain);
    void inverseChanged(bool inverse);

private:
    APITransitionDVEParametersCallbackPrivate* sink = nullptr;
    IVynSwitcherTransitionDVEParameters* interface = nullptr;
};

class APITransitionDVEParametersCallbackPrivate : public APIFixedCallbackPrivate<IVynSwitcherTransitionDVEParametersCallback, APITransitionDVEParametersCallback> {};

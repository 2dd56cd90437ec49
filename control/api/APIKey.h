// Fixed wrappers of one upstream keyer and of its key-type parameter sets.
#pragma once

#include "APICallback.h"

class APIKeyCallbackPrivate;

class APIKeyCallback : public QObject {
    Q_OBJECT
public:
    APIKeyCallback(IVynSwitcherKey* object, int index, QObject* parent = nullptr);
    int index() const { return mIndex; }
    ~APIKeyCallback() override;

    int notify(uint32_t eventType);

public slots:
    void flush();

signals:
    void keyTypeChanged(VynSwitcherKeyType keyType);
    void inputCutChanged(VynSwitcherInputId inputId);
    void inputFillChanged(VynSwitcherInputId inputId);
    void onAirChanged(bool onAir);
    void canBeDVEKeyChanged(bool canBeDVEKey);
    void maskedChanged(bool masked);
    void maskRectChanged(double left, double top, double right, double bottom);

private:
    APIKeyCallbackPrivate* sink = nullptr;
    IVynSwitcherKey* interface = nullptr;
    int mIndex = 0;
};

class APIKeyCallbackPrivate : public APIFixedCallbackPrivate<IVynSwitcherKeyCallback, APIKeyCallback> {};

class APIKeyLumaParametersCallbackPrivate;

class APIKeyLumaParametersCallback : public QObject {
    Q_OBJECT
public:
    APIKeyLumaParametersCallback(IVynSwitcherKeyLumaParameters* object, QObject* parent = nullptr);
    ~APIKeyLumaParametersCallback() override;

    int notify(uint32_t eventType);

public slots:
    void flush();

signals:
    void preMultipliedChanged(bool preMultiplied);
    void clipChanged(double clip);
    void gainChanged(double gain);
    void inverseChanged(bool inverse);

private:
    APIKeyLumaParametersCallbackPrivate* sink = nullptr;
    IVynSwitcherKeyLumaParameters* interface = nullptr;
};

class APIKeyLumaParametersCallbackPrivate : public APIFixedCallbackPrivate<IVynSwitcherKeyLumaParametersCallback, APIKeyLumaParametersCallback> {};

class APIKeyChromaParametersCallbackPrivate;

class APIKeyChromaParametersCallback : public QObject {
    Q_OBJECT
public:
    APIKeyChromaParametersCallback(IVynSwitcherKeyChromaParameters* object, QObject* parent = nullptr);
    ~APIKeyChromaParametersCallback() override;

    int notify(uint32_t eventType);

public slots:
    void flush();

signals:
    void hueChanged(double hue);
    void gainChanged(double gain);
    void ySuppressChanged(double ySuppress);
    void liftChanged(double lift);
    void narrowChanged(bool narrow);

private:
    APIKeyChromaParametersCallbackPrivate* sink = nullptr;
    IVynSwitcherKeyChromaParameters* interface = nullptr;
};

class APIKeyChromaParametersCallbackPrivate : public APIFixedCallbackPrivate<IVynSwitcherKeyChromaParametersCallback, APIKeyChromaParametersCallback> {};

class APIKeyAdvancedChromaParametersCallbackPrivate;

class APIKeyAdvancedChromaParametersCallback : public QObject {
    Q_OBJECT
public:
    APIKeyAdvancedChromaParametersCallback(IVynSwitcherKeyAdvancedChromaParameters* object, QObject* parent = nullptr);
    ~APIKeyAdvancedChromaParametersCallback() override;

    int notify(uint32_t eventType);

public slots:
    void flush();

signals:
    void foregroundLevelChanged(double foreLevel);
    void backgroundLevelChanged(double backLevel);
    void keyEdgeChanged(double keyEdge);
    void spillSuppressChanged(double spillSuppress);
    void flareSuppressChanged(double colourFix);
    void brightnessChanged(double brightness);
    void contrastChanged(double contrast);
    void saturationChanged(double saturation);
    void redChanged(double red);
    void greenChanged(double green);
    void blueChanged(double blue);
    void samplingModeEnabledChanged(bool enabled);
    void previewEnabledChanged(bool enabled);
    void cursorPositionChanged(double x, double y);
    void cursorSizeChanged(double size);
    void sampledColourChanged(double y, double cb, double cr);

private:
    APIKeyAdvancedChromaParametersCallbackPrivate* sink = nullptr;
    IVynSwitcherKeyAdvancedChromaParameters* interface = nullptr;
};

class APIKeyAdvancedChromaParametersCallbackPrivate : public APIFixedCallbackPrivate<IVynSwitcherKeyAdvancedChromaParametersCallback, APIKeyAdvancedChromaParametersCallback> {};

class APIKeyPatternParametersCallbackPrivate;

class APIKeyPatternParametersCallback : public QObject {
    Q_OBJECT
public:
    APIKeyPatternParametersCallback(IVynSwitcherKeyPatternParameters* object, QObject* parent = nullptr);
    ~APIKeyPatternParametersCallback() override;

    int notify(uint32_t eventType);

public slots:
    void flush();

signals:
    void patternChanged(VynSwitcherPatternStyle pattern);
    void sizeChanged(double size);
    void symmetryChanged(double symmetry);
    void softnessChanged(double softness);
    void offsetChanged(double hOffset, double vOffset);
    void inverseChanged(bool inverse);

private:
    APIKeyPatternParametersCallbackPrivate* sink = nullptr;
    IVynSwitcherKeyPatternParameters* interface = nullptr;
};

class APIKeyPatternParametersCallbackPrivate : public APIFixedCallbackPrivate<IVynSwitcherKeyPatternParametersCallback, APIKeyPatternParametersCallback> {};

class APIKeyDVEParametersCallbackPrivate;

class APIKeyDVEParametersCallback : public QObject {
    Q_OBJECT
public:
    APIKeyDVEParametersCallback(IVynSwitcherKeyDVEParameters* object, QObject* parent = nullptr);
    ~APIKeyDVEParametersCallback() override;

    int notify(uint32_t eventType);

public slots:
    void flush();

signals:
    void shadowChanged(bool shadowOn);
    void lightSourceChanged(double direction, double altitude);
    void borderEnabledChanged(bool enabled);
    void borderBevelChanged(VynSwitcherBorderBevelOption bevelOption);
    void borderWidthInChanged(double widthIn);
    void borderWidthOutChanged(double widthOut);
    void borderSoftnessInChanged(double softIn);
    void borderSoftnessOutChanged(double softOut);
    void borderBevelSoftnessChanged(double bevelSoft);
    void borderBevelPositionChanged(double bevelPosition);
    void borderOpacityChanged(double opacity);
    void borderColourChanged(double hue, double sat, double luma);
    void maskEnabledChanged(bool maskEnabled);
    void maskRectChanged(double left, double top, double right, double bottom);

private:
    APIKeyDVEParametersCallbackPrivate* sink = nullptr;
    IVynSwitcherKeyDVEParameters* interface = nullptr;
};

class APIKeyDVEParametersCallbackPrivate : public APIFixedCallbackPrivate<IVynSwitcherKeyDVEParametersCallback, APIKeyDVEParametersCallback> {};

class APIKeyFlyKeyParametersCallbackPrivate;

class APIKeyFlyKeyParametersCallback : public QObject {
    Q_OBJECT
public:
    APIKeyFlyKeyParametersCallback(IVynSwitcherKeyFlyParameters* object, QObject* parent = nullptr);
    ~APIKeyFlyKeyParametersCallback() override;

    int notify(uint32_t eventType, uint32_t keyFrame);

public slots:
    void flush();

signals:
    void flyChanged(bool fly);
    void canFlyChanged(bool canFly);
    void rateChanged(int frames);
    void sizeChanged(double multiplierX, double multiplierY);
    void positionChanged(double offsetX, double offsetY);
    void rotationChanged(double rotation);
    void isKeyFrameStoredChanged(VynSwitcherFlyKeyFrame keyFrame, bool stored);
    void isAtKeyFramesChanged(VynSwitcherFlyKeyFrame frames);
    void isRunningChanged(bool isRunning, VynSwitcherFlyKeyFrame keyFrame);

private:
    APIKeyFlyKeyParametersCallbackPrivate* sink = nullptr;
    IVynSwitcherKeyFlyParameters* interface = nullptr;
};

class APIKeyFlyKeyParametersCallbackPrivate : public IUnknownImpl<IVynSwitcherKeyFlyParametersCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, uint32_t keyFrame) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (owner)
            owner->notify(eventType, keyFrame);
        return 0;
    }
    APIKeyFlyKeyParametersCallback* owner = nullptr;
    std::mutex mutex;

protected:
    ~APIKeyFlyKeyParametersCallbackPrivate() override = default;
};

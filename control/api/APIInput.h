// Wrappers of the inputs: one video input (APIInputCallback, with getters in APIInput), the
// source of an auxiliary output, a colour generator and the Tessara compositor's art input.
#pragma once

#include "APICallback.h"

#include <QString>

using APIInputCallbackPrivate = APICodeCallbackPrivate<IVynSwitcherInputCallback>;
using APIInputAuxCallbackPrivate = APICodeCallbackPrivate<IVynSwitcherInputAuxCallback>;

class APIInputCallback : public APICallback<IVynSwitcherInput, IVynSwitcherInputCallback, APIInputCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIInputCallback(QObject* parent = nullptr);
    explicit APIInputCallback(IVynSwitcherInput* input, QObject* parent = nullptr);
    ~APIInputCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;

public slots:
    void flush();

signals:
    void programTalliedChanged(bool isTallied);
    void previewTalliedChanged(bool isTallied);
    void availableInputPortTypesChanged(VynSwitcherExternalPortType);
    void currentInputPortTypeChanged(VynSwitcherExternalPortType);
    void shortNameChanged(QString);
    void longNameChanged(QString);
    void areNamesDefaultChanged(bool isDefault);

protected:
    static void registerMetaTypes();
};

class APIInput : public APIInputCallback {
    Q_OBJECT
public:
    explicit APIInput(QObject* parent = nullptr);
    explicit APIInput(IVynSwitcherInput* input, QObject* parent = nullptr);
    ~APIInput() override;

    bool getInputId(long long& id);
    bool getShortName(QString& name);
    bool getLongName(QString& name);
};

class APIInputAuxCallback
    : public APICallback<IVynSwitcherInputAux, IVynSwitcherInputAuxCallback, APIInputAuxCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIInputAuxCallback(QObject* parent = nullptr);
    explicit APIInputAuxCallback(IVynSwitcherInputAux* aux, QObject* parent = nullptr);
    ~APIInputAuxCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;

public slots:
    void flush();

signals:
    void inputSourceChanged(VynSwitcherInputId input);
};

class APIInputColorCallback;
class APIInputColorCallbackPrivate;

class APIInputColorCallback : public QObject {
    Q_OBJECT
public:
    APIInputColorCallback(IVynSwitcherInputColor* color, QObject* parent = nullptr);
    ~APIInputColorCallback() override;

    int notify(uint32_t eventType);

public slots:
    void flush();

signals:
    void hueChanged(double hue);
    void saturationChanged(double sat);
    void lumaChanged(double luma);

private:
    APIInputColorCallbackPrivate* sink = nullptr;
    IVynSwitcherInputColor* interface = nullptr;
};

class APIInputColorCallbackPrivate
    : public APIFixedCallbackPrivate<IVynSwitcherInputColorCallback, APIInputColorCallback> {};

class APIInputTessaraCallbackPrivate;

class APIInputTessaraCallback : public QObject {
    Q_OBJECT
public:
    APIInputTessaraCallback(IVynSwitcherInputTessara* tessara, QObject* parent = nullptr);
    ~APIInputTessaraCallback() override;

    int notify(uint32_t eventType);

public slots:
    void flush();

signals:
    void fillChanged(VynSwitcherInputId input);
    void cutChanged(VynSwitcherInputId input);
    void artOptionChanged(VynSwitcherTessaraArtOption art);
    void premultipliedChanged(bool premultiplied);
    void clipChanged(double clip);
    void gainChanged(double gain);
    void inverseChanged(bool inverse);

private:
    APIInputTessaraCallbackPrivate* sink = nullptr;
    IVynSwitcherInputTessara* interface = nullptr;
};

class APIInputTessaraCallbackPrivate
    : public APIFixedCallbackPrivate<IVynSwitcherInputTessaraCallback, APIInputTessaraCallback> {};

// The interface of the test plug-in that reports which settings record it reaches.
#pragma once

#include <QColor>
#include <QString>
#include <QtPlugin>

class SettingsProbe {
public:
    virtual ~SettingsProbe() = default;
    virtual const void* record() const = 0;
    virtual QString windowTitle() const = 0;
    virtual QColor accent() const = 0;
    virtual bool load() = 0;
    virtual void requireBonjour() = 0;
};

#define SettingsProbe_iid "com.corvanedesign.test.SettingsProbe/1.0"
Q_DECLARE_INTERFACE(SettingsProbe, SettingsProbe_iid)

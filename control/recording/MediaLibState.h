// The local capture's states, as the worker reports them and every view follows them. A plain
// enumeration, passed by value through queued signals.
#pragma once

#include <QMetaType>

enum MediaLibState {
    Idle = 0,           // no capture; the graph is disabled
    Starting = 1,       // time line set and graph activated; waiting until it can record
    Capturing = 2,      // the graph runs; ready to record
    Stopping = 3,       // graph disabled; waiting until it reports that it has stopped
    RecordStarting = 4, // the device was asked to record; waiting for record-started
    Recording = 5,
    RecordStopping = 6, // the device was asked to stop; waiting for record-finished
};

Q_DECLARE_METATYPE(MediaLibState)

// Starting another program of the suite, and the shared-memory slot through which the setup
// utility's plug-ins hand a switcher address to the control program.
#pragma once

#include <QSharedMemory>
#include <QString>

class ExternalApp {
public:
    // Uses `path` when something exists there, else `fallbackPath`; starts the chosen program
    // detached, with no arguments and no shell. False when neither exists or it did not start.
    static bool launchApp(const QString& path, const QString& fallbackPath);
    // The setup utility: beside this program first, then where the platform paths place it.
    static bool launchSetupUtility();
    // The control program, found the same way.
    static bool launchControlApp();
};

// The user id the per-user keys (the single instance, the hand-over slot) are made with; a test
// driver sets a stand-in so that programs of parallel tests never meet.
long keyUserId();
void setKeyUserIdOverride(long uid);

class SharedIpAddress : public QSharedMemory {
public:
    // The suite's fixed hand-over key with the user's id, so each login has its own slot.
    static QString handOverKey();
    static SharedIpAddress* getInstance();

    // Creates the 16-byte slot under `key`, or attaches to it when it exists; a segment of another
    // size under the key is passed over for "key-1", "key-2", ….
    explicit SharedIpAddress(const QString& key);

    // Stores the text's 8-bit form cut to 15 bytes, zero-filled to 16. Nothing without a slot.
    void writeIpAddress(const QString& address);
    // Takes the stored text and zeroes the slot; empty without a slot or a hand-over.
    QString readAndClearIpAddress();

    static constexpr int kSize = 16;
    static constexpr int kKeyAttempts = 8;
};

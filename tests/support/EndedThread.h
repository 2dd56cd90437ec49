// A QThread whose owner can wait until its thread is done with Qt, not only with run(): Qt 5
// detaches its threads, so wait() returns while the thread still holds Qt's data for it, which
// the thread lets go in its thread-local clean-up. A test process that ends right after wait()
// may end inside that clean-up, and the leak check then finds the data held by nobody.
// Header-only; Qt Core only.
#pragma once

#include <QThread>

#include <pthread.h>

#include <atomic>
#include <future>

namespace testsupport {

class EndedThread : public QThread {
public:
    using QThread::QThread;
    ~EndedThread() override
    {
        quit();
        wait();
        awaitEnd();
    }
    // After wait(): returns once the thread's clean-up, Qt's own included, has run.
    void awaitEnd()
    {
        if (m_ran.load())
            m_end.done.get_future().wait();
        m_ran = false;
    }

protected:
    void run() override
    {
        m_end = End{};
        m_ran = true;
        pthread_setspecific(endKey(), &m_end);
        QThread::run();
    }

private:
    struct End {
        std::promise<void> done;
        bool secondRound = false;
    };
    // The thread's clean-up calls this once a round while the key holds a value. Qt's own clean-up
    // runs in the first round and sets nothing again, so the second round comes after it.
    static pthread_key_t endKey()
    {
        static const pthread_key_t key = [] {
            pthread_key_t k;
            pthread_key_create(&k, [](void* value) {
                End* end = static_cast<End*>(value);
                if (!end->secondRound) {
                    end->secondRound = true;
                    pthread_setspecific(endKey(), end);
                    return;
                }
                end->done.set_value();
            });
            return k;
        }();
        return key;
    }

    std::atomic<bool> m_ran{false};
    End m_end;
};

} // namespace testsupport

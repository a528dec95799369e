#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace hostfs
{

// The one thread that runs a stand-in's asynchronous calls: started by the
// first call, stopped by shutdown. It has no lock of its own: every member is
// used with the owner's lock held, the same lock the owner's loop waits with.
class AsyncWorker
{
public:
    // Starts `body` on a new thread unless one runs.
    void start(std::function<void()> body);
    bool onWorker() const { return std::this_thread::get_id() == m_id; }
    // Set from stop until the thread has gone: the owner's loop ends once
    // nothing is left, and new calls are refused.
    bool stopping() const { return m_stopping; }
    // Asks the thread to stop (`wake` is the condition its loop waits on) and
    // joins it with the lock released. Called on the thread itself (shutdown
    // from a callback) the thread is let go and ends by itself after the
    // callback, since it cannot join itself.
    void stop(std::unique_lock<std::mutex>& lock, std::condition_variable& wake);
    // The body calls this, lock held, as it returns.
    void leaving();

private:
    std::thread m_thread;
    std::thread::id m_id;
    bool m_stopping = false;
    bool m_letGo = false;
};

} // namespace hostfs

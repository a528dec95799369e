/*
 * Starts one worker thread and winds it down: stop joins it, or, when called on that very thread,
 * detaches it and leaves the flags for leaving to clear.
 */
#include "platform/hostfs/AsyncWorker.h"

#include <utility>

namespace hostfs
{

void AsyncWorker::start(std::function<void()> body)
{
    if (m_thread.joinable())
        return;
    m_thread = std::thread(std::move(body));
    m_id = m_thread.get_id();
}

void AsyncWorker::stop(std::unique_lock<std::mutex>& lock, std::condition_variable& wake)
{
    if (!m_thread.joinable())
        return;
    m_stopping = true;
    wake.notify_all();
    if (onWorker())
    {
        m_thread.detach();
        m_letGo = true;
        return;
    }
    // The body takes this lock to finish, so joining with it held would deadlock.
    lock.unlock();
    m_thread.join();
    lock.lock();
    m_stopping = false;
    m_id = std::thread::id();
}

void AsyncWorker::leaving()
{
    if (!m_letGo)
        return;
    m_letGo = false;
    m_stopping = false;
    m_id = std::thread::id();
}

} // namespace hostfs

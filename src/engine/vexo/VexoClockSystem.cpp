/*
 * Works out video time from stored instants and publishes it for other threads. Each call that
 * changes an instant ends in refresh(), so getTime() follows at once.
 */
#include "engine/vexo/VexoClockSystem.h"

#include "engine/singleton/Singletons.h"

namespace QAN
{

f64 VexoClockSystem::now() { return f64(Singletons::get()->m_elapsedTime); }

void VexoClockSystem::refresh()
{
    if (m_startTime == 0.0)
    {
        m_time.store(0.0, std::memory_order_relaxed);
        return;
    }
    // A stop outranks a pause, and a pause outranks the running time. Started at 10, paused at 14
    // and resumed at 16, the clock at 20 reads 20 - 10 - 2 = 8.
    const f64 end = m_endTime != 0.0 ? m_endTime : (m_pauseTime != 0.0 ? m_pauseTime : now());
    m_time.store(end - m_startTime - m_inactiveTime, std::memory_order_relaxed);
}

void VexoClockSystem::start()
{
    m_startTime = now();
    m_pauseTime = m_endTime = m_inactiveTime = 0.0;
    refresh();
}

void VexoClockSystem::stop()
{
    m_endTime = now();
    m_pauseTime = 0.0;
    refresh();
}

void VexoClockSystem::pause()
{
    if (m_pauseTime == 0.0)
        m_pauseTime = now();
    refresh();
}

void VexoClockSystem::resume()
{
    if (m_pauseTime != 0.0)
    {
        m_inactiveTime += now() - m_pauseTime;
        m_pauseTime = 0.0;
    }
    refresh();
}

void VexoClockSystem::reset(f32)
{
    m_startTime = m_pauseTime = m_endTime = m_inactiveTime = 0.0;
    refresh();
}

void VexoClockSystem::update(f32) { refresh(); }

} // namespace QAN

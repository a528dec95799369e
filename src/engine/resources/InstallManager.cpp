/*
 * Passes each call to one implementation object that lives as long as the manager; without it,
 * queries report everything installed and the other calls do nothing.
 */
#include "engine/resources/InstallManager.h"

#include "core/memory/Memory.h"
#include "engine/resources/InstallManagerImpl.h"

namespace QAN
{

InstallManager::InstallManager() : m_impl(new (MemoryId::mId_InstallManager) InstallManagerImpl()) {}

InstallManager::~InstallManager()
{
    deleteCategory(m_impl);
}

void InstallManager::initialise()
{
    if (m_impl)
        m_impl->initialise();
}

bool InstallManager::fileAvailable(const Path& path) const
{
    return !m_impl || m_impl->fileAvailable(path);
}

float InstallManager::installProgress(const Path& path) const
{
    // The 1.0 agrees with the true that fileAvailable gives in the same case.
    return m_impl ? m_impl->installProgress(path) : 1.0f;
}

void InstallManager::raiseInstallPriority(const Path& path)
{
    if (m_impl)
        m_impl->raiseInstallPriority(path);
}

void InstallManager::registerProgressObserver(const Path& path, InstallProgressObserverBase* observer,
                                              unsigned long param)
{
    if (m_impl)
        m_impl->registerProgressObserver(path, observer, param);
}

void InstallManager::unregisterProgressObserver(InstallProgressObserverBase* observer, unsigned long param)
{
    // Removes one entry matching both observer and param, so a pair registered twice needs two
    // calls.
    if (m_impl)
        m_impl->unregisterProgressObserver(observer, param);
}

void InstallManager::update()
{
    // Observers' complete callbacks run inside this call, on the caller's thread.
    if (m_impl)
        m_impl->update();
}

} // namespace QAN

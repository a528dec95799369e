#include "engine/resources/InstallManagerImpl.h"

#include "core/file/Path.h"
#include "engine/resources/InstallProgressObserverBase.h"

namespace QAN
{

void InstallManagerImpl::registerProgressObserver(const Path& path, InstallProgressObserverBase* observer,
                                                  unsigned long param)
{
    if (!observer)
        return;
    m_observers[path.getStringID().getId()].push_back(ObserverData{observer, param, true});
    m_needsUpdate = true;
}

void InstallManagerImpl::unregisterProgressObserver(InstallProgressObserverBase* observer, unsigned long param)
{
    for (auto it = m_observers.begin(); it != m_observers.end(); ++it)
    {
        vector<ObserverData>& entries = it->second;
        for (u32 i = 0; i < entries.size(); ++i)
        {
            if (entries[i].ob == observer && entries[i].param == param)
            {
                entries.removeAt(i);
                if (entries.empty())
                    m_observers.erase(it);
                return;
            }
        }
    }
}

void InstallManagerImpl::update()
{
    if (!m_needsUpdate)
        return;
    // Cleared first: an observer that registers from its callback is told
    // at the next update.
    m_needsUpdate = false;
    // Collected before calling out: an observer may unregister (or register)
    // from its callback, which would change the lists under the walk; one
    // unregistered meanwhile is not called.
    vector<ObserverData> toNotify;
    for (auto& element : m_observers)
    {
        for (ObserverData& entry : element.second)
        {
            if (entry.needsUpdate)
            {
                entry.needsUpdate = false;
                toNotify.push_back(entry);
            }
        }
    }
    for (const ObserverData& entry : toNotify)
        if (isRegistered(entry.ob, entry.param))
            entry.ob->complete(entry.param);
}

bool InstallManagerImpl::isRegistered(const InstallProgressObserverBase* observer, unsigned long param) const
{
    for (const auto& element : m_observers)
        for (const ObserverData& entry : element.second)
            if (entry.ob == observer && entry.param == param)
                return true;
    return false;
}

u32 InstallManagerImpl::getObserverCount() const
{
    u32 count = 0;
    for (const auto& element : m_observers)
        count += element.second.size();
    return count;
}

} // namespace QAN

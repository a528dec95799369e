/*
 * Gathers work for the world loader in five lists: worlds, actors and templates to load, worlds
 * and pickables to delete. Each add method stores an entry, then raises m_hasRequests. Whole
 * batches are combined in two ways: += copies another batch onto the end of this one, while =
 * drops this one's entries and takes over the other's lists.
 */
#include "engine/scene/WorldLogicLoaderRequest.h"

namespace QAN
{

void WorldLogicLoaderRequests::addWorldToLoad(const LoadWorldInfo& info)
{
    m_loadWorldRequestList.push_back(info);
    // Raised after the entry is stored; with release order, a thread that sees it through an
    // acquire load also sees the entry.
    m_hasRequests.store(true, std::memory_order_release);
}

void WorldLogicLoaderRequests::addActorToLoad(const SpawnActorInfo& info)
{
    m_loadActorRequestList.push_back(info);
    m_hasRequests.store(true, std::memory_order_release);
}

void WorldLogicLoaderRequests::addTemplateToLoad(TemplateLoadRequestBase* request)
{
    if (!request)
        return;
    m_loadTemplateRequestList.push_back(request);
    m_hasRequests.store(true, std::memory_order_release);
}

void WorldLogicLoaderRequests::addWorldToDelete(World* world)
{
    // A world destroyed twice would be freed twice.
    if (!world || m_deleteWorldRequestList.find(world) >= 0)
        return;
    m_deleteWorldRequestList.push_back(world);
    m_hasRequests.store(true, std::memory_order_release);
}

void WorldLogicLoaderRequests::addPickableToDelete(Pickable* pickable)
{
    // Null or already listed pointers are dropped silently, with the flag untouched.
    if (!pickable || m_deletePickableRequestList.find(pickable) >= 0)
        return;
    m_deletePickableRequestList.push_back(pickable);
    m_hasRequests.store(true, std::memory_order_release);
}

void WorldLogicLoaderRequests::clear()
{
    m_loadWorldRequestList.free();
    m_deleteWorldRequestList.free();
    m_loadActorRequestList.free();
    m_deletePickableRequestList.free();
    m_loadTemplateRequestList.free();
    m_hasRequests.store(false, std::memory_order_release);
}

namespace WorldLogicLoaderRequestImpl
{
// The result tells whether the source had entries, whatever the target already held.
template <typename T>
bool appendAll(vector<T>& to, const vector<T>& from)
{
    for (const T& entry : from)
        to.push_back(entry);
    return from.size() != 0;
}
} // namespace WorldLogicLoaderRequestImpl

WorldLogicLoaderRequests& WorldLogicLoaderRequests::operator+=(const WorldLogicLoaderRequests& other)
{
    using WorldLogicLoaderRequestImpl::appendAll;
    bool added = appendAll(m_loadWorldRequestList, other.m_loadWorldRequestList);
    // |= always evaluates its right side; a short-circuiting || would skip the remaining lists
    // once one had added something.
    added |= appendAll(m_deleteWorldRequestList, other.m_deleteWorldRequestList);
    added |= appendAll(m_loadActorRequestList, other.m_loadActorRequestList);
    added |= appendAll(m_deletePickableRequestList, other.m_deletePickableRequestList);
    added |= appendAll(m_loadTemplateRequestList, other.m_loadTemplateRequestList);
    // Merging an empty batch leaves the flag as it was.
    if (added)
        m_hasRequests.store(true, std::memory_order_release);
    return *this;
}

WorldLogicLoaderRequests& WorldLogicLoaderRequests::operator=(WorldLogicLoaderRequests& other)
{
    // Without this test, self-assignment would clear the very entries it should keep.
    if (&other == this)
        return *this;
    clear();
    // Swapping avoids copying entries and hands the emptied lists to the other object, hence the
    // non-const parameter.
    m_loadWorldRequestList.swap(other.m_loadWorldRequestList);
    m_deleteWorldRequestList.swap(other.m_deleteWorldRequestList);
    m_loadActorRequestList.swap(other.m_loadActorRequestList);
    m_deletePickableRequestList.swap(other.m_deletePickableRequestList);
    m_loadTemplateRequestList.swap(other.m_loadTemplateRequestList);
    m_hasRequests.store(other.hasRequests(), std::memory_order_release);
    return *this;
}

u32 WorldLogicLoaderRequests::getRequestCount() const
{
    return m_loadWorldRequestList.size() + m_deleteWorldRequestList.size() + m_loadActorRequestList.size() +
           m_deletePickableRequestList.size() + m_loadTemplateRequestList.size();
}

} // namespace QAN

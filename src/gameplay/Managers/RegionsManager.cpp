/*
 * Groups region actors by depth range, using linear searches over the ranges and their regions.
 * Adding creates a missing range entry, while removal needs only the actor.
 */
#include "gameplay/Managers/RegionsManager.h"

namespace QAN
{

void RegionsManager::addRegion(ObjectRef actor, const StringID& id, const DepthRange& range)
{
    DepthRangeData* entry = nullptr;
    for (DepthRangeData& data : m_depthRanges)
    {
        if (data.m_depthRange == range)
        {
            entry = &data;
            break;
        }
    }
    if (!entry)
    {
        // The reference is used before the vector can grow again, which could move the entries.
        DepthRangeData& added = m_depthRanges.emplace_back();
        added.m_depthRange = range;
        entry = &added;
    }
    RegionData region;
    region.m_ref = actor;
    region.m_id = id;
    entry->m_regions.push_back(region);
}

void RegionsManager::removeRegion(ObjectRef actor)
{
    for (DepthRangeData& data : m_depthRanges)
    {
        for (u32 i = 0; i < data.m_regions.size(); ++i)
        {
            if (data.m_regions[i].m_ref == actor)
            {
                // Removing the first of A, B, C leaves C, B; returning at once avoids stepping
                // past the moved region.
                data.m_regions.eraseNoOrder(i);
                return;
            }
        }
    }
}

} // namespace QAN

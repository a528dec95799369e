#pragma once

#include "core/Types.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "core/strings/StringID.h"
#include "engine/scene/N3dTree.h"

namespace QAN
{

// The actors acting as named regions (friezes whose configuration names a
// region), grouped by the depth range of their layer. Main thread only.
class RegionsManager
{
public:
    struct RegionData
    {
        ObjectRef m_ref;
        StringID m_id;
    };

    struct DepthRangeData
    {
        DepthRange m_depthRange;
        SafeArray<RegionData> m_regions;
    };

    // Appended to the first entry of an equal range (a new entry when there
    // is none); the same actor may be added more than once.
    void addRegion(ObjectRef actor, const StringID& id, const DepthRange& range);
    // Removes the actor's first registration, scanning ranges in order; the
    // entry's last region takes its place. Empty entries stay.
    void removeRegion(ObjectRef actor);

    u32 getDepthRangeCount() const { return m_depthRanges.size(); }
    const DepthRangeData& getDepthRangeAt(u32 index) const { return m_depthRanges[index]; }

private:
    vector<DepthRangeData> m_depthRanges;
};

} // namespace QAN

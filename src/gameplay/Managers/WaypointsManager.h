#pragma once

#include "core/container/list.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "core/strings/StringID.h"
#include "engine/scene/N3dTree.h"

namespace QAN
{

// Waypoints (actor, id) grouped by depth range. Nothing in the game adds
// any yet; the registry exists so that actors that define waypoints have a
// place to put them.
class WaypointsManager
{
public:
    struct WaypointData
    {
        ObjectRef m_actorRef;
        StringID m_id;
    };

    struct DepthRangeWaypoints
    {
        DepthRange m_depthRange;
        list<WaypointData> m_waypoints;
    };

    u32 getDepthRangeCount() const { return m_depthRanges.size(); }

private:
    vector<DepthRangeWaypoints> m_depthRanges;
};

} // namespace QAN

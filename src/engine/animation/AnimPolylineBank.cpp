/*
 * Saves, loads and binds a list of polylines; the name map follows the list in the archive and
 * holds indices into it.
 */
#include "engine/animation/AnimPolylineBank.h"

#include "core/archive/ArchiveMemory.h"

namespace QAN
{

namespace
{
constexpr u32 PolylineRecordMinBytes = 4 + 8 + 4 + 4 + 4; // points, name map, name, loop, type
} // namespace

bool AnimPolylineBank::serialize(ArchiveMemory& archive, int)
{
    return serializeAnimList(archive, m_PolylineList, PolylineRecordMinBytes,
                             [&](AnimPolyline& polyline) { return polyline.serialize(archive); })
           && m_NameToPolyline.serialize(archive) && !archive.hasError();
}

bool AnimPolylineBank::resolvePtr(AnimSkeleton* _skeleton)
{
    // resolvePtr stands on the left of the && so that it still runs after an earlier polyline has
    // failed.
    bool all = true;
    for (AnimPolyline& polyline : m_PolylineList)
        all = polyline.resolvePtr(_skeleton) && all;
    return all;
}

} // namespace QAN

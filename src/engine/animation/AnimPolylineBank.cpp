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
    u32 count = m_PolylineList.size();
    if (!archive.serializeCount(count, PolylineRecordMinBytes))
        return false;
    if (archive.isReading())
    {
        m_PolylineList.clear();
        m_PolylineList.resize(count);
    }
    for (AnimPolyline& polyline : m_PolylineList)
    {
        if (!polyline.serialize(archive))
            return false;
    }
    return m_NameToPolyline.serialize(archive) && !archive.hasError();
}

bool AnimPolylineBank::resolvePtr(AnimSkeleton* _skeleton)
{
    bool all = true;
    for (AnimPolyline& polyline : m_PolylineList)
        all = polyline.resolvePtr(_skeleton) && all;
    return all;
}

} // namespace QAN

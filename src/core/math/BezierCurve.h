#pragma once

#include "core/container/vector.h"
#include "core/math/BezierCurve4.h"
#include "core/math/vec3d.h"
#include "core/serializer/SerializerMacros.h"

namespace QAN
{

// 3D Bezier path through points, each with an absolute control point before
// (m_tanA) and after (m_tanB) it. Only the points are data; the owner calls
// buildEdges once they are loaded to measure the path.
class BezierCurve : public BezierCurve4<Vec3d>
{
public:
    struct Point
    {
        Vec3d m_pos{0.0f, 0.0f, 0.0f};
        Vec3d m_tanA{0.0f, 0.0f, 0.0f};
        Vec3d m_tanB{0.0f, 0.0f, 0.0f};

        // Under the editable-data mask 0xC3 only.
        QAN_DECLARE_SERIALIZE()
    };

    BezierCurve() = default;

    u32 getPointCount() const { return m_points.size(); }
    // The caller keeps i below the point count.
    const Point& getPointAt(u32 i) const { return m_points[i]; }

    // One edge per pair of consecutive points, each measured with
    // `sampleCount` chords.
    void buildEdges(u32 sampleCount);

    // The points, only under the editable-data mask 0xC3; the edges are
    // rebuilt by the owner, never stored.
    QAN_DECLARE_SERIALIZE()

    vector<Point> m_points;
};

} // namespace QAN

/*
 * Turns the corners of a fluid or string surface into sample counts, runs of polyline points,
 * stacked copies and boxes, and reads or writes the result as cooked data. Corners come first:
 * updateData derives the sample count from them, then lays the visual and collision runs that
 * fillPolyline hands out as points. Copies refer to quads by index, so the quad list is filled
 * before the copies are made. Reading follows the same order and checks those indices last, once
 * both lists are in.
 */
#include "engine/display/Frieze/DataFluid.h"

#include "core/serializer/CSerializerObject.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/physics/PolyLine.h"

#include <cmath>

namespace QAN
{

namespace DataFluidImpl
{
// A layer takes at least its numbers and two empty paths.
constexpr u32 kLayerMinBytes = 40;
// A quad takes at least its counts, numbers, processes' count, visual
// process and boxes.
constexpr u32 kEdgeFluidMinBytes = 3 * 4 + 8 + 4 + 4 + 4 + 16 + 12 + 8 + 4 + EdgeProcessData::s_cookedSize + 32;
// A level takes at least its index, data, transform, scale and layer count.
constexpr u32 kLevelMinBytes = 4 + EdgeData::s_cookedSize + 24 + 4 + 4;

// A counted vector whose count the bytes left must be able to carry.
template <typename T>
bool serializeCounted(CSerializerObject* serializer, vector<T>& v, u32 minBytes, u32 flags)
{
    u32 n = v.size();
    if (serializer->isReading())
    {
        if (!serializer->ReadArrayCount(nullptr, n, minBytes))
            return false;
        // Emptying before resizing gives fresh elements, so the fields a record does not store,
        // such as a quad's height samples, start at their defaults instead of keeping values from
        // before the read.
        v.clear();
        v.resize(n);
    }
    else if (!serializer->WriteArrayCount(nullptr, n))
        return false;
    for (u32 i = 0; i < n && !serializer->hasError(); ++i)
        v[i].Serialize(serializer, flags);
    return !serializer->hasError();
}

// A fixed array with its count: a count above the room is refused.
template <typename T>
void serializeFixed(CSerializerObject* serializer, u32& count, T* values, u32 room, u32 elementBytes,
                    const char* what)
{
    if (serializer->isReading())
    {
        if (!serializer->ReadArrayCount(nullptr, count, elementBytes))
            return;
        if (count > room)
        {
            serializer->failData(what);
            count = 0;
            return;
        }
    }
    else if (!serializer->WriteArrayCount(nullptr, count))
        return;
    for (u32 i = 0; i < count && !serializer->hasError(); ++i)
        serializer->Serialize(nullptr, values[i]);
}

bool serializeBool(CSerializerObject* serializer, bool& value)
{
    int v = value ? 1 : 0;
    serializer->Serialize(nullptr, v);
    if (serializer->isReading())
        value = v != 0;
    return value;
}
} // namespace DataFluidImpl

void serializeAABB(CSerializerObject* serializer, AABB& box)
{
    Vec2d min = box.getMin(), max = box.getMax();
    serializer->Serialize(nullptr, min);
    serializer->Serialize(nullptr, max);
    if (serializer->isReading())
        box = AABB(min, max);
}

// ---- processes

void EdgeProcessData::set(const Vec2d& start, const Vec2d& end, int count)
{
    // At least one step, which keeps the division below defined. From (0, 0) to (6, 0) in 3 steps
    // the step is (2, 0) and the normal (0, 1).
    m_count = count < 1 ? 1 : count;
    m_posStart = start;
    m_posEnd = end;
    m_posOffset = (end - start) * (1.f / f32(m_count));
    const f32 sq = m_posOffset.sqrnorm();
    // A zero normal means that heights later added along it leave the points where they are, while
    // dividing by a length near 0 would throw them far off.
    if (sq <= 1e-10f)
        m_normal = Vec2d(0.f, 0.f);
    else
        m_normal = Vec2d(-m_posOffset.m_y, m_posOffset.m_x) * (1.f / std::sqrt(sq));
}

// The order of the fields is the format and their sizes must add up to s_cookedSize: three ints,
// three vectors, the count and the normal make 12 + 24 + 4 + 8 = 48 bytes.
void EdgeProcessData::Serialize(CSerializerObject* serializer, u32)
{
    // The count follows the step in cooked data.
    serializer->Serialize(nullptr, m_id);
    serializer->Serialize(nullptr, m_indexStart);
    serializer->Serialize(nullptr, m_indexEnd);
    serializer->Serialize(nullptr, m_posStart);
    serializer->Serialize(nullptr, m_posEnd);
    serializer->Serialize(nullptr, m_posOffset);
    serializer->Serialize(nullptr, m_count);
    serializer->Serialize(nullptr, m_normal);
}

void EdgeData::Serialize(CSerializerObject* serializer, u32)
{
    serializer->Serialize(nullptr, m_level);
    serializer->Serialize(nullptr, m_pos);
    serializer->Serialize(nullptr, m_way);
    serializer->Serialize(nullptr, m_cutUV);
    serializer->Serialize(nullptr, m_heightScale);
    serializer->Serialize(nullptr, m_heightScaleTotal);
    serializer->Serialize(nullptr, m_heightPos);
    serializer->Serialize(nullptr, m_posZ);
}

// ---- quads

EdgeFluid::EdgeFluid()
{
    for (u32 i = 0; i < CornerCount; ++i)
        m_pos[i] = m_uv[i] = Vec2d(0.f, 0.f);
    m_collisionProcesses.resize(2);
    // computeAABB grows the local box without resetting it first, so the box has to start out
    // invalid rather than as a point at the origin.
    m_localAABB.invalidate();
    m_worldAABB.invalidate();
}

// Sampling has to be current before the runs are laid, because their step count comes from
// m_lastIndex; a call without Update_Sampling builds on the value stored earlier.
void EdgeFluid::updateData(const FriseConfig* config, u32 flags)
{
    if (!config)
        return;
    const FluidConfig& fluid = config->m_fluid;
    if (flags & Update_Sampling)
    {
        m_localNorm = std::sqrt((m_pos[2] - m_pos[0]).sqrnorm());
        const f32 width = fluid.m_unityWidth;
        // A base line of length 10 with a width of 0.3 needs 33.3 segments, rounded up to 34; a
        // width of 0 or less asks for the maximum of 128.
        const f32 steps = width > 0.f ? std::ceil(m_localNorm / width) : f32(SegmentMax);
        // Also a NaN length or width ends as one of the bounds.
        m_lastIndex = steps >= f32(SegmentMax) ? SegmentMax : steps >= 1.f ? u32(steps) : 1u;
        // The mesh takes the first of 8, 16, 32, 64 and 128 that is not below m_lastIndex, so 34
        // segments give 64.
        m_meshLevel = 8;
        while (m_meshLevel < m_lastIndex)
            m_meshLevel *= 2;
    }
    // Whole division: 34 segments at 4 per polyline step give 8 steps. A multiplier above
    // m_lastIndex gives 0, which EdgeProcessData::set raises to 1.
    const int count = int(m_lastIndex / std::max(fluid.m_polylineUnityMult, 1u));
    // An offset of 0 follows the base line and 1 the top line. Running backwards swaps the ends,
    // which also turns the normal to the other side.
    auto along = [this](f32 offset, EdgeProcessData& process, bool backwards, int steps) {
        const Vec2d start = m_pos[0] + (m_pos[1] - m_pos[0]) * offset;
        const Vec2d end = m_pos[2] + (m_pos[3] - m_pos[2]) * offset;
        if (backwards)
            process.set(end, start, steps);
        else
            process.set(start, end, steps);
    };
    if (flags & Update_Visual)
        along(config->m_visualOffset, m_visualProcess, false, count);
    if (flags & Update_Collision)
    {
        // Cooked data may have brought fewer than two runs, and the code below indexes up to the
        // second.
        if (m_collisionProcesses.size() < 2)
            m_collisionProcesses.resize(2);
        const f32 offset = config->m_collisionFrieze.m_offset;
        along(offset, m_collisionProcesses[0], false, count);
        if (config->m_methode == 7)
            along(offset, m_collisionProcesses[1], true, count);
    }
}

void EdgeFluid::fillPolyline(PolyPointList& list, u32 flags, u32 index) const
{
    // The visual run wins when both flags are given; with neither flag, or an index past the
    // collision runs, the list stays untouched.
    const EdgeProcessData* process = nullptr;
    if (flags & Update_Visual)
        process = &m_visualProcess;
    else if ((flags & Update_Collision) && index < m_collisionProcesses.size())
        process = &m_collisionProcesses[index];
    if (!process)
        return;
    // Eight steps give the points 0 to 6, and a collision run then closes with its end point, 8
    // points together. A single step still yields the start.
    const int n = process->m_count - 1 > 1 ? process->m_count - 1 : 1;
    for (int i = 0; i < n; ++i)
        list.addPoint(process->m_posStart + process->m_posOffset * f32(i), -1);
    if (!(flags & Update_Visual))
        list.addPoint(process->m_posEnd, -1);
}

// Height samples, colour and game material maps and the blend switch are not stored; after a read
// they are empty or off until the simulation fills them on its first frame.
void EdgeFluid::Serialize(CSerializerObject* serializer, u32 flags)
{
    using namespace DataFluidImpl;
    serializeFixed(serializer, m_posCount, m_pos, CornerCount, 8, "fluid quad with more than four corners");
    serializeFixed(serializer, m_uvCount, m_uv, CornerCount, 8, "fluid quad with more than four UVs");
    serializeFixed(serializer, m_colorCount, m_colors, ColorCount, 4, "fluid quad with more than twelve colours");
    serializer->Serialize(nullptr, m_uvAnimTrans);
    serializer->Serialize(nullptr, m_meshLevel);
    serializer->Serialize(nullptr, m_depth);
    serializer->Serialize(nullptr, m_lastIndex);
    serializer->Serialize(nullptr, m_localNorm);
    serializer->Serialize(nullptr, m_worldNorm);
    serializer->Serialize(nullptr, m_worldHeight);
    serializer->Serialize(nullptr, m_worldAngle);
    serializer->Serialize(nullptr, m_delta);
    serializer->Serialize(nullptr, m_deltaUV);
    serializeCounted(serializer, m_collisionProcesses, EdgeProcessData::s_cookedSize, flags);
    m_visualProcess.Serialize(serializer, flags);
    serializeAABB(serializer, m_localAABB);
    serializeAABB(serializer, m_worldAABB);
    // The simulation divides by m_lastIndex and reads the sample before it, so 0 cannot pass, and
    // its sample lists end at index 128.
    if (serializer->isReading() && !serializer->hasError())
    {
        // Sample counts outside what the surface can hold are damage.
        if (m_lastIndex < 1 || m_lastIndex > SegmentMax || m_posCount != CornerCount || m_uvCount != CornerCount)
            serializer->failData("fluid quad with a bad corner or sample count");
    }
}

// The quad index is taken as it comes, since a level cannot see the quad list;
// DataFluid::Serialize checks it after the read.
void EdgeFluidLevel::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->Serialize(nullptr, m_idEdgeFluid);
    m_data.Serialize(serializer, flags);
    serializer->Serialize(nullptr, m_xf.m_rot.m_col1);
    serializer->Serialize(nullptr, m_xf.m_rot.m_col2);
    serializer->Serialize(nullptr, m_xf.m_pos);
    serializer->Serialize(nullptr, m_scale);
    DataFluidImpl::serializeCounted(serializer, m_layerInfos, DataFluidImpl::kLayerMinBytes, flags);
}

// ---- surface

void DataFluid::setFrieze(Frise* frieze)
{
    if (!frieze)
        return;
    m_frieze = frieze->getRef();
    m_owner = frieze;
}

// Scales rise toward the main copy and fall after it. Two back copies and one front copy give 1/3,
// 2/3, 1, 1/2 at positions -0.5, -0.25, 0 and 0.25. The list starts empty again, so perpendicular
// copies have to be added after this call.
void DataFluid::computeEdgeFluidLevels(u32 levelsFront, u32 levelsBack, bool cutUV)
{
    m_edgeFluidListLevels.clear();
    const u32 copies = levelsFront + levelsBack + 1;
    vector<f32> scales;
    scales.reserve(copies);
    for (u32 k = 1; k <= levelsBack; ++k)
        scales.push_back(f32(k) / f32(levelsBack + 1));
    scales.push_back(1.f);
    for (u32 k = levelsFront; k >= 1; --k)
        scales.push_back(f32(k) / f32(levelsFront + 1));
    m_edgeFluidListLevels.reserve(m_edgeFluidList.size() * copies);
    for (u32 i = 0; i < m_edgeFluidList.size(); ++i)
        for (u32 k = 0; k < copies; ++k)
        {
            EdgeFluidLevel level;
            level.m_idEdgeFluid = i;
            level.m_data.m_level = scales[k];
            level.m_data.m_pos = (f32(k) - f32(levelsBack)) / f32(copies);
            level.m_data.m_cutUV = cutUV ? 1 : 0;
            level.m_xf.m_rot.setIdentity();
            level.m_xf.m_pos = Vec2d(0.f, 0.f);
            level.m_layerInfos = m_layerInfos;
            m_edgeFluidListLevels.push_back(level);
        }
}

void DataFluid::addEdgeFluidLevelPerpendicular(int way, f32 heightScale, f32 heightScaleTotal, f32 heightPos,
                                               f32 posZ, f32 pos)
{
    for (u32 i = 0; i < m_edgeFluidList.size(); ++i)
    {
        EdgeFluidLevel level;
        level.m_idEdgeFluid = i;
        level.m_data.m_level = 1.f;
        level.m_data.m_pos = pos;
        level.m_data.m_way = way;
        level.m_data.m_cutUV = 1;
        level.m_data.m_heightScale = heightScale;
        level.m_data.m_heightScaleTotal = heightScaleTotal;
        level.m_data.m_heightPos = heightPos;
        level.m_data.m_posZ = posZ;
        level.m_xf.m_rot.setIdentity();
        level.m_xf.m_pos = Vec2d(0.f, 0.f);
        level.m_layerInfos = m_layerInfos;
        m_edgeFluidListLevels.push_back(level);
    }
}

void DataFluid::computeAABB(AABB& box)
{
    const Frise* frieze = getFrieze();
    const FriseConfig* config = frieze ? frieze->getConfig() : nullptr;
    if (!config || m_edgeFluidList.empty())
        return;
    const FluidConfig& fluid = config->m_fluid;
    box = AABB(m_edgeFluidList[0].m_pos[0]);
    for (EdgeFluid& e : m_edgeFluidList)
    {
        // The surface moves between its height limits above the base line.
        for (u32 side = 0; side < 2; ++side)
        {
            const Vec2d& base = e.m_pos[2 * side];
            const Vec2d& top = e.m_pos[2 * side + 1];
            // Heights are fractions of the thickness. With base 0, top 2 and limits -0.5 and 0.5,
            // the box reaches from -1 to 3, as the upper limit counts from the top line.
            e.m_localAABB.grow(base + (top - base) * fluid.m_targetMinHeight);
            e.m_localAABB.grow(top + (top - base) * fluid.m_targetMaxHeight);
        }
        for (const Vec2d& p : e.m_pos)
        {
            e.m_localAABB.grow(p);
            box.grow(p);
        }
    }
}

bool DataFluid::linkLevels() const
{
    for (const EdgeFluidLevel& level : m_edgeFluidListLevels)
        if (level.m_idEdgeFluid >= m_edgeFluidList.size())
            return false;
    return true;
}

EdgeFluid* DataFluid::getLevelEdge(const EdgeFluidLevel& level)
{
    return level.m_idEdgeFluid < m_edgeFluidList.size() ? &m_edgeFluidList[level.m_idEdgeFluid] : nullptr;
}

DataFluid::~DataFluid()
{
    // The shaper lists hold counted raw pointers, so clearing them without this release would leak
    // the shapers.
    deleteFluidShapers();
    m_drawDataList.clear();
    m_contactActorsInfo.clear();
    m_stringWaveGenerators.clear();
    clear();
}

void DataFluid::clear()
{
    // Levels go before the quads they index, so no level is left naming a missing quad.
    m_edgeFluidListLevels.clear();
    m_edgeFluidList.clear();
}

void DataFluid::resetAllLayerSettings()
{
    for (FluidFriseLayer& layer : m_layerInfos)
        layer.m_collisionHeightMultiplier = 1.f;
}

void DataFluid::Serialize(CSerializerObject* serializer, u32 flags)
{
    using namespace DataFluidImpl;
    if (!serializer->meetsConditionFlags(flags, CSerializerObject::Condition_BinaryData))
        return;
    if (!serializeCounted(serializer, m_edgeFluidList, kEdgeFluidMinBytes, flags))
        return;
    if (!serializeCounted(serializer, m_edgeFluidListLevels, kLevelMinBytes, flags))
        return;
    serializeBool(serializer, m_isCushion);
    serializer->Serialize(nullptr, m_weightMultiplier);
    serializeCounted(serializer, m_layerInfos, kLayerMinBytes, flags);
    // The indices can be checked only here, once the quads and the levels are both known.
    if (serializer->isReading() && !serializer->hasError() && !linkLevels())
        serializer->failData("fluid level names a fluid quad that is not there");
}

} // namespace QAN

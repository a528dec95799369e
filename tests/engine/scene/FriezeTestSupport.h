#pragma once

// A frieze for build tests: given its configuration and points, with the
// build context the pipeline starts from, so single build steps can run.

#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/display/Frieze/DataFluid.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/display/Frieze/FriseConfig.h"

#include <gtest/gtest.h>
#include <vector>

namespace QANSceneTest
{

class PointsFrieze : public QAN::Frise
{
public:
    explicit PointsFrieze(const QAN::FriseConfig* config) { m_templatePickable = config; }

    // The points (closed by the first again when looping) and a fresh build
    // context.
    void setPoints(const std::vector<QAN::Vec2d>& points, bool loop)
    {
        for (const QAN::Vec2d& p : points)
            m_pointsList.addPoint(p, -1);
        if (loop)
            m_pointsList.addPoint(points[0], -1);
        m_pointsList.setLoop(loop ? 1 : 0);
        m_pointsList.checkLoop();
        m_pointsList.executeRecomputeData();
        begin();
    }
    void begin()
    {
        initDatas(getConfig(), int(getConfig()->m_textureConfigs.size()), 0);
        checkDataConsistency(getConfig());
    }
};

// A texture setup on the numbered cells, named friendly.
inline QAN::FriseTextureConfig namedTexture(const char* friendly)
{
    QAN::FriseTextureConfig tex;
    tex.m_friendly = QAN::StringID(friendly);
    tex.m_gfxMaterial.m_texPathSet.m_texturePath[QAN::TEXSET_ID_DIFFUSE].set(QAN::Path("world/demo/cells.tga"));
    return tex;
}

// The signed area of a point list taken as closed (counter-clockwise
// positive).
inline f32 signedArea(const QAN::PolyPointList& list)
{
    f32 a = 0.f;
    const u32 n = list.getPosCount();
    for (u32 i = 0; i < n; ++i)
    {
        const QAN::Vec2d& p = list.getPosAt(i);
        const QAN::Vec2d& q = list.getPosAt((i + 1) % n);
        a += p.m_x * q.m_y - q.m_x * p.m_y;
    }
    return 0.5f * a;
}

// A frieze's cooked form written, then read into another as a map load
// reads it; false when either side failed.
inline bool copyCooked(QAN::Frise& from, QAN::Frise& into)
{
    QAN::ArchiveMemory archive;
    QAN::CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    from.Serialize(&writer, QAN::CSerializerObject::Flags_ArchiveCopy);
    if (writer.hasError())
        return false;
    QAN::ArchiveMemory in(archive.getData(), archive.getSize());
    QAN::CSerializerObjectBinary reader;
    reader.Init(&in, 0);
    into.Serialize(&reader, QAN::CSerializerObject::Flags_Template);
    return !reader.hasError();
}

// A water or string frieze built whole, or in steps with a hook between the
// edge list and the quads.
class FluidFrieze : public PointsFrieze
{
public:
    using PointsFrieze::PointsFrieze;

    // The whole build of the method, or its steps with a hook between the
    // edge list and the quads.
    template <typename Hook>
    void build(Hook&& hook)
    {
        m_edges.clear();
        m_runs.clear();
        m_meshBuildData.m_staticIndexList.resize(getConfig()->m_textureConfigs.size());
        copyEdgeFromPolyline(m_edges);
        m_pRecomputeData->m_texRatio = 0.25f;
        buildEdgeList(m_edges, 1);
        hook(m_edges);
        ASSERT_TRUE(buildEdgeRunList_InFluid(m_edges, m_runs));
        ASSERT_TRUE(setEdgeRunListCoeffUv(m_edges, m_runs));
        initDataFluid();
        buildEdgeFluidList(m_edges, m_runs);
    }
    void build()
    {
        m_edges.clear();
        m_runs.clear();
        m_meshBuildData.m_staticIndexList.resize(getConfig()->m_textureConfigs.size());
        if (getConfig()->m_methode == 7)
            buildFrieze_InString(m_edges, m_runs);
        else
            buildFrieze_InFluid(m_edges, m_runs);
    }
    bool hasFluid() const { return m_pMeshFluidData != nullptr; }
    const QAN::vector<QAN::EdgeFluid>& quads() const { return m_pMeshFluidData->m_data.m_edgeFluidList; }
    QAN::DataFluid& data() { return m_pMeshFluidData->m_data; }

    QAN::vector<edgeFrieze> m_edges;
    QAN::vector<edgeRun> m_runs;
};

} // namespace QANSceneTest

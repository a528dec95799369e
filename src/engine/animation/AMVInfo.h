#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/SIMD/SIMD_Float4_Software.h"
#include "core/math/transform.h"
#include "engine/animation/AMVRenderData.h"
#include "engine/display/Primitives/QAN_Mesh.h"

namespace QAN
{

class AnimMeshVertex;
class JobUpdateAMV;
struct SingleAnimDataRuntime;
struct VertexPCT;

// One request inside a batch: its instances (owned by the requester until
// the frame's vertices are filled), placement and colour factor. The
// sequence number of the request orders elements and makes the batch's depth
// bias, so frames repeat from run to run.
struct AMVInfoElement
{
    SIMDSoftware::simd::Float4 m_colorFactor;
    const AnimMeshVertex* m_pAnimMeshVertex = nullptr;
    const SingleAnimDataRuntime* m_animListBegin = nullptr;
    const SingleAnimDataRuntime* m_animListEnd = nullptr;
    Transform3d m_transform;
    u32 m_sequence = 0;
};

// One chunk of a batch: at most MaxChunkVertices vertices, one mesh element.
struct AMVMeshEmelementInfo
{
    u32 m_elementStart = 0;
    u32 m_animStart = 0;
    u32 m_meshCount = 0;
    u32 m_meshStart = 0;
};

// One batch of baked-mesh instances drawn as one mesh.
class AMVInfo
{
public:
    static constexpr u32 MaxChunkVertices = 1365;

    // Cuts the batch into chunks, sizes the vertex buffer, locks it and has
    // the scheduler fill each chunk.
    void computeMeshListJobbed();
    // Fills one chunk into the locked buffer.
    void fillChunk(u32 chunk);
    // Vertices an instance writes: 4 per patch of its frame, none for an
    // animation out of range or without frames.
    static u32 instanceVertexCount(const AnimMeshVertex& mesh, const SingleAnimDataRuntime& instance);

    AMVRenderData m_baseData;
    vector<AMVInfoElement> m_elementList;
    f32 m_epsilon = 0.f;
    QAN_Mesh m_mesh;
    u32 m_meshBufferSize = 0;
    vector<AMVMeshEmelementInfo> m_meshElmentCount;
    VertexPCT* m_lockedPtr = nullptr;
    vector<JobUpdateAMV*> m_jobList;
};

} // namespace QAN

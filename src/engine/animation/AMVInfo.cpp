/*
 * Turns a batch of animated mesh instances into one dynamic vertex buffer, drawn as quads.
 * computeMeshListJobbed first cuts the instances into chunks, then sizes and locks the buffer, and
 * last gives each chunk a mesh element and a job. fillChunk walks the same instances again from
 * the chunk's recorded start and writes its own range of the locked buffer, so chunks can be
 * filled independently. Both passes rely on instanceVertexCount giving the same answer, so
 * elements and instances must not change until the jobs are done.
 */
#include "engine/animation/AMVInfo.h"

#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/animation/AnimMeshVertex.h"
#include "engine/animation/JobUpdateAMV.h"
#include "engine/animation/SingleAnimDataRuntime.h"
#include "engine/display/VertexFormats.h"
#include "engine/scheduler/Scheduler.h"

namespace QAN
{

namespace
{
// The depth bias step per request: 1e-9.
constexpr f32 BiasStep = 1e-9f;

QAN_IndexBuffer* quadIndexBuffer()
{
    GFXAdapter* adapter = GFXAdapter::getptr();
    if (!adapter)
        return nullptr;
    u32 columns = 1, rows = 1;
    return adapter->getPatchGridIndexBuffer(columns, rows);
}
} // namespace

u32 AMVInfo::instanceVertexCount(const AnimMeshVertex& mesh, const SingleAnimDataRuntime& instance)
{
    if (instance.m_anim >= mesh.getAnimCount())
        return 0;
    const vector<FrameMeshInfo>& frames = mesh.m_frameIndexToMeshDataByAnim[instance.m_anim];
    if (frames.empty())
        return 0;
    // The frame number wraps: with 10 frames, frame 23 uses entry 3.
    return 4 * frames[instance.m_frame % frames.size()].m_nbPatchs;
}

void AMVInfo::computeMeshListJobbed()
{
    QAN_IndexBuffer* indices = quadIndexBuffer();
    if (m_meshBufferSize == 0)
    {
        m_meshBufferSize = MaxChunkVertices;
        m_mesh.initStaticIndexMesh(VertexFormat_PCT, indices, MaxChunkVertices, vbLockType_dynDiscard);
    }
    m_epsilon = 0.f;
    m_meshElmentCount.clear();
    // There is at least one chunk from the start, so back() below is valid; an empty batch ends
    // with one element of zero vertices.
    m_meshElmentCount.push_back(AMVMeshEmelementInfo());
    u32 total = 0;
    for (u32 e = 0; e < m_elementList.size(); ++e)
    {
        const AMVInfoElement& element = m_elementList[e];
        // Only the low 16 bits count, which bounds what one request adds. Sequences 3 and 5
        // together give 8e-9.
        m_epsilon += BiasStep * f32(element.m_sequence & 0xFFFFu);
        u32 index = 0;
        for (const SingleAnimDataRuntime* it = element.m_animListBegin; it != element.m_animListEnd; ++it, ++index)
        {
            // The cooked data refuses frames over a chunk, so a fresh chunk
            // always takes the instance.
            const u32 n = instanceVertexCount(*element.m_pAnimMeshVertex, *it);
            AMVMeshEmelementInfo& chunk = m_meshElmentCount.back();
            // An instance is never split. With 1360 vertices in the chunk and 8 more to come, 1368
            // exceeds 1365, so a new chunk starts at this instance.
            if (chunk.m_meshCount + n > MaxChunkVertices)
            {
                AMVMeshEmelementInfo next;
                next.m_elementStart = e;
                next.m_animStart = index;
                next.m_meshStart = total;
                m_meshElmentCount.push_back(next);
            }
            // Fetched again through back(), because the push above may have added a chunk and
            // moved the vector's storage.
            m_meshElmentCount.back().m_meshCount += n;
            total += n;
        }
    }
    if (m_meshBufferSize < total)
    {
        // Grows in whole chunks and never shrinks: a total of 3000 takes a buffer of 1365 up to
        // 4095.
        while (m_meshBufferSize < total)
            m_meshBufferSize += MaxChunkVertices;
        m_mesh.removeVertexBuffer(0);
        m_mesh.createVertexBuffer(m_meshBufferSize, VertexFormat_PCT, sizeof(VertexPCT), vbLockType_dynDiscard,
                                  VB_T_MESH);
    }
    if (m_mesh.m_vtxBufferBuffered[0] && m_mesh.m_vtxBufferBuffered[1])
    {
        // With two buffers present, each call switches to the other one, so this frame's writes
        // don't go to the buffer filled last time.
        m_mesh.m_userBuffer = (m_mesh.m_userBuffer + 1) & 1;
        m_mesh.m_vtxBuffer = m_mesh.m_vtxBufferBuffered[m_mesh.m_userBuffer];
    }
    void* locked = nullptr;
    m_mesh.LockVertexBuffer(&locked);
    // The buffer is still locked on return, since queued jobs may be writing through this pointer.
    m_lockedPtr = static_cast<VertexPCT*>(locked);

    // Jobs are kept between calls and reused by index; the list only grows.
    while (m_jobList.size() < m_meshElmentCount.size())
        m_jobList.push_back(new (MemoryId::mId_Animation) JobUpdateAMV());
    m_mesh.clearMeshElementList();
    Scheduler* scheduler = Scheduler::getptr();
    for (u32 i = 0; i < m_meshElmentCount.size(); ++i)
    {
        const AMVMeshEmelementInfo& chunk = m_meshElmentCount[i];
        const u32 at = m_mesh.addElement(0);
        QAN_MeshElement& element = m_mesh.getMeshElement(at);
        element.m_indexBuffer = indices;
        element.m_startVertex = chunk.m_meshStart;
        // Each quad has 4 vertices and 6 indices, so 1364 vertices need 2046 indices.
        element.m_count = chunk.m_meshCount * 6 / 4;
        JobUpdateAMV* job = m_jobList[i];
        job->m_context.m_pAMVInfo = this;
        job->m_context.m_index = i;
        // The chunk list is complete by now, so a job may start at once and look up its chunk by
        // index. Without a scheduler the job runs here, before the next element is added.
        if (scheduler)
            scheduler->pushJob(job);
        else
            job->execute(0);
    }
}

void AMVInfo::fillChunk(u32 chunkIndex)
{
    if (!m_lockedPtr || chunkIndex >= m_meshElmentCount.size())
        return;
    const AMVMeshEmelementInfo& chunk = m_meshElmentCount[chunkIndex];
    VertexPCT* out = m_lockedPtr + chunk.m_meshStart;
    u32 written = 0;
    for (u32 e = chunk.m_elementStart; e < m_elementList.size() && written < chunk.m_meshCount; ++e)
    {
        const AMVInfoElement& element = m_elementList[e];
        const SingleAnimDataRuntime* it = element.m_animListBegin;
        // The instance offset applies only to the chunk's first element; later elements are read
        // from their beginning.
        if (e == chunk.m_elementStart)
            it += chunk.m_animStart;
        for (; it < element.m_animListEnd && written < chunk.m_meshCount; ++it)
        {
            const u32 n = instanceVertexCount(*element.m_pAnimMeshVertex, *it);
            element.m_pAnimMeshVertex->fillVertexPCT(out, *it, element.m_transform, element.m_colorFactor);
            // Advances by the counted size, which must equal what fillVertexPCT wrote, or later
            // instances would land in the wrong place.
            out += n;
            written += n;
        }
    }
}

} // namespace QAN

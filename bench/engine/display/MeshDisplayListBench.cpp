// One frame of 500 static mesh elements drawn through the back end's
// display-list cache (each element's index stream recorded once, then
// replayed) against the same elements with their indices streamed directly
// every frame. The ratio cached / direct prints.

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "engine/AdaptersInterfaces/VertexBuffer.h"
#include "engine/display/Primitives/QAN_Mesh.h"
#include "engine/display/VertexFormats.h"
#include "platform/gx/gx.h"
#include "common/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using namespace QAN;

constexpr u32 ElementCount = 500;
constexpr u32 IndicesPerElement = 60;
constexpr u32 VerticesPerElement = 24;

// Set by the direct benchmark, which is registered first. While it is zero the cached benchmark
// reports no ratio.
double s_directSeconds = 0.0;

// 500 elements, each with its own index buffer over its own vertices: small
// triangles spread over the frame, so rasterising stays a small share.
struct StaticScene
{
    // Fills one shared vertex buffer, then gives each element an index buffer that refers to its
    // own 24 vertices. The adapter is kept by reference and used again in the destructor, so it
    // must outlive the scene.
    explicit StaticScene(GFXAdapter_WII& adapter) : m_adapter(adapter)
    {
        std::vector<VertexPCT> vertices(ElementCount * VerticesPerElement);
        for (u32 i = 0; i < vertices.size(); ++i)
        {
            // The remainders keep x at 621 or less and y at 440 or less. Vertices 0, 1 and 2 land
            // on (0, 0), (8, 13) and (16, 26).
            const f32 x = f32((i * 7) % 620) + f32(i % 3);
            const f32 y = f32((i * 13) % 440) + f32((i / 3) % 2);
            vertices[i].m_pos = Vec3d(x, y, 0.0f);
            vertices[i].m_color = 0x80A0C0FFu;
        }
        m_vb.m_vertexFormat = 7;
        m_vb.m_structVertexSize = sizeof(VertexPCT);
        m_vb.m_nVertex = u32(vertices.size());
        m_vb.m_size = u32(vertices.size() * sizeof(VertexPCT));
        adapter.createVertexBuffer(&m_vb);
        std::memcpy(m_vb.mp_VertexBuffer, vertices.data(), m_vb.m_size);
        m_mesh.m_vtxBuffer = &m_vb;
        for (u32 e = 0; e < ElementCount; ++e)
        {
            // Each buffer is held through a pointer because the elements store its address, which
            // must not change when the vector grows.
            m_indices.push_back(std::make_unique<QAN_IndexBuffer>());
            QAN_IndexBuffer& ib = *m_indices.back();
            ib.m_nIndices = IndicesPerElement;
            adapter.createIndexBuffer(&ib);
            // Steps of 5 modulo 24 reach all 24 vertices before repeating, as 5 and 24 share no
            // factor. Element 2 starts with 48, 53, 58, 63, 68, 49. The largest index is 499 * 24
            // + 23 = 11999, which fits in a u16; raising the counts must keep it under 65536.
            u16* out = static_cast<u16*>(ib.mp_IndexBuffer);
            for (u32 i = 0; i < IndicesPerElement; ++i)
                out[i] = u16(e * VerticesPerElement + (i * 5) % VerticesPerElement);
            QAN_MeshElement element;
            element.m_indexBuffer = &ib;
            element.m_count = IndicesPerElement;
            m_elements.push_back(element);
        }
    }
    // Hands back through the adapter what the constructor created with it. In both benchmarks the
    // scene is declared after the adapter and is therefore destroyed first.
    ~StaticScene()
    {
        for (auto& ib : m_indices)
            m_adapter.releaseIndexBuffer(ib.get());
        m_adapter.releaseVertexBuffer(&m_vb);
    }

    GFXAdapter_WII& m_adapter;
    QAN_VertexBuffer m_vb;
    QAN_Mesh m_mesh;
    std::vector<std::unique_ptr<QAN_IndexBuffer>> m_indices;
    std::vector<QAN_MeshElement> m_elements;
};

void BM_MeshElementsDirectIndices(benchmark::State& state)
{
    gx::init();
    GFXAdapter_WII adapter;
    StaticScene scene(adapter);
    adapter.setTev(GFXAdapter_WII::TEV_C);
    s_directSeconds = qkbench::timed(state, [&] {
        // Bound once per frame here, while the cached path passes the vertex buffer along with
        // each element.
        adapter.setVertexBuffer(&scene.m_vb);
        for (const QAN_MeshElement& element : scene.m_elements)
        {
            // Repeated before every draw, so the direct figure includes this cost 500 times a
            // frame.
            adapter.finalizeTevSetting();
            adapter.drawIndexedVertexBuffer_internal(GFX_TRIANGLES, &scene.m_vb, element.m_indexBuffer,
                                                     element.m_count);
        }
    });
}
BENCHMARK(BM_MeshElementsDirectIndices);

void BM_MeshElementsCachedLists(benchmark::State& state)
{
    gx::init();
    GFXAdapter_WII adapter;
    StaticScene scene(adapter);
    adapter.setTev(GFXAdapter_WII::TEV_C);
    const double seconds = qkbench::timed(state, [&] {
        for (const QAN_MeshElement& element : scene.m_elements)
            adapter.drawMeshElement(scene.m_mesh, &scene.m_vb, element);
    });
    // Done while the scene still owns its index buffers, from which the lists were recorded; they
    // are released when the function returns.
    adapter.releaseDisplayLists();
    if (s_directSeconds > 0.0)
    {
        state.counters["ratio"] = seconds / s_directSeconds;
        std::printf("500 static mesh elements, cached lists / direct index streaming: %.2f\n",
                    seconds / s_directSeconds);
    }
}
BENCHMARK(BM_MeshElementsCachedLists);

} // namespace

// One frame in which 100 render boxes change size: each rebuilds its
// nine-part mesh from the frame texture's atlas (with an edge repeated) and
// its shadow. The counter gives the frame's cost as a share of a 60 Hz
// frame (16.67 ms).

#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/VertexBuffer.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/display/Texture.h"
#include "engine/display/UVAtlas.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/WorldManager.h"
#include "gameplay/Components/UI/RenderBoxComponent.h"
#include "gameplay/Components/UI/RenderBoxComponent_Template.h"

#include "common/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Times frames in which a set of UI boxes all change width, with plain memory standing in for the
// graphics device. The scene object sets up ids, worlds, one texture cut into nine tiles and one
// actor per box, then keeps a list of the box components it found. A frame walks that list and
// sets a new size on each. The benchmark checks that a box was built before it times anything, and
// divides the seconds per frame by a sixtieth of a second.
constexpr int kBoxes = 100;

// Buffers in host memory, as a device would hold them.
class HostBufferAdapter : public GFXAdapter
{
public:
    const char* getRenderName() override { return "bench"; }
    void createVertexBuffer(QAN_VertexBuffer* vb) override { vb->mp_VertexBuffer = block(vb->m_size); }
    // Releasing clears the pointer alone; the bytes stay in m_blocks until the adapter is
    // destroyed.
    void releaseVertexBuffer(QAN_VertexBuffer* vb) override { vb->mp_VertexBuffer = nullptr; }
    // Room for two bytes an index, so 54 indices take 108 bytes.
    void createIndexBuffer(QAN_IndexBuffer* ib) override { ib->mp_IndexBuffer = block(ib->m_nIndices * 2); }
    void releaseIndexBuffer(QAN_IndexBuffer* ib) override { ib->mp_IndexBuffer = nullptr; }
    void LockIndexBuffer(QAN_IndexBuffer* ib, void** data) override { *data = ib->mp_IndexBuffer; }
    // The offset counts bytes from the start of the block; the last two arguments are ignored.
    void LockVertexBuffer(QAN_VertexBuffer* vb, void** data, u32 offset, u32, u32) override
    {
        *data = static_cast<u8*>(vb->mp_VertexBuffer) + offset;
    }

private:
    void* block(u32 bytes)
    {
        // A size of zero still gets one byte. When the vector grows it moves the owning pointers
        // and not the blocks, so addresses handed out earlier stay valid.
        m_blocks.push_back(std::make_unique<u8[]>(bytes ? bytes : 1));
        return m_blocks.back().get();
    }
    std::vector<std::unique_ptr<u8[]>> m_blocks;
};

// The actors come from the engine's category new, so the smart pointer must hand them to
// deleteCategory instead of plain delete.
struct DeleteActor
{
    void operator()(Actor* actor) const { deleteCategory(actor); }
};

class RenderBoxBenchScene
{
public:
    RenderBoxBenchScene()
    {
        // This thread takes index 0, and table[0] is the one entry given a size, 1024; the rest
        // stay zero.
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {};
        table[0] = 1024;
        m_ids = std::make_unique<IdServer>(table);
        m_worlds = std::make_unique<WorldManager>();
        Texture::registerResourceClass();
        TextureDyn::TextureInfo info;
        info.m_width = 48;
        info.m_heigth = 48;
        m_texture = TextureDyn::createLoadedResource(info, Path("bench/box_frame"));
        // Tiles run row by row in a 3 by 3 grid. Tile 5 has column 2 and row 1, so it spans (2/3,
        // 1/3) to (1, 2/3).
        for (int i = 0; i < 9; ++i)
        {
            const f32 u = f32(i % 3) / 3.0f;
            const f32 v = f32(i / 3) / 3.0f;
            m_atlas.m_uvMap[i].init(Vec2d(u, v), Vec2d(u + 1.0f / 3.0f, v + 1.0f / 3.0f));
        }
        // The texture borrows the atlas member, which is why the destructor takes the pointer back
        // before destroying the texture.
        if (m_texture)
            m_texture->m_uvAtlas = &m_atlas;
        for (int b = 0; b < kBoxes; ++b)
            add(b);
    }
    ~RenderBoxBenchScene()
    {
        // The scene's list holds raw pointers, so it is emptied before the actors go. The
        // templates outlive the actors that were given pointers to them, and the id server goes
        // last.
        m_scene.m_PickableList.clear();
        m_actors.clear();
        m_templates.clear();
        if (m_texture)
        {
            m_texture->m_uvAtlas = nullptr;
            TextureDyn::DestroyLoadedResource(m_texture);
        }
        m_worlds.reset();
        m_ids.reset();
    }

    // Every box takes a new size: a full rebuild of mesh and shadow each.
    void frame()
    {
        // The width swaps between 3 and 2, so a box is not given the size it got in the frame
        // before.
        m_grow = !m_grow;
        for (RenderBoxComponent* box : m_boxes)
            box->setSize(Vec2d(m_grow ? 3.0f : 2.0f, 1.0f));
    }
    size_t count() const { return m_boxes.size(); }
    // Looks at the first box alone, as all are set up the same way.
    bool built() const { return !m_boxes.empty() && m_boxes.front()->m_buildCount > 0; }

private:
    void add(int index)
    {
        auto t = std::make_unique<Actor_Template>();
        auto* boxTemplate = new (MemoryId::mId_Serialization) RenderBoxComponent_Template();
        boxTemplate->m_leftWidth = boxTemplate->m_rightWidth = 0.25f;
        boxTemplate->m_topHeight = boxTemplate->m_bottomHeight = 0.25f;
        boxTemplate->m_backTopMiddleCornerAtlasTile = 1;
        boxTemplate->m_xUVToDistance = 1.0f;
        boxTemplate->m_shadowOffset = Vec3d(0.1f, -0.1f, 0.01f);
        boxTemplate->m_shadowAlpha = 0.5f;
        boxTemplate->m_backMaterial.m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID(m_texture));
        t->m_components.push_back(boxTemplate);
        std::unique_ptr<Actor, DeleteActor> actor(new (MemoryId::mId_Gameplay) Actor());
        actor->setUserFriendly(String8(("box" + std::to_string(index)).c_str()));
        actor->setScene(&m_scene);
        m_scene.m_PickableList.push_back(actor.get());
        // Scene and template are in place before onLoaded. No component instance is added by hand,
        // so the box looked up below has to come from the template.
        actor->setOverrideTemplate(t.get(), 0);
        actor->onLoaded(HotReloadType_None);
        actor->onFinalizeLoad(0);
        if (RenderBoxComponent* box = actor->GetComponent<RenderBoxComponent>())
            m_boxes.push_back(box);
        // Moving the owner leaves the template at its address, so the pointer the actor was given
        // still holds.
        m_templates.push_back(std::move(t));
        m_actors.push_back(std::move(actor));
    }

    HostBufferAdapter m_gfx;
    ResourceManager m_resources;
    std::unique_ptr<IdServer> m_ids;
    std::unique_ptr<WorldManager> m_worlds;
    TextureDyn* m_texture = nullptr;
    UVAtlas m_atlas;
    Scene m_scene;
    std::vector<std::unique_ptr<Actor_Template>> m_templates;
    std::vector<std::unique_ptr<Actor, DeleteActor>> m_actors;
    std::vector<RenderBoxComponent*> m_boxes;
    bool m_grow = false;
};

void BM_RenderBoxRebuildFrameShare(benchmark::State& state)
{
    RenderBoxBenchScene scene;
    if (!scene.built())
    {
        state.SkipWithError("the boxes were not built");
        return;
    }
    const double seconds = qkbench::timed(state, [&] { scene.frame(); });
    // The number of components found, which would be below kBoxes if a lookup had returned null.
    state.counters["boxes"] = double(scene.count());
    // A frame of 1 ms gives 0.001 / (1 / 60) = 0.06.
    state.counters["share_of_16.67ms_frame"] = seconds / (1.0 / 60.0);
}
BENCHMARK(BM_RenderBoxRebuildFrameShare)->Unit(benchmark::kMicrosecond);

} // namespace

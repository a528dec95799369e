// The 3D animation player's update for a crowd of 50 demo 3D characters,
// each driving a three-leaf tree (an additive node over three play nodes of
// the demo clip, played once, looping and reversed) loaded through the
// resource manager from the cooked demo files.
//  - BM_Animation3DTreeUpdateEdge: one frame of `updateEdge` for the 50
//    characters (tree update, cursors, blend description, property
//    sampling); ratio_to_plain_loop is its time over a plain loop that moves
//    three cursors per character (add, wrap) and writes the same three leaf
//    and two branch records.

#include "AnimCook3D.h"
#include "common/BenchTiming.h"
#include "core/file/URI.h"
#include "core/memory/Memory.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/animation3D/Animation3DPlayer.h"
#include "engine/animation3D/Animation3DSet.h"
#include "engine/animation3D/Skeleton3DResource.h"
#include "engine/blendTree/Anim3DTree/Animation3DTree.h"
#include "engine/blendTree/Anim3DTree/Animation3DTreeNodes.h"
#include "engine/blendTree/BlendTreeNodeAddBranch.h"
#include "engine/animation/AnimDemoBenchStage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

constexpr int Characters = 50;

std::vector<u8> cook3D(bool (*cook)(const std::string&, std::vector<u8>&, std::string&), const char* name)
{
    std::vector<u8> out;
    std::string error;
    if (!cook(qkbench::demoText(name), out, error))
        out.clear();
    return out;
}

// The demo skeleton and clip, the clip's three readings in a set, and a tree
// template adding three play nodes; every character owns a tree and a
// player over them.
class TreeCrowd
{
public:
    TreeCrowd()
    {
        const std::vector<u8> skeleton = cook3D(&QANTools::cookSkeleton3D, "character3d.s3d.txt");
        const std::vector<u8> clip = cook3D(&QANTools::cookAnimation3D, "character3d.a3d.txt");
        if (skeleton.empty() || clip.empty() || !m_stage.write("world/demo/character3d.s3d", skeleton) ||
            !m_stage.write("world/demo/character3d.a3d", clip))
            return;
        registerAnimation3DTreeNodeTemplates(m_templates);
        const struct
        {
            const char* name;
            bool loop, reversed;
        } clips[] = {{"sway", false, false}, {"swayLoop", true, false}, {"swayBack", false, true}};
        for (const auto& c : clips)
        {
            Animation3DInfo_Template info;
            info.m_path = Path("world/demo/character3d.a3d");
            info.m_friendlyName = StringID(c.name);
            info.m_loop = c.loop;
            info.m_reversed = c.reversed;
            m_setTemplate.m_Animation3DList.push_back(info);
        }
        m_setTemplate.postSerialize(&m_stage.container());
        m_skeleton = m_stage.container().addResourceFromURI(ResourceType_Skeleton3D,
                                                            URI(Path("world/demo/character3d.s3d")));
        m_stage.load();
        m_set.setTemplate(&m_setTemplate);
        if (!m_stage.ok() || !m_set.resolve())
            return;
        m_load.m_animation3DSet = &m_set;

        m_tpl = std::make_unique<Animation3DTree_Template>();
        m_tpl->m_factory = &m_templates;
        auto* add = new (MemoryId::mId_Serialization) BlendTreeNodeAddBranch_Template<Animation3DTreeResult>();
        add->m_nameId = StringID("Dance");
        for (const auto& c : clips)
        {
            auto* play = new (MemoryId::mId_Serialization) Animation3DTreeNodePlayAnim_Template();
            play->m_nameId = StringID((std::string("play_") + c.name).c_str());
            play->m_animationName = StringID(c.name);
            add->m_leafs.push_back(play);
            BlendTreeBranchWeight weight;
            weight.m_weight = 1.0f / 3.0f;
            add->m_weights.push_back(weight);
        }
        m_tpl->m_nodesList.push_back(add);
        if (!m_tpl->onTemplateLoaded(Path()))
            return;
        Skeleton3D* bones = static_cast<Skeleton3DResource*>(m_skeleton.getResource())->m_skeleton3D;
        for (int i = 0; i < Characters; ++i)
        {
            Character& c = m_characters.emplace_back();
            c.tree = std::make_unique<Animation3DTree>();
            c.tree->createFromTemplate(m_tpl.get());
            Animation3DTreeInitData data;
            data.m_inputs = &c.inputs;
            c.tree->init(&data, m_tpl.get());
            c.tree->onLoadResource(&m_load);
            c.player = std::make_unique<Animation3DPlayer>();
            c.player->setSkeleton(bones);
            c.player->m_animation3DTree = c.tree.get();
            c.player->m_inputList = &c.inputs;
            c.player->setAction(StringID("Dance"));
            // Spread the characters over the clip.
            vector<Animation3DPlayer::Matrix44> unused;
            if (!c.player->updateEdge(0.01f * f32(i), unused) || c.player->m_BlendLeaves.size() != 3)
                return;
        }
        m_ready = true;
    }
    ~TreeCrowd()
    {
        m_characters.clear();
        if (m_tpl)
            m_tpl->onTemplateDelete();
    }
    bool ready() const { return m_ready; }

    // One frame for every character; the leaves written, for the counters.
    size_t frame(f32 dt)
    {
        size_t leaves = 0;
        vector<Animation3DPlayer::Matrix44> unused;
        for (Character& c : m_characters)
        {
            c.player->updateEdge(dt, unused);
            leaves += c.player->m_BlendLeaves.size();
        }
        return leaves;
    }
    const Animation3DPlayer& player(int i) const { return *m_characters[size_t(i)].player; }

private:
    struct Character
    {
        vector<Input> inputs;
        std::unique_ptr<Animation3DTree> tree;
        std::unique_ptr<Animation3DPlayer> player;
    };

    qkbench::AnimDemoStage m_stage;
    ObjectFactory m_templates{"Animation3DTreeBenchTemplates"};
    Animation3DSet_Template m_setTemplate;
    Animation3DSet m_set;
    Animation3DTreeLoadResource m_load;
    ResourceID m_skeleton;
    std::unique_ptr<Animation3DTree_Template> m_tpl;
    std::vector<Character> m_characters;
    bool m_ready = false;
};

// The least the update must do per character: three cursors advanced and
// wrapped over the clip, three leaf records and the two branches of a
// left-leaning chain written.
struct PlainCharacter
{
    f32 cursor[3] = {};
    QAN_EdgeAnimBlendLeaf leaves[3];
    QAN_EdgeAnimBlendBranch branches[2];
};

void plainFrame(std::vector<PlainCharacter>& crowd, const u8* blob, u16 size, f32 dt, f32 length)
{
    for (PlainCharacter& c : crowd)
    {
        f32 weightSoFar = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            f32 t = c.cursor[k] + dt / length;
            t -= std::floor(t);
            c.cursor[k] = t;
            c.leaves[k].animationHeaderEa = blob;
            c.leaves[k].animationHeaderSize = size;
            c.leaves[k].evalTime = t * length;
            const f32 weight = 1.0f / 3.0f;
            if (k > 0)
            {
                QAN_EdgeAnimBlendBranch& b = c.branches[k - 1];
                b.left = k == 1 ? u16(QAN_EdgeAnimBlendBranch::LeafRef) : u16(QAN_EdgeAnimBlendBranch::BranchRef + k - 2);
                b.right = u16(QAN_EdgeAnimBlendBranch::LeafRef + k);
                b.alpha = weight / (weightSoFar + weight);
            }
            weightSoFar += weight;
        }
    }
}

void BM_Animation3DTreeUpdateEdge(benchmark::State& state)
{
    TreeCrowd crowd;
    if (!crowd.ready())
    {
        state.SkipWithError("the demo 3D character does not load");
        return;
    }
    const f32 dt = 1.0f / 60.0f;
    const QAN_EdgeAnimBlendLeaf& sample = crowd.player(0).m_BlendLeaves[0];
    std::vector<PlainCharacter> plain(Characters);
    const double reference = qkbench::secondsOf([&] {
        for (int round = 0; round < 2000; ++round)
        {
            plainFrame(plain, sample.animationHeaderEa, sample.animationHeaderSize, dt, 1.0f);
            benchmark::DoNotOptimize(plain.data());
            benchmark::ClobberMemory();
        }
    }) / 2000.0;
    size_t leaves = 0;
    const double update = qkbench::timed(state, [&] {
        leaves = crowd.frame(dt);
        benchmark::ClobberMemory();
    });
    state.counters["characters"] = Characters;
    state.counters["leaves_per_frame"] = double(leaves);
    state.counters["ratio_to_plain_loop"] = reference > 0 ? update / reference : 0.0;
}
BENCHMARK(BM_Animation3DTreeUpdateEdge)->Unit(benchmark::kMicrosecond);

} // namespace

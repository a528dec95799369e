// A dance floor's 2D characters for one frame: 4 coaches, seen by the camera
// and always evaluated in full (bones and patches), and 40 crowd characters
// faded out, so predicted invisible (their bones kept to the least). Each is a bone
// animation component on its own actor, made from a template of the demo
// character (skeleton, patch bank, idle and wave tracks) whose files are the
// demo's sources cooked into a temporary data root and loaded through the
// resource manager as a map's loading does.
//  - BM_AnimCoachesFrame: the 44 components' update (requests, cursors,
//    frame infos, bone evaluation, events); ratio_to_set_frame is its time
//    over AnimInfo::SetFrame alone on the same 44 poses.

#include "AnimCookModels.h"
#include "AnimDemoBenchStage.h"
#include "common/BenchActors.h"
#include "common/BenchTiming.h"
#include "common/BenchWorld.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/animation/AnimMeshScene.h"
#include "engine/display/View.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace QAN;

namespace
{

constexpr int Coaches = 4;
constexpr int Crowd = 40;

// The demo character's set: idle then wave, looping.
AnimLightComponent_Template* characterTemplate(bool coach)
{
    auto* t = new (MemoryId::mId_Serialization) AnimLightComponent_Template();
    SubAnimSet_Template& set = t->m_subAnimSet;
    set.m_animResourcePackage.m_skeleton = Path("world/demo/character.skl");
    TextureBankPath bank;
    bank.m_id = StringID("character.pbk");
    bank.m_patchBank = Path("world/demo/character.pbk");
    set.m_animResourcePackage.m_textureBank.push_back(bank);
    for (const char* name : {"idle", "wave"})
    {
        const std::string path = std::string("world/demo/") + name + ".anm";
        AnimPathAABB listed;
        listed.m_name = StringID(name);
        listed.m_path = Path(path.c_str());
        set.m_animResourcePackage.m_animPathAABB.push_back(listed);
        SubAnim_Template entry;
        entry.m_friendlyName = StringID(name);
        entry.m_animPath = Path(path.c_str());
        entry.m_loop = 1;
        set.m_subAnimList.push_back(entry);
    }
    t->m_defaultAnimation = StringID(coach ? "wave" : "idle");
    // The coaches are always shown whatever the camera sees.
    t->m_disableVisiblePrediction = coach ? 1 : 0;
    return t;
}

bool writeDemoFiles(qkbench::AnimDemoStage& stage)
{
    std::vector<u8> skeleton, bank, idle, wave;
    std::string error;
    return QANTools::cookSkeleton(qkbench::demoText("character.skl.txt"), skeleton, error) &&
           QANTools::cookPatchBank(qkbench::demoText("character.pbk.txt"), bank, error) &&
           QANTools::cookTrack(qkbench::demoText("idle.anm.txt"), false, idle, error) &&
           QANTools::cookTrack(qkbench::demoText("wave.anm.txt"), false, wave, error) &&
           stage.write("world/demo/character.skl", skeleton) && stage.write("world/demo/character.pbk", bank) &&
           stage.write("world/demo/idle.anm", idle) && stage.write("world/demo/wave.anm", wave);
}

void BM_AnimCoachesFrame(benchmark::State& state)
{
    qkbench::BenchWorld services(4096);
    qkbench::AnimDemoStage stage;
    if (!writeDemoFiles(stage))
    {
        state.SkipWithError("demo files not written");
        return;
    }
    World world;
    world.m_bActive = 1;
    Scene scene;
    scene.m_world = &world;
    View* view = View::createView("bench", 0, 1);
    view->createCamera();
    view->m_isActive = 1;
    std::vector<AnimLightComponent*> characters;
    {
        qkbench::BenchActors actors(scene);
        for (int i = 0; i < Coaches + Crowd; ++i)
        {
            const bool coach = i < Coaches;
            const Vec3d pos(f32(i % 11) - 5.0f, coach ? 0.0f : 1.0f + f32(i / 11), 0.0f);
            Actor* actor = actors.add(coach ? "coach" : "crowd", {characterTemplate(coach)}, pos);
            actor->loadResources();
            characters.push_back(actor->GetComponent<AnimLightComponent>());
            // The crowd is faded out.
            if (!coach && characters.back())
                characters.back()->m_alpha = 0.0f;
        }
        for (int i = 0; i < 2; ++i)
        {
            stage.load();
            for (const auto& actor : actors.actors())
                actor->updatePhysicalReady();
        }
        bool ready = true;
        for (AnimLightComponent* c : characters)
            ready = ready && c && c->isLoaded();
        const f32 dt = 1.0f / 60.0f;
        if (ready)
            for (AnimLightComponent* c : characters)
                c->Update(dt);
        u32 full = 0;
        for (AnimLightComponent* c : characters)
            if (ready && c->getAnimMeshScene())
                full += c->getAnimMeshScene()->m_AnimInfo.m_minimalBonesUpdate ? 0u : 1u;
        if (!ready || full != u32(Coaches))
        {
            state.SkipWithError(ready ? ("the prediction does not split the coaches from the crowd: " + std::to_string(full)).c_str()
                                      : "demo characters not loaded");
        }
        else
        {
            const int rounds = 200;
            const double setFrame = qkbench::secondsOf([&] {
                for (int r = 0; r < rounds; ++r)
                {
                    for (AnimLightComponent* c : characters)
                        c->getAnimMeshScene()->m_AnimInfo.SetFrame();
                    benchmark::ClobberMemory();
                }
            }) / rounds;
            const double frame = qkbench::timed(state, [&] {
                for (AnimLightComponent* c : characters)
                    c->Update(dt);
                benchmark::ClobberMemory();
            });
            state.counters["fully_evaluated"] = double(full);
            state.counters["characters"] = double(characters.size());
            state.counters["ratio_to_set_frame"] = setFrame > 0 ? frame / setFrame : 0.0;
        }
    }
    View::deleteAll();
    View::m_currentView = nullptr;
}
BENCHMARK(BM_AnimCoachesFrame)->Unit(benchmark::kMicrosecond);

} // namespace

// One frame's update of a UI hierarchy of 200 components (a root with a
// title and 9 panels of 21 lines each) showing with the spring transition: every component
// decides its display and steps its spring. The counter gives the frame's
// cost as a share of a 60 Hz frame (16.67 ms).

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/scene/Scene.h"
#include "gameplay/Components/UI/UIComponent.h"
#include "gameplay/Components/UI/UIComponent_Template.h"

#include "common/BenchTiming.h"
#include "common/BenchWorld.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Times the update of a tree of UI components that is kept in its showing transition. The
// constructor adds actors parent first, binds children to parents by name, and activates them once
// the whole tree is loaded. Each frame restarts the show if the root has left that state, then
// updates the actors in the order they were added. The size is 1 root + 1 title + 9 panels + 9 *
// 21 lines = 200.
constexpr int kPanels = 9;
constexpr int kLines = 21;

// Matches the category new used in add(); plain delete would not.
struct DeleteActor
{
    void operator()(Actor* actor) const { deleteCategory(actor); }
};

class UIBenchHierarchy
{
public:
    UIBenchHierarchy()
    {
        // The root must be added first, since root() takes the front actor. Parents precede their
        // children, so the actor a bind names is already in the scene when the child loads.
        add("root", nullptr, 0.0f);
        add("title", "root", -50.0f);
        for (int p = 0; p < kPanels; ++p)
        {
            const std::string panel = "panel" + std::to_string(p);
            add(panel.c_str(), "root", 100.0f * f32(p));
            for (int l = 0; l < kLines; ++l)
                add((panel + "_line" + std::to_string(l)).c_str(), panel.c_str(), 20.0f * f32(l));
        }
        for (auto& actor : m_actors)
            actor->onBecomeActive();
    }
    ~UIBenchHierarchy()
    {
        // The raw pointers in the scene go first, then the actors, then the templates they were
        // given.
        m_scene.m_PickableList.clear();
        m_actors.clear();
        m_templates.clear();
    }

    // One frame: a hierarchy that has settled starts its show again.
    void frame()
    {
        // The root's state stands for the whole tree. A restart reaches all the components and is
        // part of the timed frame.
        if (root()->getDisplayState() != UI_STATE_Showing)
            for (auto& actor : m_actors)
                actor->GetComponent<UIComponent>()->onBecomeActive();
        for (auto& actor : m_actors)
            actor->update(1.0f / 60.0f);
    }
    UIComponent* root() const { return m_actors.front()->GetComponent<UIComponent>(); }
    size_t count() const { return m_actors.size(); }

private:
    // Declared ahead of the scene and the actors, so it is built before them and destroyed after
    // them.
    qkbench::BenchWorld m_world{4096};

    void add(const char* name, const char* parent, f32 y)
    {
        auto t = std::make_unique<Actor_Template>();
        t->m_components.push_back(new (MemoryId::mId_Serialization) UIComponent_Template());
        // The instance is made by hand so that the transition flag is set before the component
        // joins the actor and loads.
        auto* instance = new (MemoryId::mId_Serialization) UIComponent();
        instance->m_useTransition = 1;
        std::unique_ptr<Actor, DeleteActor> actor(new (MemoryId::mId_Gameplay) Actor());
        actor->setUserFriendly(String8(name));
        actor->setLocalInitialPos(Vec3d(100.0f, y, 0.0f));
        if (parent)
        {
            auto* bind = new (MemoryId::mId_Serialization) Bind();
            bind->m_parent = ObjectPath(String8(parent));
            bind->m_initialPositionOffset = Vec3d(0.0f, y, 0.0f);
            // Both offsets get the same value, so the child starts at its initial place.
            bind->m_positionOffset = bind->m_initialPositionOffset;
            actor->setParentBind(bind, 1);
        }
        actor->setScene(&m_scene);
        m_scene.m_PickableList.push_back(actor.get());
        // Template, then instance, then load: onLoaded has to find both in place.
        actor->setOverrideTemplate(t.get(), 0);
        actor->AddComponent(instance, 0);
        actor->onLoaded(HotReloadType_None);
        actor->onFinalizeLoad(0);
        m_templates.push_back(std::move(t));
        m_actors.push_back(std::move(actor));
    }

    Scene m_scene;
    std::vector<std::unique_ptr<Actor_Template>> m_templates;
    std::vector<std::unique_ptr<Actor, DeleteActor>> m_actors;
};

void BM_UIHierarchyFrameShare(benchmark::State& state)
{
    UIBenchHierarchy hierarchy;
    const double seconds = qkbench::timed(state, [&] { hierarchy.frame(); });
    state.counters["components"] = double(hierarchy.count());
    // A frame of 0.5 ms gives 0.0005 / (1 / 60) = 0.03.
    state.counters["share_of_16.67ms_frame"] = seconds / (1.0 / 60.0);
}
BENCHMARK(BM_UIHierarchyFrameShare)->Unit(benchmark::kMicrosecond);

} // namespace

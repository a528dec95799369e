// One frame of a scrolling list of 100 entries while it is thrown: the
// scroll physics' update and the layout of every entry along the list (each
// entry's place and whether it is shown in the window of four). A throw is
// launched again whenever the last one has come to rest, so every frame
// moves the list. The counter gives the frame's cost as a share of a 60 Hz
// frame (16.67 ms).

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "gameplay/Components/UI/UIItemBasic.h"
#include "gameplay/Components/UI/UIItemBasic_Template.h"
#include "gameplay/Components/UI/UIMenuScroll.h"

#include "common/BenchTiming.h"
#include "common/BenchWorld.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

constexpr int kEntries = 100;

struct DeleteActor
{
    void operator()(Actor* actor) const { deleteCategory(actor); }
};

class OpenList : public UIMenuScroll
{
public:
    using UIMenuScroll::insertUiComponent;
};

class ListBench
{
public:
    ListBench()
    {
        m_world.m_bActive = 1;
        m_scene.m_world = &m_world;
        m_list = new (MemoryId::mId_Serialization) OpenList();
        m_list->m_itemOffset = Vec2d(0.0f, 110.0f);
        m_list->m_itemVisiblesCount = 4;
        add("list", nullptr, new (MemoryId::mId_Serialization) UIMenuScroll_Template(), m_list);
        for (int i = 0; i < kEntries; ++i)
            add(("entry" + std::to_string(i)).c_str(), "list", new (MemoryId::mId_Serialization) UIItemBasic_Template(),
                nullptr);
        for (auto& actor : m_actors)
            actor->onFinalizeLoad(0);
        for (size_t i = 1; i < m_actors.size(); ++i)
        {
            UIComponent* entry = m_actors[i]->GetComponent<UIItemBasic>();
            m_list->insertUiComponent(entry, m_list->m_currentItems, -1, Vec2d(0.0f, 0.0f));
            m_list->m_currentSeparators.push_back(nullptr);
        }
    }
    ~ListBench()
    {
        m_list->m_currentItems.clear();
        m_list->m_currentSeparators.clear();
        m_scene.m_PickableList.clear();
        m_actors.clear();
        m_templates.clear();
        m_scene.m_world = nullptr;
    }

    void frame()
    {
        if (!m_list->m_dragScrolling.isMoving())
        {
            // A throw starts only inside the rest range: from the middle of
            // the list, each time the other way.
            m_list->setCurrentOffset(Vec2d(0.0f, -110.0f * kEntries / 2.0f));
            m_direction = -m_direction;
            m_list->m_dragScrolling.m_movingSpeedAverager = 4000.0f * m_direction;
            ++m_throws;
        }
        m_list->Update(1.0f / 60.0f);
    }
    int throws() const { return m_throws; }

private:
    void add(const char* name, const char* parent, ActorComponent_Template* component, ActorComponent* instance)
    {
        auto t = std::make_unique<Actor_Template>();
        t->m_components.push_back(component);
        std::unique_ptr<Actor, DeleteActor> actor(new (MemoryId::mId_Gameplay) Actor());
        actor->setUserFriendly(String8(name));
        if (parent)
        {
            auto* bind = new (MemoryId::mId_Serialization) Bind();
            bind->m_parent = ObjectPath(String8(parent));
            actor->setParentBind(bind, 1);
        }
        actor->setScene(&m_scene);
        m_scene.m_PickableList.push_back(actor.get());
        actor->setOverrideTemplate(t.get(), 0);
        if (instance)
            actor->AddComponent(instance, 0);
        actor->onLoaded(HotReloadType_None);
        m_templates.push_back(std::move(t));
        m_actors.push_back(std::move(actor));
    }

    qkbench::BenchWorld m_services{4096};
    World m_world;
    Scene m_scene;
    OpenList* m_list = nullptr;
    f32 m_direction = 1.0f;
    int m_throws = 0;
    std::vector<std::unique_ptr<Actor_Template>> m_templates;
    std::vector<std::unique_ptr<Actor, DeleteActor>> m_actors;
};

void BM_ScrollListThrowFrameShare(benchmark::State& state)
{
    ListBench bench;
    const double seconds = qkbench::timed(state, [&] { bench.frame(); });
    state.counters["throws"] = double(bench.throws());
    state.counters["share_of_16.67ms_frame"] = seconds / (1.0 / 60.0);
}
BENCHMARK(BM_ScrollListThrowFrameShare)->Unit(benchmark::kMicrosecond);

} // namespace

#pragma once

// Actors built by hand for benchmarks: each made from its own actor template
// listing the given component templates (the template takes them over), in
// a scene, loaded as a map's loading does; everything is freed with the
// object. Needs the services of BenchWorld, declared before it.

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/scene/Scene.h"

#include <memory>
#include <vector>

namespace qkbench
{

class BenchActors
{
public:
    struct DeleteActor
    {
        void operator()(QAN::Actor* actor) const { QAN::deleteCategory(actor); }
    };

    explicit BenchActors(QAN::Scene& scene) : m_scene(scene) {}
    ~BenchActors()
    {
        m_scene.m_PickableList.clear();
        m_actors.clear();
        for (auto& t : m_templates)
            t->onTemplateDelete(0);
        m_templates.clear();
    }
    BenchActors(const BenchActors&) = delete;
    BenchActors& operator=(const BenchActors&) = delete;

    // A loaded actor at `pos` whose template lists `components`; `instance`,
    // when given, is added as the actor's own component before loading.
    QAN::Actor* add(const char* name, const std::vector<QAN::ActorComponent_Template*>& components,
                    const QAN::Vec3d& pos = QAN::Vec3d(0.0f, 0.0f, 0.0f), QAN::ActorComponent* instance = nullptr)
    {
        auto t = std::make_unique<QAN::Actor_Template>();
        for (QAN::ActorComponent_Template* c : components)
            t->m_components.push_back(c);
        t->onTemplateLoaded(0);
        std::unique_ptr<QAN::Actor, DeleteActor> actor(new (QAN::MemoryId::mId_Gameplay) QAN::Actor());
        actor->setUserFriendly(QAN::String8(name));
        actor->setScene(&m_scene);
        actor->setLocalInitialPos(pos);
        m_scene.m_PickableList.push_back(actor.get());
        actor->onCreate();
        actor->setOverrideTemplate(t.get(), 0);
        if (instance)
            actor->AddComponent(instance, 0);
        actor->onLoaded(QAN::HotReloadType_None);
        actor->onFinalizeLoad(0);
        m_templates.push_back(std::move(t));
        m_actors.push_back(std::move(actor));
        return m_actors.back().get();
    }
    const std::vector<std::unique_ptr<QAN::Actor, DeleteActor>>& actors() const { return m_actors; }

private:
    QAN::Scene& m_scene;
    std::vector<std::unique_ptr<QAN::Actor_Template>> m_templates;
    std::vector<std::unique_ptr<QAN::Actor, DeleteActor>> m_actors;
};

} // namespace qkbench

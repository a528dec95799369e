#pragma once

// Gameplay actors whose resources come from the demo bundle through the
// resource manager (the demo character's skeleton and poses), in the
// fixture's scene or outside any, as a spawn pool hands them.

#include "engine/animation/AnimDemoFixture.h"

#include "GameplayTestSupport.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"

#include <vector>

namespace QANTest
{

class DemoActorFixture : public GameplayActorFixture
{
protected:
    void SetUp() override
    {
        GameplayActorFixture::SetUp();
        ASSERT_TRUE(m_demo.start());
    }
    void TearDown() override
    {
        m_scene.m_ActorsList.clear();
        m_scene.m_PickableList.clear();
        m_actors.clear();
        for (auto& t : m_templates)
            t->onTemplateDelete(0);
        m_templates.clear();
        m_demo.stop();
        GameplayActorFixture::TearDown();
    }
    // A loaded actor of a new template of `components`, with `instances`
    // given before it loads; `inScene` false leaves it to whoever registers
    // it.
    QAN::Actor* load(const char* name, std::vector<QAN::ActorComponent_Template*> components,
                     std::vector<QAN::ActorComponent*> instances = {}, bool inScene = true)
    {
        auto t = std::make_unique<QAN::Actor_Template>();
        for (QAN::ActorComponent_Template* c : components)
            t->m_components.push_back(c);
        t->onTemplateLoaded(0);
        ActorPtr actor = newActor(name);
        if (inScene)
        {
            actor->setScene(&m_scene);
            m_scene.m_PickableList.push_back(actor.get());
        }
        actor->onCreate();
        actor->setOverrideTemplate(t.get(), 0);
        for (QAN::ActorComponent* c : instances)
            actor->AddComponent(c, 0);
        actor->onLoaded(QAN::HotReloadType_None);
        actor->onFinalizeLoad(0);
        m_demo.loadResources(*actor);
        m_templates.push_back(std::move(t));
        m_actors.push_back(std::move(actor));
        return m_actors.back().get();
    }
public:
    // The demo bundle's track files under the given names.
    static void listDemoTracks(QAN::SubAnimSet_Template& set, std::initializer_list<const char*> names)
    {
        Tracks::listDemoTracks(set, names);
    }

protected:
    DemoResources m_demo;

private:
    struct Tracks : AnimDemoFixture
    {
        using AnimDemoFixture::listDemoTracks;
    };
};

} // namespace QANTest

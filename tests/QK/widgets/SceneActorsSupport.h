#pragma once

// Page tests on actors of one scene: each actor named, found by name as the
// game finds page elements, bound to its parent when given, and freed with
// the test (children first: a page outlives the widgets bound to it).

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/actors/Bind.h"
#include "engine/scene/Scene.h"

#include <vector>

namespace QKTest
{

class SceneActorFixture : public QANTest::ActorFixture
{
protected:
    void TearDown() override
    {
        m_scene.m_PickableList.clear();
        while (!m_actors.empty())
            m_actors.pop_back();
        QANTest::ActorFixture::TearDown();
    }
    QAN::Actor& add(const char* name, QAN::ActorComponent* component = nullptr, QAN::Actor* parent = nullptr)
    {
        QAN::Actor& actor = *m_actors.emplace_back(QANTest::newActor(name));
        if (component)
            actor.AddComponent(component, 0);
        actor.setScene(&m_scene);
        m_scene.m_PickableList.push_back(&actor);
        if (parent)
            actor.createParentBind(0, parent, QAN::Bind::Root, QAN::StringID::InvalidId, 0,
                                   QAN::Bind::PropInherit_UseChild, 0, 1);
        return actor;
    }

    QAN::Scene m_scene;
    std::vector<QANTest::ActorPtr> m_actors;
};

} // namespace QKTest

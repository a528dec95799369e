// The video components of a scene and the conductor: the parameters of the
// scene's video are published once per root scene, and only their owner takes
// them back.

#include "engine/actors/ActorTestSupport.h"
#include "engine/scene/SceneTestSupport.h"

#include "engine/actors/Actor.h"
#include "engine/actors/components/VexoComponent.h"
#include "engine/musicband/Conductor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

class VexoComponentScene : public QANSceneTest::SceneFixture
{
protected:
    void SetUp() override
    {
        QANSceneTest::SceneFixture::SetUp();
        m_world = makeWorld("maps/dance.isc");
    }
    void TearDown() override
    {
        m_components.clear();
        m_actors.clear();
        QANSceneTest::SceneFixture::TearDown();
    }
    VexoComponent* addComponent(const VexoComponent_Template& tpl)
    {
        m_actors.emplace_back(QANTest::newActor(("v" + std::to_string(m_actors.size())).c_str()));
        m_actors.back()->setScene(m_world->getRootScene());
        m_components.push_back(std::make_unique<VexoComponent>());
        VexoComponent* component = m_components.back().get();
        component->setActor(m_actors.back().get());
        component->setTemplate(&tpl);
        return component;
    }

    World* m_world = nullptr;
    Conductor m_conductor;
    std::vector<QANTest::ActorPtr> m_actors;
    std::vector<std::unique_ptr<VexoComponent>> m_components;
};

TEST_F(VexoComponentScene, TheFirstVideoOfARootSceneIsPublishedAndOnlyItsOwnerRemovesIt)
{
    VexoComponent_Template dance;
    dance.m_video = Path("world/songs/dance.webm");
    dance.m_autoPlay = 0;
    VexoComponent_Template preview;
    preview.m_channelID = "Preview2";
    VexoComponent* first = addComponent(dance);
    VexoComponent* second = addComponent(preview);
    const ObjectRef root = m_world->getRootScene()->getUID();
    ASSERT_TRUE(root.isValid());
    first->onFinalizeLoad();
    second->onFinalizeLoad();
    EXPECT_EQ(first->isPlayRequested(), 0);
    EXPECT_EQ(second->isPlayRequested(), 1);
    EXPECT_EQ(second->getParam().m_channelID, String8("Preview2"));
    const VexoPlayerParam* published = m_conductor.getSceneData<VexoPlayerParam>(root);
    ASSERT_EQ(published, &first->getParam());
    EXPECT_EQ(published->m_videoPath, Path("world/songs/dance.webm"));
    EXPECT_EQ(published->m_channelID, String8("MainChannel"));

    // The second one never published: its end leaves the dance video's.
    second->onStartDestroy();
    EXPECT_EQ(m_conductor.getSceneData<VexoPlayerParam>(root), &first->getParam());
    first->onStartDestroy(); // never prepared: returns at once
    EXPECT_EQ(m_conductor.getSceneData<VexoPlayerParam>(root), nullptr);
    EXPECT_EQ(first->getClock(), nullptr);
}

} // namespace

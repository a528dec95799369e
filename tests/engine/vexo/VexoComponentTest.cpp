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
#include "engine/actors/Actor_Template.h"
#include "engine/resources/TemplateDatabase.h"
#include "DataCook.h"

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

// The data cooker writes a video component template as the game reads it
// (the first song's coach clip is made so), and refuses what it cannot be.
TEST(VexoComponentTemplate, CookedByTheDataCookerAndReadBack)
{
    const std::string source = "class Actor_Template\n"
                               "component VexoComponent_Template video=world/song/coach.webm autoPlay=0 memory=1 "
                               "alpha=0 sound=0 channel=SideChannel\n";
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(QANTools::cookTemplate(source, QANTools::TemplateForm::LoadInPlace, bytes, error)) << error;
    ObjectFactory templates("ActorComponent_Template");
    templates.RegisterObject<VexoComponent_Template>();
    ObjectFactory* previous = ActorComponent_Template::getTemplatesFactory();
    ActorComponent_Template::setTemplatesFactory(&templates);
    TemplateObj* read = TemplateDatabase::readTemplateLoadInPlace(bytes.data(), u32(bytes.size()),
                                                                  TemplateDatabase::classInfoOf<Actor_Template>());
    ActorComponent_Template::setTemplatesFactory(previous);
    ASSERT_NE(read, nullptr);
    auto* actor = static_cast<Actor_Template*>(read);
    ASSERT_EQ(actor->m_components.size(), 1u);
    const auto* video = DynamicCast<VexoComponent_Template>(actor->m_components[0]);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->m_video, Path("world/song/coach.webm"));
    EXPECT_EQ(video->m_autoPlay, 0);
    EXPECT_EQ(video->m_playFromMemory, 1);
    EXPECT_EQ(video->m_alpha, 0);
    EXPECT_EQ(video->m_sound, 0);
    EXPECT_EQ(video->m_channelID, String8("SideChannel"));
    TemplateDatabase::destroyTemplate(read);

    for (const char* bad : {"video=", "autoPlay=2", "channel=", "loop=1"})
    {
        SCOPED_TRACE(bad);
        const std::string refused = std::string("class Actor_Template\ncomponent VexoComponent_Template ") + bad + "\n";
        EXPECT_FALSE(QANTools::cookTemplate(refused, QANTools::TemplateForm::Binary, bytes, error));
    }
}

} // namespace

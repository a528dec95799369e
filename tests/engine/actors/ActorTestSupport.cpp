/*
 * Sets up the surroundings an actor needs and builds actors for the tests. The fixture registers
 * the thread, then creates the id server and the world manager, and takes them down in reverse;
 * actors must be made and freed between the two. addLoadedActor fills a template, adds the given
 * components and runs the load, leaving the ownership with the caller's LoadedActors.
 * ScopedTestFactories publishes the test classes for reading cooked data.
 */
#include "engine/actors/ActorTestSupport.h"

#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/scene/WorldManager.h"

namespace QANTest
{

ActorFixture::ActorFixture() = default;
ActorFixture::~ActorFixture() = default;

void ActorFixture::SetUp()
{
    // A negative index means the thread had none; TearDown uses it to choose between restoring and
    // unregistering.
    m_previousIndex = QAN::ThreadInfo::getThreadEngineIndex();
    QAN::ThreadInfo::registerThreadEngineIndex(0);
    u32 table[QAN::IdServer::ThreadsWithTable] = {256};
    m_ids = std::make_unique<QAN::IdServer>(table);
    m_worlds = std::make_unique<QAN::WorldManager>();
}

void ActorFixture::TearDown()
{
    // Reverse order of SetUp, so the id server outlives the world manager.
    m_worlds.reset();
    m_ids.reset();
    if (m_previousIndex >= 0)
        QAN::ThreadInfo::registerThreadEngineIndex(m_previousIndex);
    else
        QAN::ThreadInfo::unregisterThreadEngineIndex();
}

void ActorDeleter::operator()(QAN::Actor* a) const
{
    // Must match the category form of new used in newActor.
    QAN::deleteCategory(a);
}

ActorPtr newActor(const char* name)
{
    ActorPtr actor(new (QAN::MemoryId::mId_Serialization) QAN::Actor());
    actor->setUserFriendly(QAN::String8(name));
    return actor;
}

QAN::Actor* addLoadedActor(LoadedActors& into, QAN::Scene& scene, const char* name,
                           const std::vector<QAN::ActorComponent_Template*>& components, const QAN::Vec3d& pos,
                           const QAN::Vec2d& scale, bool startPaused,
                           const std::vector<QAN::ActorComponent*>& instances)
{
    auto t = std::make_unique<QAN::Actor_Template>();
    t->m_startPaused = startPaused ? 1 : 0;
    for (QAN::ActorComponent_Template* c : components)
        t->m_components.push_back(c);
    ActorPtr actor = newActor(name);
    // Added before the load, which matches them with the template's entries.
    for (QAN::ActorComponent* c : instances)
        actor->AddComponent(c, 0);
    actor->setScene(&scene);
    // Loading places the actor at its initial transform.
    actor->setLocalInitialPos(pos);
    actor->setLocalInitialScale(scale);
    // The scene gets a plain pointer; `into` owns the actor and must not be cleared while the
    // scene still uses the list.
    scene.m_PickableList.push_back(actor.get());
    actor->setOverrideTemplate(t.get(), 0);
    actor->onLoaded(QAN::HotReloadType_None);
    // Moving the unique_ptr leaves the template at its address, so the actor's pointer stays
    // valid.
    into.m_templates.push_back(std::move(t));
    into.m_actors.push_back(std::move(actor));
    return into.m_actors.back().get();
}

ScopedTestFactories::ScopedTestFactories()
{
    m_components.RegisterObject<TestComponentA>();
    m_components.RegisterObject<TestComponentB>();
    m_components.RegisterObject<TestComponentC>();
    m_templates.RegisterObject<TestTemplateA>();
    m_templates.RegisterObject<TestTemplateB>();
    m_templates.RegisterObject<TestTemplateC>();
    QAN::ActorComponent::setComponentsFactory(&m_components);
    QAN::ActorComponent_Template::setTemplatesFactory(&m_templates);
}

ScopedTestFactories::~ScopedTestFactories()
{
    // Withdrawn first, as the factories are destroyed right after this body.
    QAN::ActorComponent::setComponentsFactory(nullptr);
    QAN::ActorComponent_Template::setTemplatesFactory(nullptr);
}

std::vector<u8> cookActorTemplate(QAN::Actor_Template& t, bool loadInPlace)
{
    QAN::vector<u8> bytes;
    if (!QAN::TemplateDatabase::writeTemplate(t, loadInPlace, bytes))
        return {};
    return std::vector<u8>(bytes.begin(), bytes.end());
}

} // namespace QANTest

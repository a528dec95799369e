/*
 * Builds loaded actors in one scene, gives each a listener that writes its name to a shared log,
 * and takes them all down again. addActor leaves the actor, its template and its recorder in the
 * fixture's vectors, which keep them alive until TearDown. Tests then read the outcome through
 * recorder and joinedLog.
 */
#include "GameplayTestSupport.h"

#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"

namespace QANTest
{

void GameplayActorFixture::TearDown()
{
    // The scene holds plain pointers to the actors, so its list is emptied first. Templates and
    // recorders go after the actors that refer to them.
    m_scene.m_PickableList.clear();
    m_actors.clear();
    m_templates.clear();
    m_recorders.clear();
    ActorFixture::TearDown();
}

QAN::Actor* GameplayActorFixture::addActor(const char* name, std::vector<QAN::ActorComponent_Template*> components,
                                           std::vector<QAN::ActorComponent*> instances)
{
    auto t = std::make_unique<QAN::Actor_Template>();
    for (QAN::ActorComponent_Template* c : components)
        t->m_components.push_back(c);
    ActorPtr actor = newActor(name);
    actor->setScene(&m_scene);
    m_scene.m_PickableList.push_back(actor.get());
    // The template and the instances must be in place before onLoaded runs.
    actor->setOverrideTemplate(t.get(), 0);
    for (QAN::ActorComponent* c : instances)
        actor->AddComponent(c, 0);
    actor->onLoaded(QAN::HotReloadType_None);
    auto recorderPtr = std::make_unique<RecordingListener>(name, &m_log);
    actor->registerEvent(QAN::Event::GetClassCRCStatic(), recorderPtr.get());
    m_recorders.push_back(std::move(recorderPtr));
    m_templates.push_back(std::move(t));
    m_actors.push_back(std::move(actor));
    return m_actors.back().get();
}

RecordingListener& GameplayActorFixture::recorder(const char* name)
{
    for (auto& r : m_recorders)
        if (r->m_name == name)
            return *r;
    // The return type is a reference, so an unknown name fails the test and yields this empty
    // recorder. Its log is null, so it must not be registered for events.
    static RecordingListener none("", nullptr);
    ADD_FAILURE() << "no recorder " << name;
    return none;
}

std::string GameplayActorFixture::joinedLog() const
{
    std::string out;
    for (const std::string& s : m_log)
        out += s + ";";
    return out;
}

} // namespace QANTest

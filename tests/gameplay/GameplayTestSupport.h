#pragma once

// Actors in one scene for the link and delay tests, and a listener that
// records which actor received which event, in order.

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/events/Event.h"
#include "engine/scene/Scene.h"

#include <string>
#include <vector>

namespace QAN
{
class Actor;
class ActorComponent;
class ActorComponent_Template;
class Actor_Template;
} // namespace QAN

namespace QANTest
{

// Appends "<name>" to a shared log for every event it receives.
class RecordingListener : public QAN::IEventListener
{
public:
    RecordingListener(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    void onEvent(QAN::Event* event) override
    {
        m_log->push_back(m_name);
        m_events.push_back(event);
        m_classes.push_back(event->GetObjectClassCRC());
    }
    QAN::String8 getListenerName() const override { return QAN::String8(m_name.c_str()); }

    std::string m_name;
    std::vector<std::string>* m_log;
    // Senders often keep events on their stack: compare these only while
    // the event lives.
    std::vector<QAN::Event*> m_events;
    std::vector<u32> m_classes;
};

// A system adapter whose clock the test sets.
class SetClock : public QAN::SystemAdapter
{
public:
    f64 getTime() override { return m_now; }
    f64 m_now = 0.0;
};

// Named actors in one scene, each with a recorder for every event; an actor
// may take a template (owned by the fixture) whose components it makes.
class GameplayActorFixture : public ActorFixture
{
protected:
    void TearDown() override;

    // A loaded actor in the scene; `components` (may be empty) are moved into
    // its template; `instances` are its components with their instance data
    // read before it loads, as a scene gives them.
    QAN::Actor* addActor(const char* name, std::vector<QAN::ActorComponent_Template*> components = {},
                         std::vector<QAN::ActorComponent*> instances = {});
    RecordingListener& recorder(const char* name);
    std::string joinedLog() const;

    QAN::Scene m_scene;
    std::vector<ActorPtr> m_actors;
    std::vector<std::unique_ptr<QAN::Actor_Template>> m_templates;
    std::vector<std::unique_ptr<RecordingListener>> m_recorders;
    std::vector<std::string> m_log;
};

} // namespace QANTest

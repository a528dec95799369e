// The actor: identity, building from cooked data and a cooked template, the
// life-cycle call order over its components, the load's failure paths, its
// event hooks and its small queries.

#include "engine/actors/ActorTestSupport.h"

#include "core/Log.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorRef.h"
#include "engine/actors/ProceduralBone.h"
#include "engine/actors/components/ProceduralBoneComponent.h"
#include "engine/actors/components/physcomponent.h"
#include "engine/events/EngineEvents.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/scene/WorldManager.h"
#include "gameplay/Components/Common/LinkComponent.h"
#include "gameplay/Events/GameplayEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace QAN;
using namespace QANTest;

namespace
{

// Records every hook it gets in a shared log, as "<name>:<hook>;".
class ProbeComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ProbeComponent, ActorComponent)

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    // Nothing is stored: probes come only from ProbeTemplate::createComponent and are never cooked
    // or read back.
    void SerializeImpl(CSerializerObject*, u32) override {}
    // The answers come from plain members so that each test can choose, through the template,
    // which of the actor's lists a probe is filed in.
    bool needsUpdate() const override { return m_update; }
    bool needsDraw() const override { return m_draw; }
    bool needsDraw2D() const override { return m_draw2D; }
    bool keepAlive() const override { return m_keepAlive; }
    void Update(f32) override { note("update"); }
    void onActorLoaded(HotReloadType) override { note("loaded"); }
    void onFinalizeLoad() override { note("finalize"); }
    void onSceneActive() override { note("sceneActive"); }
    void onSceneInactive() override { note("sceneInactive"); }
    void onStartDestroy() override { note("startDestroy"); }
    void onActorClearComponents() override { note("clear"); }
    void onTeleportReset() override { note("teleportReset"); }
    void onResourceLoaded() override { note("resLoaded"); }
    void onResourceReady() override { note("resReady"); }
    void onEvent(Event* event) override
    {
        // Noted before the cast, so the log shows each event delivered, not just the position
        // queries.
        note("event");
        if (auto* query = DynamicCast<EventQueryPosition>(event); query && m_answersQuery)
        {
            // A value no test gives the actor itself, so a query that comes back with it can only
            // have been answered here. m_set marks it as answered, which is what keeps the actor
            // from filling in its own position.
            query->m_pos = Vec3d(7.f, 7.f, 7.f);
            query->m_set = 1;
        }
    }
    void note(const char* hook)
    {
        // A probe without a log stays silent instead of failing.
        if (m_log)
            *m_log += m_name + ":" + hook + ";";
    }

    // Borrowed: it points at the fixture's string, which must outlive the probe because hooks
    // still arrive while the actor is being destroyed.
    std::string* m_log = nullptr;
    std::string m_name;
    bool m_update = true;
    bool m_draw = false;
    bool m_draw2D = false;
    bool m_keepAlive = false;
    bool m_answersQuery = false;
};

class ProbeTemplate : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ProbeTemplate, ActorComponent_Template)

public:
    // Copies the settings as they stand at the moment of creation. Changing the template entry
    // afterwards does not reach a component already made, so tests set the flags before they call
    // onLoaded.
    ActorComponent* createComponent() const override
    {
        auto* c = new (MemoryId::mId_GameplayTemplate) ProbeComponent();
        c->m_log = m_log;
        c->m_name = m_name;
        c->m_update = m_update;
        c->m_draw = m_draw;
        c->m_draw2D = m_draw2D;
        return c;
    }
    u32 getComponentClassCRC() const override { return ProbeComponent::GetClassCRCStatic(); }

    std::string* m_log = nullptr;
    std::string m_name;
    bool m_update = true;
    bool m_draw = false;
    bool m_draw2D = false;
};

// A link component that records what it is asked to pass on.
class ProbeLink : public LinkComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ProbeLink, LinkComponent)

public:
    // Replaces the base behaviour without calling it: the event is only counted here and goes to
    // no child.
    void sendEventToChildren(Event*, int fromChildren) override
    {
        ++m_forwarded;
        m_lastFrom = fromChildren;
    }
    int m_forwarded = 0;
    // Starts at -1 so that a recorded 0 shows a call really came in with that argument.
    int m_lastFrom = -1;
};

class ProbeLinkTemplate : public LinkComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ProbeLinkTemplate, LinkComponent_Template)

public:
    ActorComponent* createComponent() const override { return new (MemoryId::mId_GameplayTemplate) ProbeLink(); }
};

class ActorTest : public ActorFixture
{
protected:
    // Adds a probe entry that writes to the fixture's log. The order of the calls is the order of
    // the components after the load, and so of the log. The returned pointer is for adjusting the
    // entry before the actor is loaded.
    ProbeTemplate* addProbe(Actor_Template& t, const char* name)
    {
        auto* entry = new (MemoryId::mId_Serialization) ProbeTemplate();
        entry->m_log = &m_log;
        entry->m_name = name;
        t.m_components.push_back(entry);
        return entry;
    }

    // Built with the fixture, so the factories are published before SetUp runs and withdrawn only
    // after TearDown. Reading cooked components and templates needs them to turn a stored class
    // CRC into an object.
    ScopedTestFactories m_factories;
    std::string m_log;
};

} // namespace

// Pins the class CRCs to fixed numbers. Cooked data names classes by these values, so a changed
// class name or CRC would make existing data unreadable, and it shows up here first.
TEST_F(ActorTest, ClassIdentities)
{
    struct Case
    {
        const char* name;
        u32 actual;
        u32 expected;
    };
    const Case cases[] = {
        {"Actor", Actor::GetClassCRCStatic(), 0x97CA628Bu},
        {"Pickable", Pickable::GetClassCRCStatic(), 0x2371CC09u},
        {"ActorComponent", ActorComponent::GetClassCRCStatic(), 0x9F18A5D3u},
        {"ActorComponent_Template", ActorComponent_Template::GetClassCRCStatic(), 0x8DA3A87Au},
        {"Actor_Template", Actor_Template::GetClassCRCStatic(), 0x1B857BCEu},
        {"TemplatePickable", TemplatePickable::GetClassCRCStatic(), 0x7D85E599u},
        {"EventShow", EventShow::GetClassCRCStatic(), 0x06A5D850u},
        {"EventQueryPosition", EventQueryPosition::GetClassCRCStatic(), 0xB87B76E3u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
    ActorPtr actor = newActor("a");
    EXPECT_EQ(actor->getObjectType(), BaseObject::eActor);
    // This is Pickable's number from the table above, so the check also accepts a base class and
    // not only the object's own class.
    EXPECT_TRUE(actor->IsClassCRC(0x2371CC09u));
    EXPECT_TRUE(actor->IsClassCRC(0xBFC64EFBu));
    EXPECT_TRUE(actor->isActor());
    Actor_Template t;
    EXPECT_TRUE(t.IsClassCRC(TemplateObjBase::GetClassCRCStatic()));
    // Component templates are entries inside an actor template and do not belong to the
    // TemplateObj family themselves.
    EXPECT_FALSE(ActorComponent_Template::IsClassCRCStatic(TemplateObj::GetClassCRCStatic()));
}

// The instance data holds B then A, while the template lists A, B, C. After the load the list must
// follow the template: the stored components move to the slot of their class with their values,
// and the class absent from the data is made new.
TEST_F(ActorTest, BuiltFromCookedDataAndTemplateMatchesTheTemplate)
{
    // Instance data: components B (11) and A (22).
    std::vector<u8> data;
    {
        // The source lives only in this block. Its two components must be gone before the live
        // counts are checked at the end, or the sum could not be zero.
        ActorPtr source = newActor("source");
        // The path only has to survive the round trip. No such file is needed, since the actor
        // gets its template through setOverrideTemplate below.
        source->setTemplatePath(Path("actors/guard.tpl"));
        auto* b = new (MemoryId::mId_Serialization) TestComponentB();
        b->m_value = 11;
        auto* a = new (MemoryId::mId_Serialization) TestComponentA();
        a->m_value = 22;
        source->AddComponent(b, 0);
        source->AddComponent(a, 0);
        data = writeCooked(*source);
        ASSERT_FALSE(data.empty());
    }
    // The template, cooked and read back: A, B, C.
    Actor_Template cooked;
    addTestTemplate<0>(cooked);
    addTestTemplate<1>(cooked);
    addTestTemplate<2>(cooked);
    // False selects the binary form, the one readTemplateBinary expects.
    const std::vector<u8> file = cookActorTemplate(cooked, false);
    TemplateObj* read = TemplateDatabase::readTemplateBinary(file.data(), u32(file.size()),
                                                             TemplateDatabase::classInfoOf<Actor_Template>());
    auto* t = DynamicCast<Actor_Template>(read);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->onTemplateLoaded(0));

    ActorPtr actor = newActor("");
    ASSERT_TRUE(readCooked(*actor, data));
    EXPECT_STREQ(actor->getTemplatePath().toString8().cStr(), "actors/guard.tpl");
    // Reading alone gives just the two stored components; the template has no effect on the list
    // until onLoaded.
    ASSERT_EQ(actor->getComponents().size(), 2u);
    // With 0 the actor does not take the template over, so the test has to destroy it at the end.
    actor->setOverrideTemplate(t, 0);
    actor->onCreate();
    actor->onLoaded(HotReloadType_None);

    const vector<ActorComponent*>& list = actor->getComponents();
    ASSERT_EQ(list.size(), 3u);
    const u32 crcs[] = {TestComponentA::GetClassCRCStatic(), TestComponentB::GetClassCRCStatic(),
                        TestComponentC::GetClassCRCStatic()};
    // 22 was stored second, with A, and now comes first; 11 went with B to the second slot; C was
    // not in the data and keeps its default of 0.
    const s32 values[] = {22, 11, 0};
    for (u32 i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NE(list[i], nullptr);
        EXPECT_EQ(list[i]->GetObjectClassCRC(), crcs[i]);
        // The cast holds for all three classes, because each derives from TestComponentBase, where
        // the value lives.
        EXPECT_EQ(static_cast<TestComponentBase*>(list[i])->m_value, values[i]);
        // Compared by address: a component refers to the entry inside this very template, not to a
        // copy of it.
        EXPECT_EQ(list[i]->getTemplate(), t->m_components[i]);
        EXPECT_EQ(list[i]->GetActor(), actor.get());
    }
    EXPECT_EQ(actor->getUpdateComponents().size(), 3u);
    EXPECT_EQ(actor->getTemplate(), t);
    EXPECT_TRUE(actor->isComponentsProcessed());
    EXPECT_TRUE(actor->isEnabled());
    // The actor object itself still exists after these two calls, so the zero count below shows
    // that onDestroy frees both the components read from data and the one made from the template.
    actor->onStartDestroy(0);
    actor->onDestroy(0);
    EXPECT_EQ(TestComponentA::s_alive + TestComponentB::s_alive + TestComponentC::s_alive, 0);
    // Only now may the template go, since until onDestroy the components were pointing at its
    // entries.
    t->onTemplateDelete(0);
    TemplateDatabase::destroyTemplate(t);
}

TEST_F(ActorTest, DamagedInstanceDataFailsTheRead)
{
    // The reads below are meant to fail, and their error messages would only clutter the test
    // output.
    LogSilencer quiet;
    ActorPtr source = newActor("source");
    source->AddComponent(new (MemoryId::mId_Serialization) TestComponentB(), 0);
    std::vector<u8> data = writeCooked(*source);
    // An unknown component class.
    const u32 crc = TestComponentB::GetClassCRCStatic();
    // The CRC as it lies in the cooked bytes, most significant byte first, to find where the
    // component's class is stored.
    const u8 be[] = {u8(crc >> 24), u8(crc >> 16), u8(crc >> 8), u8(crc)};
    auto at = std::search(data.begin(), data.end(), std::begin(be), std::end(be));
    ASSERT_NE(at, data.end());
    std::vector<u8> unknown = data;
    // One flipped bit turns the CRC into one that neither test factory knows, while the length and
    // all the other bytes stay valid. The failure can then only come from the class lookup.
    unknown[size_t(at - data.begin())] ^= 0x40;
    ActorPtr target = newActor("");
    EXPECT_FALSE(readCooked(*target, unknown));
    // Every cut.
    for (size_t n = 0; n < data.size(); ++n)
    {
        // A fresh actor for each length, so no state is carried over from an earlier partial read.
        // The lengths run from 0 to one byte short of the whole, as the full data is the one that
        // reads.
        ActorPtr cut = newActor("");
        EXPECT_FALSE(readCooked(*cut, std::vector<u8>(data.begin(), data.begin() + long(n)))) << n;
    }
}

TEST_F(ActorTest, LifeCycleCallOrderAndFiling)
{
    // Declared before the actor so that it is destroyed after it: the components point at its
    // entries, and the actor does not own it.
    Actor_Template t;
    addProbe(t, "u");
    ProbeTemplate* both = addProbe(t, "d");
    // "d" asks for both kinds of drawing and "f" for the 2D kind alone, which is what tells the
    // two draw lists apart below.
    both->m_update = false;
    both->m_draw = true;
    both->m_draw2D = true;
    ProbeTemplate* flat = addProbe(t, "f");
    flat->m_update = false;
    flat->m_draw2D = true;

    ActorPtr actor = newActor("hero");
    actor->setOverrideTemplate(&t, 0);
    actor->onCreate();
    actor->onLoaded(HotReloadType_None);
    actor->onFinalizeLoad(0);
    actor->onSceneActive();
    actor->update(0.016f);
    actor->onResourceLoaded();
    actor->onSceneInactive();
    actor->onStartDestroy(0);

    // Each stage goes through the components in template order before the next one begins. Only
    // "u" wants updates, so update leaves a single entry. The one onResourceLoaded call makes two
    // full passes, so no component is told it is ready before all of them have been told of the
    // load.
    EXPECT_EQ(m_log, "u:loaded;d:loaded;f:loaded;"
                     "u:finalize;d:finalize;f:finalize;"
                     "u:sceneActive;d:sceneActive;f:sceneActive;"
                     "u:update;"
                     "u:resLoaded;d:resLoaded;f:resLoaded;u:resReady;d:resReady;f:resReady;"
                     "u:sceneInactive;d:sceneInactive;f:sceneInactive;"
                     "u:startDestroy;d:startDestroy;f:startDestroy;");
    // Draw wins over 2D draw; a 2D-only component makes the actor 2D.
    ASSERT_EQ(actor->getDrawComponents().size(), 1u);
    EXPECT_EQ(static_cast<ProbeComponent*>(actor->getDrawComponents()[0])->m_name, "d");
    ASSERT_EQ(actor->getDraw2DComponents().size(), 1u);
    EXPECT_EQ(static_cast<ProbeComponent*>(actor->getDraw2DComponents()[0])->m_name, "f");
    EXPECT_EQ(actor->getUpdateComponents().size(), 1u);
    EXPECT_TRUE(actor->getIs2D());
    EXPECT_STREQ(actor->getName().cStr(), "hero");
    // The actor was finalised earlier in this test, but no longer counts as such once its
    // destruction has started.
    EXPECT_FALSE(actor->isComponentsFinalized());

    // Emptied so that the next check sees only what onDestroy itself calls: one clear for each
    // component and no second startDestroy.
    m_log.clear();
    actor->onDestroy(0);
    EXPECT_EQ(m_log, "u:clear;d:clear;f:clear;");
    EXPECT_TRUE(actor->getComponents().empty());
}

TEST_F(ActorTest, LoadFailurePathsAndStartPaused)
{
    LogSilencer quiet;
    {
        // No template: the components stay as they are and get their actor.
        ActorPtr actor = newActor("orphan");
        auto* a = new (MemoryId::mId_Serialization) TestComponentA();
        actor->AddComponent(a, 0);
        // Takes the link back that adding the component may have set, so the check below proves
        // that onLoaded sets it, even without a template.
        a->setActor(nullptr);
        actor->onLoaded(HotReloadType_None);
        ASSERT_EQ(actor->getComponents().size(), 1u);
        EXPECT_EQ(a->GetActor(), actor.get());
        EXPECT_FALSE(actor->isComponentsProcessed());
        EXPECT_TRUE(actor->isEnabled());
    }
    {
        // A template entry that makes nothing loses its slot at load. The
        // spawner's template goes with the actor.
        auto* t = new (MemoryId::mId_Serialization) Actor_Template();
        // The first entry's createComponent returns null, so the load has nothing to put in slot
        // 0.
        addTestTemplate<0>(*t)->m_makesNothing = true;
        addTestTemplate<1>(*t);
        t->m_startPaused = 1;
        ActorPtr actor = newActor("paused");
        // With 1 the actor takes the template over. The test must not free it, nor use `t` after
        // onDestroy.
        actor->setOverrideTemplate(t, 1);
        actor->onLoaded(HotReloadType_None);
        ASSERT_EQ(actor->getComponents().size(), 1u);
        EXPECT_EQ(actor->getComponents()[0]->GetObjectClassCRC(), TestComponentB::GetClassCRCStatic());
        // The component has moved up to index 0 but still refers to entry 1. From here on,
        // component indices and template indices no longer agree.
        EXPECT_EQ(actor->getComponents()[0]->getTemplate(), t->m_components[1]);
        EXPECT_FALSE(actor->isEnabled());
        actor->onDestroy(0);
        EXPECT_EQ(actor->getTemplate(), nullptr);
    }
}

TEST_F(ActorTest, EventHooks)
{
    Actor_Template t;
    addProbe(t, "p");
    auto* linkTemplate = new (MemoryId::mId_Serialization) ProbeLinkTemplate();
    linkTemplate->m_transferEventsToChildren = 1;
    t.m_components.push_back(linkTemplate);
    ActorPtr actor = newActor("hero");
    actor->setOverrideTemplate(&t, 0);
    actor->onLoaded(HotReloadType_None);
    ASSERT_TRUE(actor->isTransferringEventsToLinkChildren());
    // The casts rely on the order of the template entries: the probe was added first, the link
    // second.
    auto* probe = static_cast<ProbeComponent*>(actor->getComponents()[0]);
    auto* link = static_cast<ProbeLink*>(actor->getComponents()[1]);
    // Registering for the base class Event brings in the derived ones too: teleports, pauses and
    // position queries all reach the probe.
    actor->registerEvent(Event::GetClassCRCStatic(), probe);

    struct Case
    {
        const char* name;
        bool apply;
        bool reset;
        Vec3d expectedPos;
        const char* expectedLog;
    };
    // The reset flag counts only together with the position being applied: the third row asks for
    // a reset but gets no teleportReset. The event itself is passed on in all three rows, and
    // comes after the reset when there is one.
    const Case cases[] = {
        {"apply and reset", true, true, Vec3d(5.f, 6.f, 1.f), "p:teleportReset;p:event;"},
        {"apply only", true, false, Vec3d(5.f, 6.f, 1.f), "p:event;"},
        {"reset without apply", false, true, Vec3d(0.f, 0.f, 0.f), "p:event;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row starts from the origin, so a position left alone cannot be mistaken for one the
        // row before had set.
        actor->setPos(Vec3d(0.f, 0.f, 0.f));
        m_log.clear();
        EventTeleport teleport(Vec3d(5.f, 6.f, 1.f), 0.5f, c.reset ? 1 : 0);
        teleport.m_applyPosAndAngle = c.apply ? 1 : 0;
        actor->onPickableEvent(&teleport);
        EXPECT_EQ(actor->getPos(), c.expectedPos);
        EXPECT_EQ(m_log, c.expectedLog);
    }
    // Every event not taken by the link component itself goes on to the children.
    EXPECT_EQ(link->m_forwarded, 3);
    // Zero was really passed in, as the member starts at -1.
    EXPECT_EQ(link->m_lastFrom, 0);
    // From here the link component takes every event itself, so the pauses below are not forwarded
    // and the count stays at 3.
    actor->registerEvent(Event::GetClassCRCStatic(), link);
    EventPause pause(1);
    actor->broadcastEvent(&pause);
    EXPECT_FALSE(actor->isEnabled());
    EXPECT_EQ(link->m_forwarded, 3);
    // The same event object serves for both directions: 1 disables the actor, 0 enables it again.
    pause.m_pause = 0;
    actor->broadcastEvent(&pause);
    EXPECT_TRUE(actor->isEnabled());

    // A position query nobody answered is answered by the actor; one a
    // component answered is left alone.
    actor->setPos(Vec3d(1.f, 2.f, 3.f));
    EventQueryPosition query;
    actor->broadcastEvent(&query);
    EXPECT_TRUE(query.m_set);
    EXPECT_EQ(query.m_pos, Vec3d(1.f, 2.f, 3.f));
    probe->m_answersQuery = true;
    // A new query is needed, because the first one is already marked as set.
    EventQueryPosition answered;
    actor->broadcastEvent(&answered);
    EXPECT_EQ(answered.m_pos, Vec3d(7.f, 7.f, 7.f));

    // Nothing reaches an actor whose destruction was requested.
    m_log.clear();
    // This only marks the actor; it still exists and can be asked about its state until onDestroy.
    // The late pause must neither reach the probe nor disable the actor.
    actor->requestDestruction();
    ASSERT_TRUE(actor->isDestructionRequested());
    EventPause late(1);
    actor->broadcastEvent(&late);
    EXPECT_EQ(m_log, "");
    EXPECT_TRUE(actor->isEnabled());
    actor->onDestroy(0);
}

TEST_F(ActorTest, SmallQueries)
{
    ActorPtr actor = newActor("crate");
    auto* a = new (MemoryId::mId_Serialization) TestComponentA();
    actor->AddComponent(a, 1);
    // The listener name is the actor's name, a dash and the component's class CRC in decimal.
    EXPECT_STREQ(a->getListenerName().cStr(), ("crate - " + std::to_string(TestComponentA::GetClassCRCStatic())).c_str());
    EXPECT_EQ(actor->getUpdateComponents().size(), 1u);

    // Without a physical body the base is the position itself.
    actor->setPos(Vec3d(1.f, 2.f, 3.f));
    actor->setAngle(MTH_PIBY2);
    EXPECT_EQ(actor->getRadius(), 0.f);
    EXPECT_EQ(actor->getBase(), Vec3d(1.f, 2.f, 3.f));
    PhysComponent_Template body;
    body.m_radius = 4.f;
    auto* phys = static_cast<PhysComponent*>(body.createComponent());
    // createComponent leaves the template unset, and no load runs here to link the two, so the
    // test does it by hand.
    phys->setTemplate(&body);
    // The radius: template radius x multiplier x scale y.
    phys->m_radiusMultiplier = 0.25f;
    actor->setScale(Vec2d(3.f, 2.f));
    actor->AddComponent(phys, 0);
    // 4 x 0.25 x 2 = 2. The horizontal scale of 3 plays no part; with it the result would be 3.
    EXPECT_FLOAT_EQ(actor->getRadius(), 2.f);
    // The base lies one radius below the position in the actor's own frame. Turned by a quarter,
    // "below" (0, -1) becomes (1, 0), so (1, 2) moves by 2 to (3, 2). The comparison has a
    // tolerance because sine and cosine round.
    const Vec3d base = actor->getBase();
    EXPECT_NEAR(base.m_x, 3.f, 1e-4f);
    EXPECT_NEAR(base.m_y, 2.f, 1e-4f);

    // No bone component yet gives null, just as an unknown bone id does further down.
    EXPECT_EQ(ProceduralBone::getBone(actor.get(), StringID("hand")), nullptr);
    auto* bones = new (MemoryId::mId_Serialization) ProceduralBoneComponent();
    ProceduralBone hand;
    hand.m_id = StringID("hand");
    bones->m_bones.push_back(hand);
    actor->AddComponent(bones, 0);
    ProceduralBone* found = ProceduralBone::getBone(actor.get(), StringID("hand"));
    ASSERT_NE(found, nullptr);
    // Checked by id and not by address, because the list holds its own copy of `hand`.
    EXPECT_EQ(found->m_id, StringID("hand"));
    EXPECT_EQ(ProceduralBone::getBone(actor.get(), StringID("foot")), nullptr);

    ActorRef ref(actor->getRef());
    EXPECT_EQ(ref.getActor(), actor.get());
    EXPECT_EQ(ActorRef().getActor(), nullptr);
    EXPECT_EQ(actor->getParent().getActor(), nullptr);
    // Freed by hand while `ref` is still there, to show that a reference neither keeps the actor
    // alive nor dangles: it resolves to null. It must also happen before `body` leaves scope,
    // since the physical component points at that template.
    actor.reset();
    EXPECT_EQ(ref.getActor(), nullptr);
}

TEST_F(ActorTest, HotReloadRebuildsComponentsAndKeepsChildren)
{
    Actor_Template t;
    addProbe(t, "p");
    ActorPtr actor = newActor("hero");
    actor->setOverrideTemplate(&t, 0);
    actor->onCreate();
    actor->onLoaded(HotReloadType_None);
    actor->onFinalizeLoad(0);
    ActorPtr child = newActor("child");
    child->createParentBind(0, actor.get(), Bind::Root, StringID::InvalidId, 0, Bind::PropInherit_Combine, 0, 1);
    ASSERT_EQ(actor->getChildrenBindHandler().getChildren().size(), 1u);

    Actor::ActorHotReload data;
    // The second argument asks for a two-step reload, the third for skipping the instance data
    // file. The data also notes that the actor was enabled.
    actor->fillHotReloadData(data, 0, 1);
    EXPECT_EQ(data.m_actorPtr, actor.get());
    EXPECT_EQ(data.m_enabled, 1u);
    EXPECT_EQ(data.m_skipInstanceDataFile, 1u);
    // The first load has already logged its own loaded and finalize entries.
    m_log.clear();
    actor->hotReload(data, HotReloadType_Default);
    // Torn down without losing the children, then loaded and finalised again.
    EXPECT_EQ(m_log, "p:startDestroy;p:clear;p:loaded;p:finalize;");
    ASSERT_EQ(data.m_childrenBeforeClear.size(), 1u);
    // The children are kept as references taken before the teardown, which is how they can be
    // bound again once the actor is rebuilt.
    EXPECT_EQ(data.m_childrenBeforeClear[0], child->getRef());
    EXPECT_EQ(actor->getChildrenBindHandler().getChildren().size(), 1u);
    EXPECT_EQ(actor->getComponents().size(), 1u);
    EXPECT_TRUE(actor->isComponentsFinalized());

    // A two-step reload stops once torn down.
    Actor::ActorHotReload twoStep;
    // With the two-step flag set, hotReload returns after the teardown: neither loaded nor
    // finalize is logged and the component list stays empty.
    actor->fillHotReloadData(twoStep, 1, 0);
    m_log.clear();
    actor->hotReload(twoStep, HotReloadType_Default);
    EXPECT_EQ(m_log, "p:startDestroy;p:clear;");
    EXPECT_TRUE(actor->getComponents().empty());
    // The bind is dropped before the two actors are freed, so neither is destroyed while still
    // tied to the other.
    child->unbindFromParent();
}

namespace
{
// Reads the data-error mark a load without template sets.
class DataErrorProbe : public Actor
{
public:
    bool hasDataError() const { return m_bHasDataError != 0; }
};
} // namespace

// Unlike the orphan above, which has no path at all, this actor names a template that cannot be
// found. The mark is checked before the load too, to show that onLoaded is what sets it.
TEST_F(ActorTest, LoadWithoutTemplateMarksTheDataInError)
{
    LogSilencer quiet;
    DataErrorProbe actor;
    actor.setTemplatePath(Path("actors/missing.tpl"));
    EXPECT_FALSE(actor.hasDataError());
    actor.onLoaded(HotReloadType_None);
    EXPECT_TRUE(actor.hasDataError());
    EXPECT_EQ(actor.getTemplate(), nullptr);
}

/*
 * Checks how a parent actor finds its children by path, forwards events to them, and records the
 * links in LinkManager's two maps, parent to children and child to parents. Tests fill m_children
 * after the actor has loaded, then call onSceneActive where they need the maps. Forwarding works
 * from the entries themselves and needs no such call. Expected and actual links are compared as
 * lists of reference values, so order and duplicates count.
 */
#include "gameplay/Components/Common/LinkComponent.h"

#include "GameplayTestSupport.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/CookedHex.h"
#include "engine/actors/Actor.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/events/EngineEvents.h"
#include "gameplay/AI/Utils/AIUtils.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace
{

using namespace QAN;

class LinkTest : public QANTest::GameplayActorFixture
{
protected:
    void SetUp() override
    {
        GameplayActorFixture::SetUp();
        LinkManager::create();
    }
    void TearDown() override
    {
        // The manager goes before the actors, so components are destroyed with no manager present
        // and must cope with that.
        LinkManager::destroy();
        GameplayActorFixture::TearDown();
    }

    // An actor with a link component (forwarding or not) and its entries.
    LinkComponent* addParent(const char* name, int transfer, Actor** out = nullptr)
    {
        // The component starts with no entries; the caller adds them through the returned pointer,
        // which the actor owns.
        auto* t = new (MemoryId::mId_Serialization) LinkComponent_Template();
        t->m_transferEventsToChildren = transfer;
        Actor* actor = addActor(name, {t});
        if (out)
            *out = actor;
        return actor->GetComponent<LinkComponent>();
    }
    static ChildEntry entry(const char* path, std::initializer_list<std::pair<const char*, const char*>> tags = {})
    {
        // Only the path is filled in. A test that needs a resolved reference sets
        // m_childPath.m_objRef itself.
        ChildEntry e;
        e.m_childPath = ObjectPath(String8(path));
        // Tags are appended as given, so a repeated name stays in the list twice.
        for (const auto& [tag, value] : tags)
            e.m_tagValueList.push_back(TagValue{StringID(tag), String8(value)});
        return e;
    }
    static std::vector<u32> refs(std::initializer_list<Actor*> actors)
    {
        std::vector<u32> out;
        for (Actor* a : actors)
            out.push_back(a->getRef().getValue());
        return out;
    }
    // The list's reference values; none for a missing list.
    static std::vector<u32> values(const vector<ObjectRef>* list)
    {
        std::vector<u32> out;
        if (list)
            for (const ObjectRef& r : *list)
                out.push_back(r.getValue());
        return out;
    }
};

TEST_F(LinkTest, TagsAreReadInDataOrder)
{
    // "index" appears twice: the lookup stops at the first match, so it gives 12 and not 7.
    const ChildEntry e = entry("child", {{"index", "12"}, {"weight", "0.5"}, {"index", "7"}});
    u32 index = 0;
    EXPECT_TRUE(e.getTagValue(StringID("index"), index));
    EXPECT_EQ(index, 12u);
    f32 weight = 0.f;
    EXPECT_TRUE(e.getTagValue(StringID("weight"), weight));
    EXPECT_EQ(weight, 0.5f);
    // The starting value 99 shows that a failed lookup leaves the output alone, so callers can
    // preset a default.
    u32 untouched = 99;
    EXPECT_FALSE(e.getTagValue(StringID("missing"), untouched));
    EXPECT_EQ(untouched, 99u);
    EXPECT_TRUE(e.hasTag(StringID("weight")));
    EXPECT_FALSE(e.hasTag(StringID("missing")));
}

TEST_F(LinkTest, ForwardingReachesRelativeChildrenInListOrder)
{
    Actor* parent = nullptr;
    LinkComponent* link = addParent("parent", 1, &parent);
    Actor* a = addActor("A");
    Actor* b = addActor("B");
    Actor* far = addActor("far");
    link->m_children.push_back(entry("A"));
    link->m_children.push_back(entry("B", {{"role", "target"}}));
    ChildEntry absolute = entry("world.isc|far");
    // The reference is supplied by hand here, and onSceneActive links the child through it.
    absolute.m_childPath.m_objRef = far->getRef();
    link->m_children.push_back(absolute);
    link->onSceneActive();

    // The absolute child is linked, but forwarding resolves from the scene.
    ASSERT_NE(LinkManager::s_instance->getChildren(parent->getRef()), nullptr);
    EXPECT_EQ(values(LinkManager::s_instance->getChildren(parent->getRef())), refs({a, b, far}));

    struct Case
    {
        int discardTagged;
        const char* expected;
    };
    // B carries a tag and A does not. With discardTagged 1 only A is reached, with 0 both are. The
    // parent is absent from the log because the call goes straight to its children.
    for (const Case& c : {Case{1, "A;"}, Case{0, "A;B;"}})
    {
        m_log.clear();
        EventTrigger e;
        link->sendEventToChildren(&e, c.discardTagged);
        EXPECT_EQ(joinedLog(), c.expected);
    }

    // A broadcast on the parent reaches it first, then its children.
    m_log.clear();
    EventTrigger e;
    parent->broadcastEvent(&e);
    // B is reached in spite of its tag, so a broadcast does not discard tagged children.
    EXPECT_EQ(joinedLog(), "parent;A;B;");
}

TEST_F(LinkTest, TemplateWithoutForwardingForwardsNothing)
{
    Actor* parent = nullptr;
    LinkComponent* link = addParent("parent", 0, &parent);
    Actor* child = nullptr;
    // The child does forward, yet the grandchild must stay silent in the first broadcast: the
    // parent stops the event before the child ever sees it.
    LinkComponent* childLink = addParent("child", 1, &child);
    addActor("grandchild");
    link->m_children.push_back(entry("child"));
    childLink->m_children.push_back(entry("grandchild"));
    EventTrigger e;
    parent->broadcastEvent(&e);
    EXPECT_EQ(joinedLog(), "parent;");
    m_log.clear();
    child->broadcastEvent(&e);
    EXPECT_EQ(joinedLog(), "child;grandchild;");
}

TEST_F(LinkTest, ManagerMapsStayInStep)
{
    Actor* p1 = nullptr;
    Actor* p2 = nullptr;
    LinkComponent* link1 = addParent("P1", 0, &p1);
    LinkComponent* link2 = addParent("P2", 0, &p2);
    Actor* child = addActor("child");
    // This actor must be the last one added, because the test later destroys it with pop_back.
    Actor* twice = addActor("twice");
    link1->m_children.push_back(entry("child"));
    link1->m_children.push_back(entry("twice"));
    link1->m_children.push_back(entry("twice"));
    // No actor has this name, so the entry must add nothing to either map.
    link1->m_children.push_back(entry("nobody"));
    link2->m_children.push_back(entry("child"));
    LinkManager& manager = *LinkManager::s_instance;

    link1->onSceneActive();
    link2->onSceneActive();
    // Reactivation drops the old links first: nothing doubles.
    link1->onSceneActive();
    // An entry listed twice gives two links, and the unresolved "nobody" gives none.
    EXPECT_EQ(values(manager.getChildren(p1->getRef())), refs({child, twice, twice}));
    // P1's reactivation took it out (unordered) and put it back last.
    EXPECT_EQ(values(manager.getParents(child->getRef())), refs({p2, p1}));
    EXPECT_EQ(values(manager.getParents(twice->getRef())), refs({p1, p1}));

    // Deactivation removes P1 from both maps. "child" keeps P2 as its parent, while "twice" loses
    // both of its links and with them its key, so the lookup returns null and not an empty list.
    link1->onSceneInactive();
    EXPECT_EQ(manager.getChildren(p1->getRef()), nullptr);
    EXPECT_EQ(values(manager.getParents(child->getRef())), refs({p2}));
    EXPECT_EQ(manager.getParents(twice->getRef()), nullptr);

    link2->onSceneInactive();
    EXPECT_TRUE(manager.m_parentsToChildren.empty());
    EXPECT_TRUE(manager.m_childrenToParents.empty());

    // A child destroyed meanwhile is not linked again.
    m_scene.m_PickableList.pop_back();
    m_actors.pop_back();
    link1->onSceneActive();
    EXPECT_EQ(values(manager.getChildren(p1->getRef())), refs({child}));

    // Without a manager, deactivation does nothing.
    LinkManager::destroy();
    link1->onSceneInactive();
    // TearDown destroys the manager, so one is put back for it.
    LinkManager::create();
}

TEST_F(LinkTest, ForwardingCycleEndsWithOneError)
{
    Actor* a = nullptr;
    Actor* b = nullptr;
    LinkComponent* linkA = addParent("A", 1, &a);
    LinkComponent* linkB = addParent("B", 1, &b);
    linkA->m_children.push_back(entry("B"));
    linkB->m_children.push_back(entry("A"));
    // The count adds up over both broadcasts: one error after the first, two after the second.
    LogSilencer errors;
    EventTrigger e;
    // A logs and forwards to B, B logs and forwards back to A, and there the guard reports an
    // error in place of a second "A;".
    a->broadcastEvent(&e);
    EXPECT_EQ(joinedLog(), "A;B;");
    EXPECT_EQ(errors.count(), 1u);
    // The guard resets between broadcasts.
    m_log.clear();
    b->broadcastEvent(&e);
    EXPECT_EQ(joinedLog(), "B;A;");
    EXPECT_EQ(errors.count(), 2u);
}

TEST_F(LinkTest, IteratorsReturnResolvedActorsOnly)
{
    Actor* parent = nullptr;
    LinkComponent* link = addParent("parent", 0, &parent);
    Actor* a = addActor("A");
    Frise frieze;
    // The frieze can be found under the name "F" but is not an actor, so the iterator must pass
    // over both entries that name it, as well as the missing one, and return only A.
    frieze.setUserFriendly(String8("F"));
    m_scene.m_PickableList.push_back(&frieze);
    link->m_children.push_back(entry("F"));
    link->m_children.push_back(entry("missing"));
    link->m_children.push_back(entry("A"));
    link->m_children.push_back(entry("F"));
    AIUtils::LinkIterator links(link, 0);
    EXPECT_EQ(links.getNextActor(), a);
    EXPECT_EQ(links.getNextActor(), nullptr);
    // Made while the list has entries but asked after it is emptied: the iterator must check the
    // list as it stands at each call.
    AIUtils::LinkIterator none(link, 0);
    link->m_children.clear();
    EXPECT_EQ(none.getNextActor(), nullptr);

    Actor* gone = addActor("gone");
    for (Actor* child : {gone, a})
        child->createParentBind(0, parent, Bind::Root, StringID::InvalidId, 0, Bind::PropInherit_Combine, 0, 1);
    // Destroys "gone", the last actor added, while the parent still has a bind for it. The bind
    // iterator must skip that bind and go on to A.
    m_scene.m_PickableList.pop_back();
    m_actors.pop_back();
    AIUtils::ActorBindIterator bound(parent, 0);
    EXPECT_EQ(bound.getNextChild(), a);
    EXPECT_EQ(bound.getNextChild(), nullptr);
    a->unbindFromParent();
}

TEST_F(LinkTest, CookedFormsReadBack)
{
    // A flag of the list's condition mask.
    constexpr u32 kInstanceData = 0x01;
    LinkComponent link;
    link.m_children.push_back(entry("A", {{"index", "12"}}));
    link.m_children.push_back(entry("B"));
    ArchiveMemory bytes(false);
    {
        // The writer's scope ends before the bytes are read back.
        CSerializerObjectBinary writer;
        writer.Init(&bytes, 0);
        link.Serialize(&writer, kInstanceData);
    }
    LinkComponent read;
    // Reading uses the same flags as writing, because the flags decide whether the list is in the
    // data at all.
    ASSERT_TRUE(QANTest::readsWhole(bytes, read, kInstanceData));
    ASSERT_EQ(read.m_children.size(), 2u);
    EXPECT_EQ(read.m_children[0].m_childPath, link.m_children[0].m_childPath);
    u32 index = 0;
    EXPECT_TRUE(read.m_children[0].getTagValue(StringID("index"), index));
    EXPECT_EQ(index, 12u);
    EXPECT_EQ(read.m_children[1].m_isRuntime, 0);

    // The flags that exclude the list leave nothing.
    EXPECT_EQ(QANTest::cookedHex([&](CSerializerObject* writer) { link.SerializeImpl(writer, kInstanceData | 0x800); }),
              "");
    EXPECT_EQ(QANTest::cookedHex([&](CSerializerObject* writer) { link.SerializeImpl(writer, kInstanceData | 0x1000); }),
              "");

    LinkComponent_Template t;
    t.m_transferEventsToChildren = 1;
    // The flag takes four bytes with the high byte first, so 1 ends in 01.
    EXPECT_EQ(QANTest::cookedHex([&](CSerializerObject* writer) { t.SerializeImpl(writer, 0); }), "00 00 00 01");
}

} // namespace

/*
 * Checks a component that places other actors relative to its owner. On each Update it asks the
 * owner for the position of a child's bone through an event, adds the child's offset to the
 * answer, and moves the child there. BoneAnswer is registered on the owner to answer for "hand";
 * for other bones the owner's own position is used.
 */
#include "gameplay/Components/Common/MoveChildrenComponent.h"

#include "GameplayTestSupport.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "gameplay/Events/GameplayEvents.h"

#include <gtest/gtest.h>

#include <new>

namespace
{

using namespace QAN;

class MoveChildrenTest : public QANTest::GameplayActorFixture
{
protected:
    // The owner is written through `out` without a check, so it must not be null.
    MoveChildrenComponent* addOwner(const char* name, int templateActive, Actor** out)
    {
        auto* t = new (MemoryId::mId_Serialization) MoveChildrenComponent_Template();
        t->m_isActive = templateActive;
        *out = addActor(name, {t});
        return (*out)->GetComponent<MoveChildrenComponent>();
    }
};

// Answers position queries for one bone.
struct BoneAnswer : IEventListener
{
    void onEvent(Event* event) override
    {
        auto* query = DynamicCast<EventQueryPosition>(event);
        // Counted before the filter, so queries for other bones count too.
        ++m_queries;
        if (!query || query->m_boneId != m_bone)
            return;
        query->m_pos = m_pos;
        query->m_angle = 0.f;
        // Marks the query as answered. For another bone the early return leaves it unset, and the
        // asker falls back.
        query->m_set = 1;
    }
    String8 getListenerName() const override { return String8("bone"); }
    StringID m_bone{"hand"};
    Vec3d m_pos = Vec3d(100.f, 0.f, 0.f);
    int m_queries = 0;
};

TEST_F(MoveChildrenTest, ClassesAndActivation)
{
    EXPECT_EQ(MoveChildrenComponent::GetClassCRCStatic(), 0x83124BA2u);
    EXPECT_EQ(MoveChildrenComponent_Template::GetClassCRCStatic(), 0x0F928FB7u);
    struct Case
    {
        int instance;
        int fromTemplate;
        bool active;
    };
    for (const Case& c : {Case{0, 1, true}, Case{1, 0, true}, Case{0, 0, false}})
    {
        Actor* owner = nullptr;
        MoveChildrenComponent* move = addOwner("owner", c.fromTemplate, &owner);
        // Set after loading: needsUpdate must look at the current value, and either flag alone is
        // enough.
        move->m_isActive = c.instance;
        EXPECT_EQ(move->needsUpdate(), c.active);
    }
}

TEST_F(MoveChildrenTest, ChildrenFollowTheOwnerOrTheirBone)
{
    Actor* owner = nullptr;
    MoveChildrenComponent* move = addOwner("owner", 1, &owner);
    BoneAnswer bone;
    owner->registerEvent(EventQueryPosition::GetClassCRCStatic(), &bone);
    move->Update(0.f);
    EXPECT_EQ(bone.m_queries, 0); // no child, no query

    Actor* follower = addActor("follower");
    Actor* onHand = addActor("onHand");
    owner->setPos(Vec3d(5.f, 3.f, 0.f));
    move->addChild(follower->getRef(), StringID("tail"), Transform3d(Vec3d(1.f, 0.f, 0.f), 0.f));
    move->addChild(onHand->getRef(), StringID("hand"), Transform3d(Vec3d(2.f, 0.f, 0.f), 0.f));
    move->addChild(ObjectRef(), StringID(), Transform3d(Vec3d(0.f, 0.f, 0.f), 0.f)); // gone: skipped
    move->Update(0.f);
    // An unknown bone: the owner's own place.
    EXPECT_FLOAT_EQ(follower->getPos().m_x, 6.f);
    EXPECT_FLOAT_EQ(follower->getPos().m_y, 3.f);
    // The bone's x of 100 plus the offset 2; the follower above gets the owner's 5 plus 1.
    EXPECT_FLOAT_EQ(onHand->getPos().m_x, 102.f);

    // A flipped owner mirrors its children, even on an answering bone.
    owner->setIsFlipped(1);
    // The offsets now count backwards in x: 5 - 1 = 4 and 100 - 2 = 98.
    move->Update(0.f);
    EXPECT_FLOAT_EQ(follower->getPos().m_x, 4.f);
    EXPECT_FLOAT_EQ(onHand->getPos().m_x, 98.f);
    // The listener is a local and dies before the owner, so it is taken off first.
    owner->unregisterListener(&bone);
}

} // namespace

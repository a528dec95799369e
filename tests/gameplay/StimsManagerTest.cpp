// Stim delivery with contacts supplied by the test: once per collidable,
// later contacts of the same actor carried along, polylines through their
// owner, no-stim materials dropped, the sender skipped, the stop flag; and
// the recycling of stims and shapes.

#include "GameplayTestSupport.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/physics/PhysBody.h"
#include "engine/physics/PhysShapes.h"
#include "engine/physics/PolyLine.h"
#include "gameplay/Events/GameplayEvents.h"
#include "gameplay/Managers/GameMaterialManager.h"
#include "gameplay/Managers/StimsManager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QAN;

namespace
{

// What a receiver saw of each stim: the collidable and the contact count.
class StimLog : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        auto* stim = static_cast<EventStim*>(event);
        m_phantoms.push_back(stim->m_phantomRef.getValue());
        m_counts.push_back(stim->m_contacts.size());
        if (m_stopAfter && m_phantoms.size() >= m_stopAfter)
            stim->m_stopProcessing = 1;
    }
    String8 getListenerName() const override { return String8("StimLog"); }
    std::vector<u32> m_phantoms;
    std::vector<u32> m_counts;
    u32 m_stopAfter = 0;
};

class NotifyLog : public IEventListener
{
public:
    void onEvent(Event* event) override { m_receivers.push_back(static_cast<EventStimNotify*>(event)->getSender()); }
    String8 getListenerName() const override { return String8("NotifyLog"); }
    std::vector<ObjectRef> m_receivers;
};

struct ContactScript
{
    std::vector<SCollidableContact> contacts;
};

void scriptedContacts(const EventStim&, vector<SCollidableContact>& out, void* context)
{
    for (const SCollidableContact& c : static_cast<ContactScript*>(context)->contacts)
        out.push_back(c);
}

SCollidableContact contactOn(u32 collidable, ObjectRef userData, u32 edge = 0xFFFFFFFFu)
{
    SCollidableContact c;
    c.m_collidable = ObjectRef(collidable);
    c.m_collidableUserData = userData;
    c.m_edgeIndex = edge;
    return c;
}

class StimsManagerTest : public QANTest::GameplayActorFixture
{
protected:
    void SetUp() override
    {
        GameplayActorFixture::SetUp();
        m_sender = addActor("sender");
        m_receiver = addActor("receiver");
        m_other = addActor("other");
        m_receiver->registerEvent(EventStim::GetClassCRCStatic(), &m_receiverLog);
        m_other->registerEvent(EventStim::GetClassCRCStatic(), &m_otherLog);
        m_sender->registerEvent(EventStim::GetClassCRCStatic(), &m_senderLog);
        m_sender->registerEvent(EventStimNotify::GetClassCRCStatic(), &m_notifies);
        m_stims.setContactSource(&scriptedContacts, &m_script);
    }
    void TearDown() override
    {
        m_receiver->unregisterEvent(EventStim::GetClassCRCStatic(), &m_receiverLog);
        m_other->unregisterEvent(EventStim::GetClassCRCStatic(), &m_otherLog);
        m_sender->unregisterEvent(EventStim::GetClassCRCStatic(), &m_senderLog);
        m_sender->unregisterEvent(EventStimNotify::GetClassCRCStatic(), &m_notifies);
        GameplayActorFixture::TearDown();
    }
    // One stim from the sender through the scripted contacts.
    void sendStim()
    {
        auto* stim = new (MemoryId::mId_Gameplay) EventStim();
        stim->setSender(m_sender->getRef());
        m_stims.requestStim(stim);
        m_stims.update(0.1f);
    }

    StimsManager m_stims;
    ContactScript m_script;
    Actor* m_sender = nullptr;
    Actor* m_receiver = nullptr;
    Actor* m_other = nullptr;
    StimLog m_receiverLog;
    StimLog m_otherLog;
    StimLog m_senderLog;
    NotifyLog m_notifies;
};

TEST_F(StimsManagerTest, OneDeliveryPerCollidableCarryingTheLaterContactsOfItsActor)
{
    struct Case
    {
        const char* what;
        std::vector<u32> collidables; // all on the receiver
        std::vector<u32> phantoms;
        std::vector<u32> counts;
    };
    const Case cases[] = {
        {"three contacts of one collidable", {7, 7, 7}, {7}, {3}},
        {"three collidables", {7, 8, 9}, {7, 8, 9}, {3, 2, 1}},
        {"two and one", {7, 8, 7}, {7, 8}, {3, 2}},
    };
    for (const Case& c : cases)
    {
        m_receiverLog = StimLog();
        m_notifies.m_receivers.clear();
        m_script.contacts.clear();
        for (u32 collidable : c.collidables)
            m_script.contacts.push_back(contactOn(collidable, m_receiver->getRef()));
        sendStim();
        EXPECT_EQ(m_receiverLog.m_phantoms, c.phantoms) << c.what;
        EXPECT_EQ(m_receiverLog.m_counts, c.counts) << c.what;
        // The sender hears once per delivery, from the receiver.
        EXPECT_EQ(m_notifies.m_receivers, std::vector<ObjectRef>(c.phantoms.size(), m_receiver->getRef())) << c.what;
    }
    EXPECT_EQ(m_stims.getPendingCount(), 0u);
    EXPECT_EQ(m_stims.getRecycledCount(EventStim::GetClassCRCStatic()), 3u);
}

TEST_F(StimsManagerTest, SenderGoneReceiversUnknownPolylinesAndTheStopFlag)
{
    PolyLine line;
    line.m_ownerActor = m_other;
    line.m_edgeData.addPoint(Vec2d(0.f, 0.f), -1);
    line.m_edgeData.addPoint(Vec2d(1.f, 0.f), -1);
    line.m_edgeData.addPoint(Vec2d(2.f, 0.f), -1);
    m_script.contacts = {
        contactOn(1, m_sender->getRef()),  // the sender itself
        contactOn(2, ObjectRef(0xDEAD)),   // resolves to nothing
        contactOn(3, line.getRef(), 0),    // through the polyline: its owner
        contactOn(4, line.getRef(), 1),
        contactOn(5, m_receiver->getRef()),
        contactOn(6, m_other->getRef()),
    };
    sendStim();
    EXPECT_TRUE(m_senderLog.m_phantoms.empty());
    // Each polyline collidable on its own, with only its own contact; the
    // later direct contact on the owner is not gathered with them.
    EXPECT_EQ(m_otherLog.m_phantoms, (std::vector<u32>{3, 4, 6}));
    EXPECT_EQ(m_otherLog.m_counts, (std::vector<u32>{1, 1, 1}));
    EXPECT_EQ(m_receiverLog.m_phantoms, (std::vector<u32>{5}));

    // A receiver stops the delivery.
    m_otherLog = StimLog();
    m_receiverLog = StimLog();
    m_otherLog.m_stopAfter = 1;
    sendStim();
    EXPECT_EQ(m_otherLog.m_phantoms, (std::vector<u32>{3}));
    EXPECT_TRUE(m_receiverLog.m_phantoms.empty());

    // A sender that is gone: recycled without delivery.
    m_otherLog = StimLog();
    auto* orphan = new (MemoryId::mId_Gameplay) EventStim();
    orphan->setSender(ObjectRef(0xBEEF));
    m_stims.requestStim(orphan);
    m_stims.update(0.1f);
    EXPECT_TRUE(m_otherLog.m_phantoms.empty());
    EXPECT_EQ(m_stims.getRecycledCount(EventStim::GetClassCRCStatic()), 3u);
}

TEST_F(StimsManagerTest, ContactsOnNoStimEdgesAreDroppedAndAtMostThirtyKept)
{
    GameMaterialManager::create();
    GameMaterial_Template ice;
    ice.setFile(Path("materials/ice.gmt"));
    ice.m_nostim = 1;
    GameMaterialManager::s_instance->registerGameMaterial(&ice);

    PolyLine line;
    PhysBody body;
    body.m_inserted = 1;
    line.m_physBody = &body;
    line.m_ownerActor = m_other;
    for (int i = 0; i < 3; ++i)
        line.m_edgeData.addPoint(Vec2d(f32(i), 0.f), -1);
    line.m_edgeData.setGameMaterialAt(Path("materials/ice.gmt").getStringID(), 1);
    m_script.contacts = {contactOn(3, line.getRef(), 0), contactOn(4, line.getRef(), 1), contactOn(5, line.getRef(), 2)};
    sendStim();
    EXPECT_EQ(m_otherLog.m_phantoms, (std::vector<u32>{3, 5}));
    // Without active collision the material is not asked.
    line.m_physBody = nullptr;
    m_otherLog = StimLog();
    sendStim();
    EXPECT_EQ(m_otherLog.m_phantoms, (std::vector<u32>{3, 4, 5}));

    // 40 contacts of one collidable: one delivery carrying 30.
    m_receiverLog = StimLog();
    m_script.contacts.assign(40, contactOn(9, m_receiver->getRef()));
    sendStim();
    EXPECT_EQ(m_receiverLog.m_counts, (std::vector<u32>{EventStim::MaxContacts}));
    GameMaterialManager::s_instance->unregisterGameMaterial(&ice);
    GameMaterialManager::destroy();
}

TEST_F(StimsManagerTest, PoolsHoldTwoShapesOfEachKindAndGetTheirLentShapesBack)
{
    EXPECT_EQ(m_stims.getCirclePoolSize(), StimsManager::ShapesPerKind);
    EXPECT_EQ(m_stims.getBoxPoolSize(), StimsManager::ShapesPerKind);
    EXPECT_EQ(m_stims.getPolygonPoolSize(), StimsManager::ShapesPerKind);
    // Lent shapes go back by their class; one of another class goes nowhere.
    // (The pooled ones become the manager's, so they come from its heap.)
    PhysShapePolyline foreign;
    m_stims.lendShape(new (MemoryId::mId_Phys) PhysShapeBox());
    m_stims.lendShape(new (MemoryId::mId_Phys) PhysShapeCircle());
    m_stims.lendShape(&foreign);
    // An update with no stim only restores the pools.
    m_script.contacts = {contactOn(5, m_receiver->getRef())};
    m_stims.update(0.1f);
    EXPECT_TRUE(m_receiverLog.m_phantoms.empty());
    EXPECT_EQ(m_stims.getUsedShapeCount(), 0u);
    EXPECT_EQ(m_stims.getBoxPoolSize(), StimsManager::ShapesPerKind + 1);
    EXPECT_EQ(m_stims.getCirclePoolSize(), StimsManager::ShapesPerKind + 1);
    EXPECT_EQ(m_stims.getPolygonPoolSize(), StimsManager::ShapesPerKind);
}

} // namespace

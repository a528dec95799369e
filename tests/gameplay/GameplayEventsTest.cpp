/*
 * Checks gameplay events as cooked data: the class ids they are known by, the exact bytes they
 * serialize to, their defaults and their creation through a factory. Events are written to hex
 * text and compared with fixed strings, then the same strings are read into new events. Fields
 * that are not part of the stream are given unusual values before writing, so that their return to
 * the default proves they were left out. The fixed ids and bytes are the contract with cooked
 * data, so a changed field order or class name shows up here.
 */
#include "gameplay/Events/GameplayEvents.h"

#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/CookedHex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Writes the event with flags 0, the same flags the tests pass when they read the text back.
std::string gameplayEventHex(Event& event)
{
    return QANTest::cookedHex([&](CSerializerObject* writer) { event.Serialize(writer, 0); });
}

struct ClassCrcCase
{
    const char* name;
    u32 crc;
    u32 expected;
};

TEST(GameplayEventsTest, ClassCrcsAreTheHashOfTheClassNames)
{
    const ClassCrcCase cases[] = {
        {"EventShow", EventShow::GetClassCRCStatic(), 0x06A5D850u},
        {"EventInstructionDialog", EventInstructionDialog::GetClassCRCStatic(), 0x171F42E2u},
        {"EventInstructionDialogIsFinish", EventInstructionDialogIsFinish::GetClassCRCStatic(), 0xE381DA8Cu},
        {"EventPlayerModeChanged", EventPlayerModeChanged::GetClassCRCStatic(), 0x4FAB9E6Bu},
        {"EventPlayFX", EventPlayFX::GetClassCRCStatic(), 0x652C45A0u},
        {"EventVirtualLinkBroadcast", EventVirtualLinkBroadcast::GetClassCRCStatic(), 0xE9DBA557u},
        {"EventQueryWaterInfluence", EventQueryWaterInfluence::GetClassCRCStatic(), 0x522B8E1Cu},
        {"EventAnimUpdated", EventAnimUpdated::GetClassCRCStatic(), 0x85E40D29u},
        {"EventQueryPosition", EventQueryPosition::GetClassCRCStatic(), 0xB87B76E3u},
        {"EventStimNotify", EventStimNotify::GetClassCRCStatic(), 0x4FBFDBF5u},
        {"EventDRCTapped", EventDRCTapped::GetClassCRCStatic(), 0xBB136E71u},
        {"EventDRCSwiped", EventDRCSwiped::GetClassCRCStatic(), 0x7D11F7ABu},
        {"EventDRCSwipeEnd", EventDRCSwipeEnd::GetClassCRCStatic(), 0x8D706337u},
        {"EventDRCHold", EventDRCHold::GetClassCRCStatic(), 0x09C7E801u},
        {"EventQueryAnchorTransform", EventQueryAnchorTransform::GetClassCRCStatic(), 0xDC37F253u},
        {"EventDRCInteract", EventDRCInteract::GetClassCRCStatic(), 0x78767F4Eu},
        {"EventRequestDRCInteract", EventRequestDRCInteract::GetClassCRCStatic(), 0x1DA4A2C0u},
    };
    for (const ClassCrcCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The literal catches a change of the hash itself, which would move the other two values
        // together and go unseen by the next check.
        EXPECT_EQ(c.crc, c.expected);
        EXPECT_EQ(c.crc, StringID(c.name).getId());
    }
}

TEST(GameplayEventsTest, CookedBytesFollowTheWrittenFieldOrder)
{
    // Pause before destroy, although destroy is declared first.
    EventShow show(0.5f, 1.f);
    show.setSender(ObjectRef(0x01020304u));
    show.m_overrideColor = 1;
    show.m_newColor = Color(1.f, 1.f, 0.f, 0.f);
    // Pause and destroy get different values, so swapping them in the stream would change the
    // bytes.
    show.m_pauseOnEnd = 1;
    show.m_destroyOnEnd = 0;
    // Numbers are big-endian: the sender, alpha 0.5 as 3F 00 00 00, transition time 1 as 3F 80 00
    // 00, the override flag, four color floats, pause, then destroy. The color built from 1, 1, 0,
    // 0 is written as 0, 0, 1, 1.
    const char* showHex = "01 02 03 04 3F 00 00 00 3F 80 00 00 00 00 00 01 "
                          "00 00 00 00 00 00 00 00 3F 80 00 00 3F 80 00 00 00 00 00 01 00 00 00 00";
    EXPECT_EQ(gameplayEventHex(show), showHex);
    EventShow shown;
    ASSERT_TRUE(QANTest::readsHex(showHex, shown, 0));
    EXPECT_EQ(shown.m_pauseOnEnd, 1);
    EXPECT_EQ(shown.m_destroyOnEnd, 0);
    EXPECT_EQ(shown.m_newColor.getRed(), 1.f);
    EXPECT_EQ(shown.m_alpha, 0.5f);

    // Five fields after the sender; the rest stay at their defaults.
    EventInstructionDialog dialog;
    dialog.setText(String8("Hi"));
    dialog.setMood(3);
    dialog.setSizeText(2.f);
    dialog.setOffset(Vec2d(1.f, -1.f));
    dialog.setDurationMin(4.f);
    // This flag, the maximum width and the processed flag are not in the stream. They are set away
    // from their defaults so that the reader's 0, 2 and 0 show they were not carried over.
    dialog.setIsPrepare(1);
    dialog.setWidthTextAreaMax(9.f);
    dialog.m_isProcessed = 1;
    // After an empty sender comes the text as a length of 2 and the bytes 48 69, without a
    // terminator. Then follow mood 3, size 2, the offset 1 and -1, and the duration 4.
    const char* dialogHex = "00 00 00 00 00 00 00 02 48 69 00 00 00 03 40 00 00 00 3F 80 00 00 BF 80 00 00 40 80 00 00";
    EXPECT_EQ(gameplayEventHex(dialog), dialogHex);
    EventInstructionDialog read;
    ASSERT_TRUE(QANTest::readsHex(dialogHex, read, 0));
    EXPECT_EQ(read.m_text, String8("Hi"));
    EXPECT_EQ(read.m_mood, 3u);
    EXPECT_EQ(read.getOffset().m_y, -1.f);
    EXPECT_EQ(read.m_durationMin, 4.f);
    EXPECT_EQ(read.m_isPrepare, 0);
    EXPECT_EQ(read.m_widthTextAreaMax, 2.f);
    EXPECT_EQ(read.m_isProcessed, 0);

    // The trigger's activated flag and activator, then the mode.
    EventPlayerModeChanged mode;
    mode.setSender(ObjectRef(0x10u));
    mode.m_activated = 1;
    mode.setActivator(ObjectRef(0x20u));
    mode.setMode(2);
    mode.setPreviousMode(1);
    // Sender 0x10, activated 1, activator 0x20 and mode 2. The previous mode of 1 is not written,
    // so a reader keeps its default of 0xFFFFFFFF.
    const char* modeHex = "00 00 00 10 00 00 00 01 00 00 00 20 00 00 00 02";
    EXPECT_EQ(gameplayEventHex(mode), modeHex);
    EventPlayerModeChanged changed;
    ASSERT_TRUE(QANTest::readsHex(modeHex, changed, 0));
    EXPECT_EQ(changed.getActivator(), ObjectRef(0x20u));
    EXPECT_EQ(changed.m_mode, 2u);
    EXPECT_EQ(changed.m_previousMode, 0xFFFFFFFFu);

    // A short stream fails instead of reading past its end.
    EventInstructionDialog truncated;
    // The text claims nine characters but only two follow.
    EXPECT_FALSE(QANTest::readsHex("00 00 00 00 00 00 00 09 48 69", truncated, 0));
}

TEST(GameplayEventsTest, ClassTestsAskTheBaseAndDefaultsAreSet)
{
    EventPlayerModeChanged mode;
    // The test has to succeed for the class itself and for each base up to Event, so code can ask
    // for a trigger and accept a mode change.
    EXPECT_TRUE(mode.IsClassCRC(EventPlayerModeChanged::GetClassCRCStatic()));
    EXPECT_TRUE(mode.IsClassCRC(EventTrigger::GetClassCRCStatic()));
    EXPECT_TRUE(mode.IsClassCRC(Event::GetClassCRCStatic()));
    EXPECT_FALSE(EventShow().IsClassCRC(EventTrigger::GetClassCRCStatic()));

    EXPECT_EQ(EventQueryWaterInfluence().m_pos, Vec2d(0.f, 0.f));
    // With one argument the transition time stays 0.
    const EventShow immediate(0.25f);
    EXPECT_EQ(immediate.m_transitionTime, 0.f);
    EXPECT_EQ(immediate.m_newColor.getAlpha(), 1.f);
    // The largest finite float.
    EXPECT_EQ(EventInstructionDialog().m_durationMin, 3.4028235e38f);
    const SCollidableContact contact;
    EXPECT_EQ(contact.m_edgeIndex, 0xFFFFFFFFu);
    EXPECT_EQ(contact.m_t, -1.f);
    EXPECT_EQ(EventDRCInteract().m_touchData.controllerId, 0xFFFFFFFFu);
    EXPECT_EQ(EventDRCInteract().m_collisionEnable, 1);
    EXPECT_EQ(EventPlayFX().m_play, 1);
    const EventVirtualLinkBroadcast wrapper(ObjectRef(7u), StringID("ch"), nullptr);
    EXPECT_EQ(wrapper.getEmitter(), ObjectRef(7u));
}

TEST(GameplayEventsTest, TabletEventsComeFromTheFactory)
{
    ObjectFactory factory("tabletEventsTest");
    // Fills the factory; the creations below depend on it.
    registerTabletEvents(factory);
    const u32 crcs[] = {EventDRCTapped::GetClassCRCStatic(),          EventDRCSwiped::GetClassCRCStatic(),
                        EventDRCSwipeEnd::GetClassCRCStatic(),        EventDRCHold::GetClassCRCStatic(),
                        EventQueryAnchorTransform::GetClassCRCStatic(), EventDRCInteract::GetClassCRCStatic(),
                        EventRequestDRCInteract::GetClassCRCStatic()};
    for (u32 crc : crcs)
    {
        Event* event = factory.CreateObject<Event>(crc);
        ASSERT_NE(event, nullptr);
        // Asks the object itself for its class, so an id registered with the wrong creator would
        // be caught.
        EXPECT_EQ(event->GetObjectClassCRC(), crc);
        deleteCategory(event);
    }
    // Placement creation without memory gives null and builds nothing.
    EXPECT_EQ(EventDRCTapped::CreatePlacementNewObjectStatic(nullptr), nullptr);
    EXPECT_EQ(EventRequestDRCInteract::CreatePlacementNewObjectStatic(nullptr), nullptr);
    // Placement needs memory of the right size and alignment, and a plain char array does not
    // promise the alignment.
    alignas(EventDRCHold) char buffer[sizeof(EventDRCHold)];
    IRTTIObject* placed = EventDRCHold::CreatePlacementNewObjectStatic(buffer);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(static_cast<EventDRCHold*>(placed)->m_interactType, DRCInteract_None);
    // The object sits in a stack buffer, so its destructor is called by hand and nothing is freed.
    static_cast<EventDRCHold*>(placed)->~EventDRCHold();
}

} // namespace

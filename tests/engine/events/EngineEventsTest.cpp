/*
 * Checks how engine events are cooked to bytes, which defaults they keep and how a factory creates
 * them. The same Serialize method writes and reads, depending on the serializer it is given:
 * cookedHex runs it with a writer, readHex with a binary reader over an archive in memory. The
 * first test uses both on one table, so each expected string is compared with the written bytes
 * and then read back into a fresh object.
 */
#include "engine/events/EngineEvents.h"

#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/CookedHex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// The bytes Serialize writes after the data version, as "AA BB ..".
std::string cookedHex(Event& event)
{
    return QANTest::cookedHex([&](CSerializerObject* writer) { event.Serialize(writer, 0); });
}

// Reads `hex` (after a data version of 1) into `event`; true when every byte
// was used without error.
bool readHex(const std::string& hex, Event& event)
{
    // The reader expects the data version first, which cookedHex leaves out of its text, so it is
    // put back here as four bytes, high byte first.
    std::vector<u8> all = {0, 0, 0, 1};
    // Each byte takes three characters, two digits and one space, so the text must use single
    // spaces. Literals split over two lines need the space at the end of the first part; without
    // it, every later byte would be read out of step.
    for (size_t i = 0; i + 1 < hex.size(); i += 3)
        all.push_back(static_cast<u8>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    ArchiveMemory in(all.data(), static_cast<u32>(all.size()));
    CSerializerObjectBinary reader;
    reader.Init(&in, 0);
    event.Serialize(&reader, 0);
    // Both checks are needed: a Serialize that reads too little raises no error but leaves bytes
    // behind.
    return !reader.hasError() && in.getBytesLeft() == 0;
}

// Objects the events' own creation routines make come from the engine heap.
struct CategoryDelete
{
    // Use this only for objects from CreateNewObject or the factory. Events built with make_unique
    // come from the ordinary heap and keep the default deleter.
    void operator()(Event* event) const { deleteCategory(event); }
};
template <typename T>
using Made = std::unique_ptr<T, CategoryDelete>;

// One row of the table: make builds an event with its fields set, hex is what it must cook to, and
// name labels a failure.
struct CookedCase
{
    const char* name;
    std::function<std::unique_ptr<Event>()> make;
    const char* hex;
};

// Every value takes four bytes, high byte first, flags included: an activated trigger writes 00 00
// 00 01 after its sender. Floats are IEEE 754, so -6 is C0 C0 00 00. Fields that are not cooked
// are set to something other than zero in several rows, so that cooking them by mistake would
// change the bytes.
TEST(EngineEventsTest, CookedBytesAreTheSenderThenTheCookedFields)
{
    const CookedCase cases[] = {
        {"trigger (toggle not cooked)",
         [] {
             auto e = std::make_unique<EventTrigger>();
             e->m_sender = ObjectRef(0x0A0B0C0Du);
             e->m_toggle = 1;
             e->m_activated = 1;
             e->m_activator = ObjectRef(0x01000020u);
             return e;
         },
         "0A 0B 0C 0D 00 00 00 01 01 00 00 20"},
        {"teleport (place not cooked)",
         [] {
             // A cooked place or reset flag would show up as 3F 80 00 00 or 00 00 00 01; neither
             // is in the expected bytes.
             auto e = std::make_unique<EventTeleport>(Vec3d(1.f, 2.f, 3.f), 0.5f, 1);
             e->m_applyPosAndAngle = 0;
             return e;
         },
         "00 00 00 00 00 00 00 00"},
        {"set float input",
         [] {
             auto e = std::make_unique<EventSetFloatInput>();
             e->m_inputName = StringID(0x11223344u);
             e->m_inputValue = -6.f;
             return e;
         },
         "00 00 00 00 11 22 33 44 C0 C0 00 00"},
        {"play music, every field",
         [] {
             // The assignments follow the order of the bytes, so the row can be read side by side
             // with its hex.
             auto e = std::make_unique<EventPlayMusic>();
             e->m_sender = ObjectRef(7u);
             e->m_name = StringID(0x01020304u);
             e->m_metronomeType = 2;
             e->m_nodeName = StringID(0x05060708u);
             e->m_fadeInTime = 1.f;
             e->m_fadeOutTime = 0.5f;
             e->m_volume = -6.f;
             e->m_playOnNext = 3;
             e->m_stopAndPlay = 0;
             e->m_offsetTime = 2.f;
             e->m_busName = StringID(0xAABBCCDDu);
             e->m_delay = 0.5f;
             return e;
         },
         "00 00 00 07 01 02 03 04 00 00 00 02 05 06 07 08 3F 80 00 00 3F 00 00 00 C0 C0 00 00 00 00 00 03 "
         "00 00 00 00 40 00 00 00 AA BB CC DD 3F 00 00 00"},
        {"anim changed (base only)",
         [] {
             auto e = std::make_unique<EventAnimChanged>();
             e->m_sender = ObjectRef(0x12345678u);
             // Set but absent from the hex: only the sender is cooked.
             e->m_animFriendly = StringID(0x99u);
             return e;
         },
         "12 34 56 78"},
        {"pause",
         [] {
             auto e = std::make_unique<EventPause>();
             e->m_pause = 1;
             return e;
         },
         "00 00 00 00 00 00 00 01"},
        {"teleport to checkpoint", [] { return std::make_unique<EventTeleportToCheckpoint>(); }, "00 00 00 00"},
        {"movie end", [] { return std::make_unique<EventMovieEnd>(); }, "00 00 00 00"},
        {"ui mask",
         [] {
             auto e = std::make_unique<EventUiMask>();
             e->m_isMasked = 1;
             return e;
         },
         "00 00 00 00"},
        {"resize query", [] { return std::make_unique<EventQueryBackgroundBoxResizeAllowed>(); }, "00 00 00 00"},
        {"group action",
         [] {
             auto e = std::make_unique<EventGroupAction>();
             e->m_groupIndex = 2;
             return e;
         },
         "00 00 00 00"},
        {"bus mix: name, activate, then the mix with one bus",
         [] {
             // Lists write their length first: 00 00 00 01 stands before the one bus, and again
             // before its one output. The 3F 80 00 00 after the fade-in of 0.5 is a value this row
             // leaves at its default of 1.
             auto e = std::make_unique<EventBusMix>();
             e->m_sender = ObjectRef(3u);
             e->m_name = StringID(0xCAFEF00Du);
             e->m_activate = 0;
             e->m_busMix.m_priority = 2;
             e->m_busMix.m_duration = 4.f;
             e->m_busMix.m_fadeIn = 0.5f;
             BusDef bus;
             bus.m_name = StringID(0x0000BEEFu);
             bus.m_outputs.push_back(StringID(0x00000011u));
             bus.m_volume = -6.f;
             bus.m_filterType = FilterType_LowPass;
             bus.m_filterFrequency = 1000.f;
             bus.m_outDevices = 5;
             e->m_busMix.m_busDefs.push_back(bus);
             return e;
         },
         "00 00 00 03 CA FE F0 0D 00 00 00 00 "
         "00 00 00 02 40 80 00 00 3F 00 00 00 3F 80 00 00 00 00 00 01 "
         "00 00 BE EF 00 00 00 01 00 00 00 11 C0 C0 00 00 44 7A 00 00 00 00 00 00 00 00 00 00 00 00 00 05"},
        {"bus mix defaults",
         [] { return std::make_unique<EventBusMix>(); },
         "00 00 00 00 FF FF FF FF 00 00 00 01 00 00 00 01 BF 80 00 00 3F 80 00 00 3F 80 00 00 00 00 00 00"},
    };
    for (const CookedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Event> event = c.make();
        EXPECT_EQ(cookedHex(*event), c.hex);
        // The same bytes read into a fresh object of the class give the same
        // bytes back.
        Made<Event> back(static_cast<Event*>(event->CreateNewObject()));
        ASSERT_TRUE(readHex(c.hex, *back));
        EXPECT_EQ(cookedHex(*back), c.hex);
        EXPECT_EQ(back->m_sender, event->m_sender);
    }
}

// The bytes read as sender 5, activated 1, activator 9. The toggle is not among them, and an
// object made from the trigger starts with it at 0 although the trigger holds 1.
TEST(EngineEventsTest, LoadedEventsKeepTheirDefaultsForWhatIsNotCooked)
{
    EventTrigger trigger;
    trigger.m_toggle = 1;
    ASSERT_TRUE(readHex("00 00 00 05 00 00 00 01 00 00 00 09", trigger));
    EXPECT_EQ(trigger.m_activated, 1);
    // Goes through the base class, as code that knows only Event would, and must still reach the
    // trigger's activator.
    Event* asEvent = &trigger;
    EXPECT_EQ(asEvent->getActivator(), ObjectRef(9u));
    asEvent->setFromRetriggerOnCheckpoint(1);
    EXPECT_TRUE(asEvent->getFromRetriggerOnCheckpoint());
    Made<EventTrigger> fresh(static_cast<EventTrigger*>(trigger.CreateNewObject()));
    EXPECT_EQ(fresh->m_toggle, 0);

    EventTeleport teleport(Vec3d(1.f, 2.f, 3.f), 0.25f, 1);
    EXPECT_EQ(teleport.m_applyPosAndAngle, 1);
    EXPECT_EQ(teleport.m_angle, 0.25f);
    EXPECT_EQ(teleport.m_reset, 1);
    EXPECT_EQ(teleport.m_flip, 0);

    EventPlayMusic music;
    EXPECT_EQ(music.m_busName, StringID("music"));
    EXPECT_EQ(music.m_metronomeType, 0xFFFFFFFFu);
    EXPECT_EQ(music.m_stopAndPlay, 1);
    music.m_volume = -12.f;
    music.m_name = StringID(1u);
    music.m_stopAndPlay = 0;
    // Invalidating is not a full reset: the name is cleared and m_stopAndPlay returns to 1, but
    // the volume of -12 stays.
    music.invalidate();
    EXPECT_EQ(music.m_volume, -12.f);
    EXPECT_FALSE(music.m_name.isValid());
    EXPECT_EQ(music.m_stopAndPlay, 1);

    EXPECT_EQ(EventQueryBackgroundBoxResizeAllowed().m_isResizeAllowed, 1);
    EXPECT_EQ(EventGroupAction().m_groupIndex, 0xFFFFFFFFu);
}

// Every class must be created from its CRC, which for EventTrigger is checked to be the id of its
// name. Each object answers yes to its own class and to Event, and no to each of its twelve
// siblings.
TEST(EngineEventsTest, FactoryCreatesEachClassAndClassTestsStayApart)
{
    ObjectFactory factory("engineEventsTest");
    registerEngineEvents(factory);
    // Kept by hand: a new event class is covered only once its CRC is added here as well as to
    // registerEngineEvents.
    const u32 crcs[] = {EventTrigger::GetClassCRCStatic(), EventTeleport::GetClassCRCStatic(), EventPause::GetClassCRCStatic(),
                        EventDisableCollision::GetClassCRCStatic(), EventTeleportToCheckpoint::GetClassCRCStatic(),
                        EventAnimChanged::GetClassCRCStatic(),
                        EventSetFloatInput::GetClassCRCStatic(), EventPlayMusic::GetClassCRCStatic(),
                        EventMovieEnd::GetClassCRCStatic(), EventUiMask::GetClassCRCStatic(),
                        EventQueryBackgroundBoxResizeAllowed::GetClassCRCStatic(),
                        EventGroupAction::GetClassCRCStatic(), EventBusMix::GetClassCRCStatic()};
    EXPECT_EQ(EventTrigger::GetClassCRCStatic(), StringID("EventTrigger").getId());
    for (u32 crc : crcs)
    {
        Made<Event> event(factory.CreateObject<Event>(crc));
        // Stops here on a failed creation, before the null pointer is used below.
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->GetObjectClassCRC(), crc);
        EXPECT_TRUE(event->IsClassCRC(Event::GetClassCRCStatic()));
        for (u32 other : crcs)
            EXPECT_EQ(event->IsClassCRC(other), other == crc);
    }
}

} // namespace

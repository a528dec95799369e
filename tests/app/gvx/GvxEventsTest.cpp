/*
 * Round-trips the GVX module events through the binary serializer. gvxEvents builds a table that
 * pairs a maker for each event with a predicate for its defaults, so both tests can loop over
 * unlike classes in the same way. The first test cooks and reads events one by one and compares
 * class id, sender and own field. The second cooks them as a single list and reads back shortened
 * copies of the bytes. Both register the classes in a local ObjectFactory before reading, and
 * delete the events by hand.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "app/gamemanager/EventReadBack.h"
#include "core/strings/StringID.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace QAN;

struct EventCase
{
    const char* name;
    std::function<Event*()> make; // with every own field away from its default
    std::function<bool(const Event&)> isDefault;
    bool hasField = false;
};

// An event without a field of its own has nothing to compare, so its predicate is constantly true
// and hasField stays false.
template <class T>
EventCase plain()
{
    return {T::GetClassNameStatic(), [] { return new (MemoryId::mId_Serialization) T(); },
            [](const Event&) { return true; }, false};
}

// V is deduced from all three arguments, so value and fallback must have exactly the field's type;
// hence the tape name is wrapped in String8. The lambdas capture by copy because they outlive this
// call.
template <class T, class V>
EventCase field(V T::*member, V value, V fallback)
{
    return {T::GetClassNameStatic(), [=] { return new (MemoryId::mId_Serialization) T(value); },
            [=](const Event& e) { return static_cast<const T&>(e).*member == fallback; }, true};
}

std::vector<EventCase> gvxEvents()
{
    return {
        plain<QK_GameModuleEvent_GVX_EndSong>(),
        field(&QK_GameModuleEvent_GVX_StartSong::m_needVideo, 1, 0),
        plain<QK_GameModuleEvent_GVX_LeaveSessionStart>(),
        plain<QK_GameModuleEvent_GVX_LeaveSessionEnd>(),
        plain<QK_GameModuleEvent_GVX_NotifyCommunityStats>(),
        plain<QK_GameModuleEvent_GVX_NotifyCrewScores>(),
        plain<QK_GameModuleEvent_GVX_NotifyTopPlayers>(),
        field(&QK_GameModuleEvent_GVX_EnableWorldMapScroll::m_enableScroll, 1, 0),
        field(&QK_GameModuleEvent_GVX_PlayWorldMapTape::m_tapeToPlay, String8("tape_intro"), String8()),
        field(&QK_GameModuleEvent_GVX_Background::m_state, backgroundState_EnterPartyRecap, backgroundState_None),
        plain<QK_GameModuleEvent_GVX_JoinSessionStart>(),
        plain<QK_GameModuleEvent_GVX_ReachSessionRecap>(),
        field(&QK_GameModuleEvent_GVX_QuitGVX::m_fromState, eQuitGVX_From_Deco, eQuitGVX_From_None),
        field(&QK_GameModuleEvent_GVX_PlaySongPreview::m_Started, 1, 0),
        plain<QK_GameModuleEvent_GVX_CloseLiveGroup>(),
        field(&QK_GameModuleEvent_GVX_BeforeEnterState::m_currentNode, 4, 0),
        field(&QK_GameModuleEvent_GVX_AfterLeaveState::m_currentNode, 4, 0),
        field(&QK_GameModuleEvent_GVX_PlayOutsideTheClub::m_Started, 1, 0),
    };
}

} // namespace

// Each of the eighteen is known to the factory by the id of its class name,
// is a module event, and comes back from cooked data with its defaults
// whatever was set when it was written.
TEST(GvxEvents, CookedEventsCarryTheirDefaults)
{
    ObjectFactory factory("gvxEvents");
    registerGvxEvents(factory);
    const std::vector<EventCase> cases = gvxEvents();
    // Guards the table itself: an event added to or dropped from it fails here until the count is
    // changed too.
    ASSERT_EQ(cases.size(), 18u);
    for (u32 i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        Event* written = cases[i].make();
        EXPECT_EQ(written->GetObjectClassCRC(), StringID(cases[i].name).getId());
        EXPECT_TRUE(written->IsClassCRC(QK_GameModuleEvent::GetClassCRCStatic()));
        // The two flags must differ: a plain event gives true against false, one with a field
        // false against true. This proves the field really was changed before cooking.
        EXPECT_NE(cases[i].isDefault(*written), cases[i].hasField) << "a field set away from its default when written";
        // Each case gets its own sender, such as 0x01000303 for case 3, so a value left over from
        // another case would not match.
        written->setSender(ObjectRef(0x01000300u + i));
        Event* read = QANTest::readBackEvent(written, factory);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetObjectClassCRC(), written->GetObjectClassCRC());
        EXPECT_EQ(read->getSender(), ObjectRef(0x01000300u + i)) << "the base part is kept";
        EXPECT_TRUE(cases[i].isDefault(*read));
        deleteCategory(read);
        deleteCategory(written);
    }
}

// An event list cut at every byte is refused or read whole; nothing else.
TEST(GvxEvents, CutCookedListsFailCleanly)
{
    ObjectFactory factory("gvxEvents");
    registerGvxEvents(factory);
    vector<Event*> list;
    for (const EventCase& c : gvxEvents())
        list.push_back(c.make());
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    writer.Serialize(nullptr, list, &factory, 0u);
    ASSERT_FALSE(writer.hasError());
    const u32 size = archive.getSize();
    ASSERT_GT(size, 0u);
    std::vector<u8> bytes(archive.getData(), archive.getData() + size);
    // Starts with an empty archive and stops one byte short of the full list, so an error is due
    // on each pass.
    for (u32 cut = 0; cut < size; ++cut)
    {
        ArchiveMemory part(bytes.data(), cut);
        CSerializerObjectBinary reader;
        reader.Init(&part, 0);
        vector<Event*> read;
        reader.Serialize(nullptr, read, &factory, 0u);
        EXPECT_TRUE(reader.hasError()) << "cut at " << cut;
        // A failed read may still have created some events, and they belong to the test.
        for (u32 i = 0; i < read.size(); ++i)
            deleteCategory(read[i]);
    }
    for (u32 i = 0; i < list.size(); ++i)
        deleteCategory(list[i]);
}

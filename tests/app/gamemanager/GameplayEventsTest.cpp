/*
 * Checks how gameplay events are delivered, set and read back. A broadcaster shows that listeners
 * registered for a class also receive the classes derived from it, and that an unregistration does
 * not count as a registration reply. The setters are given invalid values, which must leave the
 * earlier ones in place. Last, one event of each listed class is filled in, written and read back
 * through a factory that has the gameplay classes registered; the sender must come through while
 * the fields return to their defaults.
 */
#include "QK/gameplay/Events/QK_AvatarPlayAnimationEvent.h"
#include "QK/gameplay/Events/QK_EventBattleAIConnect.h"
#include "QK/gameplay/Events/QK_EventBattleCoachWin.h"
#include "QK/gameplay/Events/QK_EventChannelZapping.h"
#include "QK/gameplay/Events/QK_EventCoachHit.h"
#include "QK/gameplay/Events/QK_EventMoveScore.h"
#include "QK/gameplay/Events/QK_EventRegistrationRequest.h"
#include "QK/gameplay/Events/QK_EventScoreUpdate.h"
#include "QK/gameplay/Events/QK_EventSetRoundEndBeat.h"
#include "QK/gameplay/Events/QK_EventStarUpdate.h"
#include "QK/gameplay/Events/QK_EventUnregistration.h"
#include "QK/gameplay/Events/QK_GameplayEvents.h"
#include "QK/gameplay/Events/QK_RemoteAutodanceRecordingEndedEvent.h"
#include "QK/gameplay/Events/QK_ShopManagerNotificationEvent.h"
#include "QK/gameplay/Events/QK_TerminateLiveControlRegulationEvent.h"
#include "QK/gameplay/Events/QK_TriggerCVFBuildCover.h"
#include "QK/gameplay/Events/QK_TriggerVortaReward.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/events/EventBroadcaster.h"

#include "app/gamemanager/EventReadBack.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{

using namespace QAN;

// Notes the class of each event it is handed, in order of arrival. GetObjectClassCRC answers for
// the object itself, so a derived event is told apart from the class the listener was registered
// for.
class Counter : public IEventListener
{
public:
    void onEvent(Event* event) override { received.push_back(event->GetObjectClassCRC()); }
    String8 getListenerName() const override { return String8("Counter"); }
    std::vector<u32> received;
};

// A move score reaches the feedback listener because it derives from the move feedback. The
// unregistration has a tag and user data like the reply, but is no reply by class, so the reply
// listener must not get it.
TEST(GameplayEvents, MoveScoresReachFeedbackListenersAndUnregistrationsNoReplyListener)
{
    EventBroadcaster broadcaster(String8("test"));
    Counter feedback;
    Counter replies;
    broadcaster.registerEvent(QK_EventMoveFeedback::GetClassCRCStatic(), &feedback);
    broadcaster.registerEvent(QK_EventRegistrationReply::GetClassCRCStatic(), &replies);
    QK_EventMoveScore score;
    QK_EventRegistrationReply reply;
    QK_EventUnregistration unregistration;
    broadcaster.broadcastEvent(&score);
    broadcaster.broadcastEvent(&reply);
    broadcaster.broadcastEvent(&unregistration);
    // Comparing the whole list checks two things at once: the score arrived, and neither of the
    // other two events did.
    EXPECT_EQ(feedback.received, std::vector<u32>{QK_EventMoveScore::GetClassCRCStatic()});
    EXPECT_EQ(replies.received, std::vector<u32>{QK_EventRegistrationReply::GetClassCRCStatic()});
    EXPECT_TRUE(unregistration.IsClassCRC(Event::GetClassCRCStatic()));
    EXPECT_FALSE(unregistration.IsClassCRC(QK_EventRegistrationReply::GetClassCRCStatic()));
}

TEST(GameplayEvents, SettersIgnoreInvalidValuesAndDefaultsHold)
{
    // An address that is not null and is only ever compared. There is no Actor behind it, so
    // nothing in this test may follow the pointer.
    Actor* actor = reinterpret_cast<Actor*>(&actor);
    QK_EventRegistrationReply reply;
    EXPECT_EQ(reply.m_tag.getId(), StringID::StrToCRC(""));
    reply.setTag(StringID("coach"));
    reply.setActor(actor);
    // Valid values were set first. An invalid tag or a null actor is ignored and does not clear
    // them, which the next two checks rely on.
    reply.setTag(StringID::Invalid);
    reply.setActor(nullptr);
    EXPECT_EQ(reply.m_tag, StringID("coach"));
    EXPECT_EQ(reply.m_actor, actor);
    QK_EventChannelZapping zapping;
    EXPECT_EQ(zapping.m_screenTag, StringID("All"));
    zapping.setChannel(String8("music"));
    // An empty channel is ignored in the same way, so "music" stays.
    zapping.setChannel(String8());
    EXPECT_EQ(zapping.m_channel, String8("music"));
    QK_EventScoreUpdate update;
    update.setScore(13333.0f, PLAYER_2);
    EXPECT_EQ(update.m_score, 13333.0f);
    EXPECT_EQ(update.m_player, PLAYER_2);
}

// Each class written with its fields set, read back through a factory: only
// the sender survives, every field is its default again.
TEST(GameplayEvents, ReadBackKeepsOnlyTheSender)
{
    struct Case
    {
        // Builds the event with values that differ from its defaults where it has fields, so a
        // field that survived would be noticed.
        std::function<Event*()> make;
        // The casts in these checks are not verified at run time, so both halves of a row must
        // name the same class.
        std::function<bool(const Event&)> isDefault;
    };
    // Turns each concrete pointer into an Event pointer, so the rows can share one function type.
    const auto mk = [](auto* e) { return static_cast<Event*>(e); };
    // QK_EventCoachHit, for example, goes out with COACH_2 and 0.5 and must come back with
    // COACH_NONE and 0. Classes whose check returns true have no field to compare here; for them
    // the class and the sender are the whole test.
    const std::vector<Case> cases = {
        {[&] { auto* e = new QK_EventMoveScore(); e->m_moveScore = 1; e->m_moveValue = 2; return mk(e); },
         [](const Event& e) { auto& s = static_cast<const QK_EventMoveScore&>(e); return s.m_moveScore == 0 && s.m_moveValue == 0 && !s.m_feedback; }},
        {[&] { auto* e = new QK_EventStarUpdate(); e->m_stars = 3; return mk(e); },
         [](const Event& e) { return static_cast<const QK_EventStarUpdate&>(e).m_stars == 0; }},
        {[&] { auto* e = new QK_EventScoreUpdate(); e->setScore(5, 2); return mk(e); },
         [](const Event& e) { auto& s = static_cast<const QK_EventScoreUpdate&>(e); return s.m_score == 0 && s.m_player == 0; }},
        {[&] { return mk(new QK_EventCoachHit(COACH_2, 0.5f)); },
         [](const Event& e) { auto& s = static_cast<const QK_EventCoachHit&>(e); return s.m_coachId == COACH_NONE && s.m_coachLife == 0; }},
        {[&] { return mk(new QK_EventBattleCoachWin(COACH_1)); },
         [](const Event& e) { return static_cast<const QK_EventBattleCoachWin&>(e).m_coachId == COACH_NONE; }},
        {[&] { return mk(new QK_EventSetRoundEndBeat(64)); },
         [](const Event& e) { return static_cast<const QK_EventSetRoundEndBeat&>(e).m_endRoundBeat == 0; }},
        {[&] { auto* e = new QK_EventRegistrationRequest(); e->m_tag = StringID("x"); return mk(e); },
         [](const Event& e) { return static_cast<const QK_EventRegistrationRequest&>(e).m_tag.getId() == StringID::StrToCRC(""); }},
        {[&] { auto* e = new QK_EventRegistrationReply(); e->setTag(StringID("x")); e->setUserData(String8("u")); return mk(e); },
         [](const Event& e) { auto& s = static_cast<const QK_EventRegistrationReply&>(e); return s.m_tag.getId() == StringID::StrToCRC("") && s.m_userData.isEmpty(); }},
        {[&] { auto* e = new QK_EventUnregistration(); e->setUserData(String8("u")); return mk(e); },
         [](const Event& e) { return static_cast<const QK_EventUnregistration&>(e).m_userData.isEmpty(); }},
        {[&] { auto* e = new QK_EventChannelZapping(); e->setChannel(String8("c")); e->m_screenTag = StringID("s"); return mk(e); },
         [](const Event& e) { auto& s = static_cast<const QK_EventChannelZapping&>(e); return s.m_channel.isEmpty() && s.m_screenTag == StringID("All"); }},
        {[&] { return mk(new QK_RemoteAutodanceRecordingEndedEvent()); }, [](const Event&) { return true; }},
        {[&] { return mk(new QK_TerminateLiveControlRegulationEvent()); }, [](const Event&) { return true; }},
        {[&] { return mk(new QK_ShopManagerNotificationEvent(Notif_UlcReady)); },
         [](const Event& e) { return static_cast<const QK_ShopManagerNotificationEvent&>(e).m_notifType == Notif_NA; }},
        {[&] { return mk(new QK_AvatarPlayAnimationEvent(AvatarAnimation_Love, PLAYER_3)); },
         [](const Event& e) { auto& s = static_cast<const QK_AvatarPlayAnimationEvent&>(e); return s.m_animToplay == AvatarAnimation_Idle && s.m_localPlayerId == PLAYER_NONE; }},
        {[&] { return mk(new QK_TriggerVortaReward(QK_TriggerVortaReward::eFiveStars)); },
         [](const Event& e) { return static_cast<const QK_TriggerVortaReward&>(e).m_rewardType == QK_TriggerVortaReward::eRewardPlayFirstSong; }},
        {[&] { return mk(new QK_TriggerCVFBuildCover()); }, [](const Event&) { return true; }},
        {[&] { return mk(new QK_EventBattleAIConnect(1, COACH_1)); },
         [](const Event& e) { auto& s = static_cast<const QK_EventBattleAIConnect&>(e); return s.m_isConnected == 0 && s.m_coachTeam == COACH_NONE; }},
        {[&] { return mk(new QK_EventMoveFeedback()); },
         [](const Event& e) { return !static_cast<const QK_EventMoveFeedback&>(e).m_feedback; }},
    };
    ObjectFactory factory("gameEvents");
    // The classes must be registered before the first read, as the factory is what makes the
    // object again from the written data.
    registerGameplayEvents(factory);
    // A new row has to raise this number too, which guards against rows being dropped unnoticed.
    ASSERT_EQ(cases.size(), 18u);
    for (u32 i = 0; i < cases.size(); ++i)
    {
        // Made with plain new, so the unique_ptr may delete it; the copy read back is released
        // with deleteCategory instead.
        std::unique_ptr<Event> written(cases[i].make());
        // A different sender for each row: row 5 gets 0x01000105. A value left over from the row
        // before would not match.
        written->setSender(ObjectRef(0x01000100u + i));
        Event* got = QANTest::readBackEvent(written.get(), factory);
        // Stops the test here, since the checks below follow the pointer.
        ASSERT_NE(got, nullptr) << i;
        EXPECT_EQ(got->GetObjectClassCRC(), written->GetObjectClassCRC()) << i;
        EXPECT_EQ(got->getSender(), ObjectRef(0x01000100u + i)) << i;
        EXPECT_TRUE(cases[i].isDefault(*got)) << "class " << i << " kept a field";
        deleteCategory(got);
    }
}

} // namespace

/*
 * Checks the avatar manager through its singleton: which players may own anchors and containers,
 * when an emote reaches listeners and tracking, how stepping through the avatar list wraps, and
 * which remote buttons play emotes in which mode. A scope object creates the manager and destroys
 * it when the block ends. Emotes travel from the avatar manager to the game modules manager, which
 * hands them to a listener that records them in order. That modules manager therefore has to exist
 * before the listener is built.
 */
#include "QK/gameplay/Events/QK_AvatarPlayAnimationEvent.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "QK/gameplay/components/Avatar/QK_AvatarContainer.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescComponent.h"
#include "app/gamemanager/GameManagerSession.h"
#include "engine/events/Event.h"
#include "online/tracking/QK_TrackingManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// Ties the singleton to a block, so a test starts with a fresh manager and destroys it even when a
// failed ASSERT returns early.
struct AvatarManagerScope
{
    AvatarManagerScope() { QK_AvatarManager::create(); }
    ~AvatarManagerScope() { QK_AvatarManager::destroy(); }
    QK_AvatarManager& avatars() { return *QK_AvatarManager::getptr(); }
};

// Every avatar emote the module manager hears, as (player, animation).
class EmoteListener : public IEventListener
{
public:
    // The pointer is used without a check, so a test must create the modules manager, directly or
    // through a session, before it declares a listener.
    EmoteListener() { QK_GameModulesManager::getptr()->registerEvent(QK_AvatarPlayAnimationEvent::GetClassCRCStatic(), this); }
    ~EmoteListener() override
    {
        // Unlike the constructor, this tolerates a null pointer, so the listener may also be
        // destroyed when no modules manager exists.
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
            modules->unregisterListener(this);
    }
    void onEvent(Event* event) override
    {
        // The cast is unchecked. It holds because the constructor registers for this one event
        // class; registering for a second class would need a test of the event's type here.
        const auto* emote = static_cast<const QK_AvatarPlayAnimationEvent*>(event);
        heard.emplace_back(s32(emote->m_localPlayerId), s32(emote->m_animToplay));
    }
    String8 getListenerName() const override { return String8("EmoteListener"); }
    std::vector<std::pair<s32, s32>> heard;
};

} // namespace

TEST(QK_AvatarManager, ConstantsAndSlots)
{
    EXPECT_EQ(QK_AvatarManager::s_avatarHidePos.m_x, -500.0f);
    EXPECT_EQ(QK_AvatarManager::s_avatarHidePos.m_y, 75.0f);
    EXPECT_EQ(QK_AvatarManager::s_avatarHidePos.m_z, 20.5f);
    EXPECT_EQ(QK_AvatarManager::s_avatarRelativeZ, 20.5f);
    EXPECT_STREQ(QK_AvatarManager::s_strAvatarFlag.cStr(), "Avatar");
    AvatarManagerScope scope;
    EXPECT_EQ(scope.avatars().getBroadcasterName(), String8("QK_AvatarManager"));
    EXPECT_EQ(scope.avatars().getMode(), Avatar_GameMode_None);
    // These ids have no avatar slot. Registering an anchor and changing the avatar must both be
    // ignored for them.
    for (QK_PlayerId player : {PLAYER_NONE, PLAYER_4, PLAYER_6})
    {
        QK_AvatarAnchor anchor;
        scope.avatars().registerAnchor(player, &anchor);
        scope.avatars().changeAvatar(player, 0);
        EXPECT_EQ(scope.avatars().getAnchorCount(player), 0u) << player;
    }
    // Checked after the loop because a refused changeAvatar must not leave its player waiting in
    // the queue either.
    EXPECT_TRUE(scope.avatars().getAvatarsToAdd().empty());
}

TEST(QK_AvatarManager, AnchorsGiveAMainContainerThenTemporaryOnes)
{
    AvatarManagerScope scope;
    QK_AvatarManager& avatars = scope.avatars();
    QK_AvatarAnchor first, second, shared;
    // Before the avatar database is ready: the anchors are kept, the player
    // waits in the queue.
    avatars.registerAnchor(PLAYER_1, &first);
    avatars.registerAnchor(PLAYER_1, &second);
    avatars.registerAnchor(PLAYER_1, &first);  // once per player
    avatars.registerAnchor(PLAYER_1, &shared);
    avatars.registerAnchor(PLAYER_2, &shared);  // and once for each player
    // Four registrations for PLAYER_1 make three anchors, since the second one of first is
    // dropped. The shared anchor counts once in each player's list.
    EXPECT_EQ(avatars.getAnchorCount(PLAYER_1), 3u);
    EXPECT_EQ(avatars.getAnchorCount(PLAYER_2), 1u);
    avatars.changeAvatar(PLAYER_1, 1);
    // An update without a ready database must not use up the request: PLAYER_1 is still queued
    // below and has no container yet.
    avatars.updateAvatars(1.0f / 60.0f);
    EXPECT_EQ(avatars.getMainContainer(PLAYER_1), nullptr);
    EXPECT_EQ(avatars.getAvatarsToAdd().size(), 1u);

    // What the ready database hands each queued player.
    avatars.spawnAvatarForNewPlayer(PLAYER_1);
    QK_AvatarContainer* main = avatars.getMainContainer(PLAYER_1);
    ASSERT_NE(main, nullptr);
    // The anchor registered earliest goes to the main container. The other two, second and shared,
    // get one temporary container each, so three anchors make one main and two temporary
    // containers.
    EXPECT_EQ(main->getAnchor(), &first);
    EXPECT_EQ(main->getPlayer(), PLAYER_1);
    EXPECT_EQ(avatars.getTemporaryContainerCount(PLAYER_1), 2u);

    // A new anchor: a further temporary container; the main one's: nothing.
    QK_AvatarAnchor late;
    avatars.registerAnchor(PLAYER_1, &late);
    EXPECT_EQ(avatars.getTemporaryContainerCount(PLAYER_1), 3u);

    // The main container's anchor leaves: the container stays, unanchored.
    avatars.unregisterAnchor(&first);
    // Comparing with the earlier pointer shows that the same container survived and was not
    // replaced by a new one.
    EXPECT_EQ(avatars.getMainContainer(PLAYER_1), main);
    EXPECT_EQ(main->getAnchor(), nullptr);
    // A temporary container's anchor leaves: it waits for keepAlive, which
    // is 0 at once for a container whose avatar never spawned.
    avatars.unregisterAnchor(&late);
    // The count drops from 3 to 2 at once, although the container itself still waits in the
    // pending list until the next update removes it.
    EXPECT_EQ(avatars.getTemporaryContainerCount(PLAYER_1), 2u);
    EXPECT_EQ(avatars.getPendingDeleteCount(), 1u);
    avatars.updateAvatars(1.0f / 60.0f);
    EXPECT_EQ(avatars.getPendingDeleteCount(), 0u);
    // A null anchor must be accepted. Nothing is compared afterwards; the call just has to return.
    avatars.unregisterAnchor(nullptr);
}

TEST(QK_AvatarManager, LaunchingAnAvatarShownNowhereTellsNobody)
{
    // Created outside the inner block and destroyed after it, so the listener can still unregister
    // itself when the block ends.
    QK_GameModulesManager::create();
    QK_TrackingManager tracking;
    {
        AvatarManagerScope scope;
        QK_AvatarManager& avatars = scope.avatars();
        EmoteListener listener;
        // A player without container: the emote is still told.
        avatars.launchAvatar(PLAYER_0, AvatarAnimation_Love);
        // A main container without anchor and no temporary one: nothing.
        avatars.spawnAvatarForNewPlayer(PLAYER_1);
        avatars.launchAvatar(PLAYER_1, AvatarAnimation_Smile);
        QK_AvatarAnchor anchor;
        avatars.registerAnchor(PLAYER_1, &anchor);
        avatars.launchAvatar(PLAYER_1, AvatarAnimation_Sad);
        // Smile is missing because PLAYER_1 had no anchor at that moment; once one is registered,
        // Sad gets through. The tracking count of 2 shows that the dropped launch is not tracked
        // either.
        EXPECT_EQ(listener.heard, (std::vector<std::pair<s32, s32>>{{0, AvatarAnimation_Love}, {1, AvatarAnimation_Sad}}));
        EXPECT_EQ(tracking.getAvatarLaunchAnimCount(), 2u);
    }
    QK_GameModulesManager::destroy();
}

TEST(QK_AvatarManager, AvailableAvatarsWrapAnyStep)
{
    QK_AvatarDatabase::create();
    {
        AvatarManagerScope scope;
        QK_GameManager game;
        game.connectPlayer(QK_Player(PLAYER_0, COACH_NONE, 0, false));
        QK_AvatarDatabase& db = *QK_AvatarDatabase::s_instance;
        db.init(Path::EmptyPath, 13);
        // Deques keep the addresses of their elements when they grow at the end. The components
        // point at the templates and the database is given pointers to the components, so a
        // growing vector would break both.
        std::deque<QK_AvatarDescTemplate> templates;
        std::deque<QK_AvatarDescComponent> components;
        for (int avatar : {30, 10, 20, 40})
        {
            QK_AvatarDescTemplate& t = templates.emplace_back();
            t.m_QKVersion = 13;
            t.m_avatarID = avatar;
            t.m_status = avatar == 40 ? StatusLocked : StatusUnlocked;
            components.emplace_back().setTemplate(&t);
            db.registerAvatarDesc(&components.back());
        }
        const int card = game.createNewDancercard("P", 0, "", "", "", 10, false);
        game.getDancercard(card)->linkWithPlayer(PLAYER_0);
        // A unique id holds the edition in the upper 32 bits and the avatar number in the lower
        // 32, so the same number in two editions gives different ids.
        auto id = [](u32 avatar) { return (u64(13) << 32) | avatar; };
        QK_AvatarManager& avatars = scope.avatars();
        EXPECT_EQ(avatars.getAvatarUniqueId(PLAYER_0), id(10));
        EXPECT_EQ(avatars.getAvatarUniqueId(PLAYER_3), id(0));  // no such player
        // The unlocked avatars step in the order 10, 20, 30, although they were registered as 30,
        // 10, 20. From 10 at index 0, a step of 4 lands on index 1 (20), -5 also on index 1, and
        // -7 on index 2 (30).
        const std::pair<int, u32> steps[] = {{1, 20}, {-1, 30}, {2, 30}, {3, 10}, {4, 20}, {-5, 20}, {-7, 30}, {0, 10}};
        for (const auto& [step, avatar] : steps)
            EXPECT_EQ(avatars.getAvailableAvatarForPlayer(PLAYER_0, step), id(avatar)) << step;
        EXPECT_EQ(avatars.getAvailableAvatarList().size(), 3u);  // the locked one is not offered
        // An avatar not in the list steps from the first.
        game.getDancercard(card)->setAvatarUniqueID(40);
        // Counting starts at index 0, so 1 gives 20 and -1 wraps round to 30.
        EXPECT_EQ(avatars.getAvailableAvatarForPlayer(PLAYER_0, 1), id(20));
        EXPECT_EQ(avatars.getAvailableAvatarForPlayer(PLAYER_0, -1), id(30));
    }
    QK_AvatarDatabase::destroy();
}

TEST(QK_AvatarManager, SidewaysButtonsPlayEmotesByMode)
{
    // The taps are placed to fall into the frame runs below: 55 frames to connect, 20 in recap
    // mode covering frames 60 and 70, then 10 in the lobby covering frame 80, and 10 without a
    // mode covering frame 90. Moving a tap or a run means moving the other too.
    GameManagerSession session("rate 200 60\n"
                          "frame 0: remote 0 connect; remote 1 connect\n"
                          "frame 60: remote 0 tap A; remote 1 tap A\n"
                          "frame 70: remote 0 tap LEFT RIGHT; remote 1 tap UP DOWN\n"
                          "frame 80: remote 0 tap A; remote 1 tap A\n"
                          "frame 90: remote 1 tap LEFT\n"
                          "end 120\n");
    // Declared after the session, which has to provide the modules manager first, and destroyed
    // before it.
    EmoteListener listener;
    AvatarManagerScope scope;
    QK_AvatarManager& avatars = scope.avatars();
    // A remote takes about half a second to connect.
    session.frames(55);
    avatars.setMode(Avatar_GameMode_Recap);
    session.frames(20);
    // Both remotes tap A at frame 60, yet an emote is expected from player 1 alone. The four
    // direction taps at frame 70 give the other four, player 0's before player 1's. The comparison
    // covers order as well as content.
    const std::vector<std::pair<s32, s32>> recap = {{1, AvatarAnimation_Standard},
                                                    {0, AvatarAnimation_Smile},
                                                    {0, AvatarAnimation_Sad},
                                                    {1, AvatarAnimation_Love},
                                                    {1, AvatarAnimation_Taunt}};
    EXPECT_EQ(listener.heard, recap);
    // In the lobby and without a mode, buttons play nothing.
    avatars.setMode(Avatar_GameMode_Lobby);
    session.frames(10);
    avatars.setMode(Avatar_GameMode_None);
    session.frames(10);
    EXPECT_EQ(listener.heard, recap);
}

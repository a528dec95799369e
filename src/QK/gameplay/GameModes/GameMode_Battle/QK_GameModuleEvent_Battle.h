#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModuleEvent.h"
#include "QK/gameplay/QK_CoachId.h"

namespace QAN
{

class ObjectFactory;
class QK_MenuAsset;

// The battle's module events, in their order, into an events factory.
void registerBattleEvents(ObjectFactory& factory);

// The battle's flow events. Launcher bricks on the gameplay score fire most
// of them on the beats chosen when a round, its music or a transition is put
// on the score; the battle screen sends the last two itself. Payloads live
// for the time of delivery only: each event is serialised as its base part.
#define QK_DECLARE_BATTLE_EVENT(ClassName)                                         \
    class ClassName : public QK_GameModuleEvent                                    \
    {                                                                              \
        QAN_DECLARE_EVENT(ClassName, QK_GameModuleEvent)                           \
                                                                                   \
    public:                                                                        \
        ClassName() = default;                                                     \
    };

// A round's first beat.
QK_DECLARE_BATTLE_EVENT(QK_GameModuleEvent_Battle_RoundStart)
// A round's last beat.
QK_DECLARE_BATTLE_EVENT(QK_GameModuleEvent_Battle_RoundStop)
// The first beat of a transition between rounds.
QK_DECLARE_BATTLE_EVENT(QK_GameModuleEvent_Battle_TransitionStart)
// The end of a transition.
QK_DECLARE_BATTLE_EVENT(QK_GameModuleEvent_Battle_TransitionStop)
// The transition page leaves, a beat before the transition ends.
QK_DECLARE_BATTLE_EVENT(QK_GameModuleEvent_Battle_End_TransitionPage)
// A beat into a transition: its closing sound.
QK_DECLARE_BATTLE_EVENT(QK_GameModuleEvent_Battle_Call_EndTransitionSound)
// The battle ended or was cancelled.
QK_DECLARE_BATTLE_EVENT(QK_GameModuleEvent_Battle_Call_BattleEnd)

#undef QK_DECLARE_BATTLE_EVENT

// Twenty beats before a round ends: the next rounds load.
class QK_GameModuleEvent_Battle_PrepareNextRound : public QK_GameModuleEvent
{
    QAN_DECLARE_EVENT(QK_GameModuleEvent_Battle_PrepareNextRound, QK_GameModuleEvent)

public:
    QK_GameModuleEvent_Battle_PrepareNextRound() = default;
    // Absolute end beat of the round.
    int m_lastRoundEndBeat = 0;
};

// A beat before a round's music ends: the round is decided.
class QK_GameModuleEvent_Battle_PrepareNextTransition : public QK_GameModuleEvent
{
    QAN_DECLARE_EVENT(QK_GameModuleEvent_Battle_PrepareNextTransition, QK_GameModuleEvent)

public:
    QK_GameModuleEvent_Battle_PrepareNextTransition() = default;
    // Absolute beat at which the transition starts.
    int m_transitionBeat = 0;
};

// A beat before a transition: the transition page shows the round's winner.
class QK_GameModuleEvent_Battle_Call_TransitionPage : public QK_GameModuleEvent
{
    QAN_DECLARE_EVENT(QK_GameModuleEvent_Battle_Call_TransitionPage, QK_GameModuleEvent)

public:
    QK_GameModuleEvent_Battle_Call_TransitionPage() = default;
    u32 m_winingCoach = 0;
};

enum BattleHudAssetType : u32
{
    BattleHudAssetType_Coach = 0,
    BattleHudAssetType_Gauge = 1,
};

// A HUD portrait or the life gauge of the battle is ready.
class QK_GameModuleEvent_Battle_HudAssetReady : public QK_GameModuleEvent
{
    QAN_DECLARE_EVENT(QK_GameModuleEvent_Battle_HudAssetReady, QK_GameModuleEvent)

public:
    QK_GameModuleEvent_Battle_HudAssetReady() = default;
    QK_GameModuleEvent_Battle_HudAssetReady(QK_CoachId coach, const QK_MenuAsset* asset, BattleHudAssetType type)
        : m_coachId(coach), m_menuAsset(asset), m_assetType(type)
    {
    }
    QK_CoachId m_coachId = COACH_0;
    const QK_MenuAsset* m_menuAsset = nullptr;
    BattleHudAssetType m_assetType = BattleHudAssetType_Coach;
};

} // namespace QAN

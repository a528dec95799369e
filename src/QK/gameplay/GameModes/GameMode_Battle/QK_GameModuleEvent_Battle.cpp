/*
 * Gives the battle's events their serialisers and registers their classes with an object factory.
 * One macro writes the same SerializeImpl for each event, and registerBattleEvents then names the
 * same classes again for the factory, so a new event needs a line in both lists.
 */
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModuleEvent_Battle.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"

namespace QAN
{

// The generated SerializeImpl handles the parent part and no field of the class itself. A
// PrepareNextRound event sent with m_lastRoundEndBeat at 64 would come back from serialisation
// with the default 0.
#define QK_IMPLEMENT_BATTLE_EVENT(ClassName)                                        \
    QAN_IMPLEMENT_EVENT(ClassName)                                                  \
    void ClassName::SerializeImpl(CSerializerObject* serializer, u32 flags)         \
    {                                                                               \
        QAN_SERIALIZE_PARENT(QK_GameModuleEvent);                                   \
    }

QK_IMPLEMENT_BATTLE_EVENT(QK_GameModuleEvent_Battle_RoundStart)
QK_IMPLEMENT_BATTLE_EVENT(QK_GameModuleEvent_Battle_RoundStop)
QK_IMPLEMENT_BATTLE_EVENT(QK_GameModuleEvent_Battle_PrepareNextRound)
QK_IMPLEMENT_BATTLE_EVENT(QK_GameModuleEvent_Battle_TransitionStart)
QK_IMPLEMENT_BATTLE_EVENT(QK_GameModuleEvent_Battle_TransitionStop)
QK_IMPLEMENT_BATTLE_EVENT(QK_GameModuleEvent_Battle_PrepareNextTransition)
QK_IMPLEMENT_BATTLE_EVENT(QK_GameModuleEvent_Battle_Call_TransitionPage)
QK_IMPLEMENT_BATTLE_EVENT(QK_GameModuleEvent_Battle_End_TransitionPage)
QK_IMPLEMENT_BATTLE_EVENT(QK_GameModuleEvent_Battle_Call_EndTransitionSound)
QK_IMPLEMENT_BATTLE_EVENT(QK_GameModuleEvent_Battle_Call_BattleEnd)
QK_IMPLEMENT_BATTLE_EVENT(QK_GameModuleEvent_Battle_HudAssetReady)

#undef QK_IMPLEMENT_BATTLE_EVENT

void registerBattleEvents(ObjectFactory& factory)
{
    // Follows the order of the macro lines above, not that of the header, where the events without
    // a payload are declared first.
    factory.RegisterObject<QK_GameModuleEvent_Battle_RoundStart>();
    factory.RegisterObject<QK_GameModuleEvent_Battle_RoundStop>();
    factory.RegisterObject<QK_GameModuleEvent_Battle_PrepareNextRound>();
    factory.RegisterObject<QK_GameModuleEvent_Battle_TransitionStart>();
    factory.RegisterObject<QK_GameModuleEvent_Battle_TransitionStop>();
    factory.RegisterObject<QK_GameModuleEvent_Battle_PrepareNextTransition>();
    factory.RegisterObject<QK_GameModuleEvent_Battle_Call_TransitionPage>();
    factory.RegisterObject<QK_GameModuleEvent_Battle_End_TransitionPage>();
    factory.RegisterObject<QK_GameModuleEvent_Battle_Call_EndTransitionSound>();
    factory.RegisterObject<QK_GameModuleEvent_Battle_Call_BattleEnd>();
    factory.RegisterObject<QK_GameModuleEvent_Battle_HudAssetReady>();
}

} // namespace QAN

/*
 * Fills a factory with the gameplay event classes so that objects can be created from serialized
 * data that names them. The function keeps no state of its own and works on the factory the caller
 * passes in. Two of the classes have no include of their own here: the move feedback comes in
 * through the move score's header, and the registration reply through the unregistration's.
 */
#include "QK/gameplay/Events/QK_GameplayEvents.h"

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
#include "QK/gameplay/Events/QK_RemoteAutodanceRecordingEndedEvent.h"
#include "QK/gameplay/Events/QK_ShopManagerNotificationEvent.h"
#include "QK/gameplay/Events/QK_TerminateLiveControlRegulationEvent.h"
#include "QK/gameplay/Events/QK_TriggerCVFBuildCover.h"
#include "QK/gameplay/Events/QK_TriggerVortaReward.h"
#include "QK/gameplay/Events/QK_UIEventCoachSelection.h"
#include "core/serializer/ObjectFactory.h"

namespace QAN
{

void registerGameplayEvents(ObjectFactory& factory)
{
    // The base class is registered as well as the score derived from it, since a list may name
    // either one.
    factory.RegisterObject<QK_EventMoveFeedback>();
    factory.RegisterObject<QK_EventMoveScore>();
    factory.RegisterObject<QK_EventStarUpdate>();
    factory.RegisterObject<QK_EventScoreUpdate>();
    factory.RegisterObject<QK_EventCoachHit>();
    factory.RegisterObject<QK_EventBattleCoachWin>();
    factory.RegisterObject<QK_EventSetRoundEndBeat>();
    factory.RegisterObject<QK_EventRegistrationRequest>();
    factory.RegisterObject<QK_EventRegistrationReply>();
    // Needs its own entry although it derives from the reply, because it has its own class
    // identity.
    factory.RegisterObject<QK_EventUnregistration>();
    factory.RegisterObject<QK_EventChannelZapping>();
    factory.RegisterObject<QK_RemoteAutodanceRecordingEndedEvent>();
    factory.RegisterObject<QK_TerminateLiveControlRegulationEvent>();
    factory.RegisterObject<QK_ShopManagerNotificationEvent>();
    factory.RegisterObject<QK_AvatarPlayAnimationEvent>();
    factory.RegisterObject<QK_TriggerVortaReward>();
    factory.RegisterObject<QK_TriggerCVFBuildCover>();
    factory.RegisterObject<QK_EventBattleAIConnect>();
    factory.RegisterObject<QK_UIEventCoachSelection>();
}

} // namespace QAN

/*
 * Turns the start, end and reinit of an effect clip into calls on the targets' effect controllers.
 * Each of these goes through send, which packs the request with the clip's effect name; forEachFx
 * then carries it to applyValue once per controller. Nothing happens between start and end, as
 * update is empty.
 */
#include "engine/tapes/clipplayers/FXClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/clips/FXClip.h"
#include "gameplay/Components/Misc/FXControllerComponent.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(FXClipPlayer)

void FXBaseClipPlayer::forEachFx(FXBaseClipParams* params)
{
    for (Actor* actor : updateActorArray())
        if (FXControllerComponent* fx = actor->GetComponent<FXControllerComponent>())
            applyValue(*fx, params);
}

void FXClipPlayer::send(FxEnable enable)
{
    const FXClip* clip = DynamicCast<FXClip>(m_clip);
    if (!clip)
        return;
    FxClipParams_Enable params;
    params.enable = enable;
    params.effect = clip->m_fxName;
    // The parameters live on this stack frame, so applyValue must not keep the pointer.
    forEachFx(&params);
}

void FXClipPlayer::onEnter()
{
    send(FxEnable_On);
}

void FXClipPlayer::onExit()
{
    send(FxEnable_Off);
}

void FXClipPlayer::reinit()
{
    FXBaseClipPlayer::reinit();
    send(FxEnable_Default);
}

void FXClipPlayer::applyValue(FXControllerComponent& component, FXBaseClipParams* params)
{
    // The parameter base has no virtual methods, so this cast is unchecked: forEachFx must be
    // given an FxClipParams_Enable here.
    const FxClipParams_Enable& enable = *static_cast<FxClipParams_Enable*>(params);
    const FXClip* clip = DynamicCast<FXClip>(m_clip);
    switch (enable.enable)
    {
    case FxEnable_On: component.playFX(enable.effect); break;
    case FxEnable_Off: component.stopFXFromName(enable.effect, clip ? clip->m_killParticlesOnEnd : 0); break;
    case FxEnable_Default: component.stopFXFromName(enable.effect, 1); break;
    }
}

} // namespace QAN

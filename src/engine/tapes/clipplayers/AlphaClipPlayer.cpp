/*
 * Drives opacity from a single curve. An update samples the curve at the clip's local time and
 * hands the value to setValue, which writes it to the targets and down through nested sub-scenes.
 * No earlier alpha is remembered, so reinit goes back to full opacity, not to what a target had
 * before the clip.
 */
#include "engine/tapes/clipplayers/AlphaClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SubSceneActor.h"
#include "engine/tapes/clips/AlphaClip.h"
#include "engine/tapes/curvehelper/CurveKeyValue.h"
#include "gameplay/Components/UI/UITextBox.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(AlphaClipPlayer)

namespace AlphaPlaying
{
void applyAlpha(Actor* actor, f32 alpha)
{
    if (SubSceneActor* holder = DynamicCast<SubSceneActor>(actor))
    {
        if (Scene* scene = holder->getSubScene())
        {
            for (Frise* frieze : scene->m_FriseList)
                frieze->setAlpha(alpha);
            for (Actor* inner : scene->m_ActorsList)
                applyAlpha(inner, alpha);
        }
        // A sub-scene actor stops here even when it holds no scene: its own graphic component or
        // text box is left alone.
        return;
    }
    if (GraphicComponent* graphic = actor->GetComponent<GraphicComponent>())
        graphic->m_alpha = alpha;
    else if (UITextBox* text = actor->GetComponent<UITextBox>())
        text->setAlpha(alpha);
}
} // namespace AlphaPlaying

void AlphaClipPlayer::update(f64 localTime)
{
    const AlphaClip* clip = DynamicCast<AlphaClip>(m_clip);
    if (!clip)
        return;
    FrameValue1 value;
    value.set(localTime, clip->m_curve);
    // When the curve gives no value, the targets keep their current alpha.
    if (value.m_isSet[0])
        setValue(value.m_values[0]);
}

void AlphaClipPlayer::reinit()
{
    ClipPlayerWithActor::reinit();
    setValue(1.0f);
}

void AlphaClipPlayer::setValue(f32 alpha)
{
    for (Actor* actor : updateActorArray())
        AlphaPlaying::applyAlpha(actor, alpha);
}

} // namespace QAN

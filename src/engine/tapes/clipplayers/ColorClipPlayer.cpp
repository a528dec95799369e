/*
 * Tints the targets from three separate curves, one each for red, green and blue. An update
 * samples them together, and setValue merges the result into the colour each frieze or component
 * has at that moment. Channels that are not set therefore keep a different value per target, and
 * alpha is never written. A reinit uses the same path with 1.0 as the value, so earlier colours
 * are not brought back.
 */
#include "engine/tapes/clipplayers/ColorClipPlayer.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/ClearColorComponent.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SubSceneActor.h"
#include "engine/tapes/clips/ColorClip.h"
#include "engine/tapes/curvehelper/CurveKeyValue.h"
#include "gameplay/Components/UI/UITextBox.h"

namespace QAN
{

QAN_IMPLEMENT_ACTING_CLIP_PLAYER(ColorClipPlayer)

namespace ColorPlaying
{
// Red, green and blue where driven; alpha always kept.
Color merged(const Color& current, const FrameValue3& value)
{
    // Starts from the current colour so that unset channels pass through: with only green set to
    // 0.2, (1, 0.5, 0.3) becomes (1, 0.2, 0.3).
    Color out = current;
    if (value.m_isSet[0])
        out.m_r = value.m_values[0];
    if (value.m_isSet[1])
        out.m_g = value.m_values[1];
    if (value.m_isSet[2])
        out.m_b = value.m_values[2];
    return out;
}

void applyColor(Actor* actor, const FrameValue3& value)
{
    if (SubSceneActor* holder = DynamicCast<SubSceneActor>(actor))
    {
        if (Scene* scene = holder->getSubScene())
        {
            for (Frise* frieze : scene->m_FriseList)
                frieze->setColorFactorRunTime(merged(frieze->m_primitiveParamRunTime.m_colorFactor, value));
            // Recursion lets a sub-scene inside this one tint its own friezes and actors too.
            for (Actor* inner : scene->m_ActorsList)
                applyColor(inner, value);
        }
        return;
    }
    // Only the first kind of component found is tinted: an actor with both a graphic component and
    // a text box keeps its text colour.
    if (GraphicComponent* graphic = actor->GetComponent<GraphicComponent>())
        graphic->m_primitiveParam.m_colorFactor = merged(graphic->m_primitiveParam.m_colorFactor, value);
    else if (UITextBox* text = actor->GetComponent<UITextBox>())
        text->setColor(merged(text->getColor(), value));
    else if (ClearColorComponent* clear = actor->GetComponent<ClearColorComponent>())
        clear->m_clearColor = merged(clear->m_clearColor, value);
}
} // namespace ColorPlaying

void ColorClipPlayer::update(f64 localTime)
{
    const ColorClip* clip = DynamicCast<ColorClip>(m_clip);
    if (!clip)
        return;
    FrameValue3 value;
    value.set(localTime, clip->m_curve_r, clip->m_curve_g, clip->m_curve_b);
    // Skips gathering the targets when there is nothing to write.
    if (value.isAnySet())
        setValue(value);
}

void ColorClipPlayer::reinit()
{
    ClipPlayerWithActor::reinit();
    const ColorClip* clip = DynamicCast<ColorClip>(m_clip);
    if (!clip)
        return;
    FrameValue3 value;
    value.clear(clip->m_curve_r, clip->m_curve_g, clip->m_curve_b, 1.0f);
    setValue(value);
}

void ColorClipPlayer::setValue(const FrameValue3& value)
{
    for (Actor* actor : updateActorArray())
        ColorPlaying::applyColor(actor, value);
}

} // namespace QAN

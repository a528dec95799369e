/*
 * Places and animates a pictogram purely from the current time of the gameplay music. StartPicto
 * wipes the previous run and records the arrival time and the actor's scale; each Update then
 * derives position, alpha and scale afresh from those, so nothing accumulates from frame to frame.
 * m_started separates the parked state from the running one, and m_inited tells whether the first
 * moving frame has been placed. Both ends of the path are asked of the timeline on each moving
 * frame, so the path follows the group.
 */
#include "QK/gameplay/components/picto/QK_PictoComponent.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/components/picto/QK_PictoTimeline.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/texturegraphiccomponent.h"
#include "engine/display/View.h"
#include "engine/musicband/MusicScoreTime.h"
#include "engine/scene/WorldUpdate.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackManager.h"

#include <cmath>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_PictoComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_PictoComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_PictoComponent)
QAN_IMPLEMENT_SERIALIZE(QK_PictoComponent_Template)

const f32 QK_PictoComponent::s_courseTime = 4.0f;
const f32 QK_PictoComponent::s_maxAnimDurationtime = 0.3f;
// Growth added at the end of the fade: 0.25 takes the picture to 1.25 times its initial scale.
const f32 QK_PictoComponent::s_maxScaleMultiplier = 0.25f;
const Vec3d QK_PictoComponent::s_defaultPos = Vec3d(-500.0f, -500.0f, 0.0f);

ActorComponent* QK_PictoComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_PictoComponent();
}

namespace QK_PictoComponentImpl
{

// Null without a sound manager; the callers then use 0 as their time.
const MusicTrackManager* tracks()
{
    const SoundManager* sound = SoundManager::getptr();
    return sound ? sound->getMusicTrackManager() : nullptr;
}

void setViewMask(Actor* actor, u32 mask)
{
    if (WorldUpdateElement* element = actor ? actor->getWorldUpdateElement() : nullptr)
        element->setViewMask(mask);
}

} // namespace QK_PictoComponentImpl

QK_PictoComponent::QK_PictoComponent()
{
    reset();
}

TextureGraphicComponent* QK_PictoComponent::texture() const
{
    return m_actor ? m_actor->GetComponent<TextureGraphicComponent>() : nullptr;
}

void QK_PictoComponent::park()
{
    if (m_actor)
        m_actor->setPos(s_defaultPos);
}

// Touches neither the actor's scale nor the picture's alpha; StartPicto and the end of Update see
// to those.
void QK_PictoComponent::reset()
{
    m_arrivalTime = 0.0f;
    m_started = 0;
    m_initialScale = Vec2d(0.0f, 0.0f);
    m_pictoTimeline = nullptr;
    m_inited = 0;
    park();
}

void QK_PictoComponent::onActorLoaded(HotReloadType hotReload)
{
    QK_UIWidgetElement::onActorLoaded(hotReload);
    QK_PictoComponentImpl::setViewMask(m_actor, View::MASKID_MAIN);
}

// Replaces the mask set on loading. A mask of 0 leaves the actor in no view, which is also the
// outcome when there is no game manager.
void QK_PictoComponent::onBecomeActive()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const bool shown = game && game->getOption(QK_GameManager::PictoOption);
    QK_PictoComponentImpl::setViewMask(m_actor, shown ? u32(View::MASKID_MAIN) : 0u);
}

void QK_PictoComponent::StartPicto(QK_PictoTimeline* timeline, f32 beat)
{
    // Has to come before the assignments below, since it clears the timeline, the arrival time and
    // m_started.
    reset();
    m_pictoTimeline = timeline;
    const QK_GameManager* game = QK_GameManager::getptr();
    const f32 arrivalBeat = beat + f32(game ? game->getPictoTrackOffset() : 0);
    m_started = 1;
    const MusicTrackManager* tracks = QK_PictoComponentImpl::tracks();
    // Converted once, so that Update only compares seconds with seconds.
    m_arrivalTime = tracks ? tracks->convertAboluteBeatToTime(MusicScoreType_Gameplay, arrivalBeat) : 0.0f;
    // The scale is read here, so the caller must have set it on the actor before the call, as
    // QK_PictoTimeline::onEvent does.
    if (m_actor)
        m_initialScale = m_actor->getScale();
    park();
    // An earlier run leaves the picture faded out, so it is made opaque again.
    if (TextureGraphicComponent* picture = texture())
        picture->m_alpha = 1.0f;
}

void QK_PictoComponent::Update(f32 /*dt*/)
{
    if (!m_started)
    {
        park();
        return;
    }
    const MusicTrackManager* tracks = QK_PictoComponentImpl::tracks();
    const f32 t = tracks ? tracks->getCurrentAbsoluteTime(MusicScoreType_Gameplay) : 0.0f;
    // 0 at departure and 1 on arrival. With an arrival at 10 s the course begins at 6 s, and at 7
    // s progress is (7 - 6) / 4 = 0.25.
    const f32 progress = (t - (m_arrivalTime - s_courseTime)) / s_courseTime;
    TextureGraphicComponent* picture = texture();
    if (progress >= 1.0f)
    {
        const f32 since = t - m_arrivalTime;
        if (since >= s_maxAnimDurationtime)
        {
            m_started = 0;
            park();
            // Undoes the growth, which would otherwise remain on the parked actor.
            if (m_actor)
                m_actor->setScale(m_initialScale);
            return;
        }
        // The position stays where the last moving frame left it.
        const f32 a = since / s_maxAnimDurationtime;
        if (picture)
            picture->m_alpha = 1.0f - a;
        // Always scaled from the recorded size, not the current one, so the growth does not
        // compound. Halfway, at 0.15 s, a is 0.5: alpha is 0.5 and the scale 1.125 times the
        // initial one.
        if (m_actor)
            m_actor->setScale(m_initialScale * (1.0f + s_maxScaleMultiplier * a));
        return;
    }
    if (!m_pictoTimeline || !m_actor)
        return;
    f32 h = 0.0f;
    // Lifted by half the picture's height, once it has one to draw.
    if (picture && picture->getTextureTemplate())
        h = std::fabs(picture->getQuad().m_size.m_y) * 0.5f;
    // The same lift goes on both ends, so the direction of travel is unchanged. A picture 100
    // units high is moved by -50 in y.
    const Vec3d lift(0.0f, -h, 0.0f);
    const Vec3d start = m_pictoTimeline->getStartBound() + lift;
    const Vec3d end = m_pictoTimeline->getStopBound() + lift;
    if (!m_inited)
    {
        // No interpolation on the first frame: it enters at the start bound.
        m_actor->setPos(start);
        m_inited = 1;
        return;
    }
    // Not clamped below 0: started early, it waits beyond the start bound.
    m_actor->setPos(start + (end - start) * progress);
}

} // namespace QAN

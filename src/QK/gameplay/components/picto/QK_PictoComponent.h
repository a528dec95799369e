#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetElement.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"

namespace QAN
{

class QK_PictoTimeline;
class TextureGraphicComponent;

// One pictogram of the song HUD: the picture of a coming move that the song
// timeline spawns per picto clip. Started by its pictogram timeline, it
// slides in a straight line from the timeline's start bound to its stop
// bound during s_courseTime seconds of the gameplay music, reaches the stop
// bound on its arrival beat, grows and fades out for s_maxAnimDurationtime
// seconds and parks off screen. Its clock is the music track's, never the
// frame's, so it stays on the beat whatever the frame rate.
class QK_PictoComponent : public QK_UIWidgetElement
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_PictoComponent, QK_UIWidgetElement)
    QAN_DECLARE_CREATION()

public:
    static const f32 s_courseTime;
    static const f32 s_maxAnimDurationtime;
    static const f32 s_maxScaleMultiplier;
    static const Vec3d s_defaultPos;

    QK_PictoComponent();
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    // `dt` is not used: the time is the gameplay music's.
    void Update(f32 dt) override;
    // Drawn in the main view.
    void onActorLoaded(HotReloadType hotReload) override;
    // Shown only while the player's picto option is on.
    void onBecomeActive() override;

    // `beat`: the clip's start in absolute beats of the gameplay score,
    // before the picto track offset. Restarts a running pictogram.
    void StartPicto(QK_PictoTimeline* timeline, f32 beat);
    // Back to idle, parked at s_defaultPos.
    void reset();

    bool isStarted() const { return m_started != 0; }
    f32 getArrivalTime() const { return m_arrivalTime; }

    int m_started = 0;
    Vec2d m_initialScale = Vec2d(0.0f, 0.0f);
    f32 m_arrivalTime = 0.0f;
    QK_PictoTimeline* m_pictoTimeline = nullptr;
    int m_inited = 0;

private:
    void park();
    TextureGraphicComponent* texture() const;
};

class QK_PictoComponent_Template : public QK_UIWidgetElement_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_PictoComponent_Template, QK_UIWidgetElement_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_PictoComponent::GetClassCRCStatic(); }
};

} // namespace QAN

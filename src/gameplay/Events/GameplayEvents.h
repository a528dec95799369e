#pragma once

#include "core/Color.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "engine/events/Event.h"

namespace QAN
{

// Fades the receiving actor's graphics to an alpha over a transition time.
class EventShow : public Event
{
    QAN_DECLARE_EVENT(EventShow, Event)

public:
    EventShow() = default;
    explicit EventShow(f32 alpha) : m_alpha(alpha) {}
    EventShow(f32 alpha, f32 transitionTime) : m_alpha(alpha), m_transitionTime(transitionTime) {}

    f32 m_alpha = 1.f;
    f32 m_transitionTime = 0.f;
    bbool m_overrideColor = 0;
    Color m_newColor = Color::white();
    bbool m_destroyOnEnd = 0;
    bbool m_pauseOnEnd = 0;
};

// Asks where an actor (or one of its bones) is: the first receiver that
// knows fills the place and sets m_set. Filled at run time, never cooked.
class EventQueryPosition : public Event
{
    QAN_DECLARE_EVENT(EventQueryPosition, Event)

public:
    void setBoneId(const StringID& id) { m_boneId = id; }

    bbool m_requestData = 1;
    bbool m_set = 0;
    Vec3d m_pos = Vec3d(0.f, 0.f, 0.f);
    f32 m_angle = 0.f;
    Vec2d m_scale = Vec2d(1.f, 1.f);
    StringID m_boneId;
};

} // namespace QAN

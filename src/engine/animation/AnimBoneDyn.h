#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "engine/animation/Easing.h"

namespace QAN
{

// The evaluated state of one bone of one animated object; an object keeps
// one per skeleton bone, at the bone's index.
struct AnimBoneDyn
{
    Vec2d m_Pos = Vec2d(0.f, 0.001f);
    Vec2d m_CosSin = Vec2d(0.f, 0.f);
    Vec2d m_PosLocal = Vec2d(0.f, 0.f);
    // The bone's own scale; a parent's scale stretches offsets only.
    Vec2d m_Scale = Vec2d(1.f, 1.f);
    // Drawing axis: x direction times x scale, in world space after the end
    // step.
    Vec2d m_XAxe = Vec2d(1.f, 0.f);
    f32 m_XAxeLenght = 1.f;
    f32 m_Angle = 0.f;
    f32 m_AngleLocal = 0.f;
    f32 m_Alpha = 0.f;
    f32 m_Zorder = 0.f;
    Easing::Type m_easingType = Easing::Linear;
};

} // namespace QAN

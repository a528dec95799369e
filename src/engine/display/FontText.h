#pragma once

#include "core/Types.h"
#include "core/math/vec3d.h"
#include "engine/display/Primitives/GFXPrimitive.h"

namespace QAN
{

// A text primitive: drawn with the 2D layers when m_is2D is set, otherwise
// in the world, at the depth m_position.z. Glyph drawing belongs to the text
// renderer's subclasses.
class FontText : public GFXPrimitive
{
public:
    int m_is2D = 0;
    Vec3d m_position;

protected:
    ~FontText() = default;
};

} // namespace QAN

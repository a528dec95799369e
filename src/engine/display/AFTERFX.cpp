/*
 * Writes a custom texture of one after-effect description, after checking that its slot exists.
 */
#include "engine/display/AFTERFX.h"

#include "core/Log.h"

namespace QAN
{

void AFTERFX::setTexture(u32 index, ResourceID texture)
{
    QAN_CHECK_RETURN_VOID(index < CustomTextureCount, "AFTERFX: custom texture %u outside the %u slots", index, CustomTextureCount);
    m_customTextureID[index] = texture;
}

} // namespace QAN

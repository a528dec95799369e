#pragma once

#include "core/Color.h"
#include "core/Types.h"
#include "core/math/SIMD/SIMD_Float4_Software.h"
#include "engine/AdaptersInterfaces/GFXAdapter_Enums.h"

namespace QAN
{

class GFXPrimitive;
template <class T>
class GFX_Zlist;

// One pass over one range of a z-list. A context built without explicit
// values is the regular pass over nothing, with a blue clear colour that only
// shows when someone asks for a clear and forgets to choose the colour.
struct RenderPassContext
{
    RenderPassContext();

    SIMDSoftware::simd::Float4 m_passRenderTargetSize;
    Color m_clearColor;
    GFX_Zlist<GFXPrimitive>* m_zlist = nullptr;
    GFX_ZLIST_PASS_TYPE m_pass = GFX_ZLIST_PASS_REGULAR;
    // A primitive is drawn when its filter shares a bit with this.
    u32 m_passFilterFlag = 1u << GFX_ZLIST_PASS_REGULAR;
    u32 m_beginPassIdx = 0;
    u32 m_currentPassIdx = 0;
    u32 m_endPassIdx = 0;
    int m_clear = 0;
    int m_reverseOrder = 0;
    int m_resolveTarget = 0;
};

} // namespace QAN

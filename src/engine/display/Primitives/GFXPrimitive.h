#pragma once

#include "core/Types.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"

namespace QAN
{

class GFXAdapter;
struct GFX_MATERIAL;
struct RenderPassContext;

// Base of everything the renderer draws. Components own their primitives and
// list them in the views' z-lists for one frame; each pass whose bit is in
// the filter calls directDraw. Primitives are not deleted through this base,
// so it declares no virtual destructor; a subclass that needs one adds it.
class GFXPrimitive
{
public:
    enum Type : s32
    {
        TYPE_REGULAR = 0,
        TYPE_MASKRESOLVER = 1,
    };

    // Passes of a plain primitive: z-prepass, 3D, regular, both lights and
    // reflection.
    static constexpr u32 DefaultPassFilter = 0x11F;

    explicit GFXPrimitive(Type type = TYPE_REGULAR);
    GFXPrimitive(const GFXPrimitive&) = default;
    GFXPrimitive& operator=(const GFXPrimitive&) = default;

    virtual void directDraw(const RenderPassContext& context, GFXAdapter* adapter) = 0;

    // Takes the parameters, then lets their occlusion hint decide the z-prepass.
    void setCommonParam(const GFXPrimitiveParam& param);
    // Small or transparent things are left out of the z-prepass, big opaque
    // ones put in; the default hint changes nothing.
    void adjustZPassFilterFlag(GFXOccludeInfo occludeInfo);
    void cleanPassFilterFlag() { m_filterFlag = 0; }
    // Adds the passes the material asks for. A fluid particle is drawn in the
    // fluid pass only, whatever was set before.
    void addPassFilterFlag(const GFX_MATERIAL& material, GFXOccludeInfo occludeInfo);

    Type getPrimType() const { return m_primType; }
    u32 getPassFilterFlag() const { return m_filterFlag; }
    const GFXPrimitiveParam& getCommonParam() const { return m_gfxParam; }

protected:
    ~GFXPrimitive() = default;

public:
    Type m_primType;
    u32 m_filterFlag;
    GFXPrimitiveParam m_gfxParam;
};

} // namespace QAN

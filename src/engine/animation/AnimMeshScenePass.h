#pragma once

#include "core/Types.h"
#include "engine/display/Primitives/GFXPrimitive.h"

namespace QAN
{

class AnimMeshScene;

// One render pass of a character split by depth, drawn as its own primitive
// so that other objects can come between the character's parts.
class AnimMeshScenePass : public GFXPrimitive
{
public:
    AnimMeshScenePass(AnimMeshScene* scene, u32 renderPass);
    virtual ~AnimMeshScenePass() = default;

    void directDraw(const RenderPassContext& _rdrPassCtxt, GFXAdapter* _adapter) override;

    AnimMeshScene* m_animMeshScene = nullptr;
    u32 m_renderPass = 0;
};

} // namespace QAN

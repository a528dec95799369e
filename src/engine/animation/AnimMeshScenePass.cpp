/*
 * Draws one pass of a scene by writing its pass number into the scene's shared AnimInfo just
 * before calling the scene's AnimDraw.
 */
#include "engine/animation/AnimMeshScenePass.h"

#include "engine/animation/AnimMeshScene.h"

namespace QAN
{

AnimMeshScenePass::AnimMeshScenePass(AnimMeshScene* scene, u32 renderPass)
    : GFXPrimitive(TYPE_REGULAR), m_animMeshScene(scene), m_renderPass(renderPass)
{
    // Copied once, so a later change to the scene's flag does not reach this primitive.
    if (scene)
        m_filterFlag = scene->getPassFilterFlag();
}

void AnimMeshScenePass::directDraw(const RenderPassContext& _rdrPassCtxt, GFXAdapter* _adapter)
{
    if (!m_animMeshScene)
        return;
    m_animMeshScene->m_AnimInfo.m_renderPass = m_renderPass;
    m_animMeshScene->m_pAnimDraw.Draw(m_animMeshScene, _rdrPassCtxt, _adapter);
}

} // namespace QAN

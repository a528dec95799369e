/*
 * Builds and draws a character scene as a list of meshes that the scene frees when it is
 * destroyed. AllocNewMesh makes a scene together with mesh 0, and AllocAddMesh appends further
 * ones; its form without arguments borrows the index buffer of mesh 0. directDraw places mesh 0
 * for the 2D pass, then hands the scene to its AnimDraw as render pass 0.
 */
#include "engine/animation/AnimMeshScene.h"

#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter_Enums.h"
#include "engine/display/Primitives/QAN_Mesh.h"
#include "engine/display/RenderPassContext.h"

namespace QAN
{

using SIMDSoftware::simd::loadXYZW;

AnimMeshScene::AnimMeshScene() : GFXPrimitive(TYPE_REGULAR) {}

AnimMeshScene::~AnimMeshScene()
{
    for (u32 i = 0; i < m_pMesh.size(); ++i)
    {
        m_pMesh[i]->emptyIndexedMesh();
        deleteCategory(m_pMesh[i]);
    }
    m_pMesh.clear();
}

AnimMeshScene* AnimMeshScene::AllocNewMesh(int _VtxFormat, QAN_IndexBuffer* _staticIndex, u32 _bufferSize)
{
    AnimMeshScene* scene = new (MemoryId::mId_SafeArrayCache) AnimMeshScene();
    // Must be set before the append, which passes the format on to the new mesh.
    scene->m_vertexFormat = _VtxFormat;
    if (!scene->AllocAddMesh(_staticIndex, _bufferSize))
    {
        deleteCategory(scene);
        return nullptr;
    }
    return scene;
}

bool AnimMeshScene::AllocAddMesh(QAN_IndexBuffer* _staticIndex, u32 _bufferSize)
{
    // Tested before the allocation, so a refused append leaves nothing to free.
    if (m_pMesh.size() >= MaxMeshes)
        return false;
    QAN_Mesh* mesh = new (MemoryId::mId_Mesh) QAN_Mesh();
    mesh->m_Matrix.setIdentity();
    mesh->m_posAndScale2D = loadXYZW(0.f, 0.f, 1.f, 1.f);
    mesh->initStaticIndexMesh(m_vertexFormat, _staticIndex, _bufferSize, vbLockType_dynDiscard);
    // Room for every mesh a scene may hold, made on the first append.
    if (m_pMesh.empty())
        m_pMesh.reserve(MaxMeshes);
    m_pMesh.push_back(mesh);
    return true;
}

bool AnimMeshScene::AllocAddMesh()
{
    if (m_pMesh.empty())
        return false;
    QAN_Mesh* first = m_pMesh[0];
    QAN_IndexBuffer* index = first->getNbMeshElement() ? first->getMeshElement(0).m_indexBuffer : nullptr;
    return AllocAddMesh(index, 0);
}

void AnimMeshScene::directDraw(const RenderPassContext& _rdrPassCtxt, GFXAdapter* _adapter)
{
    if (_rdrPassCtxt.m_pass == GFX_ZLIST_PASS_2D && !m_pMesh.empty())
    {
        QAN_Mesh& mesh = *m_pMesh[0];
        const f32 x = mesh.m_posAndScale2D.m_x;
        const f32 y = mesh.m_posAndScale2D.m_y;
        const f32 sx = mesh.m_posAndScale2D.m_z;
        const f32 sy = mesh.m_posAndScale2D.m_w;
        mesh.m_Matrix.setIdentity();
        mesh.m_Matrix.setI(loadXYZW(sx, 0.f, 0.f, 0.f));
        mesh.m_Matrix.setJ(loadXYZW(0.f, sy, 0.f, 0.f));
        // The y position is flipped against the target height: y = 100 on a target 720 high gives
        // a translation of 620.
        mesh.m_Matrix.setT(loadXYZW(x, _rdrPassCtxt.m_passRenderTargetSize.m_y - y, 0.f, 1.f));
    }
    // AnimMeshScenePass writes its own number into this same field, so a whole-scene draw has to
    // put 0 back.
    m_AnimInfo.m_renderPass = 0;
    m_pAnimDraw.Draw(this, _rdrPassCtxt, _adapter);
}

} // namespace QAN

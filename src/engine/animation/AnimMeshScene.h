#pragma once

#include "core/Types.h"
#include "core/container/SafeArray.h"
#include "engine/animation/AnimDraw.h"
#include "engine/animation/AnimInfo.h"
#include "engine/animation/AnimPatches.h"
#include "engine/display/Primitives/GFXPrimitive.h"

namespace QAN
{

class QAN_Mesh;
struct QAN_IndexBuffer;

// An animated 2D character as one drawable primitive: its evaluation state,
// sorted patch list, drawing state and the meshes its patches are
// tessellated into (a new one for each texture change in a pass, at most 64).
class AnimMeshScene : public GFXPrimitive
{
public:
    static constexpr u32 MaxMeshes = AnimDraw::MaxMeshes;

    AnimMeshScene();
    virtual ~AnimMeshScene();
    AnimMeshScene(const AnimMeshScene&) = delete;
    AnimMeshScene& operator=(const AnimMeshScene&) = delete;

    // A scene with its first mesh, or null.
    static AnimMeshScene* AllocNewMesh(int _VtxFormat, QAN_IndexBuffer* _staticIndex, u32 _bufferSize);
    // False when the scene already has 64 meshes.
    bool AllocAddMesh(QAN_IndexBuffer* _staticIndex, u32 _bufferSize);
    // Another mesh sharing mesh 0's index buffer; false without a mesh 0.
    bool AllocAddMesh();

    void directDraw(const RenderPassContext& _rdrPassCtxt, GFXAdapter* _adapter) override;

    SafeArray<QAN_Mesh*> m_pMesh;
    int m_vertexFormat = 0x4005;
    AnimDraw m_pAnimDraw;
    AnimPatches m_pAnimPatches;
    AnimInfo m_AnimInfo;
};

} // namespace QAN

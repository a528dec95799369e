#pragma once

#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/display/Primitives/QAN_Mesh.h"

namespace QAN
{

class AnimMeshVertexComponent;
class RenderBoxComponent_Template;
class UVAtlas;
struct QAN_IndexBuffer;

// A resizable box: a nine-part textured mesh whose borders keep their
// widths while the middle stretches, with an optional front layer, an
// optional drop shadow (a black copy of the box), an animated UV transform
// and vertex-animated meshes anchored to its borders. Drawn in the 3D or
// the 2D pass as its template says. Backgrounds behind texts and menu items
// are made of it.
class RenderBoxComponent : public GraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(RenderBoxComponent, GraphicComponent)
    QAN_DECLARE_CREATION()

public:
    // One layer: a 6 x 6 grid of vertices, row-major; nine parts of two
    // triangles.
    static constexpr u32 LayerVertices = 36;
    static constexpr u32 LayerIndices = 54;
    // Repetitions of an edge's cell beyond this are cut (and logged): the
    // count comes from data and a tiny cell would make it enormous.
    static constexpr u32 MaxTileRepeat = 256;

    RenderBoxComponent();
    ~RenderBoxComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    bool needsUpdate() const override { return true; }
    bool needsDraw() const override;
    bool needsDraw2D() const override;
    bool keepAlive() const override { return false; }
    void Update(f32 dt) override;
    void batchPrimitives(const vector<View*>& views) override;
    void batchPrimitives2D(const vector<View*>& views) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onResourceReady() override { computeAMV(); }
    void onStartDestroy() override;
    void onEvent(Event* event) override;

    void enableDraw(bool enable) { m_drawEnabled = enable ? 1 : 0; }
    // The size the box is to have (current-resolution pixels on a 2D actor,
    // world units otherwise); rebuilds the mesh only for a real change.
    void setSize(Vec2d size);
    const Vec2d& getSize() const { return m_size; }
    const Vec2d& getTrueSize() const { return m_trueSize; }
    void setOffset(const Vec2d& offset);
    void setShadowOffset(const Vec3d& offset);
    bool getUseShadow() const { return m_useShadow != 0; }
    Vec3d getFinalShadowOffset() const;
    Vec3d getFinalInvShadowOffset() const;

    void computeBox();
    void computeShadowMesh();
    void updateAnimMaterial();
    void computeAMV();
    void computeAMVPositions();
    void updateMeshInfo(bool for2D);
    void updateAABB();
    // After a read of instance data: the mesh and the anchored meshes again.
    void postChangeProperties();

    // The four corner coordinates of a part turned by 90, 180 or 270
    // degrees; other angles leave them.
    static void processRotate(Vec2d pt[4], s32 rotate);
    // Repeats an edge part's cell along u or v as often as it fits the
    // edge's length (at least once, at most MaxTileRepeat); uvTab holds the
    // 36 grid coordinates of the layer.
    static void processTile(Vec2d* uvTab, u32 column, u32 row, f32 midWidth, f32 midHeight, bool alongU,
                            bool exchange, f32 uvToDistance);
    // Whether the frame texture's atlas can give every part its cell.
    static bool atlasCovers(const UVAtlas* atlas, const u32 indices[9]);

    const RenderBoxComponent_Template* getBoxTemplate() const;
    bool is2D() const;

    vector<u32> m_usedAmvList;
    int m_drawEnabled = 1;
    int m_needRefreshUvMatrix = 0;
    QAN_Mesh m_boxMesh;
    QAN_Mesh m_shadowMesh;
    Vec2d m_trueSize = Vec2d(0.0f, 0.0f);
    Vec2d m_size = Vec2d(1.0f, 1.0f);
    Vec2d m_offset = Vec2d(0.0f, 0.0f);
    Vec2d m_uvRatio = Vec2d(1.0f, 1.0f);
    Vec2d m_uvTranslation = Vec2d(0.0f, 0.0f);
    f32 m_uvRotation = 0.0f;
    Vec2d m_uvTranslationSpeed = Vec2d(0.0f, 0.0f);
    f32 m_uvRotationSpeed = 0.0f;
    Vec2d m_uvPivot = Vec2d(0.0f, 0.0f);
    QAN_IndexBuffer* m_indexBuffer = nullptr;
    QAN_IndexBuffer* m_indexBuffer2 = nullptr;
    int m_useFrontTexture = 0;
    Vec3d m_shadowOffset = Vec3d(0.0f, 0.0f, 0.0f);
    f32 m_shadowAlpha = 0.0f;
    int m_useShadow = 0;
    AnimMeshVertexComponent* m_amvComponent = nullptr;
    // Times the mesh was built (a change of size, of data, or the load).
    u32 m_buildCount = 0;

private:
    void createBuffers();
    void releaseBuffers();
};

} // namespace QAN

#pragma once

#include "core/Color.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "engine/actors/components/GraphicComponent_Template.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/display/Primitives/QAN_Mesh.h"
#include "engine/display/VertexFormats.h"
#include "engine/display/material/GFXMaterialTextureSet.h"
#include "engine/display/material/GFX_MATERIAL.h"

namespace QAN
{

class MaterialGraphicComponent_Template;
class Path;
class UVAtlas;
struct UVparameters;

// The CPU copy of a wobbling mesh: rest positions, weights and phases; the
// vertices are rewritten from them every frame.
struct SoftwareSinusVertex
{
    vector<VertexPCT> m_vtxList;
    vector<Vec3d> m_posList;
    vector<f32> m_weightList;
    vector<f32> m_OffsetTimeList;
};

// Draws one textured mesh with a material of its own: a 2 x 2 quad, or the
// shape of the first entry of its texture's UV atlas (a polygon, or a mesh
// whose points may wobble with a sine). An anchor places it on the actor; it
// turns about X and Y by its own angles and about Z with the actor, in the
// 3D lists or, for 2D actors, the screen lists. Tapes write the anchor (then
// call update3DAnd2DMatrix) and the X and Y angles.
class MaterialGraphicComponent : public GraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MaterialGraphicComponent, GraphicComponent)
    QAN_DECLARE_CREATION()

public:
    // Which point of the picture sits on the actor's position; shared with
    // the texture graphic component and the tapes' pivot clip.
    enum TEXTURE_ANCHOR : s32
    {
        TEXTURE_ANCHOR_NONE = -1,
        TEXTURE_ANCHOR_TOP_LEFT = 0,
        TEXTURE_ANCHOR_MIDDLE_CENTER = 1,
        TEXTURE_ANCHOR_MIDDLE_LEFT = 2,
        TEXTURE_ANCHOR_MIDDLE_RIGHT = 3,
        TEXTURE_ANCHOR_TOP_CENTER = 4,
        TEXTURE_ANCHOR_TOP_RIGHT = 5,
        TEXTURE_ANCHOR_BOTTOM_CENTER = 6,
        TEXTURE_ANCHOR_BOTTOM_LEFT = 7,
        TEXTURE_ANCHOR_BOTTOM_RIGHT = 8,
        TEXTURE_ANCHOR_CUSTOM = 9,
        TEXTURE_ANCHOR_COUNT = 10,
    };

    // The offset that puts `anchor` of a picture of `size` on the actor: y
    // up (world) unless `draw2D`, where screen y points down. The custom
    // anchor is returned as it is; unknown values give (0, 0).
    static Vec2d computeAnchorOffset(const Vec2d& size, s32 anchor, const Vec2d& customAnchor, bool draw2D);

    MaterialGraphicComponent();
    ~MaterialGraphicComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    bool needsDraw() const override { return !needsDraw2D(); }
    bool needsDraw2D() const override;
    void Update(f32 dt) override;
    void batchPrimitives(const vector<View*>& views) override;
    void batchPrimitives2D(const vector<View*>& views) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onActorClearComponents() override;
    // A texture that arrives after loading may carry the atlas that shapes
    // the mesh: the mesh is built again then (and only then, so textures
    // put into the material at run time stay).
    void onResourceLoaded() override;

    void setRotationXY(f32 x, f32 y) { m_angleXY = Vec2d(x, y); }
    // Places the mesh from the actor, the anchor and the angles; an anchor
    // change moves the actor by the pivot difference so the picture stays.
    void update3DAnd2DMatrix();
    Vec2d computeMiddleCenterOffset(const Vec2d& size, s32 anchor) const;
    // The mesh's first material; null without one.
    // (The material belongs to the drawn mesh, not to the component's
    // logical state: owners may change it through a const component.)
    GFX_MATERIAL* getMaterial() const;
    // Copies the material over the mesh's first material (a mesh not built
    // yet keeps it as its first material until it is built).
    virtual void setMaterial(const GFX_MATERIAL& material);
    // Puts a texture into one slot of the first material (a default
    // material is made first when there is none); the shape stays.
    void setTexture(TextureSetSubID slot, const ResourceID& texture);
    void setTexture(const ResourceID& texture) { setTexture(TEXSET_ID_DIFFUSE, texture); }
    // Replaces the material's diffuse texture path; a path that leaves the
    // data root is refused.
    void setTextureFile(const Path& path);
    void setIsDrawEnabled(int enabled) { m_isDrawEnabled = enabled; }

    const MaterialGraphicComponent_Template* getMaterialTemplate() const;
    // The material the mesh is built with: the instance's own when it names a
    // texture, else the template's, so a picture given only by the template
    // (every instance of a cursor or a widget element) is drawn.
    const GFXMaterialSerializable& getDrawnMaterial() const;
    const QAN_ClippingMesh& getMesh() const { return m_mesh; }
    // Clips the mesh to a box in world x and y lying at depth z (an inline
    // picture of a scrolling text line); an invalid box draws it whole.
    void setClipping(const AABB& box, f32 z)
    {
        m_mesh.m_clippingAABB = box;
        m_mesh.m_clippingZ = z;
    }
    const Vec2d& getBaseSize() const { return m_baseSizeAABB; }
    const SoftwareSinusVertex* getSoftSinusVertex() const { return m_softSinusVertex; }
    // Rebuilds the mesh from the material's texture (or a plain quad).
    void buildMesh();
    // Rebuilds the mesh from entry 0 of that atlas, or a plain quad without.
    void rebuildMesh(const UVAtlas* atlas);

    GFXMaterialSerializable m_materialSerializable;
    TEXTURE_ANCHOR m_anchor = TEXTURE_ANCHOR_MIDDLE_CENTER;
    Vec2d m_customAnchor = Vec2d(0.0f, 0.0f);
    int m_isDrawEnabled = 1;
    Vec3d m_sinusAmplitude = Vec3d(0.0f, 0.0f, 0.0f);
    f32 m_sinusSpeed = 1.0f;
    f32 m_initialAngleX = 0.0f;
    f32 m_initialAngleY = 0.0f;
    Vec2d m_angleXY = Vec2d(0.0f, 0.0f);

private:
    void releaseMesh();
    // The atlas of the material's atlas-layer texture, if any.
    const UVAtlas* findAtlas() const;
    void buildMeshFromAtlas(const UVAtlas& atlas);
    void buildWithoutAtlas();
    void buildMeshFromAtlasListOfPoints(const vector<Vec2d>& uvs, const UVparameters* params, f32 width, f32 height);
    void buildMeshFromMesh(const vector<Vec2d>& uvs, const UVparameters& params, f32 width, f32 height);
    // Fills the mesh's vertex buffer; true when the mesh wobbles.
    bool createVertexBuffer(const UVparameters* params, const vector<Vec2d>& uvs, const vector<Vec2d>& positions);
    void createIndexBuffer(const u16* indices, u32 count);
    void updateMesh();
    void updateAABB();

    QAN_ClippingMesh m_mesh;
    Vec2d m_baseSizeAABB = Vec2d(0.0f, 0.0f);
    Vec3d m_oldLocalPivot = Vec3d(0.0f, 0.0f, 0.0f);
    TEXTURE_ANCHOR m_oldAnchor = TEXTURE_ANCHOR_MIDDLE_CENTER;
    SoftwareSinusVertex* m_softSinusVertex = nullptr;
    // The atlas the mesh was last built from (null for the plain quad).
    const UVAtlas* m_builtAtlas = nullptr;
};

// The cooked data of a material graphic component.
class MaterialGraphicComponent_Template : public GraphicComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MaterialGraphicComponent_Template, GraphicComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return MaterialGraphicComponent::GetClassCRCStatic(); }
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    GFXMaterialSerializable m_material;
    Color m_defaultColor = Color::white();
    f32 m_zOffset = 0.0f;
    int m_draw2D = 0;
};

} // namespace QAN

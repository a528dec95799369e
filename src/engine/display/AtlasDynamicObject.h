#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"
#include "engine/display/Primitives/QAN_Mesh.h"
#include "engine/display/VertexFormats.h"
#include "engine/display/material/GFX_MATERIAL.h"

namespace QAN
{

class ObjectRef;
class Vec2d;
class View;

// A batch of textured quads sharing one atlas material: the owner adds quads
// naming atlas entries during the frame, and draw copies them into one mesh
// added to the views' main lists as a single primitive.
class AtlasDynamicObject
{
public:
    AtlasDynamicObject() = default;
    ~AtlasDynamicObject();
    AtlasDynamicObject(const AtlasDynamicObject&) = delete;
    AtlasDynamicObject& operator=(const AtlasDynamicObject&) = delete;

    void initialize(const GFX_MATERIAL& material, u32 maxQuad);
    // Back to uninitialised: buffers released a frame later, no element, no
    // material, no pass.
    void clear();
    // The first element's texture is there and loaded.
    bool isValid() const;
    // -1 before the texture is loaded, 1 without an atlas, else the atlas's
    // entry count.
    int getNumIndices() const;
    // The entry's four UVs (false for an entry the atlas does not hold);
    // without an atlas the whole texture, half a texel inside its edges.
    bool getUVAt(u32 index, Vec2d* uv) const;
    // Skipped past the quad limit or for an entry that gives no UVs.
    void addQuad(int index, const Vec2d& p0, const Vec2d& p1, const Vec2d& p2, const Vec2d& p3, f32 z, u32 color);
    void draw(const vector<View*>& views, f32 depth, const ObjectRef& owner);
    u32 getQuadCount() const { return m_vertex.size() / 4; }

    u32 m_maxQuad = 0;
    GFX_MATERIAL m_atlasMaterial;
    QAN_Mesh m_mesh;
    vector<VertexPCT> m_vertex;
    GFXPrimitiveParam m_primitiveParam;

private:
    const Texture* firstTexture() const;
    void createVertexBuffer();
};

} // namespace QAN

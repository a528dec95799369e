#pragma once

#include "core/math/SIMD/SIMD_Float4_Software.h"

#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/KeyArray.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/strings/StringID.h"
#include "engine/animation/AnimationSerialize.h"

namespace QAN
{

// The patches of one baked frame: a run of m_patchList.
struct FrameMeshInfo
{
    u32 m_patchIndex = 0;
    u32 m_nbPatchs = 0;
};

// One baked quad: four corners already deformed into place, the first of
// four consecutive texture coordinates, and two alpha levels (low byte:
// corners 0 and 2; high byte: corners 1 and 3).
struct PatchData
{
    static constexpr u32 Bytes = 36;

    void serialize(ArchiveMemory& archive);
    // The alpha factor of corner 0 to 3, level / 255.
    f32 getCornerAlpha(u32 corner) const;

    u16 m_uvIndex = 0;
    u16 m_alphaBeginEnd = 0;
    Vec2d m_points[4] = {};
};

// A baked animation mesh: every frame of every animation as plain quads,
// drawn for many instances without a skeleton.
//
// Cooked as version 10 (big-endian): the friendly-name keys and the
// animation indices as two counted lists; per animation its frames' patch
// ranges; the UV-data words; the UV redirect tables; per animation its box;
// the texture coordinates; the 36-byte patches.
//
// Drawing copies a frame's quads without further tests, so the load makes
// its invariants hold: a frame range past the patch list is cut to it, a
// patch whose four coordinates leave the UV list is marked never drawn, and
// a frame of more than MaxFramePatches patches (which one drawing chunk of
// MaxFrameVertices could not hold) fails the load.
struct SingleAnimDataRuntime;
struct VertexPCT;
class Transform3d;

class AnimMeshVertex : public AnimationSerialize
{
public:
    static constexpr u32 Version = 10;
    static constexpr u32 MaxFrameVertices = 1365;
    static constexpr u32 MaxFramePatches = MaxFrameVertices / 4;
    static constexpr u32 NoAnim = 0xFFFFFFFFu;

    AnimMeshVertex() = default;
    ~AnimMeshVertex() override;

    bool serialize(ArchiveMemory& archive, int platformFlag) override;
    void clear() override {}

    // The animation index of a friendly name, or NoAnim.
    u32 getAnimIndexByFriendly(const StringID& name) const;
    u32 getAnimCount() const { return m_frameIndexToMeshDataByAnim.size(); }
    // Whether drawing may take the patch (its coordinates lie in the list).
    bool isPatchDrawable(u32 patchIndex) const;
    // Writes the four vertices of each patch of the instance's frame under
    // the instance's placement then `transform`, coloured by the factor times
    // the instance's colour and each corner pair's alpha level. A patch that
    // cannot be drawn (its coordinates, redirected or not, leave the list)
    // keeps its four slots as fully transparent points.
    void fillVertexPCT(VertexPCT* out, const SingleAnimDataRuntime& instance, const Transform3d& transform,
                       const SIMDSoftware::simd::Float4& colorFactor) const;

    vector<vector<FrameMeshInfo>> m_frameIndexToMeshDataByAnim;
    vector<u32> m_uvIndexToUVData;
    vector<AABB> m_animAABB;
    vector<vector<u32>> m_uvIndexRedirect;
    vector<Vec2d> m_uvList;
    vector<PatchData> m_patchList;
    KeyArray<u32> m_animToIndex;

private:
    void freeLists();
    bool serializeBody(ArchiveMemory& archive);
    // Cuts ranges and marks bad patches; false for a frame too large to draw.
    bool checkDrawingInvariants();

    // One flag per patch, set for those drawing must skip.
    vector<u8> m_patchSkipped;
};

} // namespace QAN

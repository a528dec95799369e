/*
 * Turns the sorted patches of one character into draw work by two routes. computeShaderBuffer
 * packs them into constant-buffer batches and records pass depths, while Draw tessellates the
 * patches of one pass into the scene's meshes and submits them. Both find the placed corners
 * through placedCorners, skip patches whose template was not placed, and build the same control
 * points. Draw reads the depths left by computeShaderBuffer, so that has to run first after a new
 * sort.
 */
#include "engine/animation/AnimDraw.h"

#include "core/ColorInteger.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/GFXAdapter_Enums.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimMeshScene.h"
#include "engine/animation/AnimPatchBank.h"
#include "engine/animation/AnimTemplate.h"
#include "engine/display/Patch32Data.h"
#include "engine/display/Primitives/QAN_Mesh.h"
#include "engine/display/RenderPassContext.h"
#include "engine/display/Texture.h"
#include "engine/display/material/GFX_MATERIAL.h"

#include <algorithm>
#include <cmath>

namespace QAN
{

namespace
{
// Quarter turn that takes (1, 0) to (0, 1); perpMinus takes it to (0, -1).
Vec2d perpPlus(const Vec2d& v)
{
    return Vec2d(-v.m_y, v.m_x);
}

Vec2d perpMinus(const Vec2d& v)
{
    return Vec2d(v.m_y, -v.m_x);
}

// Length of a curve handle: ends (0, 0) and (3, 4) give 2.5, and coinciding ends give 0.
f32 halfLength(const Vec2d& a, const Vec2d& b)
{
    const Vec2d d = a - b;
    const f32 sq = d.m_x * d.m_x + d.m_y * d.m_y;
    return sq > 0.f ? 0.5f * std::sqrt(sq) : 0.f;
}

const AnimTemplate* templateOf(const AnimPatch& patch)
{
    return patch.m_PatchBankPtr->m_templateList[patch.m_TemplateIdx];
}

// The placed points of the patch's corners; false when the template's points
// were not placed this frame.
bool placedCorners(AnimInfo& info, const AnimPatch& patch, const AnimPatchPoint* corners[4],
                   const AnimPatchPointDyn* placed[4])
{
    const AnimTemplate* animTemplate = templateOf(patch);
    if (!animTemplate->m_computeBonesOK)
        return false;
    const AnimPatchPointDyn* buffer = info.getTemplatePatchPointBuffer(animTemplate);
    if (!buffer)
        return false;
    AnimDraw::getCorners(patch, corners);
    for (u32 k = 0; k < 4; ++k)
        placed[k] = buffer + corners[k]->m_Index;
    return true;
}

Texture* firstTexture(const GFX_MATERIAL* material)
{
    return material ? material->getTexture(TEXSET_ID_DIFFUSE) : nullptr;
}
} // namespace

AnimDraw::AnimDraw() = default;

AnimDraw::~AnimDraw()
{
    if (m_renderTargetImpostor)
        if (GFXAdapter* adapter = GFXAdapter::getptr())
            adapter->deleteRenderTarget(m_renderTargetImpostor);
}

void AnimDraw::getCorners(const AnimPatch& patch, const AnimPatchPoint* out[4])
{
    // After reordering, corners 0-1 are the ends of one edge and 2-3 those of the other. A patch
    // without four points needs at least two: its second edge uses the same two in reverse.
    static const u32 quad[4] = {1, 3, 0, 2};
    static const u32 band[4] = {0, 1, 1, 0};
    const u32* order = patch.m_nbPatchPoints == 4 ? quad : band;
    for (u32 k = 0; k < 4; ++k)
        out[k] = patch.m_AnimPatchPoints[order[k]];
}

// Each handle is the corner's normal turned a quarter turn and scaled to half the edge's length.
// For ends (0, 0) and (4, 0) with normals (0, -1), the edge's control points are (0, 0), (2, 0),
// (2, 0), (4, 0).
void AnimDraw::computePatchControlPoints_Internal(const AnimPatchPointDyn* const* dyn,
                                                  const AnimPatchPoint* const* points, Vec2d* out, int mirror)
{
    f32 a = halfLength(dyn[0]->m_Pos, dyn[1]->m_Pos);
    f32 b = halfLength(dyn[2]->m_Pos, dyn[3]->m_Pos);
    // A reflection reverses the sense of a quarter turn, so a mirrored patch needs negative
    // lengths to keep its handles pointing along the edge.
    if (mirror)
    {
        a = -a;
        b = -b;
    }
    const f32 c = halfLength(points[0]->m_PosUV, points[1]->m_PosUV);
    const f32 d = halfLength(points[2]->m_PosUV, points[3]->m_PosUV);
    out[0] = dyn[0]->m_Pos;
    out[1] = dyn[0]->m_Pos + perpPlus(dyn[0]->m_Normale) * a;
    out[2] = dyn[1]->m_Pos + perpMinus(dyn[1]->m_Normale) * a;
    out[3] = dyn[1]->m_Pos;
    out[4] = dyn[2]->m_Pos;
    out[5] = dyn[2]->m_Pos + perpMinus(dyn[2]->m_Normale) * b;
    out[6] = dyn[3]->m_Pos + perpPlus(dyn[3]->m_Normale) * b;
    out[7] = dyn[3]->m_Pos;
    // Texture v runs downwards: the UV tangents turn the other way.
    out[8] = points[0]->m_PosUV;
    out[9] = points[0]->m_PosUV + perpMinus(points[0]->m_NormaleUV) * c;
    out[10] = points[1]->m_PosUV + perpPlus(points[1]->m_NormaleUV) * c;
    out[11] = points[1]->m_PosUV;
    out[12] = points[2]->m_PosUV;
    out[13] = points[2]->m_PosUV + perpPlus(points[2]->m_NormaleUV) * d;
    out[14] = points[3]->m_PosUV + perpMinus(points[3]->m_NormaleUV) * d;
    out[15] = points[3]->m_PosUV;
}

bool drawPatchBonesWII(Patch32Data* _pData, Texture* texture, const AnimPatchPointDyn** dyn,
                       const AnimPatchPoint** points, u32 _hdiv, u32 _vdiv, ColorInteger* lightTab, f32 _z, int mirror)
{
    // Tested before the control points are built, so a fully transparent patch costs nothing more.
    if (lightTab && lightTab[0].getAlpha() == 0 && lightTab[1].getAlpha() == 0 && lightTab[2].getAlpha() == 0 &&
        lightTab[3].getAlpha() == 0)
        return false;
    Vec2d control[16];
    AnimDraw::computePatchControlPoints_Internal(dyn, points, control, mirror);
    GFXAdapter* adapter = GFXAdapter::getptr();
    if (!adapter)
        return false;
    // Packed colours are compared, alpha included: one differing corner is enough to need the
    // four-colour call.
    if (!lightTab)
        adapter->drawPatch32PT(_pData, texture, control, _hdiv, _vdiv, _z);
    else if (lightTab[0].getAsU32() == lightTab[1].getAsU32() && lightTab[0].getAsU32() == lightTab[2].getAsU32() &&
             lightTab[0].getAsU32() == lightTab[3].getAsU32())
        adapter->drawPatch32PCTOneColor(_pData, texture, control, _hdiv, _vdiv, lightTab[0].getAsU32(), _z);
    else
        adapter->drawPatch32PCT(_pData, texture, control, _hdiv, _vdiv, lightTab, _z);
    return true;
}

// Advances the write positions, so calls append one after another. The caller must leave room:
// computeShaderBuffer stops at 16 patches, which take 512 floats in the first buffer and 64 in the
// second.
void fillShaderPatch32(const GFX_MATERIAL& material, GFXAdapter_shaderBuffer* buffer, const Vec2d* controlPoints,
                       const GFX_Vector4& color)
{
    const Texture* texture = material.getTexture(TEXSET_ID_DIFFUSE);
    const f32 ratio = texture ? texture->m_ratio : 1.f;
    f32* out = buffer->m_bufferFloat[0] + buffer->m_curBuffFloatPos[0];
    for (u32 k = 0; k < 8; ++k)
    {
        *out++ = controlPoints[k].m_x;
        *out++ = controlPoints[k].m_y;
        *out++ = controlPoints[k + 8].m_x;
        *out++ = controlPoints[k + 8].m_y * ratio;
    }
    buffer->m_curBuffFloatPos[0] += 32;
    buffer->m_numberVector4ConstToFlush[0] += 8;
    f32* colour = buffer->m_bufferFloat[1] + buffer->m_curBuffFloatPos[1];
    colour[0] = color.x;
    colour[1] = color.y;
    colour[2] = color.z;
    colour[3] = color.w;
    buffer->m_curBuffFloatPos[1] += 4;
    buffer->m_numberVector4ConstToFlush[1] += 1;
}

void AnimDraw::computeShaderBuffer(AnimMeshScene* _animMeshScene)
{
    AnimInfo& info = _animMeshScene->m_AnimInfo;
    const SafeArray<AnimPatchZTexture>& list = _animMeshScene->m_pAnimPatches.m_allPatchs;
    const Color& factor = info.m_primitiveParam.m_colorFactor;
    const Color& self = info.m_selfIllumColor;
    // Self-illumination is added to the colour factor and capped, so 0.8 plus 0.5 gives 1.
    m_globalColor = Color(std::min(factor.m_a + self.m_a, 1.f), std::min(factor.m_r + self.m_r, 1.f),
                          std::min(factor.m_g + self.m_g, 1.f), std::min(factor.m_b + self.m_b, 1.f));
    m_drawDataList.clear();
    m_passZList.clear();

    const u32 size = list.size();
    // Group g runs from bounds[g] up to, not including, bounds[g + 1]. With 10 patches and a
    // frontier at 4 the groups are 0-3 and 4-9; a frontier past the end is clamped and leaves the
    // second group empty.
    u32 bounds[3] = {0, size, size};
    u32 groups = 1;
    if (info.m_renderPassFrontierPatchIndex != 0xFFFFFFFFu)
    {
        bounds[1] = std::min(info.m_renderPassFrontierPatchIndex, size);
        groups = 2;
    }

    AnimSingleDrawData* batch = nullptr;
    u32 batchPatches = 0;
    f32 previousZ = 0.f;
    u32 pass = 0;
    u32 nextPass = 0;
    for (u32 g = 0; g < groups; ++g)
    {
        if (info.m_zOrderExtract == 0.f)
            pass = g;
        for (u32 i = bounds[g]; i < bounds[g + 1]; ++i)
        {
            const AnimPatchZTexture& entry = list[i];
            const f32 z = entry.m_z * info.m_zOrderExtract;
            if (!batch || entry.m_material != batch->mp_material || std::fabs(previousZ - z) > 1e-5f)
            {
                // With depth extraction, a change of depth or of material opens a new pass. A
                // factor of 1, one material and depths 0.1, 0.1, 0.2 give passes 0 and 1; another
                // material on the second patch gives three passes, two of them at 0.1.
                if (info.m_zOrderExtract != 0.f)
                {
                    pass = nextPass++;
                    m_passZList.push_back(z);
                    previousZ = z;
                }
                m_drawDataList.push_back(AnimSingleDrawData());
                // Adding an element can move the whole list, so the pointer to the current batch
                // is taken again after push_back.
                batch = &m_drawDataList.back();
                batch->mp_material = entry.m_material;
                batch->m_pass = pass;
                batchPatches = 0;
            }
            const AnimPatchPoint* corners[4];
            const AnimPatchPointDyn* placed[4];
            if (!placedCorners(info, *entry.m_patch, corners, placed))
                continue;
            GFX_Vector4 colour;
            colour.x = colour.y = colour.z = colour.w = 1.f;
            // In this format the colour vector carries the alphas of the four corners, not one
            // colour. A patch with all four at zero is dropped before it counts towards the batch.
            if (info.m_vertexFormat == 7)
            {
                colour.x = placed[0]->m_Alpha;
                colour.y = placed[1]->m_Alpha;
                colour.z = placed[2]->m_Alpha;
                colour.w = placed[3]->m_Alpha;
                if (colour.x == 0.f && colour.y == 0.f && colour.z == 0.f && colour.w == 0.f)
                    continue;
            }
            if (batchPatches == PatchesPerBatch)
            {
                // The material is copied out first because push_back may invalidate batch. The
                // follow-on batch keeps material and pass and adds no depth to m_passZList: a run
                // of 40 drawable patches becomes batches of 16, 16 and 8.
                const GFX_MATERIAL* material = batch->mp_material;
                m_drawDataList.push_back(AnimSingleDrawData());
                batch = &m_drawDataList.back();
                batch->mp_material = material;
                batch->m_pass = pass;
                batchPatches = 0;
            }
            Vec2d control[16];
            // A mirrored point in a mirrored character is flipped twice, so the handles are
            // reversed only when the two flags differ.
            computePatchControlPoints_Internal(placed, corners, control,
                                               placed[0]->m_Mirror != info.m_globalData.m_mirror);
            static const GFX_MATERIAL noMaterial;
            fillShaderPatch32(entry.m_material ? *entry.m_material : noMaterial, &batch->m_buffer, control, colour);
            ++batchPatches;
        }
    }
}

bool AnimDraw::Draw(AnimMeshScene* _animMeshScene, const RenderPassContext& _rdrPassCtxt,
                    GFXAdapter* _gfxDeviceAdapter)
{
    AnimInfo& info = _animMeshScene->m_AnimInfo;
    const SafeArray<AnimPatchZTexture>& list = _animMeshScene->m_pAnimPatches.m_allPatchs;
    info.m_primitiveParam.m_BV = info.m_visualAABB;
    _gfxDeviceAdapter->setGFXPrimitiveParameters(&info.m_primitiveParam, _rdrPassCtxt);

    const f32 zPass = info.m_renderPass < m_passZList.size() ? m_passZList[info.m_renderPass] : 0.f;

    bool scissor = false;
    // Passes with a depth above 0 are drawn without the clip rectangle.
    if (info.m_scissor.isValid() && zPass <= 0.f)
    {
        Vec3d lo;
        Vec3d hi;
        _gfxDeviceAdapter->compute3DTo2D(Vec3d(info.m_scissor.m_Min.m_x, info.m_scissor.m_Min.m_y, info.m_Pos.m_z), lo);
        _gfxDeviceAdapter->compute3DTo2D(Vec3d(info.m_scissor.m_Max.m_x, info.m_scissor.m_Max.m_y, info.m_Pos.m_z), hi);
        GFX_Viewport viewport;
        _gfxDeviceAdapter->getViewport(viewport);
        const int vx0 = int(viewport.m_x);
        const int vy0 = int(viewport.m_y);
        const int vx1 = int(viewport.m_x + viewport.m_width);
        const int vy1 = int(viewport.m_y + viewport.m_height);
        GFX_RECT rect;
        rect.left = std::clamp(int(lo.m_x), vx0, vx1);
        rect.right = std::clamp(int(hi.m_x), vx0, vx1);
        // Projection may turn y over, so top and bottom are sorted: projected heights 500 and 200
        // give top 200 and bottom 500.
        rect.top = std::clamp(std::min(int(lo.m_y), int(hi.m_y)), vy0, vy1);
        rect.bottom = std::clamp(std::max(int(lo.m_y), int(hi.m_y)), vy0, vy1);
        _gfxDeviceAdapter->setScissorRect(&rect);
        scissor = true;
    }

    // The range must match the split in computeShaderBuffer: pass 0 stops at the frontier and any
    // other pass takes the rest. Without a frontier the whole list is drawn whatever the pass
    // number.
    u32 begin = 0;
    u32 end = list.size();
    if (info.m_renderPassFrontierPatchIndex != 0xFFFFFFFFu)
    {
        const u32 frontier = std::min(info.m_renderPassFrontierPatchIndex, end);
        if (info.m_renderPass == 0)
            end = frontier;
        else
            begin = frontier;
    }
    if (begin >= end || _animMeshScene->m_pMesh.empty())
    {
        // The scissor is device state, so each way out after setting it has to clear it, or later
        // draws would be clipped too.
        if (scissor)
            _gfxDeviceAdapter->setScissorRect(nullptr);
        return false;
    }

    AnimManager* manager = AnimManager::getptr();
    Patch32Data* writer = manager ? manager->getPatchData() : nullptr;
    if (!writer)
    {
        if (scissor)
            _gfxDeviceAdapter->setScissorRect(nullptr);
        return false;
    }
    SafeArray<QAN_Mesh*>& meshes = _animMeshScene->m_pMesh;
    u32 current = 0;
    writer->init(meshes[0], info.m_vertexFormat);
    writer->LockVBuff();
    bool locked = true;

    for (u32 i = begin; i < end; ++i)
    {
        const AnimPatchZTexture& entry = list[i];
        Texture* texture = firstTexture(entry.m_material);
        QAN_Mesh* mesh = meshes[current];
        const Texture* meshTexture = mesh->getNbMaterial() ? mesh->getMaterial(0).getTexture(TEXSET_ID_DIFFUSE) : nullptr;
        // A mesh holds one texture and only the current mesh is compared, so, starting from a mesh
        // without material, textures A, A, B, A fill three meshes and the patch order is kept.
        if (meshTexture && meshTexture != texture)
        {
            writer->UnlockVBuff();
            if (current + 1 >= meshes.size() && !_animMeshScene->AllocAddMesh())
            {
                // A 65th mesh does not exist: the rest of the pass is dropped
                // rather than drawn into a mesh that is not there.
                QAN_LOG_WARNING("AnimDraw: more than %u texture changes in a pass, %u patches dropped", MaxMeshes - 1,
                                end - i);
                // The buffer was already unlocked above, so the unlock after the loop must be
                // skipped.
                locked = false;
                break;
            }
            ++current;
            mesh = meshes[current];
            // Later meshes take the first mesh's matrix so that all parts of the character are
            // placed alike.
            mesh->m_Matrix = meshes[0]->m_Matrix;
            writer->init(mesh, info.m_vertexFormat);
            writer->LockVBuff();
        }
        const AnimPatchPoint* corners[4];
        const AnimPatchPointDyn* placed[4];
        if (!placedCorners(info, *entry.m_patch, corners, placed))
            continue;
        if (entry.m_material)
        {
            // The first patch adds the material and later ones overwrite it, so the mesh is drawn
            // with the last one assigned.
            if (mesh->getNbMaterial())
                mesh->getMaterial(0) = *entry.m_material;
            else
                mesh->addElementAndMaterial(*entry.m_material);
            mesh->addPassFilterFlag(*entry.m_material, mesh->getCommonParam().m_gfxOccludeInfo);
        }
        ColorInteger colours[4];
        ColorInteger* lightTab = nullptr;
        if (info.m_vertexFormat == 7)
        {
            for (u32 k = 0; k < 4; ++k)
            {
                // Scaling and clamping map 0.5 to 128 and 1 to 255; without the clamp 1 would give
                // 256, which does not fit in a byte.
                const f32 alpha = std::clamp(placed[k]->m_Alpha * 256.f, 0.f, 255.f);
                colours[k] = ColorInteger(255, 255, 255, u8(alpha));
            }
            lightTab = colours;
        }
        drawPatchBonesWII(writer, texture, placed, corners, info.m_hDiv, info.m_vDiv, lightTab, info.m_Pos.m_z,
                          placed[0]->m_Mirror != info.m_globalData.m_mirror);
    }
    if (locked)
        writer->UnlockVBuff();

    // Meshes beyond current may remain from a pass with more texture changes and are left out.
    for (u32 m = 0; m <= current; ++m)
    {
        if (info.m_vertexFormat == 7)
            _gfxDeviceAdapter->drawMesh(*meshes[m]);
        else
            _gfxDeviceAdapter->drawMeshPT(*meshes[m]);
    }
    if (scissor)
        _gfxDeviceAdapter->setScissorRect(nullptr);
    return true;
}

} // namespace QAN

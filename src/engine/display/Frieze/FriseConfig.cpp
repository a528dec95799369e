/*
 * Loads a frieze template's settings and turns them into the form the builders read.
 * onTemplateLoaded takes the game materials and then calls finalizeData, where validateData limits
 * values and fills unset ones before processData resolves texture names into slope and zone
 * indices. onTemplateDelete gives the materials back. An index of -1 stands for no texture
 * throughout. Several steps rewrite their own input, such as unit changes, sign flips and corner
 * turns, so finalizeData is meant for freshly loaded values and a second pass would apply them
 * again.
 */
#include "engine/display/Frieze/FriseConfig.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/resources/ResourceContainer.h"
#include "gameplay/Managers/GameMaterialManager.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace QAN
{

// ---- FriseTextureConfig

QAN_IMPLEMENT_SERIALIZE(FriseTextureConfig)

void FriseTextureConfig::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_OBJECT(m_gfxMaterial);
    QAN_SERIALIZE_MEMBER(m_friendly);
    QAN_SERIALIZE_MEMBER(m_gameMaterial);
    QAN_SERIALIZE_MEMBER(m_color);
    QAN_SERIALIZE_MEMBER(m_fillOffset);
    QAN_SERIALIZE_MEMBER(m_collisionTex.m_build);
    QAN_SERIALIZE_MEMBER(m_collisionTex.m_offset);
    QAN_SERIALIZE_MEMBER(m_collisionTex.m_cornerIn);
    QAN_SERIALIZE_MEMBER(m_collisionTex.m_cornerOut);
    // These two flags are results of setCollisionCorner, not authored settings, so only binary
    // data carries them.
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_BinaryData))
    {
        QAN_SERIALIZE_MEMBER(m_collisionTex.m_cornerInCur);
        QAN_SERIALIZE_MEMBER(m_collisionTex.m_cornerOutCur);
    }
    QAN_SERIALIZE_MEMBER(m_scrollingSpeedTrans);
    QAN_SERIALIZE_MEMBER(m_scrollingSpeedRotate);
    QAN_SERIALIZE_MEMBER(m_scrollingUseUV2);
    QAN_SERIALIZE_MEMBER(m_scrollingUV2Scale);
    QAN_SERIALIZE_MEMBER(m_scrollingSpeedTransUV2);
    QAN_SERIALIZE_MEMBER(m_scrollingSpeedRotateUV2);
    QAN_SERIALIZE_MEMBER(m_alphaBorder);
    QAN_SERIALIZE_MEMBER(m_alphaUp);
}

// Looks only at the diffuse path; a config with other texture slots filled but no diffuse counts
// as having none.
bool FriseTextureConfig::hasTexture() const
{
    return !m_gfxMaterial.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].isEmpty();
}

// ---- FluidFriseLayer and FluidConfig

QAN_IMPLEMENT_SERIALIZE(FluidFriseLayer)

void FluidFriseLayer::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_erosion);
    QAN_SERIALIZE_MEMBER(m_color);
    QAN_SERIALIZE_MEMBER(m_threshold);
    QAN_SERIALIZE_MEMBER(m_gameMaterialPath);
    QAN_SERIALIZE_MEMBER(m_backsideGameMaterialPath);
    QAN_SERIALIZE_MEMBER(m_collisionHeight);
    QAN_SERIALIZE_MEMBER(m_hasBacksideInversion);
    QAN_SERIALIZE_MEMBER(m_forcedHeightWhenNotColored);
    QAN_SERIALIZE_MEMBER(m_hasForcedHeightWhenNotColored);
    // The ids are derived from the paths just read: slot 0 is the front material and slot 1 the
    // backside one. They are not serialized themselves, so a new path field would need its id
    // refreshed here as well.
    if (serializer->isReading())
    {
        m_gameMaterialIds[0] = m_gameMaterialPath.getStringID();
        m_gameMaterialIds[1] = m_backsideGameMaterialPath.getStringID();
    }
}

// Starts with one layer, so a config that never reads a list still has a first layer to index.
FluidConfig::FluidConfig()
{
    m_layers.resize(1);
}

QAN_IMPLEMENT_SERIALIZE(FluidConfig)

void FluidConfig::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_MEMBER(m_elasticity);
    QAN_SERIALIZE_MEMBER(m_velocity);
    QAN_SERIALIZE_MEMBER(m_viscosity);
    QAN_SERIALIZE_MEMBER(m_targetHeight);
    QAN_SERIALIZE_MEMBER(m_amplification);
    QAN_SERIALIZE_MEMBER(m_targetMaxHeight);
    QAN_SERIALIZE_MEMBER(m_targetMinHeight);
    QAN_SERIALIZE_MEMBER(m_targetAddHeight);
    QAN_SERIALIZE_MEMBER(m_unityWidth);
    QAN_SERIALIZE_MEMBER(m_polylineUnityMult);
    QAN_SERIALIZE_MEMBER(m_enterMult);
    QAN_SERIALIZE_MEMBER(m_leaveMult);
    QAN_SERIALIZE_MEMBER(m_maxDstInfluence);
    QAN_SERIALIZE_MEMBER(m_levelsFront);
    QAN_SERIALIZE_MEMBER(m_levelsBack);
    QAN_SERIALIZE_MEMBER(m_levelDelta);
    QAN_SERIALIZE_MEMBER(m_UVDelta);
    QAN_SERIALIZE_MEMBER(m_perpendicularBack);
    QAN_SERIALIZE_MEMBER(m_perpendicularBackZ);
    QAN_SERIALIZE_MEMBER(m_perpendicularBackScale);
    QAN_SERIALIZE_MEMBER(m_perpendicularBackPos);
    QAN_SERIALIZE_MEMBER(m_perpendicularBackPosZ);
    QAN_SERIALIZE_MEMBER(m_perpendicularFront);
    QAN_SERIALIZE_MEMBER(m_perpendicularFrontZ);
    QAN_SERIALIZE_MEMBER(m_perpendicularFrontScale);
    QAN_SERIALIZE_MEMBER(m_perpendicularFrontPos);
    QAN_SERIALIZE_MEMBER(m_perpendicularFrontPosZ);
    QAN_SERIALIZE_MEMBER(m_weightMultiplier);
    QAN_SERIALIZE_MEMBER(m_dstInfluenceMultiplier);
    QAN_SERIALIZE_MEMBER(m_absorptionAtEdgeStart);
    QAN_SERIALIZE_MEMBER(m_absorptionAtEdgeEnd);
    QAN_SERIALIZE_MEMBER(m_absorptionAtEdge_Length);
    QAN_SERIALIZE_MEMBER(m_influenceLimit);
    QAN_SERIALIZE_MEMBER(m_sideCount);
    // The count is stored apart from the m_layers list, so the two can disagree in the data;
    // validateData brings them together for the fluid methods.
    QAN_SERIALIZE_MEMBER(m_layerCount);
    QAN_SERIALIZE_MEMBER(m_blendFactor);
    QAN_SERIALIZE_MEMBER(m_fxActor);
    QAN_SERIALIZE_CONTAINER(m_layers);
}

// ---- FriseConfig

QAN_IMPLEMENT_CREATION(FriseConfig, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(FriseConfig)

FriseConfig::FriseConfig()
{
    init();
}

FriseConfig::~FriseConfig() = default;

// Puts the lookup tables, wall angle, fluid layers and primitive parameters back to their
// defaults. The tables are cleared before being resized so that no old entry survives. The texture
// list is not touched.
void FriseConfig::init()
{
    m_FriseTextureConfigIndexBySlope.clear();
    m_FriseTextureConfigIndexBySlope.resize(SlopeCount);
    // Index 0 is a real texture, so empty entries need -1 rather than the zero a resize may leave.
    for (u32 i = 0; i < SlopeCount; ++i)
        m_FriseTextureConfigIndexBySlope[i] = -1;
    m_FriseTextureConfigFriendlyBySlope.clear();
    m_FriseTextureConfigFriendlyBySlope.resize(SlopeCount);
    m_FriseTextureConfigIndexByZone.clear();
    m_FriseTextureConfigIndexByZone.resize(ZoneCount);
    for (u32 i = 0; i < ZoneCount; ++i)
        m_FriseTextureConfigIndexByZone[i] = -1;
    m_wallAngle = Angle(MTH_PI * 0.25f);
    m_fluid.m_layers.clear();
    m_fluid.m_layers.resize(1);
    m_primitiveParam = GFXPrimitiveParam::ms_default;
}

void FriseConfig::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplatePickable);
    QAN_SERIALIZE_MEMBER(m_gameMaterial);
    QAN_SERIALIZE_MEMBER(m_gameMaterialStartExtremity);
    QAN_SERIALIZE_MEMBER(m_gameMaterialStopExtremity);
    QAN_SERIALIZE_MEMBER(m_visualOffset);
    QAN_SERIALIZE_MEMBER(m_regionId);
    QAN_SERIALIZE_MEMBER(m_useFriezeFlipToFlipUV);
    QAN_SERIALIZE_MEMBER(m_cornerFactor);
    QAN_SERIALIZE_MEMBER(m_height);
    QAN_SERIALIZE_MEMBER(m_width);
    QAN_SERIALIZE_MEMBER(m_methode);
    QAN_SERIALIZE_MEMBER(m_snapCoeff);
    QAN_SERIALIZE_MEMBER(m_snapCoeffUv);
    QAN_SERIALIZE_MEMBER(m_flexibility);
    QAN_SERIALIZE_MEMBER(m_wallAngle);
    QAN_SERIALIZE_MEMBER(m_isUvFlipX);
    QAN_SERIALIZE_MEMBER(m_isUvFlipY);
    QAN_SERIALIZE_MEMBER(m_isRatioFixed);
    QAN_SERIALIZE_MEMBER(m_smoothFactorVisual);
    QAN_SERIALIZE_MEMBER(m_scale);
    QAN_SERIALIZE_MEMBER(m_density);
    // In binary data the derived fields travel along with the authored ones; the blocks under this
    // flag hold what validateData and processData work out.
    const bool cooked = serializer->meetsConditionFlags(flags, CSerializerObject::Condition_BinaryData);
    QAN_SERIALIZE_MEMBER(m_collisionFrieze.m_build);
    QAN_SERIALIZE_MEMBER(m_collisionFrieze.m_offset);
    QAN_SERIALIZE_MEMBER(m_collisionFrieze.m_extremity);
    QAN_SERIALIZE_MEMBER(m_collisionFrieze.m_extremity2);
    QAN_SERIALIZE_MEMBER(m_collisionFrieze.m_isFlip);
    QAN_SERIALIZE_MEMBER(m_collisionFrieze.m_methode);
    QAN_SERIALIZE_MEMBER(m_collisionFrieze.m_distMaxToSkipParallelEdge);
    QAN_SERIALIZE_MEMBER(m_collisionFrieze.m_smoothFactor);
    if (cooked)
        QAN_SERIALIZE_MEMBER(m_collisionFrieze.m_isSmooth);
    QAN_SERIALIZE_MEMBER(m_fill.m_smoothFactor);
    QAN_SERIALIZE_MEMBER(m_fill.m_offSet);
    QAN_SERIALIZE_MEMBER(m_fill.m_fillAngle);
    QAN_SERIALIZE_MEMBER(m_fill.m_scale);
    QAN_SERIALIZE_MEMBER(m_fill.m_friendly);
    QAN_SERIALIZE_MEMBER(m_fill.m_zExtrude);
    if (cooked)
    {
        QAN_SERIALIZE_MEMBER(m_fill.m_isSmooth);
        QAN_SERIALIZE_MEMBER(m_fill.m_idTex);
    }
    QAN_SERIALIZE_MEMBER(m_zVtxExtrudeUp);
    QAN_SERIALIZE_MEMBER(m_zVtxExtrudeDown);
    QAN_SERIALIZE_MEMBER(m_zVtxExtrudeStop);
    QAN_SERIALIZE_MEMBER(m_zVtxExtrudeStart);
    QAN_SERIALIZE_MEMBER(m_zVtxExtrudeExtremityStart);
    QAN_SERIALIZE_MEMBER(m_zVtxExtrudeExtremityStop);
    QAN_SERIALIZE_MEMBER(m_patchCoeffOffset);
    QAN_SERIALIZE_MEMBER(m_patchScale);
    QAN_SERIALIZE_MEMBER(m_patchOriented);
    QAN_SERIALIZE_MEMBER(m_patchAngleMin);
    QAN_SERIALIZE_MEMBER(m_extremityScale);
    QAN_SERIALIZE_MEMBER(m_selfIllumColor);
    QAN_SERIALIZE_CONTAINER(m_textureConfigs);
    QAN_SERIALIZE_MEMBER(m_vtxAnim.m_globalSpeed);
    QAN_SERIALIZE_MEMBER(m_vtxAnim.m_globalRotSpeed);
    QAN_SERIALIZE_MEMBER(m_vtxAnim.m_speedX);
    QAN_SERIALIZE_MEMBER(m_vtxAnim.m_speedY);
    QAN_SERIALIZE_MEMBER(m_vtxAnim.m_syncX);
    QAN_SERIALIZE_MEMBER(m_vtxAnim.m_syncY);
    QAN_SERIALIZE_MEMBER(m_vtxAnim.m_amplitudeX);
    QAN_SERIALIZE_MEMBER(m_vtxAnim.m_amplitudeY);
    QAN_SERIALIZE_MEMBER(m_vtxAnim.m_sync);
    QAN_SERIALIZE_MEMBER(m_vtxAnim.m_angleUsed);
    QAN_SERIALIZE_MEMBER(m_vtxAnim.m_angle);
    QAN_SERIALIZE_OBJECT(m_fluid);
    QAN_SERIALIZE_MEMBER(m_skewAngle);
    QAN_SERIALIZE_MEMBER(m_isDigShape);
    QAN_SERIALIZE_MEMBER(m_isLockedDigShape);
    QAN_SERIALIZE_MEMBER(m_switchExtremityAuto);
    // The sector names are what a person edits; binary data carries the
    // sector indices computed from them instead.
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_Editable))
    {
        // The loop below binds to elements by index, so the table needs its full size first. Only
        // the first EditableSlopeNames sectors are exposed, though the table holds SlopeCount.
        if (m_FriseTextureConfigFriendlyBySlope.size() < SlopeCount)
            m_FriseTextureConfigFriendlyBySlope.resize(SlopeCount);
        for (u32 s = 0; s < EditableSlopeNames; ++s)
            QAN_SERIALIZE_MEMBER(m_FriseTextureConfigFriendlyBySlope[s]);
    }
    // m_cooked travels with the sector tables it vouches for: processData reads it to decide
    // whether the slope table may be kept.
    if (cooked)
    {
        QAN_SERIALIZE_MEMBER(m_idTexSwitch);
        QAN_SERIALIZE_MEMBER(m_cooked);
        QAN_SERIALIZE_MEMBER(m_FriseTextureConfigIndexBySlope);
        QAN_SERIALIZE_MEMBER(m_FriseTextureConfigIndexByZone);
        QAN_SERIALIZE_MEMBER(m_isSmoothVisual);
    }
    QAN_SERIALIZE_OBJECT(m_primitiveParam);
}

namespace
{

// Returns null for an empty path or when the manager does not exist, so holders must accept a
// missing material. Each non-null result is owed one releaseGameMaterial.
const GameMaterial_Template* acquireGameMaterial(const Path& path)
{
    GameMaterialManager* manager = GameMaterialManager::s_instance;
    return manager && !path.isEmpty() ? manager->loadGameMaterialTemplate(path) : nullptr;
}

// Takes the pointer by reference and clears it, so a second call does nothing. With the manager
// already gone the pointer is still cleared, without a release.
void releaseGameMaterial(const GameMaterial_Template*& material)
{
    if (material)
        if (GameMaterialManager* manager = GameMaterialManager::s_instance)
            manager->releaseGameMaterial(material);
    material = nullptr;
}

} // namespace

// The parent goes first, and if it fails nothing has been acquired here. finalizeData comes last,
// when materials and their fallbacks are in place.
bool FriseConfig::onTemplateLoaded(int keep)
{
    if (!TemplatePickable::onTemplateLoaded(keep))
        return false;
    m_gameMaterialTemplate = acquireGameMaterial(m_gameMaterial);
    m_gameMaterialStartExtremityTemplate = acquireGameMaterial(m_gameMaterialStartExtremity);
    m_gameMaterialStopExtremityTemplate = acquireGameMaterial(m_gameMaterialStopExtremity);
    for (FriseTextureConfig& tex : m_textureConfigs)
    {
        tex.m_gfxMaterial.onLoaded(getResourceContainer());
        tex.m_gameMaterialTemplate = acquireGameMaterial(tex.m_gameMaterial);
        // A texture without a game material of its own plays the frieze's.
        if (!tex.m_gameMaterialTemplate && !m_gameMaterial.isEmpty())
        {
            releaseGameMaterial(tex.m_gameMaterialTemplate);
            // The path is copied along with the material, and the texture acquires a reference of
            // its own. onTemplateDelete can therefore release every texture's material alike,
            // whether inherited or not.
            tex.m_gameMaterial = m_gameMaterial;
            tex.m_gameMaterialTemplate = acquireGameMaterial(tex.m_gameMaterial);
        }
    }
    for (FluidFriseLayer& layer : m_fluid.m_layers)
    {
        layer.m_gameMaterialTemplate = acquireGameMaterial(layer.m_gameMaterialPath);
        layer.m_backsideGameMaterialTemplate = acquireGameMaterial(layer.m_backsideGameMaterialPath);
    }
    finalizeData();
    return true;
}

// Mirrors onTemplateLoaded: whatever was acquired there is released here, and the parent, which
// went first on load, goes last. A material field added to one of the two methods needs its
// partner in the other.
void FriseConfig::onTemplateDelete(int keep)
{
    releaseGameMaterial(m_gameMaterialTemplate);
    releaseGameMaterial(m_gameMaterialStartExtremityTemplate);
    releaseGameMaterial(m_gameMaterialStopExtremityTemplate);
    for (FriseTextureConfig& tex : m_textureConfigs)
    {
        releaseGameMaterial(tex.m_gameMaterialTemplate);
        tex.m_gfxMaterial.onUnLoaded(getResourceContainer());
    }
    for (FluidFriseLayer& layer : m_fluid.m_layers)
    {
        releaseGameMaterial(layer.m_gameMaterialTemplate);
        releaseGameMaterial(layer.m_backsideGameMaterialTemplate);
    }
    TemplatePickable::onTemplateDelete(keep);
}

// The order matters: processData turns corner values that validateData has clamped, and
// validateData tests the unset markers before anything is computed from them.
void FriseConfig::finalizeData()
{
    validateData();
    processData();
}

// Limits each setting to the range the builders work with and replaces unset markers by inherited
// values. It changes the members in place and reports nothing, so an out-of-range setting is
// silently corrected.
void FriseConfig::validateData()
{
    // Method numbers from 14 up fall back to method 1. This precedes the tests on 12, 4 and 7,
    // which then see the corrected number.
    if (m_methode >= 14)
        m_methode = 1;
    if (m_methode == 12)
        m_visualOffset = 0.5f;
    m_snapCoeff = std::max(m_snapCoeff, 0.f);
    m_snapCoeffUv = std::max(m_snapCoeffUv, 0.f);
    m_extremityScale.m_x = std::max(m_extremityScale.m_x, 0.f);
    m_extremityScale.m_y = std::max(m_extremityScale.m_y, 0.f);
    m_patchScale = std::max(m_patchScale, 0.f);
    m_height = std::max(m_height, 0.f);
    m_width = std::max(m_width, 0.f);
    m_flexibility = std::clamp(m_flexibility, 0.f, 1.f);
    // Stored as half the authored value: 0.8 becomes 0.4, and a negative one becomes 0.
    m_patchCoeffOffset = 0.5f * std::max(m_patchCoeffOffset, 0.f);
    m_wallAngle.m_value = std::clamp(m_wallAngle.m_value, 0.f, MTH_PI * 0.5f);
    m_patchAngleMin.m_value = std::clamp(m_patchAngleMin.m_value, 0.f, MTH_PI);
    // Giving a factor at all is what switches smoothing on, even a factor of 0, which
    // getCornerStepNb turns into a single step. The marker is tested before the clamp, which could
    // otherwise change it into an ordinary value. Fill and collision below follow the same
    // pattern.
    if (m_smoothFactorVisual != FriseConfigUnset)
    {
        m_isSmoothVisual = 1;
        m_smoothFactorVisual = std::clamp(m_smoothFactorVisual, 0.f, 10.f);
    }
    if (m_fill.m_smoothFactor != FriseConfigUnset)
    {
        m_fill.m_isSmooth = 1;
        m_fill.m_smoothFactor = std::clamp(m_fill.m_smoothFactor, 0.f, 10.f);
    }
    if (m_collisionFrieze.m_smoothFactor != FriseConfigUnset)
    {
        m_collisionFrieze.m_isSmooth = 1;
        m_collisionFrieze.m_smoothFactor = std::clamp(m_collisionFrieze.m_smoothFactor, 0.f, 10.f);
    }
    // Values close to the square root of 2 snap to it, so an authored 1.4 or 1.5 both become
    // 1.4142135, while 1.6 stays as it is. Anything under 1 is raised to 1.
    if (m_cornerFactor < 1.f)
        m_cornerFactor = 1.f;
    else if (m_cornerFactor >= 1.4f && m_cornerFactor <= 1.51f)
        m_cornerFactor = 1.4142135f;
    m_visualOffset = std::clamp(m_visualOffset, 0.f, 1.f);
    m_collisionFrieze.m_distMaxToSkipParallelEdge = std::max(m_collisionFrieze.m_distMaxToSkipParallelEdge, 0.01f);
    // Degrees become radians, 90 turning into about 1.5708. The unset marker must pass through
    // unscaled, or later comparisons with it would fail.
    if (m_skewAngle != FriseConfigUnset)
        m_skewAngle *= 0.017453292f;
    // Only methods 4 and 7 have their fluid settings checked; for other methods they stay as read.
    if (m_methode == 4 || m_methode == 7)
    {
        m_fluid.m_polylineUnityMult = std::max(m_fluid.m_polylineUnityMult, 1u);
        m_fluid.m_sideCount = std::clamp(m_fluid.m_sideCount, 1u, 2u);
        m_fluid.m_layerCount = std::clamp(m_fluid.m_layerCount, 1u, 3u);
        // A template with fewer layers than it counts would send every
        // per-layer loop past the list: the count follows the list.
        if (m_fluid.m_layers.empty())
            m_fluid.m_layers.resize(1);
        m_fluid.m_layerCount = std::min<u32>(m_fluid.m_layerCount, u32(m_fluid.m_layers.size()));
        // Here the marker is the negated FriseConfigUnset, so any other forced height, zero
        // included, counts as given. The flag is recomputed and overrides the one read from the
        // data.
        for (u32 i = 0; i < m_fluid.m_layerCount; ++i)
            m_fluid.m_layers[i].m_hasForcedHeightWhenNotColored =
                m_fluid.m_layers[i].m_forcedHeightWhenNotColored != -FriseConfigUnset;
    }
    // Fills what a texture leaves unset from the frieze-wide settings. The fill and collision
    // offsets are compared with FriseConfigUnset, but m_build uses -1 as its marker.
    for (FriseTextureConfig& tex : m_textureConfigs)
    {
        if (tex.m_fillOffset == FriseConfigUnset)
            tex.m_fillOffset = m_fill.m_offSet;
        if (tex.m_collisionTex.m_build == -1)
            tex.m_collisionTex.m_build = m_collisionFrieze.m_build;
        if (tex.m_collisionTex.m_offset == FriseConfigUnset)
            tex.m_collisionTex.m_offset = m_collisionFrieze.m_offset;
        // The corners are clamped only if both are given; the x of each one serves as the marker
        // for the whole vector.
        if (tex.m_collisionTex.m_cornerIn.m_x != FriseConfigUnset && tex.m_collisionTex.m_cornerOut.m_x != FriseConfigUnset)
        {
            Vec2d* corners[2] = {&tex.m_collisionTex.m_cornerIn, &tex.m_collisionTex.m_cornerOut};
            for (Vec2d* c : corners)
            {
                c->m_x = std::clamp(c->m_x, 0.f, 1.f);
                c->m_y = std::clamp(c->m_y, 0.f, 1.f);
            }
        }
        // 255 doubles as the marker for unset here: it takes the alpha of the texture's colour, so
        // full opacity at the border holds only if that colour is opaque.
        if (tex.m_alphaBorder == 255)
            tex.m_alphaBorder = tex.m_color.getAlpha();
        if (tex.m_alphaUp == 255)
            tex.m_alphaUp = tex.m_color.getAlpha();
        tex.m_scrollingSpeedTrans.m_x = -tex.m_scrollingSpeedTrans.m_x;
        tex.m_scrollingSpeedTransUV2.m_x = -tex.m_scrollingSpeedTransUV2.m_x;
    }
}

// Resolves names to indices in three passes: the fill and default textures, then the slopes, then
// the zones with their collision corners. Slopes may come ready from cooked data, but zones and
// the switch texture are rebuilt on each call.
void FriseConfig::processData()
{
    const u32 n = m_textureConfigs.size();
    int defaultTex = -1;
    // Without a valid fill name the search counts as done and m_fill.m_idTex keeps its value. The
    // loop stops as soon as both the fill and the default are known, and the first match wins for
    // each.
    bool fillFound = !m_fill.m_friendly.isValid();
    for (u32 i = 0; i < n && (defaultTex < 0 || !fillFound); ++i)
    {
        if (!fillFound && m_textureConfigs[i].m_friendly == m_fill.m_friendly)
        {
            m_fill.m_idTex = int(i);
            fillFound = true;
        }
        if (defaultTex < 0 && m_textureConfigs[i].hasTexture())
            defaultTex = int(i);
    }
    // Binary data carries no per-slope names: a cooked template keeps the
    // sectors its cooker computed from them.
    if (!m_cooked || m_FriseTextureConfigIndexBySlope.size() != SlopeCount)
        processSlopes(defaultTex);
    if (m_FriseTextureConfigIndexByZone.size() != ZoneCount)
        m_FriseTextureConfigIndexByZone.resize(ZoneCount);
    m_idTexSwitch = -1;
    for (u32 z = 0; z < ZoneCount; ++z)
        m_FriseTextureConfigIndexByZone[z] = -1;
    // There is no early exit, so if two textures share a zone's id, the later one takes the zone.
    for (u32 i = 0; i < n; ++i)
    {
        CollisionTexture& c = m_textureConfigs[i].m_collisionTex;
        const u32 id = m_textureConfigs[i].m_friendly.getId();
        // Corners are authored in the unit square and turned about its centre to suit the zone:
        // quarter turns for zones 1 and 2, a half turn for zone 3. In zone 1 a corner (0.2, 0.7)
        // becomes (0.3, 0.2). Zone 0 keeps its values.
        auto turn = [&c](auto f) {
            c.m_cornerIn = f(c.m_cornerIn);
            c.m_cornerOut = f(c.m_cornerOut);
        };
        if (id == 3905696052u)
            m_FriseTextureConfigIndexByZone[0] = int(i);
        else if (id == 1954320889u)
        {
            m_FriseTextureConfigIndexByZone[1] = int(i);
            turn([](const Vec2d& v) { return Vec2d(1.f - v.m_y, v.m_x); });
        }
        else if (id == 3639257683u)
        {
            m_FriseTextureConfigIndexByZone[2] = int(i);
            turn([](const Vec2d& v) { return Vec2d(v.m_y, 1.f - v.m_x); });
        }
        else if (id == 74673459u)
        {
            m_FriseTextureConfigIndexByZone[3] = int(i);
            turn([](const Vec2d& v) { return Vec2d(1.f - v.m_x, 1.f - v.m_y); });
        }
        else if (id == 2442097248u)
            m_idTexSwitch = int(i);
    }
    // Runs after the turns because setCollisionCorner replaces the coordinates by distances, which
    // could no longer be turned. A texture has one id and so at most one zone, which means it is
    // converted at most once per call.
    for (u32 z = 0; z < ZoneCount; ++z)
        if (m_FriseTextureConfigIndexByZone[z] >= 0)
            setCollisionCorner(m_textureConfigs[u32(m_FriseTextureConfigIndexByZone[z])].m_collisionTex);
}

// Gives each slope sector a texture index. A sector without a name takes the default; a named one
// takes the first texture with that name, or -1 if there is none, and does not fall back to the
// default. Passing -2 asks the method to find the default itself, whereas -1 says there is none.
void FriseConfig::processSlopes(int defaultTex)
{
    const u32 n = m_textureConfigs.size();
    if (defaultTex == -2)
    {
        defaultTex = -1;
        for (u32 i = 0; i < n && defaultTex < 0; ++i)
            if (m_textureConfigs[i].hasTexture())
                defaultTex = int(i);
    }
    m_FriseTextureConfigIndexBySlope.resize(SlopeCount);
    m_FriseTextureConfigFriendlyBySlope.resize(SlopeCount);
    for (u32 s = 0; s < SlopeCount; ++s)
    {
        int& index = m_FriseTextureConfigIndexBySlope[s];
        const StringID& name = m_FriseTextureConfigFriendlyBySlope[s];
        index = name.isValid() ? -1 : defaultTex;
        // The name is tested again because index is also below 0 when there is no default; an
        // unnamed sector must not match an unnamed texture.
        for (u32 i = 0; i < n && index < 0 && name.isValid(); ++i)
            if (m_textureConfigs[i].m_friendly == name)
                index = int(i);
    }
}

// Replaces each corner point by two distances, and a flag records which side was the longer. An
// outward corner (0.8, 0.5) has d = 0.2, so it becomes (0.3, 0.2) with flag 1; (0.2, 0.5) has d =
// 0.8 and becomes (0.3, 0.5) with flag 0.
void FriseConfig::setCollisionCorner(CollisionTexture& tex)
{
    const Vec2d o = tex.m_cornerOut;
    const f32 d = 1.f - o.m_x;
    if (o.m_y > d)
    {
        tex.m_cornerOut = Vec2d(o.m_y - d, d);
        tex.m_cornerOutCur = 1;
    }
    else
    {
        tex.m_cornerOut = Vec2d(d - o.m_y, o.m_y);
        tex.m_cornerOutCur = 0;
    }
    // Copied first because m_cornerIn is overwritten from its own values. An inward corner (0.7,
    // 0.4) becomes (0.3, 0.3) with flag 1; equal coordinates give a first distance of 0 and flag
    // 0.
    const Vec2d i = tex.m_cornerIn;
    tex.m_cornerInCur = i.m_x > i.m_y ? 1 : 0;
    tex.m_cornerIn = Vec2d(std::fabs(i.m_x - i.m_y), 1.f - std::max(i.m_x, i.m_y));
}

} // namespace QAN

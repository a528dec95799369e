/*
 * Holds the settings that describe how a frieze is textured, filled, animated, given collision
 * and, for fluids, made to move. FriseConfig gathers them: a list of texture setups, a block each
 * for collision, fill, vertex animation and fluid, and index tables that point into the texture
 * list. The indices are derived data, computed by processData, so a change to the texture list or
 * to the friendly names leaves them stale until it runs again. Float fields without a value hold
 * FriseConfigUnset, which validateData replaces in the per-texture settings.
 */
#pragma once

#include "core/Color.h"
#include "core/ColorInteger.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/MathTools.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/file/Path.h"
#include "core/strings/StringID.h"
#include "engine/TemplateManager/TemplatePickable.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"
#include "engine/display/material/GFX_MATERIAL.h"

namespace QAN
{

class GameMaterial_Template;

// "Unset" in the configuration's float fields.
inline constexpr f32 FriseConfigUnset = 3.4028235e38f;

// How the collision of one texture is offset and cornered.
struct CollisionTexture
{
    // Unset is the largest finite f32, so compare against it before doing arithmetic: adding 0.5
    // leaves it unchanged, while doubling it overflows to infinity and an equality test no longer
    // matches.
    f32 m_offset = FriseConfigUnset;
    // Starts at -1, unlike the bbool of the same name in CollisionFrieze, so testing it for
    // nonzero would take the default as a yes.
    int m_build = -1;
    int m_cornerInCur = 0;
    int m_cornerOutCur = 0;
    Vec2d m_cornerIn = Vec2d(FriseConfigUnset, FriseConfigUnset);
    Vec2d m_cornerOut = Vec2d(FriseConfigUnset, FriseConfigUnset);
};

// One texture setup of a frieze configuration.
class FriseTextureConfig
{
public:
    QAN_DECLARE_SERIALIZE()

    // Whether the material names a texture in its first slot.
    bool hasTexture() const;

    StringID m_friendly;
    Path m_gameMaterial;
    ColorInteger m_color = ColorInteger(0xFFFFFFFFu);
    CollisionTexture m_collisionTex;
    Vec2d m_scrollingSpeedTrans = Vec2d(0.f, 0.f);
    f32 m_scrollingSpeedRotate = 0.f;
    bbool m_scrollingUseUV2 = 0;
    Vec2d m_scrollingUV2Scale = Vec2d(1.f, 1.f);
    Vec2d m_scrollingSpeedTransUV2 = Vec2d(0.f, 0.f);
    f32 m_scrollingSpeedRotateUV2 = 0.f;
    f32 m_fillOffset = FriseConfigUnset;
    // 255 is the top of a u8; storing 256 wraps to 0, so clamp wider values before assigning them.
    u8 m_alphaBorder = 255;
    u8 m_alphaUp = 255;
    GFXMaterialSerializable m_gfxMaterial;
    // Kept apart from the m_gameMaterial path and null at first: assigning the path does not by
    // itself change this pointer.
    const GameMaterial_Template* m_gameMaterialTemplate = nullptr;
};

// Collision settings of the frieze as a whole, whereas CollisionTexture holds those of one
// texture. The offset has a real default here, 0.5, so it needs no test for unset, but the
// extremities and the smooth factor do.
struct CollisionFrieze
{
    f32 m_offset = 0.5f;
    bbool m_build = 0;
    Vec2d m_extremity = Vec2d(FriseConfigUnset, FriseConfigUnset);
    Vec2d m_extremity2 = Vec2d(FriseConfigUnset, FriseConfigUnset);
    bbool m_isFlip = 0;
    u32 m_methode = 0;
    f32 m_distMaxToSkipParallelEdge = 0.075f;
    bbool m_isSmooth = 0;
    f32 m_smoothFactor = FriseConfigUnset;
};

struct FillConfig
{
    bbool m_isSmooth = 0;
    f32 m_smoothFactor = FriseConfigUnset;
    f32 m_offSet = 0.5f;
    Angle m_fillAngle;
    Vec2d m_scale = Vec2d(2.f, 2.f);
    StringID m_friendly;
    // -1 is no position in the texture list, so check for it before using this as a subscript;
    // processData computes the index.
    int m_idTex = -1;
    f32 m_zExtrude = 0.f;
};

struct VertexAnim
{
    f32 m_globalSpeed = 0.f;
    Angle m_globalRotSpeed;
    f32 m_speedX = 1.f;
    f32 m_speedY = 1.f;
    f32 m_syncX = 0.f;
    f32 m_syncY = 0.f;
    f32 m_amplitudeX = 1.f;
    f32 m_amplitudeY = 1.f;
    f32 m_sync = 0.f;
    // The flag is needed because m_angle has no unset value of its own: zero is as valid an angle
    // as any other.
    bbool m_angleUsed = 0;
    Angle m_angle;
};

// One layer of a fluid surface.
class FluidFriseLayer
{
public:
    QAN_DECLARE_SERIALIZE()

    f32 m_threshold = FriseConfigUnset;
    Color m_color = Color(1.f, 1.f, 1.f, 1.f);
    Path m_gameMaterialPath;
    Path m_backsideGameMaterialPath;
    const GameMaterial_Template* m_gameMaterialTemplate = nullptr;
    const GameMaterial_Template* m_backsideGameMaterialTemplate = nullptr;
    f32 m_collisionHeight = -1000.f;
    f32 m_collisionHeightMultiplier = 1.f;
    u32 m_erosion = 0;
    bbool m_hasBacksideInversion = 0;
    bbool m_hasForcedHeightWhenNotColored = 0;
    // The negated unset value, which is the lowest finite f32: a comparison with FriseConfigUnset
    // itself does not match it.
    f32 m_forcedHeightWhenNotColored = -FriseConfigUnset;
    StringID m_gameMaterialIds[2];
};

// The fluid and string surface settings.
class FluidConfig
{
public:
    FluidConfig();
    QAN_DECLARE_SERIALIZE()

    f32 m_elasticity = 0.98f;
    f32 m_velocity = 0.04f;
    f32 m_viscosity = 0.05f;
    f32 m_absorptionAtEdgeStart = 0.f;
    f32 m_absorptionAtEdgeEnd = 0.f;
    f32 m_absorptionAtEdge_Length = 0.f;
    // The default lies midway between m_targetMinHeight, 0, and m_targetMaxHeight, 1, so moving
    // either bound can leave it outside the range.
    f32 m_targetHeight = 0.5f;
    f32 m_amplification = 0.01f;
    f32 m_targetMaxHeight = 1.f;
    f32 m_targetMinHeight = 0.f;
    f32 m_targetAddHeight = -0.005f;
    f32 m_unityWidth = 0.1f;
    u32 m_polylineUnityMult = 1;
    f32 m_enterMult = 10.f;
    f32 m_leaveMult = 10.f;
    f32 m_maxDstInfluence = 1.f;
    u32 m_levelsFront = 0;
    u32 m_levelsBack = 0;
    Vec3d m_levelDelta = Vec3d(0.f, 0.f, 0.f);
    Vec2d m_UVDelta = Vec2d(0.f, 0.f);
    u32 m_perpendicularBack = 0;
    f32 m_perpendicularBackZ = 0.f;
    f32 m_perpendicularBackScale = 1.f;
    f32 m_perpendicularBackPos = 1.f;
    f32 m_perpendicularBackPosZ = 0.f;
    u32 m_perpendicularFront = 0;
    f32 m_perpendicularFrontZ = 0.f;
    f32 m_perpendicularFrontScale = 1.f;
    f32 m_perpendicularFrontPos = 1.f;
    f32 m_perpendicularFrontPosZ = 0.f;
    f32 m_weightMultiplier = 0.03f;
    f32 m_dstInfluenceMultiplier = 1.f;
    // A plain number beside the m_layers vector: changing one does not change the other, so bound
    // a walk over m_layers by its own size.
    u32 m_layerCount = 1;
    // Used as an upper bound, the unset value limits nothing, because no finite f32 is greater.
    f32 m_influenceLimit = FriseConfigUnset;
    u32 m_sideCount = 1;
    f32 m_blendFactor = 0.f;
    Path m_fxActor;
    vector<FluidFriseLayer> m_layers;
};

// The shared template of friezes ("fcg" files): how their strips, corners,
// fill, collision, vertex animation and fluid surface are built and drawn.
class FriseConfig : public TemplatePickable
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FriseConfig, TemplatePickable)

public:
    // Sixteen steps of 360 / 16 = 22.5 degrees make a full turn, and counting both ends gives 17
    // entries. Entries 0 and 16 face the same way, so a table by slope needs 17 elements although
    // only 16 carry names.
    static constexpr u32 SlopeCount = 17;
    static constexpr u32 ZoneCount = 4;
    // Sector names editable data carries (the last sector, +180 degrees,
    // is the first one's direction).
    static constexpr u32 EditableSlopeNames = 16;

    FriseConfig();
    ~FriseConfig() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    QAN_DECLARE_CREATION()
    bool onTemplateLoaded(int keep) override;
    void onTemplateDelete(int keep) override;

    // The defaults of a new configuration.
    void init();
    void finalizeData();
    // Bounds the settings and fills the unset per-texture values.
    void validateData();
    // The computed indices: fill texture, slopes, zones and the switch texture.
    void processData();
    static void setCollisionCorner(CollisionTexture& tex);
    // The texture of each slope sector from its friendly name (the default
    // texture for sectors without one; -2 finds the default).
    void processSlopes(int defaultTex = -2);

    // Each entry is a position in m_textureConfigs, filled by processSlopes. Inserting, erasing or
    // reordering texture setups makes the entries point at the wrong one until they are computed
    // again.
    vector<int> m_FriseTextureConfigIndexBySlope;
    // Editable data only: binary templates carry the computed sectors.
    vector<StringID> m_FriseTextureConfigFriendlyBySlope;
    vector<int> m_FriseTextureConfigIndexByZone;
    vector<FriseTextureConfig> m_textureConfigs;
    StringID m_regionId;
    Path m_gameMaterial;
    Path m_gameMaterialStartExtremity;
    Path m_gameMaterialStopExtremity;
    const GameMaterial_Template* m_gameMaterialTemplate = nullptr;
    const GameMaterial_Template* m_gameMaterialStartExtremityTemplate = nullptr;
    const GameMaterial_Template* m_gameMaterialStopExtremityTemplate = nullptr;
    u32 m_lastUpdateFrame = 0;
    bbool m_useFriezeFlipToFlipUV = 1;
    f32 m_visualOffset = 0.5f;
    f32 m_zVtxExtrudeUp = 0.f;
    f32 m_zVtxExtrudeDown = 0.f;
    f32 m_zVtxExtrudeStart = 0.f;
    f32 m_zVtxExtrudeStop = 0.f;
    f32 m_zVtxExtrudeExtremityStart = 0.f;
    f32 m_zVtxExtrudeExtremityStop = 0.f;
    f32 m_patchCoeffOffset = 1.f;
    f32 m_patchScale = 1.f;
    bbool m_patchOriented = 0;
    f32 m_flexibility = 0.75f;
    Angle m_wallAngle;
    bbool m_isUvFlipX = 0;
    bbool m_isUvFlipY = 0;
    bbool m_isRatioFixed = 1;
    Angle m_patchAngleMin;
    Vec2d m_extremityScale = Vec2d(1.f, 1.f);
    f32 m_cornerFactor = 1.5f;
    f32 m_height = 2.f;
    f32 m_width = 2.f;
    u32 m_methode = 1;
    f32 m_snapCoeff = 0.1f;
    f32 m_snapCoeffUv = 0.6f;
    f32 m_skewAngle = FriseConfigUnset;
    bbool m_isDigShape = 0;
    bbool m_isLockedDigShape = 0;
    bbool m_switchExtremityAuto = 0;
    bbool m_isSmoothVisual = 0;
    f32 m_smoothFactorVisual = FriseConfigUnset;
    CollisionFrieze m_collisionFrieze;
    FillConfig m_fill;
    VertexAnim m_vtxAnim;
    ColorInteger m_selfIllumColor;
    FluidConfig m_fluid;
    // Computed by processData along with the slope and zone tables; -1 stands for no index.
    int m_idTexSwitch = -1;
    f32 m_scale = 1.f;
    f32 m_density = 1.f;
    bbool m_cooked = 0;
    GFXPrimitiveParam m_primitiveParam;
};

} // namespace QAN

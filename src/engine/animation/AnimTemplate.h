#pragma once

#include "core/Types.h"
#include "core/container/KeyArray.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "engine/animation/AnimBone.h"
#include "engine/animation/AnimBoneDyn.h"
#include "engine/animation/AnimGlobalData.h"

namespace QAN
{

class AnimPatchBank;
class ArchiveMemory;
struct AnimBoneRenderable;

// A patch point's place in its bone's frame: x along the bone, y across it.
struct AnimPatchPointLocal
{
    AnimBone* m_BonePtr = nullptr;
    Vec2d m_Pos = Vec2d(0.f, 0.f);
    Vec2d m_Normale = Vec2d(0.f, 0.f);
};

struct AnimPatchPoint
{
    u32 m_Index = 0;
    Vec2d m_PosUV = Vec2d(0.f, 0.f);
    Vec2d m_NormaleUV = Vec2d(0.f, 0.f);
    AnimPatchPointLocal m_mainRefs;
};

// A drawn piece: a quad of four points, or a band along its first two.
struct AnimPatch
{
    static constexpr u8 MaxPoints = 4;
    static constexpr u8 MinPoints = 2;

    AnimPatchBank* m_PatchBankPtr = nullptr;
    u32 m_TemplateIdx = 0;
    u8 m_nbPatchPoints = 0;
    AnimPatchPoint* m_AnimPatchPoints[MaxPoints] = {};
    // Link ids as read, until the bank links them.
    u32 m_bankLinkId = 0;
    u32 m_pointLinkIds[MaxPoints] = {};
};

// A placed patch point, computed every frame into the template's buffer.
struct AnimPatchPointDyn
{
    Vec2d m_Pos = Vec2d(0.f, 0.f);
    Vec2d m_Normale = Vec2d(0.f, 0.f);
    f32 m_Zorder = 0.f;
    f32 m_Alpha = 1.f;
    int m_Mirror = 0;
};

// One patch template of a bank (usually one body part): its own bones, named
// like bones of the character's skeleton, its rest values, points and
// patches.
class AnimTemplate
{
public:
    virtual ~AnimTemplate() = default;

    // Reads or writes the template record; ids stay as read until link.
    bool serialize(ArchiveMemory& archive);
    // The ids of the bones' points and of the patches' bank and points to
    // objects of this template and bank, through the bank's linker; false on
    // an id that names none of them.
    bool link(AnimPatchBank* bank);
    void clearPatchData() { m_Patch.clear(); }

    // Places every patch point from the object's dynamic bones into
    // `output` (m_PatchPoints' size). The last argument is not used.
    bool ComputePatchPointGlobalPos(const SafeArray<AnimBoneDyn>* _dyn, AnimPatchPointDyn* output, const AnimGlobalData& g,
                                    SafeArray<AnimBoneRenderable>* unused) const;
    // The same for a character whose x and y scales differ (g processed).
    bool ComputePatchPointGlobalPosRatio(const SafeArray<AnimBoneDyn>* _dyn, AnimPatchPointDyn* output,
                                         const AnimGlobalData& g) const;

    vector<AnimBone> m_BonesCurFrame;
    vector<AnimBoneDyn> m_BonesCurFrameDyn;
    KeyArray<int> m_NameToBone;
    vector<AnimPatchPoint> m_PatchPoints;
    vector<AnimPatch> m_Patch;
    int m_computeBonesOK = 0;

private:
    // One point placed from its bone's entry, with the bone's position and
    // axis given (stretched or not by the caller).
    void placePoint(const AnimPatchPoint& point, const AnimBoneDyn& d, const Vec2d& pos, const Vec2d& axis, f32 flip,
                    AnimPatchPointDyn& out) const;
};

} // namespace QAN

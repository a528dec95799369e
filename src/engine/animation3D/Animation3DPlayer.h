#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "engine/animation3D/Animation3D.h"

namespace QAN
{

class Actor;
class Animation3DList;
class Animation3DSet;
class Animation3DTree;
class Animation3DTreeResult;
class Skeleton3D;
struct Input;

// One clip of a blend description: the clip's pose blob and the time it is
// to be evaluated at. The blob is referred to by its address, never a
// truncated word.
struct QAN_EdgeAnimBlendLeaf
{
    const u8* animationHeaderEa = nullptr;
    u16 animationHeaderSize = 0;
    u16 flags = 0;
    f32 evalTime = 0.0f;
    u32 userVal = 0;
};

// A weighted two-way blend: `alpha` is the right input's share. A child is
// 0x8000 + leaf index or 0x4000 + branch index; the last branch is the root.
struct QAN_EdgeAnimBlendBranch
{
    static constexpr u16 LeafRef = 0x8000;
    static constexpr u16 BranchRef = 0x4000;
    u16 operation = 0;
    u16 left = 0;
    u16 right = 0;
    u16 flags = 0;
    f32 alpha = 0.0f;
    u32 userVal = 0;
};

// Drives one skinned 3D character for its mesh component: a clip of its own
// timed by its timer (clip mode), or a 3D blend tree played from a named
// node (tree mode), cross-fading between the tree's transitions. Each update
// describes the blend of the playing clips as leaves and branches; no pose
// evaluator reads it, so the local matrices are the skeleton's bind pose,
// while timing, property events and the root-motion bookkeeping follow the
// clips.
class Animation3DPlayer
{
public:
    using Matrix44 = SIMDSoftware::simd::Matrix44;
    using UserPropertyKey = Animation3D::UserPropertyKey;

    enum Mode : u32
    {
        modeCine = 0,
        modeContracted = 1,
        modeExpanded = 2,
        modeExpandedAffectPos = 3,
    };

    // Buffers a pose evaluator would use; nothing fills or reads them yet.
    struct EdgeAnimPpuContext
    {
        struct Cache
        {
            u32 size = 0;
            void* address = nullptr;
        };
        Cache m_poseCaches[6];
    };
    struct EDG
    {
        EdgeAnimPpuContext* mp_EdgeAnimPpuContext = nullptr;
        void* mp_ExternalSpuStorage = nullptr;
        void* mp_ScratchBufferPC = nullptr;
    };

    // Creates the shared record once; false when it cannot be made.
    static bool edgeInit();
    // Releases the record's buffers and the record.
    static void edgeDestroy();
    static const EDG* getEdge();

    // A skeleton sizes the local matrices to its bones (new ones zero) and
    // restarts the timer; null empties them.
    void setSkeleton(Skeleton3D* skeleton);
    // Clip mode's clip, from `start` (a fraction of the clip); the clip
    // already playing changes nothing.
    void setAnimation(Animation3D* clip, f32 start, const Vec3d* position);
    // A node the tree knows enters tree mode (the fades go on); anything
    // else resets the tree and returns to clip mode.
    void setAction(const StringID& action);
    bool readyToPlay() const;
    // One update; false (matrices untouched) without a skeleton blob, a
    // clip or a usable blend description.
    bool updateEdge(f32 dt, vector<Matrix44>& unused);
    void copyLocalMatrices(vector<Matrix44>& out) const;
    void pasteLocalMatrices(const vector<Matrix44>& in);
    void computeGlobal(vector<Matrix44>& out) const;
    // The clip events of every leaf of the tree's result, through `actor`.
    void sendProperties(Actor* actor) const;

    void updateTimer(f32 dt);
    void updateTree(f32 dt);
    // Clip mode: samples the clip's properties at the current frame; false
    // without a clip or with a state of another size.
    bool updateProperties(const Animation3DTreeResult* unused);
    void buildTree(const Animation3D* clip, f32 time) { buildEdgeTree(clip, time); }
    void buildEdgeTree(const Animation3DTreeResult* result);
    void buildEdgeTree(const Animation3D* clip, f32 time);
    void buildEdgeTreeClean();
    void storeEdgeTree();
    void storeEdgeClean();
    void mergeStoredEdgeTree();

    Mode m_Mode = modeCine;
    bool m_MagicBoxPrevValid = false;
    Matrix44 m_MagicBoxPrev = Matrix44::identity();
    Matrix44 m_MagicBox = Matrix44::identity();
    Animation3DList* m_animation3DList = nullptr;
    Animation3DSet* m_animation3DSet = nullptr;
    Animation3DTree* m_animation3DTree = nullptr;
    const vector<Input>* m_inputList = nullptr;
    StringID m_action;
    Skeleton3D* m_Skeleton = nullptr;
    Animation3D* m_Animation = nullptr;
    f32 m_Timer = 0.0f;
    f32 m_TimerSnapToFrame = 0.0f;
    s32 m_Frame = 0;
    bool m_Pause = false;
    Vec3d m_PositionInit = Vec3d(0.0f, 0.0f, 0.0f);
    vector<Matrix44> m_ListMatrix;
    vector<UserPropertyKey> m_ListPropertyKey;
    vector<QAN_EdgeAnimBlendBranch> m_BlendBranches;
    vector<QAN_EdgeAnimBlendLeaf> m_BlendLeaves;
    vector<QAN_EdgeAnimBlendBranch> m_storeBlendBranches;
    vector<QAN_EdgeAnimBlendLeaf> m_storeBlendLeaves;
    f32 m_blendFactor = -1.0f;
    f32 m_blendSpeed = 1.0f;
    f32 m_blendOffset = 0.0f;

private:
    void appendLeaf(const Animation3D* clip, f32 time);
};

} // namespace QAN

/*
 * Advances a playback timer and describes the pose to play as lists of blend leaves (clip blob and
 * time) and branches (pairs with a weight). updateEdge is the step to call per update: it moves
 * the timer, then takes its leaves from the blend tree when an action is set, or from the single
 * clip otherwise. No clip pose is evaluated here; the local matrices come from the skeleton's
 * InitLocal and can be replaced through pasteLocalMatrices. A skeleton has to be set before
 * updateEdge does anything.
 */
#include "engine/animation3D/Animation3DPlayer.h"

#include "core/memory/Memory.h"
#include "engine/animation3D/Animation3DInfo.h"
#include "engine/animation3D/Skeleton3D.h"
#include "engine/blendTree/Anim3DTree/Animation3DTree.h"

#include <algorithm>

namespace QAN
{

namespace
{
// One record for all players, created on first need by edgeInit and gone after edgeDestroy.
Animation3DPlayer::EDG* s_edge = nullptr;

// Only grows: entries already there keep their values, and a list of 40 asked for 30 stays at 40.
void growZeroed(vector<Animation3DPlayer::Matrix44>& matrices, u32 count)
{
    const u32 from = matrices.size();
    if (count <= from)
        return;
    matrices.resize(count);
    const SIMDSoftware::simd::Float4 zero = SIMDSoftware::simd::makeFloat4(0.0f, 0.0f, 0.0f, 0.0f);
    for (u32 i = from; i < count; ++i)
        matrices[i] = Animation3DPlayer::Matrix44(zero, zero, zero, zero);
}

void releaseAligned(void*& block)
{
    if (block)
        Memory::alignedFree(block);
    block = nullptr;
}
} // namespace

// ---------------------------------------------------------------- shared record

bool Animation3DPlayer::edgeInit()
{
    if (!s_edge)
        s_edge = new (MemoryId::mId_Animation) EDG();
    return s_edge != nullptr;
}

void Animation3DPlayer::edgeDestroy()
{
    if (!s_edge)
        return;
    // releaseAligned nulls only this local copy, so the member is nulled by hand below.
    void* context = s_edge->mp_EdgeAnimPpuContext;
    releaseAligned(context);
    s_edge->mp_EdgeAnimPpuContext = nullptr;
    releaseAligned(s_edge->mp_ExternalSpuStorage);
    releaseAligned(s_edge->mp_ScratchBufferPC);
    deleteCategory(s_edge);
    s_edge = nullptr;
}

const Animation3DPlayer::EDG* Animation3DPlayer::getEdge()
{
    return s_edge;
}

// ---------------------------------------------------------------- set-up

void Animation3DPlayer::setSkeleton(Skeleton3D* skeleton)
{
    m_Skeleton = skeleton;
    if (!skeleton)
    {
        m_ListMatrix.clear();
        return;
    }
    const int bones = skeleton->getMaxBones();
    // Emptied first, because growZeroed would otherwise keep the matrices of the previous
    // skeleton.
    m_ListMatrix.clear();
    growZeroed(m_ListMatrix, bones > 0 ? u32(bones) : 0u);
    m_Timer = 0.0f;
}

void Animation3DPlayer::setAnimation(Animation3D* clip, f32 start, const Vec3d* position)
{
    // Setting the clip that is already playing does not restart it, and `start` and `position` are
    // then ignored.
    if (clip == m_Animation)
        return;
    m_Animation = clip;
    if (position)
        m_PositionInit = *position;
    m_Timer = 0.0f;
    m_ListPropertyKey.clear();
    buildEdgeTreeClean();
    storeEdgeClean();
    if (!clip)
        return;
    // `start` is a fraction of the clip's length: 0.5 on frames 0 to 120 at 60 per second puts the
    // timer at 1 s.
    if (start != 0.0f && clip->m_Frequency > 0)
        m_Timer = start * f32(clip->m_StopFrame - clip->m_StartFrame) / f32(clip->m_Frequency);
    const int bones = clip->getMaxBones();
    if (bones > 0)
        growZeroed(m_ListMatrix, u32(bones));
    const u32 count = clip->m_ListUserProperty.size();
    if (count == 0)
        return;
    m_ListPropertyKey.resize(count);
    for (u32 i = 0; i < count; ++i)
    {
        // Each state begins with the first key's value; its m_frame is a key index, not a frame
        // number. A property without keys stays at zero.
        UserPropertyKey state;
        const vector<UserPropertyKey>& keys = clip->m_ListUserProperty[i].m_keys;
        if (!keys.empty())
            state.m_int = keys[0].m_int;
        state.m_frame = 0;
        m_ListPropertyKey[i] = state;
    }
}

void Animation3DPlayer::setAction(const StringID& action)
{
    // The action is taken only if the tree has a node of that name. Otherwise the action is
    // cleared along with both blend descriptions, and updateEdge goes back to the single clip.
    if (m_animation3DTree && m_inputList && action.isValid() && m_animation3DTree->getNode(action))
    {
        m_action = action;
        m_animation3DTree->playNode(action);
        return;
    }
    if (m_animation3DTree && m_inputList)
    {
        m_animation3DTree->m_resetTree = 1;
        m_animation3DTree->m_resetTransition = 1;
    }
    m_action = StringID::Invalid;
    buildEdgeTreeClean();
    storeEdgeClean();
}

bool Animation3DPlayer::readyToPlay() const
{
    return m_Skeleton && (m_action.isValid() || m_Animation);
}

// ---------------------------------------------------------------- update

bool Animation3DPlayer::updateEdge(f32 dt, vector<Matrix44>&)
{
    if (!m_Skeleton || m_Skeleton->m_edgeSkeleton.empty())
        return false;
    // The timer moves first, since the leaf built below is evaluated at its snapped time. It has
    // moved even when a later check returns false.
    updateTimer(dt);
    if (m_action.isValid())
    {
        m_MagicBoxPrev = m_MagicBox;
        updateTree(dt);
    }
    else
    {
        if (!m_Animation || m_Animation->m_edgeAnimation.empty())
            return false;
        updateProperties(nullptr);
        buildTree(m_Animation, m_TimerSnapToFrame);
    }
    if (m_BlendLeaves.empty())
        return false;
    // InitLocal needs an entry for each skeleton bone, so the list is grown before the call.
    growZeroed(m_ListMatrix, m_Skeleton->m_ListBones.size());
    m_Skeleton->InitLocal(m_ListMatrix);
    edgeInit();
    // Entry 0 is kept so that a later update can use it as the previous box.
    if (!m_ListMatrix.empty())
        m_MagicBox = m_ListMatrix[0];
    return true;
}

void Animation3DPlayer::updateTimer(f32 dt)
{
    // Cleared at each update, so it is true only when this update wraps the clip or meets a leaf
    // that reached its end.
    m_MagicBoxPrevValid = false;
    if (!m_Animation || m_Animation->m_Frequency <= 0)
    {
        m_Timer += dt;
        return;
    }
    const f32 frequency = f32(m_Animation->m_Frequency);
    if (m_Pause)
    {
        // While paused the time follows m_Frame, not the reverse, so changing m_Frame moves the
        // pose.
        m_Timer = m_TimerSnapToFrame = f32(m_Frame) / frequency;
        return;
    }
    m_Timer += dt;
    m_Frame = s32(m_Timer * frequency);
    // The stop frame itself still plays; only a frame past it wraps. With stop frame 30 at 60 per
    // second, a timer of 0.75 s is frame 45 and becomes frame 15 at 0.25 s. One clip length is
    // taken off per call.
    if (m_Frame > m_Animation->m_StopFrame)
    {
        m_Frame -= m_Animation->m_StopFrame;
        m_Timer -= f32(m_Animation->m_StopFrame) / frequency;
        m_MagicBoxPrevValid = true;
        m_MagicBoxPrev = m_MagicBox;
    }
    m_TimerSnapToFrame = f32(m_Frame) / frequency;
}

void Animation3DPlayer::updateTree(f32 dt)
{
    if (!m_animation3DTree || !m_inputList)
        return;
    // The offset left by a finished blend is handed to the tree once, then cleared.
    m_animation3DTree->update(m_blendOffset + dt, *m_inputList);
    m_blendOffset = 0.0f;
    const u32 frames = m_animation3DTree->m_blendFramesResult;
    if (frames == Animation3DTree::NoBlendChange)
    {
        if (m_blendFactor > 0.0f)
        {
            // The factor is the weight of the stored tree and falls from 1 to 0. A 15-frame blend
            // has speed 60 / 15 = 4 and lasts 0.25 s, which is also the offset set when it ends.
            m_blendFactor -= dt * m_blendSpeed;
            if (m_blendFactor < 0.0f)
            {
                m_blendFactor = -1.0f;
                m_blendOffset = 1.0f / m_blendSpeed;
                m_animation3DTree->m_forceEndTransition = 1;
            }
        }
    }
    else if (frames == 0)
        m_blendFactor = -1.0f;
    else
    {
        m_blendFactor = 1.0f;
        m_blendSpeed = 60.0f / f32(frames);
        // Must run before buildEdgeTree: the lists still hold the previous update's tree,
        // including any blend under way, and that is what fades out. Its leaf times stay frozen
        // during the fade.
        storeEdgeTree();
    }
    const Animation3DTreeResult& result = m_animation3DTree->getResult();
    updateProperties(&result);
    buildEdgeTree(&result);
    if (m_blendFactor > 0.0f)
        mergeStoredEdgeTree();
}

bool Animation3DPlayer::updateProperties(const Animation3DTreeResult*)
{
    if (!m_Animation || m_ListPropertyKey.size() != m_Animation->m_ListUserProperty.size())
        return false;
    for (u32 i = 0; i < m_ListPropertyKey.size(); ++i)
    {
        const vector<UserPropertyKey>& keys = m_Animation->m_ListUserProperty[i].m_keys;
        UserPropertyKey& state = m_ListPropertyKey[i];
        // sampleUserProperty never moves a cursor back, so after a wrap it has to restart: with
        // keys at 0, 10, 20 and the cursor on the last, frame 3 sends it back to key 0.
        if (state.m_frame < 0 || u32(state.m_frame) >= keys.size() || keys[u32(state.m_frame)].m_frame > m_Frame)
            state.m_frame = 0;
        Animation3D::sampleUserProperty(m_Animation->m_ListUserProperty[i], state, f32(m_Frame));
    }
    return true;
}

// ---------------------------------------------------------------- blend description

void Animation3DPlayer::appendLeaf(const Animation3D* clip, f32 time)
{
    QAN_EdgeAnimBlendLeaf leaf;
    // The leaf borrows the clip's blob, so the clip must stay loaded while the leaf, or its stored
    // copy, is in use.
    leaf.animationHeaderEa = clip->m_edgeAnimation.data();
    leaf.animationHeaderSize = clip->m_edgeAnimation.readU16BE(AnimPoseBlobHeader::SizeHeaderOffset);
    leaf.evalTime = time;
    m_BlendLeaves.push_back(leaf);
}

void Animation3DPlayer::buildEdgeTree(const Animation3D* clip, f32 time)
{
    buildEdgeTreeClean();
    m_BlendLeaves.reserve(8);
    m_BlendBranches.reserve(8);
    if (clip)
        appendLeaf(clip, time);
}

void Animation3DPlayer::buildEdgeTree(const Animation3DTreeResult* result)
{
    // Chains n leaves through n - 1 branches, each mixing the result so far with the next leaf.
    // The last branch is thus the root, which mergeStoredEdgeTree relies on; a single leaf needs
    // no branch.
    buildEdgeTreeClean();
    const u32 n = result ? result->m_anims.size() : 0;
    if (n == 0)
        return;
    m_BlendLeaves.reserve(std::max(n, 8u));
    m_BlendBranches.reserve(std::max(n, 8u));
    const auto clipOf = [](const Animation3DTreeResultLeaf& leaf) -> const Animation3D* {
        return leaf.m_animation3DInfo && leaf.m_animation3DInfo->m_template
                   ? leaf.m_animation3DInfo->m_template->getAnimation3D()
                   : nullptr;
    };
    if (n == 1)
    {
        const Animation3DTreeResultLeaf& leaf = result->m_anims[0];
        if (leaf.m_reachEnd)
            m_MagicBoxPrevValid = true;
        // A description whose clip is not loaded has no blob to name.
        if (const Animation3D* clip = clipOf(leaf))
            appendLeaf(clip, leaf.m_timeOffset);
        return;
    }
    f32 sum = 0.0f;
    for (const Animation3DTreeResultLeaf& leaf : result->m_anims)
    {
        // Written as a negated test so that a NaN weight is refused too; the description then
        // stays empty.
        if (!(leaf.m_weight > 0.0f))
            return;
        if (leaf.m_reachEnd)
            m_MagicBoxPrevValid = true;
        sum += leaf.m_weight;
    }
    // Checked before the first append, so a missing clip never leaves a half-built tree.
    for (const Animation3DTreeResultLeaf& leaf : result->m_anims)
        if (!clipOf(leaf))
            return;
    const f32 k = 1.0f / sum;
    const f32 w0 = result->m_anims[0].m_weight * k;
    const f32 w1 = result->m_anims[1].m_weight * k;
    appendLeaf(clipOf(result->m_anims[0]), result->m_anims[0].m_timeOffset);
    appendLeaf(clipOf(result->m_anims[1]), result->m_anims[1].m_timeOffset);
    QAN_EdgeAnimBlendBranch branch;
    branch.left = QAN_EdgeAnimBlendBranch::LeafRef;
    branch.right = QAN_EdgeAnimBlendBranch::LeafRef + 1;
    branch.alpha = w1 / (w0 + w1);
    m_BlendBranches.push_back(branch);
    f32 acc = w0 + w1;
    for (u32 j = 2; j < n; ++j)
    {
        const Animation3DTreeResultLeaf& leaf = result->m_anims[j];
        const f32 wj = leaf.m_weight * k;
        appendLeaf(clipOf(leaf), leaf.m_timeOffset);
        branch.left = u16(QAN_EdgeAnimBlendBranch::BranchRef + (j - 2));
        branch.right = u16(QAN_EdgeAnimBlendBranch::LeafRef + j);
        // Alpha is the new leaf's share of the weight so far. Weights 2, 1, 1 become 0.5, 0.25,
        // 0.25: the first branch gets 0.25 / 0.75 = 1/3, this one 0.25 / 1, and the leaves end up
        // with their own shares.
        branch.alpha = wj / (acc + wj);
        m_BlendBranches.push_back(branch);
        acc += wj;
    }
}

void Animation3DPlayer::buildEdgeTreeClean()
{
    m_BlendLeaves.clear();
    m_BlendBranches.clear();
}

void Animation3DPlayer::storeEdgeTree()
{
    m_storeBlendLeaves = m_BlendLeaves;
    m_storeBlendBranches = m_BlendBranches;
}

void Animation3DPlayer::storeEdgeClean()
{
    m_storeBlendLeaves.clear();
    m_storeBlendBranches.clear();
    // A factor not above 0 means that no blend is running.
    m_blendFactor = -1.0f;
}

void Animation3DPlayer::mergeStoredEdgeTree()
{
    if (m_storeBlendLeaves.empty())
        return;
    const u32 leaves = m_BlendLeaves.size();
    const u32 branches = m_BlendBranches.size();
    for (const QAN_EdgeAnimBlendLeaf& leaf : m_storeBlendLeaves)
        m_BlendLeaves.push_back(leaf);
    // Stored entries land behind the current ones, so their references shift by the current
    // counts: with 2 current leaves, stored leaf 1 becomes leaf 3. The LeafRef bit tells which
    // count applies.
    const auto rebase = [leaves, branches](u16 ref) {
        return u16(ref & QAN_EdgeAnimBlendBranch::LeafRef ? ref + leaves : ref + branches);
    };
    for (QAN_EdgeAnimBlendBranch branch : m_storeBlendBranches)
    {
        branch.left = rebase(branch.left);
        branch.right = rebase(branch.right);
        m_BlendBranches.push_back(branch);
    }
    QAN_EdgeAnimBlendBranch root;
    root.left = branches > 0 ? u16(QAN_EdgeAnimBlendBranch::BranchRef + branches - 1)
                             : QAN_EdgeAnimBlendBranch::LeafRef;
    // Read before the new root is pushed, when the last branch is still the stored tree's root.
    root.right = m_storeBlendBranches.empty()
                     ? u16(QAN_EdgeAnimBlendBranch::LeafRef + leaves)
                     : u16(QAN_EdgeAnimBlendBranch::BranchRef + m_BlendBranches.size() - 1);
    root.alpha = m_blendFactor;
    m_BlendBranches.push_back(root);
}

// ---------------------------------------------------------------- results

void Animation3DPlayer::copyLocalMatrices(vector<Matrix44>& out) const
{
    growZeroed(out, m_ListMatrix.size());
    for (u32 i = 0; i < m_ListMatrix.size(); ++i)
        out[i] = m_ListMatrix[i];
}

void Animation3DPlayer::pasteLocalMatrices(const vector<Matrix44>& in)
{
    // Surplus entries on either side are left alone.
    const u32 count = std::min(m_ListMatrix.size(), in.size());
    for (u32 i = 0; i < count; ++i)
        m_ListMatrix[i] = in[i];
}

void Animation3DPlayer::computeGlobal(vector<Matrix44>& out) const
{
    if (!m_Skeleton)
        return;
    growZeroed(out, m_Skeleton->m_ListBones.size());
    // The player's own matrices are used only if they cover every bone; otherwise the skeleton
    // computes without them.
    if (m_ListMatrix.size() < m_Skeleton->m_ListBones.size())
        m_Skeleton->ComputeGlobal(out);
    else
        m_Skeleton->ComputeGlobal(m_ListMatrix, out);
}

void Animation3DPlayer::sendProperties(Actor* actor) const
{
    if (!m_animation3DTree)
        return;
    // Only clips in the tree's result send events here; one set through setAnimation does not.
    // Each leaf brings its own current and previous states, so edges are found per leaf.
    for (const Animation3DTreeResultLeaf& leaf : m_animation3DTree->getResult().m_anims)
    {
        if (!leaf.m_animation3DInfo || !leaf.m_animation3DInfo->m_template)
            continue;
        if (const Animation3D* clip = leaf.m_animation3DInfo->m_template->getAnimation3D())
            clip->generateEventFromUserProperties(actor, &leaf.m_userProperties, leaf.m_previousUserProperties);
    }
}

} // namespace QAN

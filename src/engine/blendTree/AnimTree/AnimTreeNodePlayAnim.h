#pragma once

// The leaves of an animation tree: each plays one named sub-animation of the
// actor's set through its own playback cursor and emits one result leaf.
// An input may place the cursor directly (a ratio of the sub-animation's
// range) and another may set the play rate. The two variants change only how
// the input's cursor reaches the playback cursor.

#include "core/Types.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/animation/SubAnimFrameInfo.h"
#include "engine/blendTree/AnimTree/AnimTreeResult.h"
#include "engine/blendTree/BlendTreeNode.h"
#include "engine/blendTree/InputCriterias.h"

namespace QAN
{

class AnimMarkerEvent;

class AnimTreeNodePlayAnim_Template : public BlendTreeNodeTemplate<AnimTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimTreeNodePlayAnim_Template, BlendTreeNodeTemplate<AnimTreeResult>)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<AnimTreeResult>* createNode() const override;

    // The sub-animation's name in the actor's set.
    StringID m_animationName;
    ProceduralInputData m_proceduralCursor;
    ProceduralInputData m_proceduralPlayRate;
    bbool m_usePatches = 1;
    bbool m_useEvents = 1;
};

class AnimTreeNodePlayAnim : public BlendTreeNode<AnimTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimTreeNodePlayAnim, BlendTreeNode<AnimTreeResult>)
    QAN_DECLARE_CREATION()

public:
    AnimTreeNodePlayAnim() = default;
    ~AnimTreeNodePlayAnim() override;

    // Nothing of its own travels in a tree image: the cursor is rebuilt by
    // onLoadResource and each activation.
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void init(BlendTreeInitDataBase* initData, const Template* nodeTemplate) override;
    // Gives back the marker copies of the last update. A node read in place
    // is never destructed, so this is where its memory goes back.
    void free() override;
    // Binds the cursor to the sub-animation of the template's name; a cursor
    // input makes the cursor placed, not advanced. An unknown name leaves the
    // node unbound (and the tree invalid).
    void onLoadResource(BlendTreeLoadResourceBase* loadData) override;
    // Places or advances the cursor and emits one leaf with the cursor state.
    // An unbound node reports itself playing and emits nothing.
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    // Back to the start; without a cursor input the next update shows the
    // start frame instead of advancing.
    void onBecomeActive(const vector<Input>& inputs) override;
    bool validate() const override;

    // The cursor input's value, fitted to the range, becomes the cursor.
    virtual void setCursorPos(f32 deltaTime, const vector<Input>& inputs);
    // The play-rate input's value, when one is named, becomes the rate.
    virtual void setPlayRate(f32 deltaTime, const vector<Input>& inputs);

    // A looping sub-animation wraps the value into [0, 1) (either end gives
    // 0); another clamps it to [0, 1].
    void fitCursor(f32 value);
    const AnimTreeNodePlayAnim_Template* getPlayTemplate() const
    {
        return static_cast<const AnimTreeNodePlayAnim_Template*>(m_template);
    }

    SubAnimFrameInfo m_anim;
    bbool m_firstUpdate = 1;

private:
    void releaseEvents();

    // The marker copies the cursor made during the last update; the leaves
    // emitted borrow them until the node's next update.
    SafeArray<AnimMarkerEvent*> m_crossedEvents;
};

} // namespace QAN

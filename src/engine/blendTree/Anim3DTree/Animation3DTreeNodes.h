#pragma once

// The 3D tree's own nodes: one that plays a clip of the actor's set through
// its playback cursor, and one that plays its children in turn.

#include "core/Types.h"
#include "core/strings/StringID.h"
#include "engine/animation3D/Animation3DPlayerNode.h"
#include "engine/blendTree/Anim3DTree/Animation3DTree.h"
#include "engine/blendTree/InputCriterias.h"

namespace QAN
{

class Animation3DTreeNodePlayAnim_Template : public BlendTreeNodeTemplate<Animation3DTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Animation3DTreeNodePlayAnim_Template, BlendTreeNodeTemplate<Animation3DTreeResult>)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<Animation3DTreeResult>* createNode() const override;

    // The clip's friendly name in the actor's set.
    StringID m_animationName;
    // An input named "frameStartOffset" only places the cursor at each
    // activation; another input places it at every update.
    ProceduralInputData m_proceduralCursor;
    ProceduralInputData m_proceduralPlayRate;
};

class Animation3DTreeNodePlayAnim : public BlendTreeNode<Animation3DTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Animation3DTreeNodePlayAnim, BlendTreeNode<Animation3DTreeResult>)
    QAN_DECLARE_CREATION()

public:
    // Nothing of its own travels in a tree image.
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // A node read in place is never destructed: its vectors go back here.
    void free() override;
    // Binds the cursor to the set and selects the clip of the template's
    // name: none for no name; an unknown name leaves the cursor clipless.
    void onLoadResource(BlendTreeLoadResourceBase* loadData) override;
    // Places or advances the cursor and emits one leaf of weight 1.
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    void onBecomeActive(const vector<Input>& inputs) override;
    // A name and a bound set; the clip itself may be missing.
    bool validate() const override;

    virtual void setCursorPos(f32 deltaTime, const vector<Input>& inputs);
    virtual void setPlayRate(f32 deltaTime, const vector<Input>& inputs);

    // A looping clip keeps the fraction of `value` (whole numbers give 0);
    // another is clamped to [0, 1].
    f32 fitCursor(f32 value) const;
    bool startsFromOffset() const;
    const Animation3DTreeNodePlayAnim_Template* getPlayTemplate() const
    {
        return static_cast<const Animation3DTreeNodePlayAnim_Template*>(m_template);
    }

    Animation3DPlayerNode m_animNode;
};

class Animation3DTreeNodeSequence_Template : public BlendTreeNodeBlend_Template<Animation3DTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Animation3DTreeNodeSequence_Template,
                                  BlendTreeNodeBlend_Template<Animation3DTreeResult>)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // Drawn bounds given the wrong way round are swapped, so the draw never
    // spans a wrapped range.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<Animation3DTreeResult>* createNode() const override;

    // Extra passes after the first; -1 repeats forever.
    s32 m_loopCount = 0;
    bbool m_randomizeLoopCount = 0;
    u32 m_randomLoopCountMax = 0;
    u32 m_randomLoopCountMin = 0;
};

class Animation3DTreeNodeSequence : public BlendTreeNodeBlend<Animation3DTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Animation3DTreeNodeSequence, BlendTreeNodeBlend<Animation3DTreeResult>)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 InvalidLeaf = 0xFFFFFFFFu;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void getPlayingNodes(const vector<Input>& inputs, NodeList& playingNodes) override;
    // The next child starts when the active one finishes; it is first
    // updated in the following call.
    void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result) override;
    void onBecomeActive(const vector<Input>& inputs) override;
    void onTransitionPlay() override;
    void setActiveLeaf(const vector<Input>& inputs, u32 index);

    const Animation3DTreeNodeSequence_Template* getKindTemplate() const
    {
        return static_cast<const Animation3DTreeNodeSequence_Template*>(m_template);
    }

    u32 m_activeLeaf = InvalidLeaf;
    s32 m_loopCount = 0;
    s32 m_numTimesLooped = 0;
};

} // namespace QAN

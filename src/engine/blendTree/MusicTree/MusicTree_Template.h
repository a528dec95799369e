#pragma once

// The music tree's cooked side: the tree template that chooses the next
// music part, and the node templates it may hold.

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/blendTree/BlendTreeTemplate.h"

namespace QAN
{

class ObjectFactory;
// What a music tree hands out each update: the next part to play. Only its
// name is needed by the cooked side.
class MusicTreeResult;

// A blend tree whose nodes hand out music parts, and the metronome the
// music follows (one music per metronome type is registered with the
// music manager).
class MusicTree_Template : public BlendTreeTemplate<MusicTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTree_Template, BlendTreeTemplate<MusicTreeResult>)
    QAN_DECLARE_CREATION()

public:
    // Nodes come from the published music node factory.
    MusicTree_Template();

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    // The factory music trees create their nodes with: the game interface
    // publishes its own while it lives.
    static void setNodeFactory(ObjectFactory* factory);
    static ObjectFactory* getNodeFactory();

    u32 m_metronomeType = 0;
};

using MusicTreeNodeTemplate = BlendTreeNodeTemplate<MusicTreeResult>;
using MusicTreeTransition_Template = BlendTreeTransition_Template<MusicTreeResult>;
using MusicTreeAdditiveLayer_Template = AdditiveLayer_Template<MusicTreeResult>;

// Base of the music nodes that hand out parts or order their children.
class MusicTreeNode_Template : public BlendTreeNodeBlend_Template<MusicTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTreeNode_Template, BlendTreeNodeBlend_Template<MusicTreeResult>)

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // A bare music node: plays as the node with children.
    BlendTreeNode<MusicTreeResult>* createNode() const override;

    // Kept for the music player; the tree does not read it.
    u32 m_pauseInsensitiveFlags = 0;
};

// Always hands out one fixed part.
class MusicTreeNodePlayMusic_Template : public MusicTreeNode_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTreeNodePlayMusic_Template, MusicTreeNode_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<MusicTreeResult>* createNode() const override;

    StringID m_musicName;
};

// A list of parts played for a given number of parts.
class MusicTreeBlock_Template : public MusicTreeNode_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTreeBlock_Template, MusicTreeNode_Template)

public:
    // Starting-part rules besides a plain index.
    static constexpr u32 StartingPart_None = 0xFFFFFFFFu;
    static constexpr u32 StartingPart_RandomNotPrevious = 0x80000001u;
    static constexpr u32 StartingPart_NextInTurn = 0x80000002u;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    bbool m_playOnce = 0;
    u32 m_nbPartsPlayed = 0;
    u32 m_startingPart = StartingPart_None;
    vector<StringID> m_partList;
    bbool m_keepPositionBetweenPlay = 0;
};

class MusicTreeBlockRandom_Template : public MusicTreeBlock_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTreeBlockRandom_Template, MusicTreeBlock_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<MusicTreeResult>* createNode() const override;
};

class MusicTreeBlockSequence_Template : public MusicTreeBlock_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTreeBlockSequence_Template, MusicTreeBlock_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<MusicTreeResult>* createNode() const override;
};

// Plays its block children one after another.
class MusicTreeNodeComposite_Template : public BlendTreeNodeBlend_Template<MusicTreeResult>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTreeNodeComposite_Template, BlendTreeNodeBlend_Template<MusicTreeResult>)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<MusicTreeResult>* createNode() const override;

    u32 m_pauseInsensitiveFlags = 0;
    bbool m_isLooping = 1;
};

// Moves to a child drawn at random at each update.
class MusicTreeNodeRandom_Template : public MusicTreeNode_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTreeNodeRandom_Template, MusicTreeNode_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<MusicTreeResult>* createNode() const override;

    bbool m_looping = 1;
    u32 m_startingLeaf = 0xFFFFFFFFu;
    // Cooked apart from the base's field of the same name, which it hides.
    u32 m_pauseInsensitiveFlags = 0;
};

// Moves to the next child at each update.
class MusicTreeNodeSequence_Template : public MusicTreeNode_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTreeNodeSequence_Template, MusicTreeNode_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    BlendTreeNode<MusicTreeResult>* createNode() const override;

    u32 m_startingLeaf = 0xFFFFFFFFu;
    bbool m_useIntro = 0;
    bbool m_looping = 0;
    // Cooked apart from the base's field of the same name, which it hides.
    u32 m_pauseInsensitiveFlags = 0;
};

// Registers the music node templates a cooked music tree may hold.
void registerMusicTreeNodeTemplates(ObjectFactory& factory);

} // namespace QAN

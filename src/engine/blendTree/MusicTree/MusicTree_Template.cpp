/*
 * Loads the authored settings of the music tree and its nodes, and builds the run-time nodes that
 * read them. The factory gets the node templates from registerMusicTreeNodeTemplates, each tree
 * template picks up the shared factory when it is constructed, and createNode then makes the
 * matching run-time node. Each SerializeImpl handles its parent's fields before its own, so a
 * change in the order of these calls changes the data layout.
 */
#include "engine/blendTree/MusicTree/MusicTree_Template.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/blendTree/BlendTreeNodeChooseBranch.h"
#include "engine/blendTree/MusicTree/MusicTreeNodes.h"

namespace QAN
{

// Each music node template makes its own run-time kind.
#define QAN_MUSIC_TREE_CREATE_NODE(Class)                                                                              \
    BlendTreeNode<MusicTreeResult>* Class##_Template::createNode() const                                               \
    {                                                                                                                  \
        return new (MemoryId::mId_System) Class();                                                                     \
    }

// The argument is the run-time class and the macro appends _Template, so MusicTreeBlockRandom
// defines MusicTreeBlockRandom_Template::createNode. Each call allocates a new node and returns it
// as a plain pointer.
QAN_MUSIC_TREE_CREATE_NODE(MusicTreeNode)
QAN_MUSIC_TREE_CREATE_NODE(MusicTreeNodePlayMusic)
QAN_MUSIC_TREE_CREATE_NODE(MusicTreeBlockRandom)
QAN_MUSIC_TREE_CREATE_NODE(MusicTreeBlockSequence)
QAN_MUSIC_TREE_CREATE_NODE(MusicTreeNodeComposite)
QAN_MUSIC_TREE_CREATE_NODE(MusicTreeNodeRandom)
QAN_MUSIC_TREE_CREATE_NODE(MusicTreeNodeSequence)

#undef QAN_MUSIC_TREE_CREATE_NODE

namespace MusicTreeTemplateImpl
{
// Shared by all tree templates and null until setNodeFactory is called.
ObjectFactory* s_nodeFactory = nullptr;
} // namespace MusicTreeTemplateImpl

// ---------------------------------------------------------------- tree

QAN_IMPLEMENT_SERIALIZE(MusicTree_Template)
QAN_IMPLEMENT_CREATION(MusicTree_Template, mId_Serialization)

MusicTree_Template::MusicTree_Template()
{
    // The pointer is copied once, so setNodeFactory has to run before a tree template is
    // constructed; a later call does not reach existing ones.
    m_factory = MusicTreeTemplateImpl::s_nodeFactory;
}

void MusicTree_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeTemplate<MusicTreeResult>);
    QAN_SERIALIZE_MEMBER(m_metronomeType);
}

void MusicTree_Template::setNodeFactory(ObjectFactory* factory)
{
    // Stores the pointer without taking ownership, so the factory must outlive its use by the tree
    // templates.
    MusicTreeTemplateImpl::s_nodeFactory = factory;
}

ObjectFactory* MusicTree_Template::getNodeFactory()
{
    return MusicTreeTemplateImpl::s_nodeFactory;
}

// ---------------------------------------------------------------- nodes

QAN_IMPLEMENT_SERIALIZE(MusicTreeNode_Template)

void MusicTreeNode_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTreeNodeBlend_Template<MusicTreeResult>);
    QAN_SERIALIZE_MEMBER(m_pauseInsensitiveFlags);
}

QAN_IMPLEMENT_SERIALIZE(MusicTreeNodePlayMusic_Template)
QAN_IMPLEMENT_CREATION(MusicTreeNodePlayMusic_Template, mId_Serialization)

void MusicTreeNodePlayMusic_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MusicTreeNode_Template);
    // The name that the run-time node hands out at every update.
    QAN_SERIALIZE_MEMBER(m_musicName);
}

// The block base has no creation macro and is not registered below; the random and sequence blocks
// are the kinds that can be created.
QAN_IMPLEMENT_SERIALIZE(MusicTreeBlock_Template)

void MusicTreeBlock_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MusicTreeNode_Template);
    // Decides whether a composite drops the block once its count is exceeded or merely moves past
    // it.
    QAN_SERIALIZE_MEMBER(m_playOnce);
    QAN_SERIALIZE_MEMBER(m_nbPartsPlayed);
    // Holds either a part index or a rule with the top bit set, as getStartingPart tells them
    // apart.
    QAN_SERIALIZE_MEMBER(m_startingPart);
    QAN_SERIALIZE_MEMBER(m_partList);
    QAN_SERIALIZE_MEMBER(m_keepPositionBetweenPlay);
}

QAN_IMPLEMENT_SERIALIZE(MusicTreeBlockRandom_Template)
QAN_IMPLEMENT_CREATION(MusicTreeBlockRandom_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(MusicTreeBlockSequence_Template)
QAN_IMPLEMENT_CREATION(MusicTreeBlockSequence_Template, mId_Serialization)

QAN_IMPLEMENT_SERIALIZE(MusicTreeNodeComposite_Template)
QAN_IMPLEMENT_CREATION(MusicTreeNodeComposite_Template, mId_Serialization)

void MusicTreeNodeComposite_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The composite derives its fields from the generic blend node and not from
    // MusicTreeNode_Template, so it has to serialize the pause flags itself.
    QAN_SERIALIZE_PARENT(BlendTreeNodeBlend_Template<MusicTreeResult>);
    QAN_SERIALIZE_MEMBER(m_pauseInsensitiveFlags);
    QAN_SERIALIZE_MEMBER(m_isLooping);
}

QAN_IMPLEMENT_SERIALIZE(MusicTreeNodeRandom_Template)
QAN_IMPLEMENT_CREATION(MusicTreeNodeRandom_Template, mId_Serialization)

void MusicTreeNodeRandom_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MusicTreeNode_Template);
    QAN_SERIALIZE_MEMBER(m_looping);
    // InvalidLeaf means the first child is drawn; any other value names it and also keeps child 0
    // out of the bag.
    QAN_SERIALIZE_MEMBER(m_startingLeaf);
    // The parent call already covers a field of this name. Removing either line would change what
    // is read and written.
    QAN_SERIALIZE_MEMBER(m_pauseInsensitiveFlags);
}

QAN_IMPLEMENT_SERIALIZE(MusicTreeNodeSequence_Template)
QAN_IMPLEMENT_CREATION(MusicTreeNodeSequence_Template, mId_Serialization)

void MusicTreeNodeSequence_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MusicTreeNode_Template);
    // Cooked in this order, not the order of declaration.
    QAN_SERIALIZE_MEMBER(m_startingLeaf);
    // Looping wraps to child 0, or to child 1 when m_useIntro is set.
    QAN_SERIALIZE_MEMBER(m_looping);
    QAN_SERIALIZE_MEMBER(m_useIntro);
    QAN_SERIALIZE_MEMBER(m_pauseInsensitiveFlags);
}

// In the order of the game's class list.
void registerMusicTreeNodeTemplates(ObjectFactory& factory)
{
    // Fills the factory passed in but does not make it the shared one; that takes a separate call
    // to setNodeFactory. A new node kind needs a line here as well as its createNode.
    factory.RegisterObject<BlendTreeNodeChooseBranch_Template<MusicTreeResult>>();
    factory.RegisterObject<MusicTreeNodePlayMusic_Template>();
    factory.RegisterObject<MusicTreeNodeSequence_Template>();
    factory.RegisterObject<MusicTreeNodeRandom_Template>();
    factory.RegisterObject<MusicTreeNodeComposite_Template>();
    factory.RegisterObject<MusicTreeBlockSequence_Template>();
    factory.RegisterObject<MusicTreeBlockRandom_Template>();
}

} // namespace QAN

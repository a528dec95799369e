#include "engine/blendTree/MusicTree/MusicTree.h"

#include "engine/blendTree/BlendTreeNodeKinds.inl"
#include "engine/blendTree/MusicTree/MusicTreeNodes.h"

namespace QAN
{

QAN_INSTANTIATE_BLEND_TREE_TEMPLATES(MusicTreeResult)
QAN_INSTANTIATE_BLEND_TREE(MusicTreeResult)
// A music tree chooses branches by criteria on its inputs; it has no other
// generic kind.
template class BlendTreeNodeChooseBranch_Template<MusicTreeResult>;
template class BlendTreeNodeChooseBranch<MusicTreeResult>;

void MusicTreeResult::updateBlend(BlendTreeResultBase* blendResult, int, int, f32)
{
    const auto* source = static_cast<const MusicTreeResult*>(blendResult);
    m_musicLeaf = source->m_musicLeaf;
    m_isfinished = source->m_isfinished;
}

void MusicTree::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

void MusicTree::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(BlendTree<MusicTreeResult>);
}

} // namespace QAN

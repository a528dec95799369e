// Fuzz entry point of cooked blend-tree templates: the input is a tree
// template as it stands inside its component template, read in both cooked
// forms as a music tree and as an animation tree, each with its own node
// factory. Whatever the bytes, a read stays inside them and either fails
// cleanly or gives a tree whose lists fit in what was read; a tree that
// reads links by name, writes again and reads back the same size.
//
// Seeds in corpus/blend_tree_template are written by the data cooking tool:
//   datacook blendtree tools/datacook/samples/musictree.bt.txt musictree.bin
//   datacook blendtree --lip tools/datacook/samples/musictree.bt.txt musictree.lip
// animtree_kinds.bin is an animation tree holding every generic kind, written
// by the engine's serializer (the cooked tree of AnimTreeResultTest).
// animtree.bin and animtree.lip hold every kind the cooker knows, the play
// nodes included:
//   datacook blendtree [--lip] tools/datacook/samples/animtree.bt.txt animtree.bin|.lip
// and each play-node kind alone, cut short and with a hostile list count:
//   datacook blendtree tools/datacook/samples/animtree_<kind>.bt.txt animtree_<kind>.bin
//   head -c -5 animtree_<kind>.bin > animtree_<kind>_cut.bin
//   animtree_<kind>_count.bin: a count word set to 7F FF FF FF, the node's
//   child count (bytes 16 to 19) for choose, blend, transition and add, the
//   tree's node count (bytes 4 to 7) for the play nodes
// animtree_sequence.bin holds the sequence, ordered and random branches and
// the march blend, musictree_choose.bin a music tree's choice by criteria
// over its ordering nodes and blocks; each also cut short and with the first
// node's child count (bytes 16 to 19) set to 7F FF FF FF:
//   datacook blendtree tools/datacook/samples/<name>.bt.txt <name>.bin
// anim3dtree.bin and anim3dtree.lip hold a 3D animation tree with every kind
// it takes (the 3D play and sequence nodes among them); anim3dtree_cut.bin is
// cut short and anim3dtree_count.bin has the first node's child count (bytes
// 16 to 19) set to 7F FF FF FF:
//   datacook blendtree [--lip] tools/datacook/samples/anim3dtree.bt.txt anim3dtree.bin|.lip

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/Path.h"
#include "core/serializer/CSerializerLoadInPlace.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/blendTree/Anim3DTree/Animation3DTree.h"
#include "engine/blendTree/AnimTree/AnimTree_Template.h"
#include "engine/blendTree/MusicTree/MusicTree_Template.h"

#include <cstdint>
#include <cstdlib>

namespace
{

QAN::ObjectFactory& musicNodes()
{
    static QAN::ObjectFactory* factory = [] {
        auto* f = new QAN::ObjectFactory("MusicTreeNodes");
        QAN::registerMusicTreeNodeTemplates(*f);
        QAN::MusicTree_Template::setNodeFactory(f);
        return f;
    }();
    return *factory;
}

QAN::ObjectFactory& animNodes()
{
    static QAN::ObjectFactory* factory = [] {
        auto* f = new QAN::ObjectFactory("AnimTreeNode");
        QAN::registerAnimTreeNodeTemplates(*f);
        QAN::AnimTree_Template::setNodeFactory(f);
        return f;
    }();
    return *factory;
}

QAN::ObjectFactory& anim3DNodes()
{
    static QAN::ObjectFactory* factory = [] {
        auto* f = new QAN::ObjectFactory("Animation3DTreeNode");
        QAN::registerAnimation3DTreeNodeTemplates(*f);
        QAN::Animation3DTree_Template::setNodeFactory(f);
        return f;
    }();
    return *factory;
}

// The plain cooked form: a tree that reads writes back to exactly the bytes
// it used.
template <typename Tree>
void readPlain(const uint8_t* data, size_t size, QAN::ObjectFactory& factory);

// Every list of a tree that read costs at least one word of the input.
template <typename Tree>
void checkTree(Tree& tree, size_t size)
{
    if (u64(tree.m_nodesList.size() + tree.m_nodeTransitions.size() + tree.m_additiveLayers.size()) * 4 > size)
        abort();
    for (const auto* node : tree.m_nodesList)
        if (!node)
            abort();
    tree.onTemplateLoaded(QAN::Path());
    tree.onTemplateDelete();
}

template <typename Tree>
u32 writtenSize(Tree& tree, QAN::ObjectFactory& factory)
{
    QAN::ArchiveMemory out(false);
    QAN::CSerializerObjectBinary writer;
    writer.m_factory = &factory;
    writer.Init(&out, 0);
    tree.Serialize(&writer, QAN::CSerializerObject::Flags_Template);
    if (writer.hasError())
        abort();
    return out.getSize();
}

// The load-in-place form: whatever it reads stays inside its block.
template <typename Tree>
void readInPlace(const uint8_t* data, size_t size, QAN::ObjectFactory& factory)
{
    QAN::ArchiveMemory in(data, u32(size));
    QAN::CSerializerLoadInPlace reader;
    reader.m_factory = &factory;
    reader.Init(&in, 0, nullptr, 0);
    Tree* tree = reader.hasError() ? nullptr : reader.template loadInPlace<Tree>();
    if (tree)
    {
        tree->Serialize(&reader, QAN::CSerializerObject::Flags_Template);
        tree->setLoadedInPlace();
        if (reader.m_allocator.m_memIndex > reader.getBlockSize())
            abort();
        if (!reader.hasError())
            checkTree(*tree, size);
    }
    reader.close();
    if (tree)
    {
        tree->~Tree();
        QAN::CSerializerLoadInPlace::freeBlock(tree);
    }
}

template <typename Tree>
void readPlain(const uint8_t* data, size_t size, QAN::ObjectFactory& factory)
{
    QAN::ArchiveMemory in(data, u32(size));
    QAN::CSerializerObjectBinary reader;
    reader.m_factory = &factory;
    reader.Init(&in, 0);
    Tree tree;
    tree.Serialize(&reader, QAN::CSerializerObject::Flags_Template);
    if (!reader.hasError())
    {
        checkTree(tree, size);
        if (writtenSize(tree, factory) != in.getSeekPos())
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QAN::LogSilencer quiet;
    musicNodes();
    {
        QAN::ArchiveMemory in(data, u32(size));
        QAN::CSerializerObjectBinary reader;
        reader.m_factory = &musicNodes();
        reader.Init(&in, 0);
        QAN::MusicTree_Template tree;
        tree.Serialize(&reader, QAN::CSerializerObject::Flags_Template);
        if (!reader.hasError())
        {
            checkTree(tree, size);
            // A tree that read writes back to exactly the bytes it used.
            if (writtenSize(tree, musicNodes()) != in.getSeekPos())
                abort();
        }
    }
    readPlain<QAN::AnimTree_Template>(data, size, animNodes());
    readPlain<QAN::Animation3DTree_Template>(data, size, anim3DNodes());
    readInPlace<QAN::MusicTree_Template>(data, size, musicNodes());
    readInPlace<QAN::AnimTree_Template>(data, size, animNodes());
    readInPlace<QAN::Animation3DTree_Template>(data, size, anim3DNodes());
    return 0;
}

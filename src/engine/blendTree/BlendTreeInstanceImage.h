#pragma once

// The image a tree instance is cloned from for each owner. A component
// template builds one tree from its tree template, writes it here once with
// the tree kind's instance factory, and each owner then gets its own tree by
// reading the image in place: the tree and all its nodes land in one block,
// with no allocation per node. The image is this host's own, written and
// read by the same build, so its size words are host sizes.

#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerLoadInPlace.h"
#include "core/serializer/ObjectFactory.h"

namespace QAN
{

template <typename Tree>
class BlendTreeInstanceImage
{
public:
    // Writes a tree built with createFromTemplate; false when a node could
    // not be written (a class the factory does not know).
    bool write(Tree& tree, ObjectFactory& instanceFactory)
    {
        m_image = ArchiveMemory(false);
        m_factory = &instanceFactory;
        CSerializerLoadInPlace writer;
        writer.m_factory = &instanceFactory;
        writer.Init(&m_image, 0);
        tree.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
        writer.close();
        m_written = !writer.hasError();
        return m_written;
    }

    // A new tree read in place from the image, not yet bound (the owner calls
    // init with m_loadInPlace set); null when the image does not read whole.
    // Release it with destroy.
    Tree* instantiate() const
    {
        if (!m_written)
            return nullptr;
        return instantiateFrom(m_image.getData(), m_image.getSize(), *m_factory);
    }

    // The same from any bytes; they are checked as they are read.
    static Tree* instantiateFrom(const u8* data, u32 size, ObjectFactory& instanceFactory)
    {
        ArchiveMemory in(data, size);
        CSerializerLoadInPlace reader;
        reader.m_factory = &instanceFactory;
        reader.Init(&in, 0, nullptr, 0);
        Tree* tree = reader.hasError() ? nullptr : reader.loadInPlace<Tree>();
        if (tree)
        {
            tree->Serialize(&reader, CSerializerObject::Flags_Template);
            // Whatever was read lives in the block and is never deleted alone.
            tree->setLoadedInPlace();
        }
        const bool whole = tree && !reader.hasError() && in.getBytesLeft() == 0;
        reader.close();
        if (!whole)
            destroy(tree);
        return tree;
    }

    // Destructs a tree made by instantiate and releases its block.
    static void destroy(Tree*& tree)
    {
        if (!tree)
            return;
        tree->~Tree();
        CSerializerLoadInPlace::freeBlock(tree);
        tree = nullptr;
    }

    const ArchiveMemory& getImage() const { return m_image; }

private:
    ArchiveMemory m_image{false};
    ObjectFactory* m_factory = nullptr;
    bool m_written = false;
};

} // namespace QAN

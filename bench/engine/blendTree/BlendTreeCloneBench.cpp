// A blend tree of 40 nodes (8 composite nodes of 4 leaves each) with 8
// transitions, of which 4 blend through a composite node, cloned for one
// owner from its instance image: one block for the tree and its nodes, read
// in place, and released again.
//  - BM_BlendTreeClone: ratio_to_memcpy is the clone over a memcpy of the
//    image's bytes.

#include "common/BenchTiming.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/blendTree/BlendTree.inl"
#include "engine/blendTree/BlendTreeInstanceImage.h"
#include "engine/blendTree/BlendTreeTemplate.inl"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace QAN
{

// Defines a minimal result type, node classes and templates, so that cloning a blend tree is
// measured with almost no payload in the nodes. A template hierarchy is built and loaded, one
// source tree is created from it, and that tree is written to an image. Each timed iteration then
// instantiates a clone from the image, initialises it against the same template and destroys it.
// The node classes must be registered with the factory before the image is written.
struct CloneBenchResult : BlendTreeResult<CloneBenchResult>
{
};

// The tree templates are instantiated here for the new result type, using the definitions from the
// included .inl files.
QAN_INSTANTIATE_BLEND_TREE_TEMPLATES(CloneBenchResult)
QAN_INSTANTIATE_BLEND_TREE(CloneBenchResult)

} // namespace QAN

namespace BlendTreeCloneBenchKinds
{

using namespace QAN;
using Result = CloneBenchResult;

class BenchLeaf : public BlendTreeNode<Result>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BenchLeaf, BlendTreeNode<Result>)
    QAN_DECLARE_CREATION()

public:
    // Each class repeats this one-line override because inside it "this" has the class's own
    // static type, which is what SerializeGroup receives.
    void Serialize(CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
};
QAN_IMPLEMENT_CREATION(BenchLeaf, mId_Serialization)

class BenchGroup : public BlendTreeNodeBlend<Result>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BenchGroup, BlendTreeNodeBlend<Result>)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
};
QAN_IMPLEMENT_CREATION(BenchGroup, mId_Serialization)

} // namespace BlendTreeCloneBenchKinds

namespace
{

using namespace QAN;
using namespace BlendTreeCloneBenchKinds;

class BenchLeaf_Template : public BlendTreeNodeTemplate<Result>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BenchLeaf_Template, BlendTreeNodeTemplate<Result>)

public:
    // Pairs the template with its runtime class. The class created here must also be registered
    // with the factory passed to the image writer, as both node classes are below.
    BlendTreeNode<Result>* createNode() const override { return new (MemoryId::mId_System) BenchLeaf(); }
};

class BenchGroup_Template : public BlendTreeNodeBlend_Template<Result>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BenchGroup_Template, BlendTreeNodeBlend_Template<Result>)

public:
    BlendTreeNode<Result>* createNode() const override { return new (MemoryId::mId_System) BenchGroup(); }
};

// The concrete tree type that the instance image is parameterised on, so instantiate() hands back
// a BenchTree.
class BenchTree : public BlendTree<Result>
{
public:
    void Serialize(CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
};

// Makes a composite template whose leaves are named after it, such as group3_0 to group3_3. With
// zero leaves it gives a bare composite, which is what the transitions use as blend nodes.
BenchGroup_Template* group(const std::string& name, int leaves)
{
    auto* g = new (MemoryId::mId_Serialization) BenchGroup_Template();
    g->m_nameId = StringID(name.c_str());
    for (int i = 0; i < leaves; ++i)
    {
        auto* leaf = new (MemoryId::mId_Serialization) BenchLeaf_Template();
        leaf->m_nameId = StringID((name + "_" + std::to_string(i)).c_str());
        g->m_leafs.push_back(leaf);
    }
    return g;
}

void BM_BlendTreeClone(benchmark::State& state)
{
    BlendTreeTemplate<Result> treeTemplate;
    // Eight composites with four leaves each make 8 * (1 + 4) = 40 nodes; the transitions' blend
    // nodes come on top of these.
    for (int g = 0; g < 8; ++g)
        treeTemplate.m_nodesList.push_back(group("group" + std::to_string(g), 4));
    // The transitions form a ring, group0 to group1 and so on, with the modulo leading group7 back
    // to group0. Even ones (0, 2, 4, 6) get a blend node, the odd ones leave it unset.
    for (int t = 0; t < 8; ++t)
    {
        BlendTreeTransition_Template<Result>& transition = treeTemplate.m_nodeTransitions.emplace_back();
        transition.m_fromList.push_back(StringID(("group" + std::to_string(t)).c_str()));
        transition.m_toList.push_back(StringID(("group" + std::to_string((t + 1) % 8)).c_str()));
        if (t % 2 == 0)
            transition.m_blendNode = group("blend" + std::to_string(t), 0);
    }
    treeTemplate.onTemplateLoaded(Path());
    ObjectFactory instances("BenchTreeNodes");
    instances.RegisterObject<BenchLeaf>();
    instances.RegisterObject<BenchGroup>();

    BenchTree source;
    source.createFromTemplate(&treeTemplate);
    BlendTreeInstanceImage<BenchTree> image;
    if (!image.write(source, instances))
    {
        state.SkipWithError("the image was not written");
        return;
    }
    vector<Input> inputs;
    const double seconds = qkbench::timed(state, [&] {
        // The whole life of a clone is timed: instantiate, init, destroy. Init runs on every clone
        // with m_loadInPlace set, since its nodes were read from the image and not created from
        // the template.
        BenchTree* tree = image.instantiate();
        BlendTreeInitData<Result> data;
        data.m_inputs = &inputs;
        data.m_loadInPlace = 1;
        tree->init(&data, &treeTemplate);
        benchmark::DoNotOptimize(tree);
        // Released through the image class and not with delete, because the tree and its nodes
        // share one block.
        BlendTreeInstanceImage<BenchTree>::destroy(tree);
    });
    const ArchiveMemory& bytes = image.getImage();
    // Copied into a std::vector for the memcpy timing, so the reference moves exactly as many
    // bytes as the image holds.
    const std::vector<unsigned char> copy(bytes.getData(), bytes.getData() + bytes.getSize());
    // The clone time is in seconds and the copy time in nanoseconds, hence the 1e9.
    state.counters["ratio_to_memcpy"] = seconds * 1e9 / qkbench::memcpyNanoseconds(copy);
    state.counters["image_bytes"] = double(copy.size());
    treeTemplate.onTemplateDelete();
}
BENCHMARK(BM_BlendTreeClone);

} // namespace

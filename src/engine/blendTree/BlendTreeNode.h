#pragma once

// The run-time side of a blend tree's nodes: the result every node adds to,
// the data a tree passes its nodes when it binds them and when resources are
// ready, the node base and the base of nodes with children. Class templates
// over the tree's result type; bodies in BlendTree.inl.

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/object/IRTTIObject.h"
#include "core/strings/StringID.h"
#include "engine/blendTree/BlendTreeTemplate.h"
#include "engine/blendTree/InputCriterias.h"

namespace QAN
{

template <typename T>
class BlendTreeNode;

// What a tree hands its owner each update; each tree kind derives its own.
class BlendTreeResultBase
{
public:
    virtual ~BlendTreeResultBase() = default;
    // Merges a child's result into this one: `activeNode` when the child's
    // state (position, end) is the one kept, `mostSignificant` when it
    // weighs most, `currentWeight` the child's weight.
    virtual void updateBlend(BlendTreeResultBase* blendResult, int activeNode, int mostSignificant, f32 currentWeight) = 0;
    virtual void addLayer(BlendTreeResultBase* layer) = 0;
};

// The part of a result every tree kind shares: the nodes that made it.
template <typename T>
class BlendTreeResult : public BlendTreeResultBase
{
public:
    // Appends the other result's nodes; weight and flags are the kind's.
    void updateBlend(BlendTreeResultBase* blendResult, int activeNode, int mostSignificant, f32 currentWeight) override;
    void addLayer(BlendTreeResultBase* layer) override;
    // Empties the result and gives its memory back.
    virtual void clearMemory() { m_playingNodes.free(); }
    // Empties the result, keeping its memory for the next update.
    virtual void clear() { m_playingNodes.clear(); }

    vector<BlendTreeNode<T>*> m_playingNodes;
};

// What the owner gives a tree to bind it: its inputs and whether the tree
// lives in a load-in-place block.
struct BlendTreeInitDataBase
{
    virtual ~BlendTreeInitDataBase() = default;
    const vector<Input>* m_inputs = nullptr;
    bbool m_loadInPlace = 0;
};

template <typename T>
struct BlendTreeInitData : BlendTreeInitDataBase
{
    // The map named nodes enter; the tree points it at the level it binds.
    map<StringID, BlendTreeNode<T>*>* m_namedNodes = nullptr;
};

// What each tree kind hands its nodes once resources are ready.
struct BlendTreeLoadResourceBase
{
    virtual ~BlendTreeLoadResourceBase() = default;
};

// Base of every run-time node. On its own it plays as a leaf that reports
// itself.
template <typename T>
class BlendTreeNode : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BlendTreeNode, IRTTIObject)

public:
    using Template = BlendTreeNodeTemplate<T>;
    using NodeList = vector<BlendTreeNode<T>*>;

    static const char* getObjName() { return blendTreeObjName(GetClassNameStatic()); }

    BlendTreeNode() = default;
    BlendTreeNode(const BlendTreeNode&) = delete;
    BlendTreeNode& operator=(const BlendTreeNode&) = delete;
    ~BlendTreeNode() override = default;

    // Node kinds with fields of their own wrap SerializeImpl in a group.
    void Serialize(CSerializerObject*, u32) override {}
    IRTTIObject* CreateNewObject() const override { return nullptr; }
    virtual void SerializeImpl(CSerializerObject*, u32) {}
    virtual void createFromTemplate(const Template* nodeTemplate) { m_template = nodeTemplate; }
    // Binds the node to its template and enters it in the map of named
    // nodes when it has a name.
    virtual void init(BlendTreeInitDataBase* initData, const Template* nodeTemplate);
    virtual void free() {}
    virtual void onLoadResource(BlendTreeLoadResourceBase*) {}
    virtual void getPlayingNodes(const vector<Input>&, NodeList& playingNodes) { playingNodes.push_back(this); }
    virtual void updateResult(f32 deltaTime, const vector<Input>& inputs, BlendTreeResultBase* result);
    virtual void onBecomeActive(const vector<Input>&) {}
    virtual void onTransitionPlay() {}
    virtual bool validate() const { return true; }

    const StringID& getId() const { return m_template ? m_template->m_nameId : StringID::Invalid; }

    const Template* m_template = nullptr;
};

// Base of the nodes with children: one child node per child template, in the
// same order, built, bound, loaded, checked and freed with the node.
template <typename T>
class BlendTreeNodeBlend : public BlendTreeNode<T>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BlendTreeNodeBlend, BlendTreeNode<T>)

public:
    using typename BlendTreeNode<T>::Template;
    using typename BlendTreeNode<T>::NodeList;

    BlendTreeNodeBlend() = default;
    ~BlendTreeNodeBlend() override;

    // The children, each by class CRC and fields, whatever the flags.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // Builds the whole subtree, depth first, in child order.
    void createFromTemplate(const Template* nodeTemplate) override;
    void init(BlendTreeInitDataBase* initData, const Template* nodeTemplate) override;
    void free() override;
    void onLoadResource(BlendTreeLoadResourceBase* loadData) override;
    bool validate() const override;

    const BlendTreeNodeBlend_Template<T>* getBlendTemplate() const
    {
        return static_cast<const BlendTreeNodeBlend_Template<T>*>(this->m_template);
    }

    NodeList m_leafs;
};

// Frees a run-time node made by a template's createNode or by a factory.
template <typename T>
void blendTreeDeleteNode(BlendTreeNode<T>*& node);

} // namespace QAN

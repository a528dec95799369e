#pragma once

// The cooked description of a blend tree, shared by every owner built from
// it: node templates created by class CRC through the tree's own factory,
// transitions between named nodes, and additive layers that are small trees
// of their own. Every class here is a class template over the tree's result
// type; the result type only selects the instantiation (and, through the
// concrete tree template, the factory), so the bodies live in
// BlendTreeTemplate.inl and each tree kind instantiates them once.

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/TemplateManager/TemplateObj.h"

namespace QAN
{

class ObjectFactory;
class Path;

template <typename T>
class BlendTreeTransition_Template;
template <typename T>
class BlendTreeNode;

// The debug name of a blend-tree class ("<name><T>"), in one static buffer
// that the next call overwrites.
const char* blendTreeObjName(const char* className);

// Base of every node template. A node knows the transitions that leave and
// enter it once the tree has linked them by name.
template <typename T>
class BlendTreeNodeTemplate : public TemplateObjBase
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BlendTreeNodeTemplate, TemplateObjBase)

public:
    using NodeMap = map<StringID, BlendTreeNodeTemplate<T>*>;
    using Transition = BlendTreeTransition_Template<T>;

    static const char* getObjName() { return blendTreeObjName(GetClassNameStatic()); }

    BlendTreeNodeTemplate() = default;
    BlendTreeNodeTemplate(const BlendTreeNodeTemplate&) = delete;
    BlendTreeNodeTemplate& operator=(const BlendTreeNodeTemplate&) = delete;
    ~BlendTreeNodeTemplate() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override { return nullptr; }
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);
    // Nodes read into a load-in-place block are only destructed, never freed.
    virtual void setLoadedInPlace() { m_loadedInPlace = 1; }
    // Enters the node under its name when it has one; a later node of the
    // same name replaces an earlier one.
    virtual void fillNodesMap(NodeMap& nodes);
    // A new run-time node of the template's kind (memory category
    // mId_System), not yet bound to the template.
    virtual BlendTreeNode<T>* createNode() const = 0;
    // Forgets the transitions linked to the node.
    virtual void onTemplateDelete();
    // How many children the node takes; a leaf takes none.
    virtual u32 getCapacity() const { return 0; }
    virtual void addTransitionFrom(Transition* transition);
    virtual void addTransitionTo(Transition* transition);

    StringID m_nameId;
    s32 m_numId = -1;
    vector<Transition*> m_transitionsFrom;
    vector<Transition*> m_transitionsTo;
};

// Frees a node template the way it was made: one read into a load-in-place
// block is only destructed.
template <typename T>
void blendTreeReleaseNode(BlendTreeNodeTemplate<T>*& node);

// A change from some nodes to others, with an optional node that produces
// the result while it plays.
template <typename T>
class BlendTreeTransition_Template : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BlendTreeTransition_Template, TemplateObj)
    QAN_DECLARE_CREATION()

public:
    // The size word the data's 32-bit cooker records for a transition.
    static constexpr u32 s_cookedSize = 160;
    static const char* getObjName() { return blendTreeObjName(GetClassNameStatic()); }

    BlendTreeTransition_Template() = default;
    // Transitions live by value in their lists; moving hands the blend node over.
    BlendTreeTransition_Template(BlendTreeTransition_Template&& other) noexcept;
    BlendTreeTransition_Template& operator=(BlendTreeTransition_Template&& other) noexcept;
    BlendTreeTransition_Template(const BlendTreeTransition_Template&) = delete;
    BlendTreeTransition_Template& operator=(const BlendTreeTransition_Template&) = delete;
    ~BlendTreeTransition_Template() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // The blend node is only in data read or written with flag 0x40 or 0x80;
    // an absent one is stored as the invalid class CRC alone.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void setLoadedInPlace() override;
    void onTemplateDelete(int keep) override;

    vector<StringID> m_fromList;
    vector<StringID> m_toList;
    BlendTreeNodeTemplate<T>* m_blendNode = nullptr;
    u32 m_numBlendFrames = 0;
    u32 m_numBlendFramesFromTransition = 4;
    // Position in its list, given when the tree is linked.
    u32 m_index = 0xFFFFFFFFu;
};

// A small tree whose result is added on top of the main one. Its first node
// is its root; its transitions see only its own nodes.
template <typename T>
class AdditiveLayer_Template
{
public:
    // The size word the data's 32-bit cooker records for a layer.
    static constexpr u32 s_cookedSize = 88;
    static const char* getObjName() { return blendTreeObjName("AdditiveLayer_Template"); }

    AdditiveLayer_Template() = default;
    AdditiveLayer_Template(AdditiveLayer_Template&& other) noexcept;
    AdditiveLayer_Template& operator=(AdditiveLayer_Template&& other) noexcept;
    AdditiveLayer_Template(const AdditiveLayer_Template&) = delete;
    AdditiveLayer_Template& operator=(const AdditiveLayer_Template&) = delete;
    // The layer's nodes go with it.
    ~AdditiveLayer_Template();

    void Serialize(CSerializerObject* serializer, u32 flags);
    void SerializeImpl(CSerializerObject* serializer, u32 flags);

    vector<BlendTreeNodeTemplate<T>*> m_nodesList;
    vector<BlendTreeTransition_Template<T>> m_nodeTransitions;
    typename BlendTreeNodeTemplate<T>::NodeMap m_namedNodes;
};

// The whole tree. The concrete tree template installs the factory its nodes
// are made by; while the tree reads, that factory stands in for the
// serializer's, so nodes nested in transitions and layers come from it too.
template <typename T>
class BlendTreeTemplate : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BlendTreeTemplate, IRTTIObject)

public:
    using Node = BlendTreeNodeTemplate<T>;
    using Transition = BlendTreeTransition_Template<T>;
    using Layer = AdditiveLayer_Template<T>;

    BlendTreeTemplate() = default;
    BlendTreeTemplate(const BlendTreeTemplate&) = delete;
    BlendTreeTemplate& operator=(const BlendTreeTemplate&) = delete;
    ~BlendTreeTemplate() override;

    // The bare tree is not an object of its own in data.
    void Serialize(CSerializerObject*, u32) override {}
    IRTTIObject* CreateNewObject() const override { return nullptr; }
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);
    // Builds the name maps and links every transition to the nodes its lists
    // name, level by level (the main lists, then each layer); false when a
    // name has no node. Stops at the first level that fails.
    virtual bool onTemplateLoaded(const Path& templatePath);
    // Empties the maps and unlinks the nodes.
    virtual void onTemplateDelete();
    void setLoadedInPlace();

    vector<Node*> m_nodesList;
    vector<Transition> m_nodeTransitions;
    vector<Layer> m_additiveLayers;
    typename Node::NodeMap m_namedNodes;
    ObjectFactory* m_serializerFactory = nullptr;
    ObjectFactory* m_factory = nullptr;
};

// Base of the node templates that have children. A transition linked to
// such a node is known to every node below it, and every named node below it
// is found by name.
template <typename T>
class BlendTreeNodeBlend_Template : public BlendTreeNodeTemplate<T>
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BlendTreeNodeBlend_Template, BlendTreeNodeTemplate<T>)

public:
    using typename BlendTreeNodeTemplate<T>::NodeMap;
    using typename BlendTreeNodeTemplate<T>::Transition;

    BlendTreeNodeBlend_Template() = default;
    ~BlendTreeNodeBlend_Template() override;

    // The children are only in data read or written with flag 0x40 or 0x80.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void setLoadedInPlace() override;
    void fillNodesMap(NodeMap& nodes) override;
    void onTemplateDelete() override;
    u32 getCapacity() const override { return 1000; }
    void addTransitionFrom(Transition* transition) override;
    void addTransitionTo(Transition* transition) override;

    vector<BlendTreeNodeTemplate<T>*> m_leafs;
    bbool m_ignoreRuleChange = 0;
};

} // namespace QAN

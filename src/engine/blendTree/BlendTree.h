#pragma once

// One owner's live blend tree: a node per node template, a transition per
// transition template, the additive layers, the node being played and the
// transition playing. Each update it asks the current node what plays,
// picks a transition when that changes, lets the current node (or the
// transition's blend node) build the result and adds the layers' results.
// Class templates over the result type; bodies in BlendTree.inl.

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/object/IRTTIObject.h"
#include "core/strings/StringID.h"
#include "engine/blendTree/BlendTreeNode.h"
#include "engine/blendTree/BlendTreeTemplate.h"
#include "engine/blendTree/InputCriterias.h"

namespace QAN
{

// A transition of one tree instance: its template and the run-time node
// that builds the result while it plays (none for a plain cut).
template <typename T>
class BlendTreeTransition
{
public:
    using Template = BlendTreeTransition_Template<T>;

    static const char* getObjName() { return blendTreeObjName("BlendTreeTransition"); }

    BlendTreeTransition() = default;
    // Transitions live by value in their lists; moving hands the node over.
    BlendTreeTransition(BlendTreeTransition&& other) noexcept;
    BlendTreeTransition& operator=(BlendTreeTransition&& other) noexcept;
    BlendTreeTransition(const BlendTreeTransition&) = delete;
    BlendTreeTransition& operator=(const BlendTreeTransition&) = delete;
    // Deletes the blend node unless it lives in a load-in-place block.
    ~BlendTreeTransition();

    void Serialize(CSerializerObject* serializer, u32 flags);
    // The blend node as one object: class CRC (the invalid id for none),
    // then its fields.
    void SerializeImpl(CSerializerObject* serializer, u32 flags);
    void createFromTemplate(const Template* transitionTemplate);
    void init(BlendTreeInitDataBase* initData, const Template* transitionTemplate);
    void onLoadResource(BlendTreeLoadResourceBase* loadData);
    void free();
    bool validate() const;
    u32 getBlend() const { return m_template ? m_template->m_numBlendFrames : 0; }
    u32 getBlendFromTransition() const { return m_template ? m_template->m_numBlendFramesFromTransition : 0; }

    const Template* m_template = nullptr;
    BlendTreeNode<T>* m_blendNode = nullptr;
    bbool m_loadInPlace = 0;
};

// A small tree of its own inside the instance, whose result is added on top
// of the main one. Its first node is its root.
template <typename T>
class AdditiveLayer
{
public:
    using Node = BlendTreeNode<T>;
    using Transition = BlendTreeTransition<T>;

    static const char* getObjName() { return blendTreeObjName("AdditiveLayer"); }
    void Serialize(CSerializerObject* serializer, u32 flags);
    void SerializeImpl(CSerializerObject* serializer, u32 flags);
    Node* getRoot() const { return m_nodesList.empty() ? nullptr : m_nodesList[0]; }

    vector<Node*> m_nodesList;
    vector<Transition> m_nodeTransitions;
    map<StringID, Node*> m_namedNodes;
    vector<Node*> m_currentPlayingNodes;
    Transition* m_previousTransition = nullptr;
    Transition* m_currentTransition = nullptr;
    Transition* m_defaultTransition = nullptr;
    bbool m_active = 0;
    u32 m_blendFramesResult = 0;
    T m_result;
};

template <typename T>
class BlendTree : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(BlendTree, IRTTIObject)

public:
    using Node = BlendTreeNode<T>;
    using NodeList = vector<Node*>;
    using Transition = BlendTreeTransition<T>;
    using TransitionList = vector<Transition>;
    using Layer = AdditiveLayer<T>;
    using Template = BlendTreeTemplate<T>;
    // `update` reports this when nothing changed.
    static constexpr u32 NoBlendChange = 0xFFFFFFFFu;

    BlendTree() = default;
    BlendTree(const BlendTree&) = delete;
    BlendTree& operator=(const BlendTree&) = delete;
    // A tree read in place only frees its nodes' working memory: they live
    // in the block, which its owner releases.
    ~BlendTree() override;

    // The concrete trees wrap SerializeImpl in their object group.
    void Serialize(CSerializerObject*, u32) override {}
    IRTTIObject* CreateNewObject() const override;
    // The instance image: node list (class CRC and fields of each, classes
    // resolved by the factory in the serializer), transitions (their blend
    // nodes), layers (their node and transition lists). Templates, names,
    // state and results are rebuilt by init.
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);

    void createFromTemplate(const Template* treeTemplate);
    // Binds the instance to its template and the owner's inputs. Named nodes
    // anywhere below the top level (inside transitions' blend nodes too)
    // enter the map; the last transition with empty lists is the default.
    void init(BlendTreeInitDataBase* initData, const Template* treeTemplate);
    void onLoadResource(BlendTreeLoadResourceBase* loadData);
    virtual bool validate() const;
    // The switch happens at the next update.
    void playNode(const StringID& node);
    virtual void update(f32 dt, const vector<Input>& inputs);
    T& getResult() { return m_totalBlendResult; }
    const T& getResult() const { return m_totalBlendResult; }
    Node* getNode(const StringID& name) const;
    const StringID& getNodeID(u32 index) const;
    void free();
    // Marks the instance and its transitions as living in a load-in-place
    // block, so nothing in it is deleted one by one.
    void setLoadedInPlace();

    // Base behaviour: a transition that starts reports its frame count and
    // activates its blend node (a plain cut ends at once); while one plays,
    // its blend node builds the result; one that ended reports 0.
    virtual void updateTransitions(f32 dt, const vector<Input>& inputs, Transition*& currentTransition,
                                   Transition* prevTransition, TransitionList& nodeTransitions, Node* currentNode,
                                   u32& blendFramesResult, T& result);

    // Looks for the transition that leads to what plays now from what played
    // before.
    static void findTransitions(f32 dt, const vector<Input>& inputs, const NodeList& prevNodes,
                                const NodeList& currentPlayingNodes, Transition*& currentTransition,
                                u32& blendFramesResult, TransitionList& transitions, Transition* defaultTransition,
                                Node* currentNode);
    static void setTransition(const BlendTreeTransition_Template<T>* transitionTemplate,
                              Transition*& currentTransition, TransitionList& transitions, Node* currentNode);
    void updateLayer(f32 dt, const vector<Input>& inputs, Layer& layer);

    const Template* m_template = nullptr;
    NodeList m_nodesList;
    map<StringID, Node*> m_namedNodes;
    TransitionList m_nodeTransitions;
    vector<Layer> m_additiveLayers;
    T m_currentBlendResult;
    T m_totalBlendResult;
    NodeList m_currentPlayingNodes;
    NodeList m_prevPlayingNodes;
    Node* m_currentNode = nullptr;
    Transition* m_previousTransition = nullptr;
    Transition* m_currentTransition = nullptr;
    Transition* m_defaultTransition = nullptr;
    StringID m_playNode;
    u32 m_blendFramesResult = 0;
    bbool m_resetTree = 0;
    bbool m_resetTransition = 0;
    bbool m_loadedInPlace = 0;
};

} // namespace QAN

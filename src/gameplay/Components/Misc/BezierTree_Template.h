#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "gameplay/Components/Tweening/TweenInterpreter_Template.h"

namespace QAN
{

class BezierBranchComponent_Template;
class ResourceContainer;

// How the main branch's nodes take linked actors as targets.
enum LinkMode : u32
{
    LinkMode_None = 0,
    // Children tagged "node" lead the node of that index; with no tagged
    // child, the last node follows the first child.
    LinkMode_FirstLinkOrTag = 1,
    LinkMode_TagOnly = 2,
};

// The shared data of a Bezier tree: every branch of the tree, main and
// sub-branches alike, points at one of these.
class BezierTree_Template
{
public:
    // Every edge of every curve holds this many samples at most: a larger
    // count in data is refused when read rather than allocated.
    static constexpr u32 MaxSampleCount = 1024;

    BezierTree_Template() = default;
    BezierTree_Template(const BezierTree_Template&) = delete;
    BezierTree_Template& operator=(const BezierTree_Template&) = delete;
    virtual ~BezierTree_Template();

    // m_sampleCount, m_widthForAABB, m_linkMainBranch, the component
    // templates by class, the tween sets, m_lengthCursorInput.
    QAN_DECLARE_SERIALIZE()

    // Loads the component templates (true when all of them loaded) and the
    // tween sets.
    bool onTemplateLoaded(ResourceContainer* resources);
    void onTemplateDelete(ResourceContainer* resources);

    u32 m_sampleCount = 10;
    f32 m_widthForAABB = 1.0f;
    LinkMode m_linkMainBranch = LinkMode_FirstLinkOrTag;
    vector<BezierBranchComponent_Template*> m_branchComponents;
    TweenInterpreter_Template m_tweenInterpreter;
    StringID m_lengthCursorInput;
};

} // namespace QAN

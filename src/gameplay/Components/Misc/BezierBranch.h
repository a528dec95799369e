#pragma once

#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/vector.h"
#include "core/math/BezierCurve4.h"
#include "core/math/transform.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "engine/events/Event.h"
#include "gameplay/Components/Misc/BezierBranchComponent.h"
#include "gameplay/Components/Misc/BezierBranchCore.h"
#include "gameplay/Components/Misc/BezierNode.h"

namespace QAN
{

class Actor;
class BezierSubBranch;
class BezierTree_Template;
class LinkComponent;

// A vine: one cubic edge between each pair of consecutive nodes, a width
// that varies along it, sub-branches sprouting at given distances (each a
// full branch), add-on components, and a grown fraction. It draws nothing;
// it offers its curve, an extruded position and a scale at any distance, and
// bounding boxes.
//
// A branch owns its nodes, components and sub-branches, so it never copies.
class BezierBranch : public BezierBranchCore, public IEventListener
{
public:
    // Sub-branches nest at most this deep in data; deeper data is refused
    // when read.
    static constexpr u32 MaxSubBranchDepth = 32;

    BezierBranch() = default;
    BezierBranch(const BezierBranch&) = delete;
    BezierBranch& operator=(const BezierBranch&) = delete;
    ~BezierBranch() override;

    // Instance data: the nodes, the sub-branches, the components by class,
    // the auto-start flag.
    QAN_DECLARE_SERIALIZE()

    void setOwnerActor(Actor* actor, int isMainBranch);
    // Dirties the branch when the frame changes.
    void setTransform(const Transform3d& transform);

    // The owner has set the actor, the main-branch flag, the frame and the
    // template before. A branch without nodes is refused: it stays empty.
    void onLoaded();
    void update(f32 dt);

    void onFinalizeLoad();
    void onStartDestroy();
    void onDestroy();
    void onResourceLoaded();
    void onResourceReady();
    void onBecomeActive();
    void onBecomeInactive();
    void onSceneActive();
    void onSceneInactive();

    // Starts waiting tweens when the trigger is on; every event goes on to
    // the components.
    void onEvent(Event* event) override;
    String8 getListenerName() const override;

    // Shows the waiting nodes at their offset poses.
    void initTweenSync();
    void startTween();

    AABB getInitialAABB() const;
    // Only the grown part of the vine.
    AABB getAABB() const;

    // The point `offset` (times the scale there) to the left of the curve
    // at `dist`, and the curve's direction there.
    void getPosDirExtruded(f32 dist, f32 offset, Vec3d& pos, Vec2d& dir) const;
    // The width scale at `dist`, measured back from the grown tip: the tip
    // always has the last node's scale.
    f32 getScale(f32 dist) const;

    template <typename T>
    T* getComponent() const
    {
        for (u32 i = 0; i < m_components.size(); ++i)
            if (m_components[i] && m_components[i]->IsClassCRC(T::GetClassCRCStatic()))
                return static_cast<T*>(m_components[i]);
        return nullptr;
    }

    f32 getTotalInitialLength() const { return m_initialCurve.getTotalLength(); }
    f32 getLengthCursor() const { return m_lengthCursor; }
    f32 getPrevLengthCursor() const { return m_prevLengthCursor; }
    Actor* getActor() const { return m_actor; }
    bool isMainBranch() const { return m_isMainBranch; }
    bool isDirty() const { return m_isDirty; }
    bool isAlwaysDirty() const { return m_isAlwaysDirty; }
    bool hasTweening() const { return m_hasTweening; }
    bool isTweeningStarted() const { return m_tweeningStarted; }
    // Loaded with at least one node.
    bool isLoaded() const { return m_loaded; }

    const BezierTree_Template* m_template = nullptr;
    Actor* m_actor = nullptr;
    Transform3d m_transform = Transform3d::Identity();
    bool m_isMainBranch = false;
    vector<BezierNode> m_nodes;
    vector<BezierBranchComponent*> m_components;
    vector<BezierSubBranch*> m_subBranches;
    bbool m_autoStartTweening = 1;
    LinkComponent* m_linkComponent = nullptr;
    bool m_isAlwaysDirty = false;
    bool m_isDirty = false;
    bool m_hasTweening = false;
    bool m_tweeningStarted = true;
    BezierCurve4<Vec3d> m_initialCurve;
    f32 m_lengthCursor = 1.0f;
    f32 m_prevLengthCursor = 1.0f;
    StringID m_lengthCursorInput;

private:
    // The edges of `curve` from the nodes' current positions and handles.
    void fillCurve(BezierCurve4<Vec3d>& curve) const;
    void updateCurve();
    void placeSubBranch(BezierSubBranch& sub, f32 sign) const;
    void synchroniseComponents();
    void linkTargets();
    // Gives the cursor to the actor and its linked children.
    void updateInput();
    void flush();
    // Grows `box` by this branch and its sub-branches; `grownOnly` keeps to
    // the grown part.
    void growAABB(AABB& box, f32& scale, bool grownOnly) const;
    // Node 0's point grown by the vine, padded by its widest scale.
    AABB boxOf(bool grownOnly) const;
    void unregisterTrigger();

    bool m_loaded = false;
    bool m_listensToTriggers = false;
};

} // namespace QAN

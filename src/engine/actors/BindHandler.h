#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/object/ObjectRef.h"

namespace QAN
{

class Actor;
class Bind;
class Transform3d;
struct BindInitialFrame;
struct BindParentFrame;

// A parent actor's bound children: keeps them, mirrors the binds into the
// world update, and turns each child's offsets into its world transform (for
// the current transform every frame, and for the initial one). Children are
// reached only through their handles; one whose handle no longer resolves is
// skipped by every walk.
class BindHandler
{
public:
    BindHandler() = default;
    BindHandler(const BindHandler&) = delete;
    BindHandler& operator=(const BindHandler&) = delete;

    void setOwner(Actor* owner) { m_owner = owner; }
    Actor* getOwner() const { return m_owner; }
    const vector<ObjectRef>& getChildren() const { return m_children; }

    // Appends the child (no duplicate check), points its bind at the owner,
    // binds the update elements when both are scene-active and places the
    // child. A bone bind makes the owner's animation evaluate every frame.
    void addChild(Actor* child, s32 recursive);
    // The last child takes the removed one's place.
    void removeChild(Actor* child);
    // Case-sensitive, first in list order; children of children not searched.
    Actor* getChildByUserFriendly(const char* name) const;
    // Binds the children's update elements under the owner's; an actor
    // bound to itself is unbound.
    void onSceneActive();
    void onSceneInactive();
    // Moves every child that is not runtime-disabled and grows the owner's
    // 3D box to hold them.
    void update(f32 dt);
    // Ends every bind, dropping stale handles too.
    void clear();
    // Asks each child bound with remove-with-parent (and not runtime-disabled)
    // to destroy itself, each once.
    void requestChildrenDestruction();
    void replaceReinitDataByCurrent();

    // The bind's frame origin and angle (outputs zero when it fails).
    bool getTransform(const Bind* bind, Vec3d& pos, f32& angle) const;
    bool computeWorldCoordinates(const Bind* bind, const Vec3d& inPos, f32 inAngle, Vec3d& outPos, f32& outAngle) const;
    bool computeLocalCoordinates(const Bind* bind, const Vec3d& inPos, f32 inAngle, Vec3d& outPos, f32& outAngle) const;
    bool computeWorldInitialCoordinates(const Bind* bind, const Vec3d& inPos, f32 inAngle, Vec3d& outPos,
                                        f32& outAngle) const;
    bool computeLocalInitialCoordinates(const Bind* bind, const Vec3d& inPos, f32 inAngle, Vec3d& outPos,
                                        f32& outAngle) const;
    // The child's initial scale, flip, angle and position from its initial
    // offsets and the owner's initial frame.
    void computeInitialTransform(Actor* child) const;
    // Places the child from its current offsets: flip, scale, alpha, angle
    // and position; with `recursive` its own children follow.
    void updateWorldCoordinates(Actor* child, Bind* bind, s32 recursive) const;

    // What the per-frame maths reads of `parent` for the bind; false when the
    // bind's type is unknown or its bone is missing.
    static bool getParentFrame(const Actor* parent, const Bind* bind, BindParentFrame& frame);

private:
    // Takes the child out of the list and the update binds.
    void detach(Actor* child, u32 index);

    Actor* m_owner = nullptr;
    vector<ObjectRef> m_children;
};

// The parent's initial frame for the bind; false when the bind's type is
// unknown or its bone is missing.
bool getInitialTransform(const Actor* parent, const Bind* bind, Transform3d& out, Vec2d& scale);
// The alpha a child bound with use-parent-alpha takes from its parent.
f32 getParentAlpha(const Bind* bind);

} // namespace QAN

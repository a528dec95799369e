#pragma once

#include "core/Types.h"
#include "core/math/vec3d.h"
#include "core/object/ObjectRef.h"
#include "core/strings/String8.h"
#include "engine/display/View.h"

namespace QAN
{

class Actor;
class QK_UIWidgetGroup;

// Where an absent cursor stands: far outside the screen.
namespace QK_CursorConstants
{
inline constexpr Vec3d s_UICursorFaraway(5000.0f, 5000.0f, 100.0f);
}

// One kind of pointer cursor, shown for every player slot; the cursor
// handler drives it. Slots are player ids 0 to 6.
class QK_UICursorHelper
{
public:
    virtual ~QK_UICursorHelper() = default;

    virtual int areCursorsReady() const = 0;
    virtual void setCursorPos(u32 player, Vec3d pos) = 0;
    virtual void setCursorMask(u32 player, View::MaskIds mask) = 0;
    // A non-zero `mirrored` asks for the mirrored look.
    virtual void useMirroredCursor(u32 player, int mirrored) = 0;
    virtual void playCursorAnimation(u32 player, String8 label) = 0;
    virtual void playCursorSound(u32 player, const String8& sound) = 0;
    virtual void stopCursorSound(u32 player) = 0;
    virtual void setCursorText(u32 player, String8& text) = 0;
};

// A cursor actor the helper spawned. The scene owns it and an asynchronous
// spawn the loader refuses is deleted behind our back, so it is reached only
// through its handle.
struct QK_CursorActorRef
{
    void set(Actor* actor);
    // Null once the actor is gone (or was never there).
    Actor* get() const;

    Actor* m_actor = nullptr;
    ObjectRef m_ref;
};

namespace QK_UICursorHelpers
{

// The owner's world is loaded far enough to take new actors.
bool worldReady(const Actor* owner);
// Spawns the cursor actor the game configuration names `name` into the
// owner's scene at the far-away point; null without configuration, path or
// world manager.
Actor* spawnCursorActor(const Actor* owner, const char* name);
// The actor's widget group once its elements are all there, else null.
QK_UIWidgetGroup* readyGroup(const Actor* actor);
// Plays a label on the actor's tape case, if it has one.
void playTapeLabel(Actor* actor, const String8& label);

} // namespace QK_UICursorHelpers

} // namespace QAN

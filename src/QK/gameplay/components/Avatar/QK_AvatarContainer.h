#pragma once

#include "QK/gameplay/Events/QK_AvatarPlayAnimationEvent.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "core/math/vec3d.h"
#include "core/object/ObjectRef.h"
#include "engine/actors/ActorRef.h"
#include "engine/sound/SoundDictionary.h"

namespace QAN
{

class Actor;
class Path;
class AnimLightComponent;
class QK_AvatarAnchor;
class StringID;
class Vec2d;

// One shown avatar: it spawns the actor of an avatar id from the avatar
// database, parks it at a resting position or stands it on an anchor, and
// plays its emotes. Owned by whoever shows the avatar (the avatar manager
// keeps one per player and one per further anchor).
class QK_AvatarContainer
{
public:
    static constexpr u64 NO_AVATAR = ~u64(0);
    // Avatar number shown when an id has no descriptor.
    static constexpr u32 FALLBACK_AVATAR = 25;
    static constexpr f32 SHOW_AFTER_SPAWN_SECONDS = 1.0f;

    // Resting and launch places at the hiding place.
    QK_AvatarContainer();
    QK_AvatarContainer(const QK_AvatarContainer&) = delete;
    QK_AvatarContainer& operator=(const QK_AvatarContainer&) = delete;
    // Removes its avatar.
    virtual ~QK_AvatarContainer();

    // Parks the avatar at the hiding place and spawns it; the player's
    // remote speaker takes its sounds (none for other ids).
    void init(u64 avatarId, const ObjectRef& scene, QK_PlayerId player);
    // Replaces the shown avatar; nothing for the id already shown or the
    // all-ones id.
    void spawnAvatar(u64 avatarId, const ObjectRef& scene, int showOnSpawn);
    void unspawnAvatar();
    void Update(f32 dt);
    // Null is ignored.
    void registerAnchor(const QK_AvatarAnchor* anchor);
    void unregisterAnchor();
    // Forgets an anchor that is already destroyed, without reading it.
    void forgetAnchor() { m_anchor = nullptr; }
    // Only once the avatar is loaded: stands it at the launch position when
    // asked and plays the emote.
    void launch(EAvatarAnimation animation, int moveToLaunchPos);
    // Back to the resting position and the idle animation.
    void stopAnim();
    // 0 once nothing of the avatar needs to live on (no actor, or its sounds
    // have finished), else 1.
    int keepAlive() const;
    // The avatar's sub-animation has played out; 0 while it is not ready.
    int isSubAnimFinished() const;
    // Plays the avatar's sub-animation once it is ready.
    void playAnim(const StringID& name);
    // Resting place; the avatar goes there now unless an emote runs.
    void setPassivePos(const Vec3d& pos);
    // Emote place; the avatar goes there now if an emote runs.
    void setLaunchPos(const Vec3d& pos);
    void setAvatarPos(const Vec3d& pos);
    void setScale(const Vec2d& scale);
    // The actor template shown for an avatar id: its descriptor's, else that
    // of the current edition's avatar 25; false when neither exists.
    static bool actorPathOf(u64 avatarId, Path& path);
    // The fixed channel the avatar's owner-controller sounds play on.
    static SoundChannel ownerChannelOf(QK_PlayerId player);
    int isAvatarLoaded() const;
    Actor* getAvatar() const;
    // Takes the anchor's place, scale, angle, colour and view (once loaded);
    // a widget that moves its anchor calls it again.
    void applyAnchor();

    const QK_AvatarAnchor* getAnchor() const { return m_anchor; }
    u64 getCurrentAvatarId() const { return m_currAvatarId; }
    QK_PlayerId getPlayer() const { return m_player; }
    bool isLaunched() const { return m_isLaunched != 0; }

    int m_isLaunched = 0;
    int m_isAnimLoaded = 0;
    int m_showOnSpawn = 0;
    f32 m_timeToShowAfterSpawn = 0.0f;
    u64 m_currAvatarId = NO_AVATAR;
    ActorRef m_avatarRef;
    const QK_AvatarAnchor* m_anchor = nullptr;
    Vec3d m_passivePos;
    Vec3d m_launchPos;
    SoundDictionary m_dictionary;

private:
    void checkAnimLoaded();
    void unapplyAnchor();
    AnimLightComponent* readyAnim() const;

    QK_PlayerId m_player = PLAYER_NONE;
};

} // namespace QAN

/*
 * Runs the life of one shown avatar, from picking its actor template to spawning, placing,
 * animating and destroying it. spawnAvatar creates the actor, which may still be loading; Update
 * polls until it is ready, and until then places are merely remembered. From there Update copies
 * the anchor's state onto the actor and ends emotes that have played out. Two places decide where
 * the avatar stands, the passive one at rest and the launch one for emotes, with m_isLaunched
 * telling which of them a change moves it to.
 */
#include "QK/gameplay/components/Avatar/QK_AvatarContainer.h"

#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "core/strings/StringID.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/display/View.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/WorldUpdate.h"
#include "engine/scene/WorldManager.h"

namespace QAN
{

namespace
{

// The hiding place in the current resolution: off the left of the screen.
Vec3d scaledHidePos()
{
    const f32 f = Pickable::referenceToCurrentResolutionFactor();
    const Vec3d& hide = QK_AvatarManager::s_avatarHidePos;
    // Only x and y scale with the resolution; z is a depth and stays as it is.
    return Vec3d(hide.m_x * f, hide.m_y * f, hide.m_z);
}

void setViewMask(Actor* actor, u32 mask)
{
    if (WorldUpdateElement* element = actor ? actor->getWorldUpdateElement() : nullptr)
        element->setViewMask(mask);
}

} // namespace

SoundChannel QK_AvatarContainer::ownerChannelOf(QK_PlayerId player)
{
    switch (player)
    {
    case PLAYER_0: return SoundChannel_Controller1;
    case PLAYER_1: return SoundChannel_Controller2;
    case PLAYER_2: return SoundChannel_Controller3;
    case PLAYER_3: return SoundChannel_Controller4;
    default: return SoundChannel_None;
    }
}

QK_AvatarContainer::QK_AvatarContainer()
    : m_passivePos(QK_AvatarManager::s_avatarHidePos), m_launchPos(QK_AvatarManager::s_avatarHidePos)
{
}

QK_AvatarContainer::~QK_AvatarContainer()
{
    // unspawnAvatar reads the anchor while an avatar exists, so an anchor destroyed earlier must
    // have been dropped with forgetAnchor before this runs.
    unspawnAvatar();
}

void QK_AvatarContainer::init(u64 avatarId, const ObjectRef& scene, QK_PlayerId player)
{
    m_player = player;
    // The avatar's sounds come out of its player's remote.
    m_dictionary.set(SoundChannel_OwnerController, ownerChannelOf(player));
    // Set before the spawn, since spawnAvatar places the new actor at m_passivePos.
    m_passivePos = scaledHidePos();
    m_launchPos = m_passivePos;
    m_timeToShowAfterSpawn = 0.0f;
    spawnAvatar(avatarId, scene, 0);
}

void QK_AvatarContainer::spawnAvatar(u64 avatarId, const ObjectRef& scene, int showOnSpawn)
{
    if (avatarId == m_currAvatarId || avatarId == NO_AVATAR)
        return;
    unspawnAvatar();
    // Stored after unspawnAvatar, which resets the id to NO_AVATAR when it removes an actor.
    m_currAvatarId = avatarId;
    WorldManager* worlds = WorldManager::getptr();
    Path actorPath;
    if (!worlds || !actorPathOf(avatarId, actorPath))
        return;
    SpawnActorInfo info;
    info.m_pos = m_passivePos;
    info.m_sceneRef = scene;
    info.m_init = true;
    info.m_keepDepth = true;
    info.m_luaPath = actorPath;
    Actor* actor = worlds->spawnActor(info);
    if (!actor)
        return;
    actor->setLocalInitialZ(QK_AvatarManager::s_avatarRelativeZ);
    m_avatarRef = ActorRef(actor->getRef());
    m_showOnSpawn = showOnSpawn;
    // The countdown runs only once the avatar is loaded and has an anchor, so loading does not use
    // it up.
    m_timeToShowAfterSpawn = SHOW_AFTER_SPAWN_SECONDS;
}

bool QK_AvatarContainer::actorPathOf(u64 avatarId, Path& path)
{
    const QK_AvatarDatabase* database = QK_AvatarDatabase::s_instance;
    if (!database)
        return false;
    // An avatar without descriptor shows the edition's stand-in.
    const QK_AvatarDatabaseEntry* entry = database->getAvatarDbEntry(avatarId);
    if (!entry || !entry->getDescriptor())
        entry = database->getAvatarDbEntry(database->makeCurrentQKAvatarUniqueID(FALLBACK_AVATAR));
    if (!entry || !entry->getDescriptor())
        return false;
    path = entry->getDescriptor()->m_actorPath;
    return true;
}

void QK_AvatarContainer::unspawnAvatar()
{
    Actor* actor = getAvatar();
    if (!actor)
    {
        m_avatarRef = ActorRef();
        return;
    }
    if (SoundComponent* sound = actor->GetComponent<SoundComponent>())
        sound->stopAll(0);
    if (AnimLightComponent* anim = actor->GetComponent<AnimLightComponent>())
        anim->setAnim(StringID(), AnimLightComponent::NoIndex);
    // Needs the actor, so it runs before the reference is cleared. m_anchor itself is kept, and
    // the next avatar spawned takes it over.
    unapplyAnchor();
    m_isLaunched = 0;
    m_isAnimLoaded = 0;
    m_currAvatarId = NO_AVATAR;
    actor->requestDestruction();
    m_avatarRef = ActorRef();
}

Actor* QK_AvatarContainer::getAvatar() const
{
    return m_avatarRef.getActor();
}

int QK_AvatarContainer::isAvatarLoaded() const
{
    const Actor* actor = getAvatar();
    return actor && !actor->isAsyncLoading() && actor->isPhysicalReady() ? 1 : 0;
}

int QK_AvatarContainer::keepAlive() const
{
    const Actor* actor = getAvatar();
    // Without an avatar nothing is left to finish; a container kept for an
    // actor that never had sounds would otherwise live on forever.
    if (!actor)
        return 0;
    // An avatar still loading counts as alive, before its sounds are even looked at.
    if (!isAvatarLoaded())
        return 1;
    const SoundComponent* sound = actor->GetComponent<SoundComponent>();
    return sound && sound->keepAlive() ? 1 : 0;
}

void QK_AvatarContainer::checkAnimLoaded()
{
    Actor* actor = getAvatar();
    AnimLightComponent* anim = isAvatarLoaded() ? actor->GetComponent<AnimLightComponent>() : nullptr;
    if (!anim)
        return;
    // Places set while the actor was loading were only remembered, so the resting place is applied
    // here.
    actor->setPos(m_passivePos);
    setViewMask(actor, View::MASKID_ALL);
    // The container outlives its avatar's component: the pointer stays good.
    anim->m_soundDictionary = &m_dictionary;
    m_isAnimLoaded = 1;
}

void QK_AvatarContainer::Update(f32 dt)
{
    // The Update in which loading ends only places the avatar; the show countdown and the emote
    // check begin with the next one.
    if (!m_isAnimLoaded)
    {
        checkAnimLoaded();
        if (m_isAnimLoaded && m_anchor)
        {
            applyAnchor();
            setViewMask(getAvatar(), m_anchor->getViewMask());
        }
        return;
    }
    if (m_anchor)
    {
        applyAnchor();
        if (m_showOnSpawn)
        {
            // With dt at 0.25 the time runs 0.75, 0.5, 0.25, 0, so the fourth counted Update ends
            // the showing. A permanent anchor then keeps its avatar, while any other has the
            // resting place set back to hiding.
            m_timeToShowAfterSpawn -= dt;
            if (m_timeToShowAfterSpawn <= 0.0f)
            {
                m_showOnSpawn = 0;
                if (!m_anchor->isPermanent())
                    setPassivePos(QK_AvatarManager::s_avatarHidePos);
            }
        }
    }
    // An emote ends by itself: back to rest once its animation has played.
    if (m_isLaunched && isSubAnimFinished())
        stopAnim();
}

void QK_AvatarContainer::registerAnchor(const QK_AvatarAnchor* anchor)
{
    if (!anchor)
        return;
    m_anchor = anchor;
    // Before loading ends the anchor is only remembered; Update applies it once the animation
    // component is available.
    if (m_isAnimLoaded)
        applyAnchor();
}

void QK_AvatarContainer::unregisterAnchor()
{
    if (!m_anchor)
        return;
    // Must come before the pointer is cleared, since unapplyAnchor reads the anchor to know
    // whether to reset the resting place.
    if (m_isAnimLoaded)
        unapplyAnchor();
    m_anchor = nullptr;
}

void QK_AvatarContainer::applyAnchor()
{
    Actor* actor = getAvatar();
    if (!m_anchor || !isAvatarLoaded())
        return;
    actor->setScale(m_anchor->getScale());
    actor->setAngle(m_anchor->getAngle());
    if (AnimLightComponent* anim = actor->GetComponent<AnimLightComponent>())
    {
        anim->m_alpha = m_anchor->m_alpha;
        anim->setColor(m_anchor->m_primitiveParam.m_colorFactor);
    }
    setLaunchPos(m_anchor->getCurrentPos());
    // The launch place always follows the anchor, but the avatar rests there only if the anchor is
    // permanent or the show time still runs.
    if (m_anchor->isPermanent() || m_showOnSpawn)
        setPassivePos(m_anchor->getCurrentPos());
    setViewMask(actor, m_anchor->getViewMask());
}

void QK_AvatarContainer::unapplyAnchor()
{
    Actor* actor = getAvatar();
    if (!m_anchor || !actor)
        return;
    const Vec3d hide = scaledHidePos();
    // The same condition as in applyAnchor: otherwise the resting place did not come from the
    // anchor and is left alone.
    if (m_anchor->isPermanent() || m_showOnSpawn)
        setPassivePos(hide);
    setLaunchPos(hide);
    if (!isAvatarLoaded())
        return;
    // The factor replaces the anchor's scale, so an avatar without an anchor still matches the
    // current resolution.
    const f32 f = Pickable::referenceToCurrentResolutionFactor();
    actor->setScale(Vec2d(f, f));
    actor->setAngle(0.0f);
    if (AnimLightComponent* anim = actor->GetComponent<AnimLightComponent>())
        anim->m_alpha = 1.0f;
    setViewMask(actor, View::MASKID_ALL);
}

void QK_AvatarContainer::launch(EAvatarAnimation animation, int moveToLaunchPos)
{
    // A request made before the avatar is loaded is dropped, not queued.
    if (!m_isAnimLoaded || !getAvatar())
        return;
    m_isLaunched = 1;
    if (moveToLaunchPos)
        setAvatarPos(m_launchPos);
    // Indexed by the distance from AvatarAnimation_Smile, so the names must stay in the enum's
    // order: Smile itself gives 0 and plays A_smile01. A value outside the range plays nothing,
    // though the avatar still counts as launched.
    static const char* const names[] = {"A_smile01", "B_sad_angry01", "C_love01", "D_taunt01", "Standard"};
    if (animation >= AvatarAnimation_Smile && animation <= AvatarAnimation_Standard)
        playAnim(StringID(names[animation - AvatarAnimation_Smile]));
}

void QK_AvatarContainer::stopAnim()
{
    // Moves the actor directly, because setPassivePos holds back while m_isLaunched is set.
    setAvatarPos(m_passivePos);
    m_isLaunched = 0;
    if (m_isAnimLoaded)
        playAnim(StringID("Idle"));
}

void QK_AvatarContainer::setPassivePos(const Vec3d& pos)
{
    m_passivePos = pos;
    // During an emote the new place is only remembered; stopAnim moves the avatar there.
    if (!m_isLaunched)
        setAvatarPos(pos);
}

void QK_AvatarContainer::setLaunchPos(const Vec3d& pos)
{
    m_launchPos = pos;
    if (m_isLaunched)
        setAvatarPos(pos);
}

void QK_AvatarContainer::setAvatarPos(const Vec3d& pos)
{
    Actor* actor = getAvatar();
    if (actor && !actor->isAsyncLoading())
        actor->setPos(pos);
}

AnimLightComponent* QK_AvatarContainer::readyAnim() const
{
    Actor* actor = getAvatar();
    return isAvatarLoaded() ? actor->GetComponent<AnimLightComponent>() : nullptr;
}

void QK_AvatarContainer::playAnim(const StringID& name)
{
    if (AnimLightComponent* anim = readyAnim())
        anim->setAnim(name, AnimLightComponent::DefaultBlend);
}

int QK_AvatarContainer::isSubAnimFinished() const
{
    const AnimLightComponent* anim = readyAnim();
    return anim && anim->isSubAnimFinished() ? 1 : 0;
}

void QK_AvatarContainer::setScale(const Vec2d& scale)
{
    // While an anchor is set, the next applyAnchor overwrites this scale.
    if (Actor* actor = isAvatarLoaded() ? getAvatar() : nullptr)
        actor->setScale(scale);
}

} // namespace QAN

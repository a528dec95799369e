#include "QK/gameplay/components/Avatar/QK_AvatarContainer.h"

#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "core/strings/StringID.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/scene/WorldManager.h"

namespace QAN
{

QK_AvatarContainer::~QK_AvatarContainer()
{
    unspawnAvatar();
}

void QK_AvatarContainer::init(u64 avatarId, const ObjectRef& scene, QK_PlayerId player)
{
    m_player = player;
    m_passivePos = QK_AvatarManager::s_avatarHidePos;
    m_launchPos = QK_AvatarManager::s_avatarHidePos;
    m_timeToShowAfterSpawn = 0.0f;
    spawnAvatar(avatarId, scene, 0);
}

void QK_AvatarContainer::spawnAvatar(u64 avatarId, const ObjectRef& scene, int showOnSpawn)
{
    if (avatarId == m_currAvatarId || avatarId == NO_AVATAR)
        return;
    unspawnAvatar();
    m_currAvatarId = avatarId;
    const QK_AvatarDatabase* database = QK_AvatarDatabase::s_instance;
    WorldManager* worlds = WorldManager::getptr();
    if (!database || !worlds)
        return;
    // An avatar without descriptor shows the edition's stand-in.
    const QK_AvatarDatabaseEntry* entry = database->getAvatarDbEntry(avatarId);
    if (!entry || !entry->getDescriptor())
        entry = database->getAvatarDbEntry(database->makeCurrentQKAvatarUniqueID(FALLBACK_AVATAR));
    if (!entry || !entry->getDescriptor())
        return;
    SpawnActorInfo info;
    info.m_pos = m_passivePos;
    info.m_sceneRef = scene;
    info.m_init = true;
    info.m_keepDepth = true;
    info.m_luaPath = entry->getDescriptor()->m_actorPath;
    Actor* actor = worlds->spawnActor(info);
    if (!actor)
        return;
    m_avatarRef = ActorRef(actor->getRef());
    m_showOnSpawn = showOnSpawn;
    m_timeToShowAfterSpawn = SHOW_AFTER_SPAWN_SECONDS;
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
    if (!isAvatarLoaded())
        return 1;
    const SoundComponent* sound = actor->GetComponent<SoundComponent>();
    return sound && sound->keepAlive() ? 1 : 0;
}

void QK_AvatarContainer::checkAnimLoaded()
{
    Actor* actor = getAvatar();
    if (!isAvatarLoaded() || !actor->GetComponent<AnimLightComponent>())
        return;
    actor->setPos(m_passivePos);
    m_isAnimLoaded = 1;
}

void QK_AvatarContainer::Update(f32 dt)
{
    if (!m_isAnimLoaded)
    {
        checkAnimLoaded();
        if (m_isAnimLoaded && m_anchor)
            applyAnchor();
        return;
    }
    if (m_anchor)
    {
        applyAnchor();
        if (m_showOnSpawn)
        {
            m_timeToShowAfterSpawn -= dt;
            if (m_timeToShowAfterSpawn <= 0.0f)
            {
                m_showOnSpawn = 0;
                if (!m_anchor->isPermanent())
                    setPassivePos(QK_AvatarManager::s_avatarHidePos);
            }
        }
    }
    // The return to rest when an emote ends waits for the animation to tell
    // its sub-animation has finished; stopAnim and setMode end it meanwhile.
}

void QK_AvatarContainer::registerAnchor(const QK_AvatarAnchor* anchor)
{
    if (!anchor)
        return;
    m_anchor = anchor;
    if (m_isAnimLoaded)
        applyAnchor();
}

void QK_AvatarContainer::unregisterAnchor()
{
    if (!m_anchor)
        return;
    if (m_isAnimLoaded)
        unapplyAnchor();
    m_anchor = nullptr;
}

void QK_AvatarContainer::applyAnchor()
{
    if (!m_anchor || !isAvatarLoaded())
        return;
    setLaunchPos(m_anchor->getCurrentPos());
    if (m_anchor->isPermanent() || m_showOnSpawn)
        setPassivePos(m_anchor->getCurrentPos());
}

void QK_AvatarContainer::unapplyAnchor()
{
    if (!m_anchor || !getAvatar())
        return;
    if (m_anchor->isPermanent() || m_showOnSpawn)
        setPassivePos(QK_AvatarManager::s_avatarHidePos);
    setLaunchPos(QK_AvatarManager::s_avatarHidePos);
}

void QK_AvatarContainer::launch(EAvatarAnimation animation, int moveToLaunchPos)
{
    if (!m_isAnimLoaded || !getAvatar())
        return;
    m_isLaunched = 1;
    if (moveToLaunchPos)
        setAvatarPos(m_launchPos);
    static const char* const names[] = {"A_smile01", "B_sad_angry01", "C_love01", "D_taunt01", "Standard"};
    if (animation >= AvatarAnimation_Smile && animation <= AvatarAnimation_Standard)
        playAnim(names[animation - AvatarAnimation_Smile]);
}

void QK_AvatarContainer::stopAnim()
{
    setAvatarPos(m_passivePos);
    m_isLaunched = 0;
    if (m_isAnimLoaded)
        playAnim("Idle");
}

void QK_AvatarContainer::setPassivePos(const Vec3d& pos)
{
    m_passivePos = pos;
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

void QK_AvatarContainer::playAnim(const char* name)
{
    Actor* actor = getAvatar();
    if (!isAvatarLoaded())
        return;
    if (AnimLightComponent* anim = actor->GetComponent<AnimLightComponent>())
    {
        anim->resetSubAnimsToPlay();
        anim->addSubAnimToPlay(StringID(name), 1.0f, 1);
        anim->commitSubAnimsToPlay();
    }
}

} // namespace QAN

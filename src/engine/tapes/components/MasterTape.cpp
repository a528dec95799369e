/*
 * Loads one tape with its actor and runs it on the gameplay conductor clock. Loading requests the
 * tape and creates a player, finalizing registers that player with the metronome and its
 * coordinator, and the destroy and clear hooks undo those steps in turn. The tape pointer, the
 * player pointer and the registered flag record how far this has gone, so a repeated or missed
 * hook does no harm to the pairing.
 */
#include "engine/tapes/components/MasterTape.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapeMetronome.h"
#include "engine/tapes/TapePlayer.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(MasterTape_Template)
QAN_IMPLEMENT_CREATION(MasterTape_Template, mId_Serialization)

MasterTape_Template::~MasterTape_Template() = default;

void MasterTape_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_tapePath);
}

ActorComponent* MasterTape_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) MasterTape();
}

u32 MasterTape_Template::getComponentClassCRC() const
{
    return MasterTape::GetClassCRCStatic();
}

QAN_IMPLEMENT_CREATION(MasterTape, mId_GameplayTemplate)

void MasterTape::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

// Both calls do nothing when the hooks have already run, because the flag and pointers are reset
// there. Unregistering comes first, while the player still exists.
MasterTape::~MasterTape()
{
    onStartDestroy();
    release();
}

const Path& MasterTape::tapePath() const
{
    static const Path s_none;
    const MasterTape_Template* data = DynamicCast<MasterTape_Template>(getTemplate());
    return data ? data->m_tapePath : s_none;
}

void MasterTape::onActorLoaded(HotReloadType)
{
    Actor* actor = GetActor();
    const Path& path = tapePath();
    TemplateDatabase* database = TemplateDatabase::getptr();
    // A tape that is already held ends the load here, so a second call neither requests it again
    // nor creates a second player.
    if (!actor || path.isEmpty() || !database || m_tape)
        return;
    m_ownerRef = actor->getRef();
    m_tape = database->requestTemplate<Tape>(path, m_ownerRef);
    if (!m_tape)
    {
        // A request that yields no tape is still paired with a release under the same path and
        // owner.
        database->releaseTemplate(path, m_ownerRef);
        return;
    }
    m_resolver.setOwner(ActorRef(m_ownerRef));
    m_tapePlayer = m_tape->createPlayer(m_resolver);
    m_tapePlayer->setOwnerRef(m_ownerRef);
    m_tapePlayer->setScene(actor->getScene());
    m_tapePlayer->setResourceContainer(&actor->getResourceContainer());
    m_tapePlayer->onActorLoaded();
}

void MasterTape::onFinalizeLoad()
{
    if (m_tapePlayer)
    {
        m_tapePlayer->m_autoStart = 1;
        m_tapePlayer->onFinalizeLoad();
    }
    // The scene reference is kept because onStartDestroy must unregister under the same one. It
    // stays a default reference when the actor, world or root scene is absent.
    m_sceneUID = ObjectRef();
    if (Actor* actor = GetActor())
        if (World* world = actor->getWorld())
            if (Scene* root = world->getRootScene())
                m_sceneUID = root->getRef();
    if (!m_tapePlayer || m_registered)
        return;
    TapeMetronome& metronome = TapeMetronome::get();
    metronome.registerPlayer(TapeClock_ConductorGameplay, m_sceneUID, m_tapePlayer);
    m_tapePlayer->setClockOverride(TapeClock_ConductorGameplay);
    metronome.getCoordinator(TapeClock_ConductorGameplay).registerPlayer(m_tapePlayer);
    m_registered = true;
}

void MasterTape::onStartDestroy()
{
    if (!m_tapePlayer || !m_registered)
        return;
    TapeMetronome& metronome = TapeMetronome::get();
    // Undoes the registration in reverse order, coordinator first.
    metronome.getCoordinator(TapeClock_ConductorGameplay).unregisterPlayer(m_tapePlayer);
    metronome.unregisterPlayer(TapeClock_ConductorGameplay, m_sceneUID, m_tapePlayer);
    m_registered = false;
    m_tapePlayer->onStartDestroy();
}

void MasterTape::onActorClearComponents()
{
    if (m_tapePlayer)
        m_tapePlayer->onActorClearComponents();
    release();
}

void MasterTape::release()
{
    if (m_tapePlayer)
    {
        // The player goes back through its tape, so this must come before the tape is released.
        m_tape->releasePlayer(m_tapePlayer);
        m_tapePlayer = nullptr;
    }
    if (m_tape)
    {
        // The path comes from the tape itself, so the release does not depend on the component's
        // template.
        if (TemplateDatabase* database = TemplateDatabase::getptr())
            database->releaseTemplate(m_tape->getFile(), m_ownerRef);
        m_tape = nullptr;
    }
}

} // namespace QAN

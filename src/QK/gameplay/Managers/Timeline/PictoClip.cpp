/*
 * Serializes a pictogram clip and manages the actor that shows it. spawnActor builds a temporary
 * actor, writes it to an archive and has the world manager spawn the real one from that archive.
 * checkLoaded must then be polled until the actor has finished loading, and unSpawnActor requests
 * its destruction and resets the clip.
 */
#include "QK/gameplay/Managers/Timeline/PictoClip.h"

#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"
#include "core/serializer/ObjectFactory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/texturegraphiccomponent.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(PictoClip)

void PictoClip::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, TimelineSerialize::FieldMask))
    {
        QAN_SERIALIZE_MEMBER(m_startPosition);
        QAN_SERIALIZE_MEMBER(m_pictoName);
        QAN_SERIALIZE_MEMBER(m_layerID);
        QAN_SERIALIZE_MEMBER(m_texturePath);
    }
    serializer->closeCondition();
}

// Zero or one coach takes the single template, two to four the multi one, and five or more the six
// one; 3 coaches give PictoComponentMulti.
const char* PictoClip::actorTemplatePathFor(u32 nbCoachs)
{
    if (nbCoachs <= 1)
        return "World/QK5/_Common/Picto/PictoComponent.tpl";
    if (nbCoachs <= 4)
        return "World/QK5/_Common/Picto/PictoComponentMulti.tpl";
    return "World/QK5/_Common/Picto/PictoComponentSix.tpl";
}

// Fills m_actorArchive with a serialized actor and returns false when that fails. If the picto
// component cannot be created, the archive keeps its former content; after a write error it is
// left empty.
bool PictoClip::buildActorArchive(u32 nbCoachs)
{
    // The pictogram behaviour belongs to the HUD, above the timeline: it is
    // made by its published class.
    const ObjectFactory* components = ActorComponent::getComponentsFactory();
    ActorComponent* picto =
            components ? components->CreateObject<ActorComponent>(classCRC("QK_PictoComponent")) : nullptr;
    if (!picto)
        return false;
    Actor* actor = new (MemoryId::mId_Gameplay) Actor();
    actor->setTemplatePath(Path(actorTemplatePathFor(nbCoachs)));
    TextureGraphicComponent* texture = new (MemoryId::mId_Gameplay) TextureGraphicComponent();
    texture->setTextureFile(m_texturePath);
    texture->m_disableLight = 0;
    actor->AddComponent(picto, 1);
    actor->AddComponent(texture, 1);

    m_actorArchive.clear();
    m_actorArchive.setReading(false);
    m_actorArchive.rewindForWriting();
    bool ok;
    {
        // The inner scope ends the writer before the archive is switched to reading, so its error
        // state has to be fetched inside.
        CSerializerObjectBinary writer;
        writer.Init(&m_actorArchive, 0);
        actor->Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
        ok = !writer.hasError();
    }
    m_actorArchive.rewindForReading();
    if (!ok)
        m_actorArchive.clear();

    // The components were only lent to the temporary actor.
    actor->ClearComponents(0, 1);
    // Deleted only after being detached, so the actor holds no pointers to them when its own turn
    // comes. This cleanup runs after a failed write too.
    deleteCategory(picto);
    deleteCategory(texture);
    deleteCategory(actor);
    return ok;
}

// Without a texture, a valid scene, a world manager or an archive, it returns and leaves the
// clip's state as it was.
void PictoClip::spawnActor(const ObjectRef& sceneRef, const Vec3d& position, u32 nbCoachs)
{
    if (m_texturePath == Path(""))
        return;
    if (!sceneRef.isValid())
        return;
    WorldManager* worlds = WorldManager::getptr();
    if (!worlds || !buildActorArchive(nbCoachs))
        return;
    SpawnActorInfo info;
    info.m_pos = position;
    info.m_sceneRef = sceneRef;
    info.m_archive = m_actorArchive;
    info.m_init = true;
    attachActor(worlds->spawnActor(info));
}

// A null actor is accepted: the state still becomes requested, and the next checkLoaded finds no
// actor and sets it back to unloaded.
void PictoClip::attachActor(Actor* actor)
{
    m_actor = actor;
    m_actorRef = actor ? ActorRef(actor->getRef()) : ActorRef();
    m_currentState = TimelineClipState_ResourceLoadRequested;
}

Actor* PictoClip::getActor() const
{
    // m_actor only tells whether an actor was attached; the object itself is looked up through the
    // reference, so a stale pointer is not returned.
    return m_actor ? m_actorRef.getActor() : nullptr;
}

// May be called without an actor, since the lookup then gives null and only the fields are reset.
void PictoClip::unSpawnActor()
{
    if (Actor* actor = getActor())
        actor->requestDestruction();
    m_actor = nullptr;
    m_actorRef = ActorRef();
    m_currentState = TimelineClipState_ResourceUnloaded;
}

bool PictoClip::checkLoaded()
{
    if (m_currentState != TimelineClipState_ResourceLoadRequested)
        return true;
    Actor* actor = getActor();
    // The actor vanished or was never spawned, so waiting on would not end; the clip goes back to
    // unloaded.
    if (!actor)
    {
        m_actor = nullptr;
        m_actorRef = ActorRef();
        m_currentState = TimelineClipState_ResourceUnloaded;
        return false;
    }
    if (!actor->isOnFinalizeLoadedDone())
        return false;
    m_currentState = TimelineClipState_ResourceLoaded;
    return true;
}

} // namespace QAN

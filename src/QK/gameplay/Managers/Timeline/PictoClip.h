#pragma once

#include "QK/gameplay/Managers/Timeline/TimelineItem.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class Actor;
class ObjectRef;
class TimelineModelPicto;
class Vec3d;

// A pictogram announcing a coming move. While the song plays it spawns a
// small actor that shows its picture.
class PictoClip : public TimelineItem
{
public:
    static constexpr u32 s_cookedSize = 68;

    PictoClip() = default;
    // Releases only its own members: a spawned actor goes by unSpawnActor.
    ~PictoClip() override = default;

    // Start, picto name, layer, texture path. The end is not stored.
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags);

    // The actor templates of pictograms, by the song's number of coaches.
    static const char* actorTemplatePathFor(u32 nbCoachs);
    // Writes into m_actorArchive the instance data of a pictogram actor: the
    // template for the number of coaches, a picto component and a texture
    // component showing m_texturePath. False when the writer refused it
    // (the component classes are not published).
    bool buildActorArchive(u32 nbCoachs);
    // Spawns the pictogram's actor into the scene; nothing without a picture,
    // a valid scene or a world manager.
    void spawnActor(const ObjectRef& sceneRef, const Vec3d& position, u32 nbCoachs);
    // The clip's actor from now on (null for none), loading until
    // checkLoaded sees it loaded.
    void attachActor(Actor* actor);
    void unSpawnActor();
    // True when the clip can be shown. A requested actor that never came or
    // is already gone takes the clip back to unloaded (false).
    bool checkLoaded();
    // The spawned actor while it lives, else null.
    Actor* getActor() const;

    Path m_texturePath;
    String8 m_pictoName;
    TimelineModelPicto* m_modelPicto = nullptr;
    Actor* m_actor = nullptr;
    ArchiveMemory m_actorArchive;

private:
    // The spawn may be refused and its actor deleted later by the world
    // manager: only the reference tells whether m_actor still lives.
    ActorRef m_actorRef;
};

} // namespace QAN

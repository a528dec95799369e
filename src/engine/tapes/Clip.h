#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/IRTTIObject.h"
#include "core/object/ObjectPath.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/tapes/ClipType.h"

namespace QAN
{

class Blob;
class ClipPlayer;
class ObjectFactory;

// Class identity, factory members, cooked size word and serialisation
// routines of a clip class. CookedSize is the size word the class's object
// group carries in cooked data.
#define QAN_DECLARE_CLIP(ClassName, ParentName, CookedSize)                  \
    QAN_DECLARE_OBJECT_CHILD_RTTI(ClassName, ParentName)                     \
    static constexpr u32 s_cookedSize = (CookedSize);                        \
    static IRTTIObject* CreateNewObjectStatic();                             \
    static IRTTIObject* CreatePlacementNewObjectStatic(void* buffer);        \
    IRTTIObject* CreateNewObject() const override;                           \
    QAN_DECLARE_SERIALIZE_VIRTUAL()

// The matching definitions; the clip's own SerializeImpl is written by hand.
#define QAN_IMPLEMENT_CLIP(ClassName)                                          \
    IRTTIObject* ClassName::CreateNewObjectStatic()                            \
    {                                                                          \
        return new (MemoryId::mId_Serialization) ClassName();                  \
    }                                                                          \
    IRTTIObject* ClassName::CreatePlacementNewObjectStatic(void* buffer)       \
    {                                                                          \
        return buffer ? ::new (buffer) ClassName() : nullptr;                  \
    }                                                                          \
    IRTTIObject* ClassName::CreateNewObject() const { return CreateNewObjectStatic(); } \
    QAN_IMPLEMENT_SERIALIZE(ClassName)

// The player side of a concrete clip class: its type and the player it makes.
#define QAN_DECLARE_CLIP_PLAYING()                                             \
    ClipType getType() const override;                                         \
    ClipPlayer* createPlayer() const override;                                 \
    void destroyPlayer(ClipPlayer* player) const override;

#define QAN_IMPLEMENT_CLIP_PLAYING(ClassName, Type, PlayerName)                \
    ClipType ClassName::getType() const { return Type; }                       \
    ClipPlayer* ClassName::createPlayer() const                                \
    {                                                                          \
        return new (MemoryId::mId_Sequence) PlayerName(this);                  \
    }                                                                          \
    void ClassName::destroyPlayer(ClipPlayer* player) const { deleteCategory(player); }

// A typed piece of a tape: a start time and a duration in ticks, driven while
// the tape plays by a player the clip makes. Clips are read-only data once
// loaded; everything that changes while playing lives in the players.
class IClip : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(IClip, IRTTIObject)

public:
    ~IClip() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override = 0;
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags) = 0;
    virtual bool isActive() const = 0;
    // A new player of this clip (null for the abstract bases); give it back
    // through destroyPlayer of the same clip.
    virtual ClipPlayer* createPlayer() const = 0;
    virtual void destroyPlayer(ClipPlayer* player) const = 0;
    virtual ClipType getType() const = 0;
    // Appends the clip's blob form.
    virtual void serializeToBlob(Blob* blob) const = 0;
    // Takes the clip's blob form from the front of the blob. False when the
    // form is short or damaged (the blob's error is then sticky); the clip
    // then holds defaults or part of the form, never more than it read.
    virtual bool fillFromBlob(Blob* blob) = 0;
};

// Identity, track, active flag and time span: what every clip has.
class Clip : public IClip
{
    QAN_DECLARE_CLIP(Clip, IClip, 24)

public:
    // Defaults, with an id drawn from the clip id generator.
    Clip();
    ~Clip() override = default;

    bool isActive() const override { return m_isActive != 0; }
    ClipPlayer* createPlayer() const override { return nullptr; }
    void destroyPlayer(ClipPlayer*) const override {}
    ClipType getType() const override { return ClipType::Invalid; }
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    u32 getId() const { return m_id; }
    virtual s32 getDuration() const { return m_duration; }

    // The next value of the process-wide clip id generator. Ids only tell the
    // clips of a tape apart for editing; the data's own ids replace them.
    static u32 GenerateClipId();
    // Puts the generator back to its seed (tests and tools that compare ids).
    static void resetClipIdGenerator();
    // The generator's seed: fixed, so that ids are the same from run to run.
    static constexpr u32 ClipIdSeed = 0x51AB5EEDu;

    u32 m_id;
    u32 m_trackId = 0;
    s32 m_isActive = 1;
    s32 m_startTime = 0;
    s32 m_duration = 0;
};

// A clip that acts on actors, named by their object paths.
class ClipWithActor : public Clip
{
    QAN_DECLARE_CLIP(ClipWithActor, Clip, 44)

public:
    ClipWithActor() = default;
    ~ClipWithActor() override;

    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    vector<ObjectPath> m_actorObjectPaths;
};

// Blob helpers shared by the clip classes. A name id goes into a blob as the
// id's text; ids keep no text here, so it comes back as the invalid id.
namespace ClipBlob
{
// Takes a count written as s32 and checks that `count` elements of at least
// `minBytes` bytes each can follow; false (blob failed) otherwise.
bool takeCount(Blob& blob, u32 minBytes, u32& count);
// Makes the blob's failure sticky for a form found damaged.
void markFailed(Blob& blob);
// Bytes of the smallest tagged string (an empty one): tag and tagged length.
constexpr u32 MinStringBytes = 6;
// Bytes of one tagged 32-bit value.
constexpr u32 WordBytes = 5;
} // namespace ClipBlob

// The blob clip factory: reads the s32 clip type at the front of the blob and
// builds the class of that type with its defaults. Null for a type outside
// 1 to 23 or a short blob; the blob is failed in both cases.
namespace ClipFactory
{
IClip* createFromBlob(Blob* blob);
} // namespace ClipFactory

// Registers the 24 clip classes in the tape clip factory, in the order tapes
// expect them.
void registerTapeClips(ObjectFactory& factory);

} // namespace QAN

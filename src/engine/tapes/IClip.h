#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/tapes/ClipType.h"

namespace QAN
{

class Blob;
class ClipPlayer;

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

} // namespace QAN

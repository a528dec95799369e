#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/tapes/TapeClock.h"

namespace QAN
{

class Blob;
class IClip;
class ITapeActorResolver;
class ObjectFactory;
class TapePlayer;

// An editing track that clips refer to by id; no use while playing.
struct TapeTrack
{
    static constexpr u32 s_cookedSize = 32;
    // No parent group.
    static constexpr u32 NoGroup = 0xFFFFFFFFu;

    u32 m_id = 0;
    String8 m_name;
    s32 m_isGroup = 0;
    u32 m_parentGroup = NoGroup;

    QAN_DECLARE_SERIALIZE()
};

// A timeline of typed clips counted in ticks, shared read-only data loaded
// once per file and played by any number of tape players. Comes cooked (clips
// named by class CRC, through the tape clip factory) or as a blob (clips named
// by clip type); both forms carry the same content in different orders.
class Tape : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Tape, TemplateObj)

public:
    static constexpr u32 s_cookedSize = 168;
    // Caller flag of SerializeImpl: drop the inactive clips and the tracks
    // after reading.
    static constexpr u32 Flags_StripInactive = 0x10000;

    Tape() = default;
    // Destroys the clips with the tape.
    ~Tape() override;
    Tape(const Tape&) = delete;
    Tape& operator=(const Tape&) = delete;

    static IRTTIObject* CreateNewObjectStatic();
    // Constructs a default tape in the caller's memory; null for no memory.
    static IRTTIObject* CreatePlacementNewObjectStatic(void* buffer);
    IRTTIObject* CreateNewObject() const override { return CreateNewObjectStatic(); }

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // Takes the text of the template's file path as the tape's name.
    bool onTemplateLoaded(int keep) override;

    // Appends the blob form.
    virtual void serializeToBlob(Blob* blob) const;
    // Replaces the tape's content with the blob form at the front of the
    // blob. A short or damaged form, an unknown clip type or a count beyond
    // the bytes left fails the whole read: the tape is left without clips
    // and tracks and the blob's failure is sticky.
    virtual bool fillFromBlob(Blob* blob);

    // Earliest clip start (inactive clips included), never later than 0.
    s32 getStart() const;
    // Latest end of the active clips, never less than 1.
    s32 getDuration() const;
    TapeClock getTapeClock() const { return m_clock; }
    const String8& getName() const { return m_name; }
    u32 getClipCount() const { return m_clips.size(); }
    const IClip* getClip(u32 index) const { return m_clips[index]; }

    // A player with one clip player per clip, in clip order; the caller gives
    // it back through releasePlayer of this tape.
    TapePlayer* createPlayer(ITapeActorResolver& resolver) const;
    // Gives every clip player back to its clip, then deletes the player.
    void releasePlayer(TapePlayer* player) const;

    // The factory cooked clips are created from: the game interface's tape
    // clip factory while it lives (tools and tests publish their own). Null
    // when none is published; cooked tapes with clips then fail to load.
    static void setClipFactory(ObjectFactory* factory);
    static ObjectFactory* getClipFactory();

    String8 m_name;
    vector<IClip*> m_clips;
    vector<TapeTrack> m_tracks;
    TapeClock m_clock = TapeClock_Engine;

private:
    void destroyClips();
    void fillTracks(Blob* blob);
};

} // namespace QAN

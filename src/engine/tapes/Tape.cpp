/*
 * Builds a tape from cooked data or from a blob, writes the blob form, works out its time span and
 * makes the players that run it. The tape owns its clips through raw pointers, so each path that
 * drops them goes through one helper that tells block memory from heap memory. Cooked reading asks
 * a process-wide factory for clips, which must be published beforehand, while blob reading goes
 * through the clip type. A player works on the tape's own clips and has to be released before the
 * tape is destroyed or refilled.
 */
#include "engine/tapes/Tape.h"

#include "core/Blob.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/tapes/Clip.h"
#include "engine/tapes/ClipBlob.h"
#include "engine/tapes/ClipFactory.h"
#include "engine/tapes/ClipPlayer.h"
#include "engine/tapes/TapePlayer.h"

#include <atomic>

namespace QAN
{

namespace TapeForms
{
// Not owned here. The release store pairs with the acquire load, so a thread that sees the pointer
// also sees the factory's finished construction.
std::atomic<ObjectFactory*> s_clipFactory{nullptr};

// Least bytes of one clip in a blob: its type and the base clip values.
constexpr u32 MinClipBytes = 6 * ClipBlob::WordBytes;
// Least bytes of one track in a blob: id, empty name, flag, parent.
constexpr u32 MinTrackBytes = 3 * ClipBlob::WordBytes + ClipBlob::MinStringBytes;

// A clip made by the reader of a load-in-place stream lives in its block and
// only gets its destructor run; any other came from the heap.
void destroyClip(IClip* clip, bool inBlock)
{
    if (inBlock)
        clip->~IClip();
    else
        deleteCategory(clip);
}
} // namespace TapeForms

// ---------------------------------------------------------------- TapeTrack

QAN_IMPLEMENT_SERIALIZE(TapeTrack)

void TapeTrack::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    // Same field order as the blob form, but the group flag is a full s32 here and a bool there.
    QAN_SERIALIZE_MEMBER(m_id);
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_MEMBER(m_isGroup);
    QAN_SERIALIZE_MEMBER(m_parentGroup);
}

// ---------------------------------------------------------------- Tape

Tape::~Tape()
{
    destroyClips();
}

void Tape::destroyClips()
{
    // Null entries are skipped, and the list ends up empty, so a second call does nothing.
    for (IClip* clip : m_clips)
        if (clip)
            TapeForms::destroyClip(clip, isLoadedInPlace());
    m_clips.clear();
}

IRTTIObject* Tape::CreateNewObjectStatic()
{
    return new (MemoryId::mId_GameplayTemplate) Tape();
}

IRTTIObject* Tape::CreatePlacementNewObjectStatic(void* buffer)
{
    return buffer ? ::new (buffer) Tape() : nullptr;
}

void Tape::setClipFactory(ObjectFactory* factory)
{
    TapeForms::s_clipFactory.store(factory, std::memory_order_release);
}

ObjectFactory* Tape::getClipFactory()
{
    return TapeForms::s_clipFactory.load(std::memory_order_acquire);
}

QAN_IMPLEMENT_SERIALIZE(Tape)

void Tape::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    // Without a published clip factory the serializer's own (or the global)
    // factory is asked, which knows no clip class unless someone registered
    // them there: the first clip then fails the pass.
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_clips, getClipFactory());
    QAN_SERIALIZE_CONTAINER(m_tracks);
    // Runs only after a clean read, because the loop calls into each entry without a null check.
    if (serializer->isReading() && (flags & Flags_StripInactive) && !serializer->hasError())
    {
        // Walks from the back so that removeAt shifts only entries already visited.
        for (u32 i = m_clips.size(); i-- > 0;)
        {
            if (!m_clips[i]->isActive())
            {
                // Ownership is asked of the serializer's allocator for each clip: one inside its
                // block must not be handed to the heap.
                TapeForms::destroyClip(m_clips[i], serializer->m_allocator.owns(m_clips[i]));
                m_clips.removeAt(i);
            }
        }
        m_tracks.clear();
    }
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_TemplateOnly))
        QAN_SERIALIZE_MEMBER(m_clock);
    // The enum calls work on an int, so the clock goes through a local copy that is stored back
    // only when reading.
    int clock = m_clock;
    serializer->SerializeEnumBegin(nullptr, clock);
    if (serializer->m_properties & CSerializerObject::Property_DescribeEnums)
    {
        serializer->SerializeEnumVar(TapeClock_ConductorGameplay, nullptr);
        serializer->SerializeEnumVar(TapeClock_ConductorMenu, nullptr);
        serializer->SerializeEnumVar(TapeClock_Engine, nullptr);
    }
    serializer->SerializeEnumEnd();
    if (serializer->isReading())
        m_clock = TapeClock(clock);
}

bool Tape::onTemplateLoaded(int keep)
{
    m_name = getFile().toString8();
    return TemplateObj::onTemplateLoaded(keep);
}

// The order written here is what fillFromBlob and fillTracks consume: name, clock, clips, tracks.
// Each clip's type precedes its values, since the reader needs it to create the object before
// filling it.
void Tape::serializeToBlob(Blob* blob) const
{
    blob->addString8(blob->getSize(), m_name);
    blob->addInt32(blob->getSize(), m_clock);
    blob->addInt32(blob->getSize(), s32(m_clips.size()));
    for (const IClip* clip : m_clips)
    {
        blob->addInt32(blob->getSize(), s32(clip->getType()));
        clip->serializeToBlob(blob);
    }
    blob->addInt32(blob->getSize(), s32(m_tracks.size()));
    for (const TapeTrack& track : m_tracks)
    {
        blob->addUInt32(blob->getSize(), track.m_id);
        blob->addString8(blob->getSize(), track.m_name);
        blob->addBool(blob->getSize(), track.m_isGroup);
        blob->addUInt32(blob->getSize(), track.m_parentGroup);
    }
}

bool Tape::fillFromBlob(Blob* blob)
{
    // A tape placed in a load-in-place block is shared read-only data.
    if (isLoadedInPlace())
        return false;
    destroyClips();
    m_tracks.clear();
    blob->extractString8(m_name, 0);
    m_clock = TapeClock(blob->extractInt32(0));
    u32 count = 0;
    if (ClipBlob::takeCount(*blob, TapeForms::MinClipBytes, count))
    {
        m_clips.reserve(count);
        for (u32 i = 0; i < count && !blob->hasFailed(); ++i)
        {
            IClip* clip = ClipFactory::createFromBlob(blob);
            if (!clip)
                break;
            // Stored before it is filled, so that a clip whose values fail to read is still
            // destroyed by the cleanup below.
            m_clips.push_back(clip);
            clip->fillFromBlob(blob);
        }
        if (!blob->hasFailed())
            fillTracks(blob);
    }
    if (!blob->hasFailed())
        return true;
    destroyClips();
    m_tracks.clear();
    return false;
}

void Tape::fillTracks(Blob* blob)
{
    m_tracks.clear();
    const s32 count = blob->extractInt32(0);
    // A zero or negative count means no tracks and is not a failure.
    if (blob->hasFailed() || count < 1)
        return;
    // Multiplied in 64 bits so a huge count cannot wrap round and pass; checked before reserve, so
    // a damaged count cannot trigger a huge allocation.
    if (u64(u32(count)) * TapeForms::MinTrackBytes > blob->getBytesLeft())
    {
        ClipBlob::markFailed(*blob);
        return;
    }
    m_tracks.reserve(u32(count));
    for (s32 i = 0; i < count && !blob->hasFailed(); ++i)
    {
        TapeTrack& track = m_tracks.emplace_back();
        track.m_id = blob->extractUint32(0);
        blob->extractString8(track.m_name, 0);
        track.m_isGroup = blob->extractBool(0) ? 1 : 0;
        track.m_parentGroup = blob->extractUint32(0);
    }
}

s32 Tape::getStart() const
{
    // Starting from 0 gives the upper limit: clips starting at 20 and 40 yield 0, clips at -30 and
    // 20 yield -30.
    s32 start = 0;
    for (const IClip* clip : m_clips)
    {
        const s32 clipStart = static_cast<const Clip*>(clip)->m_startTime;
        if (clipStart < start)
            start = clipStart;
    }
    return start;
}

s32 Tape::getDuration() const
{
    // This is an end tick, not a length: a clip from -30 lasting 130 ticks gives 100, with the
    // start not subtracted.
    s64 duration = 1;
    for (const IClip* clip : m_clips)
    {
        if (!clip->isActive())
            continue;
        const Clip* c = static_cast<const Clip*>(clip);
        // In 64 bits: an infinite reference clip ends at the largest tick.
        const s64 end = s64(c->m_startTime) + s64(c->getDuration());
        if (end > duration)
            duration = end;
    }
    return duration > 0x7FFFFFFF ? 0x7FFFFFFF : s32(duration);
}

TapePlayer* Tape::createPlayer(ITapeActorResolver& resolver) const
{
    TapePlayer* player = new (MemoryId::mId_Sequence) TapePlayer(this);
    if (!player)
        return nullptr;
    for (const IClip* clip : m_clips)
    {
        ClipPlayer* clipPlayer = clip->createPlayer();
        // A clip may have no player, so the tape player can hold fewer clip players than the tape
        // has clips.
        if (!clipPlayer)
            continue;
        clipPlayer->setResolver(&resolver);
        player->registerClipPlayer(clipPlayer);
    }
    player->setActorNamespace(getFile().getBasenameWithoutExtension());
    return player;
}

void Tape::releasePlayer(TapePlayer* player) const
{
    if (!player)
        return;
    // Clip players go back to the clips that made them, so those clips must still exist. The list
    // is cleared before the delete so the tape player holds no pointers to players already given
    // back.
    for (ClipPlayer* clipPlayer : player->m_clipPlayers)
        if (clipPlayer && clipPlayer->getClip())
            clipPlayer->getClip()->destroyPlayer(clipPlayer);
    player->m_clipPlayers.clear();
    deleteCategory(player);
}

} // namespace QAN

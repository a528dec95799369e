#pragma once

#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/strings/StringID.h"
#include "engine/animation/AnimationSerialize.h"

namespace QAN
{

class AnimMarkerEvent;
class AnimSkeleton;

// Position, angle and scale key, quantised: value = raw × the track's
// maximum / 32768 (angles in radians).
struct AnimTrackBonePAS
{
    u16 m_frame = 0;
    s16 m_AngleLocal = 0;
    s16 m_PosLocalX = 0;
    s16 m_PosLocalY = 0;
    s16 m_ScaleX = 0;
    s16 m_ScaleY = 0;
    u32 m_easingType = 0;
};
static_assert(sizeof(AnimTrackBonePAS) == 16, "a key is one 16-byte record of the cooked block");

// Alpha and depth key; alpha is stored × 255.
struct AnimTrackBoneZAL
{
    u16 m_frame = 0;
    s16 m_Alpha = 0;
    f32 m_Zorder = 0.f;
};

// Where one bone's keys lie in the track's key arrays.
struct AnimTrackBonesList
{
    u16 m_trackPASIndex = 0;
    u16 m_trackPASSize = 0;
    u16 m_trackZALIndex = 0;
    u16 m_trackZALSize = 0;
};

struct TemplateRef
{
    StringID m_bankName;
    StringID m_patchName;
};

// Patch templates shown from a frame on.
struct AnimTrackBML
{
    f32 m_frame = 0.f;
    vector<TemplateRef> m_templateRefs;
};

// Polylines active from a frame on.
struct AnimTrackPolyline
{
    f32 m_frame = 0.f;
    vector<StringID> m_polylineRefs;
};

// The markers of one frame, owned by the track.
struct AnimTrackFrameEvents
{
    // Reading appends the markers it creates; false on an unknown type code
    // or damaged bytes (what was created stays for the owner to delete).
    bool serialize(ArchiveMemory& archive);

    f32 m_frame = 0.f;
    SafeArray<AnimMarkerEvent*> m_frameEvents;
};

struct AnimTrackFrameSoundEvents
{
    StringID m_name;
    f32 m_startRatio = 0.f;
    u32 m_parentBoneIndex = 0;
};

// The decoded position/angle/scale keys: owned by the track when stored
// plainly, installed and freed by the animation manager's key cache when the
// track keeps them compressed.
struct AnimTrackPASArray
{
    AnimTrackBonePAS* m_data = nullptr;
    u32 m_elemCount = 0;
    u32 m_capacity = 0;
};

// One 2D animation: per-bone key lists, per-frame patch, polyline, marker and
// sound lists, and the skeleton and patch banks it was made for. Cooked as
// version 35; see serialize for the layout.
class AnimTrack : public AnimationSerialize
{
public:
    static constexpr u32 Version = 35;
    static constexpr u32 PASRecordBytes = 16;
    // Tools may set it before cooking; the game never does.
    static CookCallback m_funcCookerTrack;

    AnimTrack();
    ~AnimTrack() override;

    bool serialize(ArchiveMemory& archive, int platformFlag) override;
    // Deletes the markers and the compressed block; keys and other lists stay.
    void clear() override;
    // Whether the skeleton file changed since the track was cooked.
    bool needRecook() override;

    f32 getDuration() const { return (m_endFrame + 1.f) * (1.f / 60.f); }

    // Appends the markers of the records in [from, to) to `eventList`,
    // animation markers only when `allEvents` is nonzero; answers how many.
    // The pointers are the track's own, read-only: a sender clones them.
    u32 GetEvents(f32 from, f32 to, SafeArray<const AnimMarkerEvent*>& eventList, int allEvents) const;
    // Frame of the first marker of that class with that name, or -1.
    f32 GetEventFrame(u32 classCRC, const StringID& name) const;

    // Keys installed now (plain tracks always; compressed ones while cached).
    u32 getPASKeyCount() const { return m_trackListPAS.m_elemCount; }
    bool isCompressed() const { return m_compressedTrackListPAS != nullptr; }

    StringID m_name;
    f32 m_endFrame = 0.f;
    AABB m_bounding;
    AABB m_scissor;
    u32 m_tags = 0;
    AnimSkeleton* m_dummySkeleton = nullptr;
    StringID m_skeletonPath;
    u64 m_skeletonFlushTime = 0;
    SafeArray<StringID> m_patchBankPathList;
    vector<AnimTrackBonesList> m_bonesList;
    AnimTrackPASArray m_trackListPAS;
    vector<AnimTrackBoneZAL> m_trackListZAL;
    f32 m_bonesMaxAngle = 0.f;
    f32 m_bonesMaxPos = 0.f;
    f32 m_bonesMaxScale = 0.f;
    vector<Vec2d> m_rootPos;
    vector<AnimTrackBML> m_bmlList;
    vector<AnimTrackPolyline> m_polylineList;
    vector<AnimTrackFrameEvents> m_eventList;
    vector<AnimTrackFrameSoundEvents> m_soundList;
    u8* m_compressedTrackListPAS = nullptr;
    u32 m_trackListPASSize = 0;
    u32 m_trackListPASCompressedSize = 0;
    // The compressed keys did not decode: the track stays keyless (rest pose)
    // and is not tried again.
    bool m_keyDecodeFailed = false;

private:
    // Everything back to the constructed state.
    void reset();
    void freePlainKeys();
    bool serializeBody(ArchiveMemory& archive);
    bool serializeKeys(ArchiveMemory& archive);
    bool serializeReferences(ArchiveMemory& archive);
    bool bonesInsideKeys() const;
};

} // namespace QAN

#pragma once

#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/SafeArray.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/strings/StringID.h"
#include "engine/animation/AnimBoneDyn.h"
#include "engine/animation/AnimationSerialize.h"
#include "engine/animation/Easing.h"

namespace QAN
{

class AnimInfo;
class AnimMarkerEvent;
struct AnimPatch;
class AnimSkeleton;
class SubAnimSet;
struct AnimPatchZTexture;
struct GFX_MATERIAL;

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
    // Marks (1) the templates of the record that touch a bone the mask
    // marks; nothing for an empty mask.
    void setComputeTab(const SubAnimSet* _subAnimSet, const SafeArray<char>& bonesUsed,
                       SafeArray<char>& _templateUsed) const;
    // Appends the patches of the used templates (all for an empty mask) and
    // answers the list's size.
    u32 getCurrentPatchs(const SubAnimSet* _subAnimSet, const SafeArray<char>& _templateUsed,
                         SafeArray<AnimPatchZTexture>& _patchList) const;
    // Places the patch points of the record's templates from the current
    // bones of the object.
    void dynamicBonesToTemplate(AnimInfo* _animInfo) const;

    f32 m_frame = 0.f;
    vector<TemplateRef> m_templateRefs;
};

// A patch to draw and its material, in a list built for drawing.
struct AnimPatchZTexture
{
    AnimPatch* m_patch = nullptr;
    const GFX_MATERIAL* m_material = nullptr;
    f32 m_z = 0.f;
};

// One bone's values sampled from a track at a frame.
struct AnimTrackBone
{
    f32 m_frame = 0.f;
    Vec2d m_PosLocal = Vec2d(0.f, 0.f);
    f32 m_AngleLocal = 0.f;
    Vec2d m_Scale = Vec2d(1.f, 1.f);
    f32 m_Zorder = 0.f;
    f32 m_Alpha = 0.f;
    Easing::Type m_easingType = Easing::Linear;
};

// A decoded position/angle/scale key held in a bone's cache; a negative
// frame marks an empty entry.
struct AnimTrackBonePASCut
{
    f32 m_frame = -1.f;
    f32 m_AngleLocal = 0.f;
    Vec2d m_PosLocal = Vec2d(0.f, 0.f);
    Vec2d m_Scale = Vec2d(1.f, 1.f);
    // The key's index in the track's key array, the next search's hint.
    u32 OriginalTrackIndex = 0;
    Easing::Type m_easingType = Easing::Linear;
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

    // Frames are sampled inside this range.
    static constexpr f32 MaxFrame = 65535.f;

    // Adds the track's values at frame `index`, weighted by `percent`, to the
    // bones: three cache entries per bone (`cache`), only the bones the mask
    // marks when one is given, the minimal-update bones only when
    // `minimalBonesUpdate` is set. Only the main frame info adds depth and
    // decides the scale signs.
    void ComputeAnimFrame(AnimSkeleton* _skeleton, SafeArray<AnimBoneDyn>* _dyn, SafeArray<AnimTrackBonePASCut>& cache,
                          f32 index, f32 percent, int isMain, const SafeArray<char>* _templateUsed,
                          int minimalBonesUpdate);
    // One bone's values at frame `index` through its three cache entries;
    // false, `track` untouched, for a bone without keys.
    bool fillTrackAtIndex(AnimTrackBone& track, AnimTrackBonePASCut* cache, const AnimTrackBonesList& animBoneLst,
                          f32 index);
    // The record in force at the frame (rounded), or null before the first.
    const AnimTrackBML* GetAnimBMLFrame(f32 frame) const;
    const AnimTrackPolyline* GetAnimPolylineFrame(f32 frame) const;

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
    // The key decoded into a cache entry.
    void decodeKey(u32 keyIndex, AnimTrackBonePASCut& out) const;
};

} // namespace QAN

#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/SafeArray.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/object/ObjectRef.h"
#include "core/strings/StringID.h"
#include "core/system/OSMutex.h"
#include "engine/animation/AMVInfo.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "platform/digest/StateDigest.h"

namespace QAN
{

class AnimPatchBankResource;
class AnimSkeletonResource;
class AnimTrack;
class AnimTrackResource;
class Platform;
class View;
struct Patch32Data;

// One synchronisation an animated object asked for during the frame.
struct AnimData
{
    enum ProcessType : u32
    {
        anim_synchronize = 0,
    };

    ProcessType m_type = anim_synchronize;
    ObjectRef m_actor;
    void* m_data = nullptr;
};

// A compressed track whose keys are decoded, and the frame it was last used.
struct CachedAnim
{
    AnimTrack* m_track = nullptr;
    u32 m_frameCounter = 0;
};

// The 2D animation service: the id-to-path map through which tracks name
// their skeleton and patch banks, the frame's synchronisation requests, the
// patch drawing's vertex staging, and the cache of decoded track keys (a
// compressed track keeps its keys decoded while it is used frame after frame
// and gives them back after a frame without use).
class AnimMeshVertex;
struct SingleAnimDataRuntime;

class AnimManager : public TemplateSingleton<AnimManager>
{
public:
    static constexpr int PatchVertexFormat = 5;
    static constexpr u32 PatchMaxVertices = 1500;

    AnimManager();
    ~AnimManager() override;

    // Track readers call these from the loader thread while the main thread
    // reads: the map is guarded by its own lock, and a path is handed out as
    // a copy so a later replacement cannot pull it from under the caller.
    void setPathStringID(const Path& path, const StringID& id);
    // The path stored for `id`, or the empty path.
    Path getPath(const StringID& id) const;

    // The track's keys available for this frame: decoded once and kept while
    // the track is used in consecutive frames. A block that does not decode
    // to exactly its stated size in whole keys leaves the track keyless.
    void UseTrack(AnimTrack* track);
    // A track going away (or being reloaded) leaves the cache; its decoded
    // keys are freed.
    void forgetTrack(AnimTrack* track);
    // Once a frame, after the game update: drains the synchronisation list,
    // frees the keys of tracks not used since the last call, counts the frame.
    void synchronize();

    // Loader thread: the resource's data object read from its cooked file
    // and stored in the resource; on failure the object is deleted, the
    // resource stays empty and the answer is false.
    bool loadAnimSkeleton(AnimSkeletonResource* res, const Path& path, const Platform& platform, int canLoadBin);
    bool loadAnimPatchBank(AnimPatchBankResource* res, const Path& path, int canLoadBin);
    bool loadAnimTrack(AnimTrackResource* res, const Path& path, int canLoadBin);
    // Installs the four animation resource classes as the resource loader's
    // creators of their types.
    static void registerResourceClasses();

    // One batch list of baked meshes: batches kept from frame to frame and
    // reused by position, the frame's first and count.
    struct AMVData
    {
        vector<AMVInfo> m_infoList;
        u32 m_begin = 0;
        u32 m_size = 0;
    };

    // The id of an equal material of the batch material list, added when new.
    u32 getAnimMeshVertexIdFromMaterial(const GFX_MATERIAL& material);
    // Queues a request: its instances join the first batch of the list (2D
    // or 3D) whose render data matches, or open one. The instances must live
    // until the frame's vertices are filled.
    void computeAnimMeshVertex(const AnimMeshVertex& mesh, const SingleAnimDataRuntime* begin,
                               const SingleAnimDataRuntime* end, const AMVRenderData& data,
                               const Transform3d& transform, f32, int is2D);
    // Fills every batch of both lists; at the end of the world's drawing.
    void fillAnimMeshVertex();
    // Empties both lists when they were drawn (or when forced).
    void animMeshVertexStart(int force);
    // Adds the batches whose view mask meets the view's: 3D ones to its main
    // list at their depth plus bias, 2D ones to its 2D lists.
    void AnimMeshVertexDraw(View& view);
    void AnimMeshVertexDraw2D(View& view);
    const AMVData& getAMVData(u32 is2D) const { return m_AMVData[is2D ? 1 : 0]; }

    u32 getFrameCounter() const { return m_frameCounter; }
    u32 getCachedTrackCount() const { return m_compressionCache.size(); }
    // Blocks decoded so far (a track kept in the cache decodes once).
    u32 getDecodeCount() const { return m_decodeCount; }
    // Baked-mesh batches queued this frame, both lists.
    u32 getBatchCount() const { return m_AMVData[0].m_size + m_AMVData[1].m_size; }
    Patch32Data* getPatchData() const { return m_PData; }

    Path m_recookingFileName;
    OSMutex m_csRecookingFileName;
    // Appended to by animated components during their update.
    SafeArray<AnimData> m_animSyncroList;

private:
    bool decodeKeys(AnimTrack& track);
    static void foldDigest(digest::Hasher& out, void* context);

    map<StringID, Path> m_idToPath;
    mutable OSMutex m_csIdToPath;
    Patch32Data* m_PData = nullptr;
    vector<CachedAnim> m_compressionCache;
    u32 m_frameCounter = 0;
    u32 m_decodeCount = 0;
    vector<GFX_MATERIAL> m_AMVMaterialList;
    AMVData m_AMVData[2];
    bool m_needReinit = false;
    // Requests queued since display start, in order.
    u32 m_AMVSequence = 0;
    digest::StreamId m_digestStream = digest::INVALID_STREAM;
};

} // namespace QAN

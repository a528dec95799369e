// Sub-animation sets over the demo character's files loaded through the
// resource manager: marker resolution into the shared entries, name lookup,
// texture banks of the instance and of the template, the bank check against
// the skeleton, the cursor's named marker copies; and the cooked forms of
// the set template and of its instance data, whole and damaged.

#include "AnimDemoFixture.h"
#include "DataCook.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerLoadInPlace.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/strings/String8.h"
#include "engine/animation/AnimInfo.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation/AnimSkeleton.h"
#include "engine/animation/AnimPatchBank.h"
#include "engine/animation/AnimPatchBankResource.h"
#include "engine/animation/AnimTrack.h"
#include "engine/animation/SubAnimFrameInfo.h"
#include "engine/animation/SubAnimSet.h"
#include "engine/display/material/GFX_MATERIAL.h"

#include <gtest/gtest.h>

using namespace QAN;

namespace
{

// Builds one sub-animation entry on a demo track. The markers are only names here; the start and
// stop times are filled in when the set resolves them against the loaded track.
SubAnim_Template setEntry(const char* name, const char* track, const char* start = nullptr, const char* stop = nullptr)
{
    SubAnim_Template e;
    e.m_friendlyName = StringID(name);
    e.m_animPath = Path((std::string("world/demo/") + track).c_str());
    // An invalid ID means no marker on that side, so the range begins at 0 or ends at the track's
    // duration.
    e.m_markerStart = start ? StringID(start) : StringID::Invalid;
    e.m_markerStop = stop ? StringID(stop) : StringID::Invalid;
    return e;
}

// Builds one line of a package's track list. A track listed by the instance can be played under
// this name without an entry of its own, as "solo" shows below. The box keeps its default unless
// the test sets it.
AnimPathAABB listed(const char* name, const char* track)
{
    AnimPathAABB a;
    a.m_name = StringID(name);
    a.m_path = Path((std::string("world/demo/") + track).c_str());
    return a;
}

// Builds a texture bank entry. A null path leaves the patch bank path unset, which lets an
// instance name a bank without replacing the template's.
TextureBankPath bank(const char* id, const char* path)
{
    TextureBankPath b;
    b.m_id = StringID(id);
    if (path)
        b.m_patchBank = Path((std::string("world/demo/") + path).c_str());
    return b;
}

// The helpers are meant to run in the order bind, load, resolve: bind requests the files, load
// brings them in, and resolve needs the loaded tracks to turn marker names into times.
class SubAnimSetTest : public QANTest::AnimDemoFixture
{
protected:
    void load()
    {
        LogSilencer quiet;
        m_container.loadResources();
        frames();
    }
    // Requests the template's files and binds a set to it, as an actor's
    // loading does.
    void bind(SubAnimSet_Template& tpl, SubAnimSet& set)
    {
        // The template requests its resources first; the set is then tied to it and linked to the
        // tracks, and last the instance's own entries and listed tracks are worked in.
        tpl.postSerialize(&m_container);
        set.setTemplate(&tpl);
        set.linkSubAnimToTrack(&m_container);
        set.processLocalAnim();
    }
    // Returns false while a needed track is not loaded and may be called again later. The error
    // text is dropped, so tests see only the result.
    bool resolve(SubAnimSet& set)
    {
        String8 error;
        return set.resolveMarkers(error, &m_container, nullptr);
    }
};

// The length of one frame in seconds. A marker on frame 9 starts at 9 / 60 = 0.15 s and ends at 10
// / 60, about 0.167 s.
const f32 Frame = 1.f / 60.f;

} // namespace

TEST_F(SubAnimSetTest, MarkersAndNamesResolveOverTheDemoCharacter)
{
    SubAnimSet_Template tpl;
    tpl.m_animResourcePackage.m_skeleton = Path("world/demo/character.skl");
    tpl.m_animResourcePackage.m_animPathAABB.push_back(listed("idle", "idle.anm"));
    tpl.m_animResourcePackage.m_animPathAABB[0].m_aabb = AABB(Vec2d(-1.f, -2.f), Vec2d(3.f, 4.f));
    // With the same marker at both ends the range is the marker's own frame: the start takes the
    // frame's beginning and the stop takes its end, 9 to 10 frames.
    tpl.m_subAnimList.push_back(setEntry("step", "idle.anm", "step", "step"));
    // Neither name is a marker of the track. This does not make the resolution fail; the entry
    // falls back to the whole track.
    tpl.m_subAnimList.push_back(setEntry("dup", "idle.anm", "absent", "absent"));
    tpl.m_subAnimList.push_back(setEntry("dup", "idle.anm"));
    SubAnimSet set;
    set.m_animResourcePackage.m_animPathAABB.push_back(listed("solo", "wave.anm"));
    set.m_animResourcePackage.m_animPathAABB.push_back(listed("step", "idle.anm"));
    bind(tpl, set);
    // Binding only requests the tracks, so there are no markers to resolve yet.
    EXPECT_FALSE(set.isResolveMarkersOk());
    load();
    ASSERT_TRUE(resolve(set));
    EXPECT_TRUE(set.isResolveMarkersOk());

    const struct
    {
        const char* name;
        int index;
        f32 start, stop;
    } rows[] = {
        {"step", 0, 9 * Frame, 10 * Frame}, // the marker is on frame 9
        {"solo", 3, 0.f, 30 * Frame},       // a listed track plays whole
        {"dup", 2, 0.f, 60 * Frame},        // the later of two entries
    };
    for (const auto& row : rows)
    {
        // The two "dup" entries give the later index, 2, and the listed track "solo" comes after
        // the template's three entries, at 3. The instance also lists a track named "step", yet
        // the lookup still gives the template's entry 0.
        EXPECT_EQ(set.getSubAnimIndex(StringID(row.name)), row.index) << row.name;
        const SubAnim* subAnim = set.getSubAnim(StringID(row.name));
        ASSERT_NE(subAnim, nullptr) << row.name;
        EXPECT_NEAR(subAnim->m_template->m_start, row.start, 1e-6f) << row.name;
        EXPECT_NEAR(subAnim->m_template->m_stop, row.stop, 1e-6f) << row.name;
        EXPECT_NE(subAnim->m_template->getTrack(), nullptr) << row.name;
    }
    // A missing stop marker ends at the duration; a missing start keeps 0.
    EXPECT_EQ(tpl.m_subAnimList[1].m_start, 0.f);
    EXPECT_NEAR(tpl.m_subAnimList[1].m_stop, 1.f, 1e-6f);
    EXPECT_EQ(set.getSubAnimIndex(StringID("nobody")), -1);
    EXPECT_EQ(set.getSubAnim(StringID("nobody")), nullptr);

    // The global box holds the listed boxes upside down.
    EXPECT_EQ(tpl.m_animResourcePackage.m_globalBoundingBox.getMin(), Vec2d(-1.f, -4.f));
    // Negating y turns the range -2 to 4 into -4 to 2, so the old maximum supplies the new minimum
    // and the two must change places. The x range stays -1 to 3.
    EXPECT_EQ(tpl.m_animResourcePackage.m_globalBoundingBox.getMax(), Vec2d(3.f, 2.f));
    String8 error;
    EXPECT_TRUE(set.checkTrackSkeleton(error));
    EXPECT_TRUE(set.allTracksOnResourcePackage(nullptr));
    EXPECT_FALSE(set.tracksUsesScissor());

    // A second actor of the template finds the entries resolved.
    SubAnimSet second;
    // Only the template is set, with no new loading or linking. The times and track IDs live in
    // the template's entries, which all its sets share, so the first set's work serves this one.
    second.setTemplate(&tpl);
    EXPECT_TRUE(resolve(second));

    // An entry on a track neither package lists.
    set.m_subAnimTemplateList.push_back(setEntry("extra", "turn3.anm"));
    // Must run again after the instance's list changes, so that the new entry becomes part of the
    // set before the package check looks at it.
    set.processLocalAnim();
    EXPECT_FALSE(set.allTracksOnResourcePackage(nullptr));
}

TEST_F(SubAnimSetTest, ResolutionStopsAtAnUnloadedTrackAndRetries)
{
    SubAnimSet_Template tpl;
    tpl.m_animResourcePackage.m_animPathAABB.push_back(listed("idle", "idle.anm"));
    tpl.m_subAnimList.push_back(setEntry("first", "idle.anm", nullptr, "step"));
    // The package does not list this track, so binding does not load it. It stands between two
    // entries on a loaded track to show where the resolution stops.
    tpl.m_subAnimList.push_back(setEntry("second", "wave.anm"));
    tpl.m_subAnimList.push_back(setEntry("third", "idle.anm"));
    SubAnimSet set;
    bind(tpl, set);
    load();
    EXPECT_FALSE(resolve(set));
    EXPECT_FALSE(set.isResolveMarkersOk());
    // The entry before the gap keeps its result although the whole pass failed: the marker on
    // frame 9 ends at frame 10.
    EXPECT_NEAR(tpl.m_subAnimList[0].m_stop, 10 * Frame, 1e-6f);
    EXPECT_FALSE(tpl.m_subAnimList[1].m_trackResID.isValid());
    // This entry's own track is loaded, but entries are taken in order and the pass ended at the
    // one before it.
    EXPECT_FALSE(tpl.m_subAnimList[2].m_trackResID.isValid());
    EXPECT_EQ(tpl.m_subAnimList[2].m_stop, 0.f);

    add(ResourceType_AnimTrack, "wave.anm");
    load();
    // The retry picks up the entries left over: with the second track present, both it and the
    // third get their whole range, 30 and 60 frames.
    EXPECT_TRUE(resolve(set));
    EXPECT_NEAR(tpl.m_subAnimList[1].m_stop, 30 * Frame, 1e-6f);
    EXPECT_NEAR(tpl.m_subAnimList[2].m_stop, 60 * Frame, 1e-6f);
    // Resolved values are kept: a second pass changes nothing.
    tpl.m_markerResolved = 0;
    // The flag above is cleared so that the pass visits the entries again instead of ending at
    // once. The hand-set 0.5 tells the cases apart: resolving the marker anew would put back 10 /
    // 60, about 0.167.
    tpl.m_subAnimList[0].m_stop = 0.5f;
    EXPECT_TRUE(resolve(set));
    EXPECT_EQ(tpl.m_subAnimList[0].m_stop, 0.5f);
}

// A bank is looked up by name over the instance and the template together. The test walks through
// that merge, the conditions for a template lookup, name swaps, the match with the skeleton and
// the building of patch points.
TEST_F(SubAnimSetTest, InstanceBanksHideTheTemplatesAndLookupsFollowSwaps)
{
    SubAnimSet_Template tpl;
    tpl.m_animResourcePackage.m_skeleton = Path("world/demo/character.skl");
    // The template's "char" names a file that is not there, so the lookup can only succeed if the
    // instance's bank of the same name replaces it.
    tpl.m_animResourcePackage.m_textureBank.push_back(bank("char", "missing.pbk"));
    tpl.m_animResourcePackage.m_textureBank.push_back(bank("other", "character.pbk"));
    BankIdChange swap;
    swap.m_name = StringID("costume");
    // The redirect goes from the first ID to the second: asking for "alias" gives "char" once the
    // swap is active.
    swap.m_idRedirect.push_back(IdRedirect{StringID("alias"), StringID("char")});
    tpl.m_bankIdChangeList.push_back(swap);
    SubAnimSet set;
    set.m_animResourcePackage.m_textureBank.push_back(bank("char", "character.pbk"));
    set.m_animResourcePackage.m_textureBank.push_back(bank("other", nullptr)); // hides nothing
    bind(tpl, set);
    load();

    // Four entries over two names merge into two banks. "char" comes from the instance, and
    // "other" from the template, since the instance's entry has no path.
    ASSERT_EQ(set.m_nameToBank.size(), 2u);
    for (const char* id : {"char", "other"})
    {
        const s32 at = set.m_nameToBank.find(StringID(id).getId());
        ASSERT_GE(at, 0) << id;
        EXPECT_EQ(set.m_nameToBank.getAt(u32(at)).m_patchBankResourceID.getResource()->getPath(),
                  Path("world/demo/character.pbk"))
            << id;
    }

    // A template is addressed by its bank first and its name within that bank second.
    const TemplateRef arm{StringID("char"), StringID("arm")};
    AnimTemplate* found = nullptr;
    // No first texture yet: the bank cannot draw, the lookup fails.
    EXPECT_FALSE(set.getAnimTemplate(arm, found));
    // Any loaded resource stands in for the texture here.
    GFX_MATERIAL* material = set.m_nameToBank.getAt(u32(set.m_nameToBank.find(StringID("char").getId()))).m_material;
    // The lookup requires the bank's material to have its first texture, so the slot must be
    // filled before the calls below can succeed.
    material->m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, tpl.m_animResourcePackage.m_skeletonResource);
    const GFX_MATERIAL* drawnWith = nullptr;
    ASSERT_TRUE(set.getAnimTemplateAndMaterial(arm, found, drawnWith));
    EXPECT_EQ(drawnWith, material);
    EXPECT_EQ(found->m_Patch.size(), 1u);
    // The bank can draw now, so this failure is due to the template name alone.
    EXPECT_FALSE(set.getAnimTemplate(TemplateRef{StringID("char"), StringID("tail")}, found));

    // A bank name reached through the active swap.
    const TemplateRef aliased{StringID("alias"), StringID("body")};
    EXPECT_FALSE(set.getAnimTemplate(aliased, found));
    // The list holds indices into the template's swaps, so 0 activates "costume". Having a swap in
    // the template is not enough, as the failed lookup above shows.
    set.m_currentBankIdChangeList.push_back(0);
    EXPECT_TRUE(set.getAnimTemplate(aliased, found));

    // An empty override while none is in force leaves the shaders alone.
    const GFXMaterialShader_Template* shader = material->getShaderTemplate();
    set.setMaterialShaderOverride(Path::EmptyPath);
    EXPECT_EQ(material->getShaderTemplate(), shader);

    // Matches the banks' bones with the set's skeleton and records the outcome twice: as one flag
    // on the set and as a flag on each template. The pointer checked below is the "body" template
    // from the last lookup, not "arm".
    EXPECT_TRUE(set.computePatchBankBoneInMainSkeleton());
    EXPECT_EQ(set.m_patchBankIsValid, 1u);
    EXPECT_EQ(found->m_computeBonesOK, 1);

    // A frame's template record: which templates a bone mask touches, their
    // patches, and their patch points placed from the bones.
    AnimTrackBML record;
    record.m_templateRefs.push_back(TemplateRef{StringID("char"), StringID("body")});
    record.m_templateRefs.push_back(TemplateRef{StringID("char"), StringID("arm")});
    record.m_templateRefs.push_back(TemplateRef{StringID("gone"), StringID("arm")});
    SafeArray<char> handOnly, used;
    // One flag per bone of the six-bone skeleton, with only the last one set.
    for (char c : {0, 0, 0, 0, 0, 1})
        handOnly.push_back(c);
    // Turns bone flags into one flag per template reference, in the record's order: body, arm and
    // the unknown bank. The body has no flagged bone, and a reference that cannot be found gets 0
    // instead of stopping the pass.
    record.setComputeTab(&set, handOnly, used);
    ASSERT_EQ(used.size(), 3u);
    EXPECT_EQ(used[0], 0);
    EXPECT_EQ(used[1], 1); // the arm template has the hand bone
    EXPECT_EQ(used[2], 0);
    SafeArray<AnimPatchZTexture> drawn;
    EXPECT_EQ(record.getCurrentPatchs(&set, used, drawn), 1u);
    EXPECT_EQ(drawn[0].m_material, material);
    // An empty table means no filter, not that nothing is used, so the body's patches are included
    // as well.
    EXPECT_EQ(record.getCurrentPatchs(&set, SafeArray<char>(), drawn), 3u);
    AnimInfo info;
    info.m_subAnimSet = &set;
    // The bone list must have a place for each bone before the rest pose is written into it, and
    // the pose must be there before patch points can be placed from it.
    info.m_frameDataList[0].m_bonesList.resize(6);
    set.getSkeleton()->SetTPause(&info.m_frameDataList[0].m_bonesList);
    record.dynamicBonesToTemplate(&info);
    // Points of all templates share one buffer, filled one template after the other, so the free
    // index is the running total: 4 + 4 = 8. The unknown bank takes no room.
    EXPECT_EQ(info.m_templateBufferFreeIndex, 8u); // four body points, four arm points
    EXPECT_NE(info.getTemplatePatchPointBuffer(found), nullptr);
    // A bank already matched with another skeleton.
    AnimPatchBank* patches =
        static_cast<AnimPatchBankResource*>(set.m_nameToBank.getAt(0).m_patchBankResourceID.getResource())->getOwnerData();
    // Both names lead to the same patch bank file, so slot 0 serves whichever name it holds. A
    // bank keeps the bone match of a single skeleton, so one matched elsewhere is refused and the
    // set's flag goes back to 0.
    patches->m_computedSkeletonID = StringID("elsewhere.skl");
    EXPECT_FALSE(set.computePatchBankBoneInMainSkeleton());
    EXPECT_EQ(set.m_patchBankIsValid, 0u);
    // Takes the skeleton out of the texture slot again before the set and the fixture are torn
    // down.
    material->m_texSet.setTextureResID(TEXSET_ID_DIFFUSE, ResourceID());
}

TEST_F(SubAnimSetTest, CursorCollectsNamedCopiesOfTheCrossedMarkers)
{
    SubAnimSet_Template tpl;
    tpl.m_animResourcePackage.m_animPathAABB.push_back(listed("idle", "idle.anm"));
    tpl.m_subAnimList.push_back(setEntry("breathe", "idle.anm"));
    SubAnimSet set;
    bind(tpl, set);
    load();
    ASSERT_TRUE(resolve(set));
    SubAnimFrameInfo cursor(&set);
    cursor.setSubAnimIndex(0, 0.f);
    // A null list moves the cursor without collecting markers, so only the next move fills the
    // list.
    cursor.setCurTime(40 * Frame, nullptr);
    SafeArray<AnimMarkerEvent*> events;
    AnimGameplayEvent earlier;
    // Stands for an event already collected from another animation. The cursor adds behind it and
    // must not give it this sub-animation's name.
    earlier.m_animFriendly = StringID("someone");
    events.push_back(&earlier);
    // Back from frame 40 to 10: frames 40 to 60, then 0 to 10.
    cursor.setCurTime(10 * Frame, &events);
    // The earlier event plus two crossed markers. They come in playing order, so "stop" from the
    // end of the range precedes "start" from the beginning after the wrap.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]->m_animFriendly, StringID("someone"));
    EXPECT_EQ(events[1]->m_Name, StringID("stop"));
    EXPECT_EQ(events[2]->m_Name, StringID("start"));
    const AnimTrack* track = tpl.m_subAnimList[0].getTrack();
    for (u32 i = 1; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i]->m_animFriendly, StringID("breathe"));
        EXPECT_FALSE(track->m_eventList[0].m_frameEvents[0] == events[i]);
        // The copies belong to the caller, who has to delete them. The loop begins at 1 because
        // the first event is a local variable and must not be deleted.
        deleteCategory(events[i]);
    }
    // The track's own event stays unnamed. Several sub-animations can play one track, so writing a
    // name into it would show up in the others' events.
    EXPECT_FALSE(track->m_eventList[0].m_frameEvents[0]->m_animFriendly.isValid());
}

TEST(SubAnimSet, GlobalSyncOffsetSkipsTinyChangesAndOptedOutEntries)
{
    SubAnimSet_Template tpl;
    tpl.m_subAnimList.resize(2);
    // This entry has opted out of the global offset and must stay at 0 through every row.
    tpl.m_subAnimList[1].m_allowSyncOffset = 0;
    SubAnimSet set;
    set.setTemplate(&tpl);
    const struct
    {
        f32 offset;
        f32 expected;
    } rows[] = {{0.5f, 0.5f}, {0.500005f, 0.5f}, {0.7f, 0.7f}, {0.699991f, 0.7f}};
    // The rows build on each other. 0.500005 is only 0.000005 above the offset in force and is
    // skipped; 0.699991 is 0.000009 below 0.7 and is skipped as well, so the size of the change
    // counts in both directions.
    for (const auto& row : rows)
    {
        set.setGlobalSyncOffset(row.offset);
        EXPECT_EQ(set.getSubAnimAt(0)->m_syncOffset, row.expected) << row.offset;
        EXPECT_EQ(set.getSubAnimAt(1)->m_syncOffset, 0.f) << row.offset;
    }
}

namespace
{

// Writes an object in one of the two cooked forms. Serialize is the same method that reads, which
// is why the object is taken by non-const reference even for writing.
template <typename T>
std::vector<u8> writeForm(T& object, bool sizeWords)
{
    ArchiveMemory archive;
    if (sizeWords)
    {
        CSerializerLoadInPlace writer;
        writer.Init(&archive, 0);
        object.Serialize(&writer, CSerializerObject::Flags_Template);
        // The writer is closed before the bytes are copied out, so the result is the finished
        // form.
        writer.close();
    }
    else
    {
        CSerializerObjectBinary writer;
        writer.Init(&archive, 0);
        object.Serialize(&writer, CSerializerObject::Flags_Template);
    }
    // Copies the bytes, because the archive and its buffer end with this function.
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// Reads onto the heap; the form with size words skips them (and the block
// size), which were counted for another memory layout.
template <typename T>
bool readForm(T& object, const u8* data, u32 size, bool sizeWords)
{
    ArchiveMemory in(data, size);
    CSerializerObjectBinary reader;
    // The property has to be set before the object is read; without it, each size word would be
    // taken for the next field and everything after it would be shifted.
    if (sizeWords)
        reader.m_properties |= CSerializerObject::Property_ObjectSizeWord;
    reader.Init(&in, 0);
    if (sizeWords)
    {
        // Consumes the leading block size so that the object starts at the right word. The value
        // itself is not needed when reading onto the heap.
        u32 block = 0;
        reader.Serialize(nullptr, block);
    }
    object.Serialize(&reader, CSerializerObject::Flags_Template);
    // Success needs both no error and no bytes left. The second condition catches a reader that
    // skips a field at the end, which would raise no error of its own.
    return !reader.hasError() && in.getBytesLeft() == 0;
}

// Fills the nested lists and a choice of fields with recognisable values, so that a field lost or
// read out of order shows up in the comparison after the round trip.
void fillTemplate(SubAnimSet_Template& tpl)
{
    tpl.m_subAnimList.push_back(setEntry("walk", "walk.anm", "go", "halt"));
    SubAnim_Template& e = tpl.m_subAnimList[0];
    e.m_playRate = 1.5f;
    e.m_loop = 1;
    e.m_sync = 1;
    e.m_syncEighthNote = 3;
    e.m_syncRatio = 0.5f;
    e.m_metronomeType = METRONOME_TYPE_GAMEPLAY;
    BankIdChange swap;
    swap.m_name = StringID("costume");
    swap.m_idRedirect.push_back(IdRedirect{StringID("a"), StringID("b")});
    tpl.m_bankIdChangeList.push_back(swap);
    TextureBankPath b = bank("char", "character.pbk");
    b.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(Path("world/demo/atlas.png"));
    b.m_matShaderTplPath = Path("world/demo/patch.msh");
    tpl.m_animResourcePackage.m_textureBank.push_back(b);
    tpl.m_animResourcePackage.m_animPathAABB.push_back(listed("walk", "walk.anm"));
    tpl.m_animResourcePackage.m_animPathAABB[0].m_aabb = AABB(Vec2d(-1.f, 0.f), Vec2d(1.f, 2.f));
    tpl.m_animResourcePackage.m_skeleton = Path("world/demo/character.skl");
    tpl.m_animResourcePackage.m_needPack = 1;
}

} // namespace

TEST(SubAnimSet, CookedFormsRoundTripAndRefuseDamage)
{
    SubAnimSet_Template source;
    fillTemplate(source);
    SubAnimSet instance;
    instance.m_subAnimTemplateList.push_back(setEntry("hop", "hop.anm"));
    instance.m_animResourcePackage.m_animPathAABB.push_back(listed("hop", "hop.anm"));
    // Lasts for the whole test, since the damaged reads below are expected to fail many times
    // over.
    LogSilencer quiet;
    for (bool sizeWords : {false, true})
    {
        const std::vector<u8> bytes = writeForm(source, sizeWords);
        SubAnimSet_Template back;
        // Reading must use the same form as writing, so the loop passes one flag to both.
        ASSERT_TRUE(readForm(back, bytes.data(), u32(bytes.size()), sizeWords)) << sizeWords;
        ASSERT_EQ(back.m_subAnimList.size(), 1u);
        const SubAnim_Template& e = back.m_subAnimList[0];
        EXPECT_EQ(e.m_friendlyName, StringID("walk"));
        EXPECT_EQ(e.m_animPath, Path("world/demo/walk.anm"));
        EXPECT_EQ(e.m_markerStop, StringID("halt"));
        EXPECT_EQ(e.m_playRate, 1.5f);
        EXPECT_EQ(e.m_syncEighthNote, 3u);
        EXPECT_EQ(e.m_metronomeType, METRONOME_TYPE_GAMEPLAY);
        ASSERT_EQ(back.m_bankIdChangeList.size(), 1u);
        EXPECT_EQ(back.m_bankIdChangeList[0].m_idRedirect[0].m_dst, StringID("b"));
        const AnimResourcePackage& p = back.m_animResourcePackage;
        ASSERT_EQ(p.m_textureBank.size(), 1u);
        EXPECT_EQ(p.m_textureBank[0].m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].get(), Path("world/demo/atlas.png"));
        EXPECT_EQ(p.m_textureBank[0].m_matShaderTplPath, Path("world/demo/patch.msh"));
        EXPECT_EQ(p.m_animPathAABB[0].m_aabb.getMax(), Vec2d(1.f, 2.f));
        EXPECT_EQ(p.m_skeleton, Path("world/demo/character.skl"));
        EXPECT_EQ(p.m_needPack, 1u);

        const std::vector<u8> instanceBytes = writeForm(instance, sizeWords);
        SubAnimSet instanceBack;
        ASSERT_TRUE(readForm(instanceBack, instanceBytes.data(), u32(instanceBytes.size()), sizeWords));
        ASSERT_EQ(instanceBack.m_subAnimTemplateList.size(), 1u);
        EXPECT_EQ(instanceBack.m_subAnimTemplateList[0].m_friendlyName, StringID("hop"));
        EXPECT_EQ(instanceBack.m_animResourcePackage.m_animPathAABB[0].m_path, Path("world/demo/hop.anm"));

        // Every truncation fails cleanly.
        for (u32 cut = 0; cut < bytes.size(); ++cut)
        {
            // A fresh object for each length, so nothing from an earlier read remains. The cuts
            // run from 0 to one byte short of the whole, the whole being the size that loaded
            // above.
            SubAnimSet_Template damaged;
            EXPECT_FALSE(readForm(damaged, bytes.data(), cut, sizeWords)) << cut;
        }
        for (u32 cut = 0; cut < instanceBytes.size(); ++cut)
        {
            SubAnimSet damaged;
            EXPECT_FALSE(readForm(damaged, instanceBytes.data(), cut, sizeWords)) << cut;
        }
        // A hostile count in place of every word fails cleanly too (or reads
        // something that fits in the bytes).
        for (u32 at = 0; at + 4 <= bytes.size(); at += 4)
        {
            std::vector<u8> hostile = bytes;
            // Four FF bytes make the largest 32-bit count, 4294967295, in either byte order.
            // Moving on by four bytes puts it in the place of each whole word in turn.
            hostile[at] = hostile[at + 1] = hostile[at + 2] = hostile[at + 3] = 0xFF;
            SubAnimSet_Template damaged;
            // The result is ignored on purpose: where the word was a plain value such as a float
            // or an ID, the damaged bytes may still read to the end.
            readForm(damaged, hostile.data(), u32(hostile.size()), sizeWords);
            // Each entry takes at least one byte, so a list longer than the file would mean that
            // the count was believed without checking it against the data.
            EXPECT_LE(damaged.m_subAnimList.size(), hostile.size());
        }
    }
}

// Cooks text descriptions in both forms, reads them with readForm and compares the fields, then
// checks that malformed lines are refused with a message.
TEST(SubAnimSet, DataCookReadsSetsFromText)
{
    // One statement per line: a keyword, its fixed arguments, then optional key=value settings.
    // The four box numbers are the minimum x and y and then the maximum, so the corner checked
    // below is (1, 2.5).
    const char* const templateSource = "skeleton world/demo/character.skl\n"
                                       "bank char world/demo/character.pbk texture=world/demo/atlas.png\n"
                                       "track idle world/demo/idle.anm box=-1,0,1,2.5\n"
                                       "anim step world/demo/idle.anm start=step stop=step rate=2 loop=1 metronome=2\n"
                                       "anim beat world/demo/idle.anm sync=1 eighths=3 syncRatio=0.5 syncOffset=0\n"
                                       "swap costume char alt\n"
                                       "pack 1 0 1\n";
    for (const QANTools::TemplateForm form : {QANTools::TemplateForm::Binary, QANTools::TemplateForm::LoadInPlace})
    {
        // The load-in-place form is the one with size words, so the form chosen for cooking also
        // decides how readForm must read.
        const bool sizeWords = form == QANTools::TemplateForm::LoadInPlace;
        std::vector<u8> bytes;
        std::string error;
        ASSERT_TRUE(QANTools::cookSubAnimSet(templateSource, form, false, bytes, error)) << error;
        SubAnimSet_Template tpl;
        ASSERT_TRUE(readForm(tpl, bytes.data(), u32(bytes.size()), sizeWords));
        ASSERT_EQ(tpl.m_subAnimList.size(), 2u);
        const SubAnim_Template& step = tpl.m_subAnimList[0];
        EXPECT_EQ(step.m_markerStart, StringID("step"));
        EXPECT_EQ(step.m_playRate, 2.f);
        EXPECT_EQ(step.m_loop, 1u);
        EXPECT_EQ(step.m_metronomeType, METRONOME_TYPE_GAMEPLAY);
        const SubAnim_Template& beat = tpl.m_subAnimList[1];
        EXPECT_EQ(beat.m_sync, 1u);
        EXPECT_EQ(beat.m_syncEighthNote, 3u);
        EXPECT_EQ(beat.m_syncRatio, 0.5f);
        // Writing syncOffset=0 does not set an offset of zero; it takes the entry out of the
        // global sync offset.
        EXPECT_EQ(beat.m_allowSyncOffset, 0u);
        EXPECT_EQ(tpl.m_bankIdChangeList[0].m_idRedirect[0].m_dst, StringID("alt"));
        const AnimResourcePackage& p = tpl.m_animResourcePackage;
        EXPECT_EQ(p.m_textureBank[0].m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].get(), Path("world/demo/atlas.png"));
        EXPECT_EQ(p.m_animPathAABB[0].m_aabb.getMax(), Vec2d(1.f, 2.5f));
        EXPECT_EQ(p.m_fromHd, 1u);

        // The flag is now true, which cooks instance data instead of a template. The byte vector
        // is used again and must be replaced, not extended, as readForm refuses bytes left over.
        ASSERT_TRUE(QANTools::cookSubAnimSet("track hop world/demo/wave.anm\nanim jump world/demo/wave.anm loop=1\n", form,
                                             true, bytes, error))
            << error;
        SubAnimSet instance;
        ASSERT_TRUE(readForm(instance, bytes.data(), u32(bytes.size()), sizeWords));
        EXPECT_EQ(instance.m_subAnimTemplateList[0].m_friendlyName, StringID("jump"));
        EXPECT_EQ(instance.m_animResourcePackage.m_animPathAABB[0].m_name, StringID("hop"));
    }
    // Each line breaks one rule: a missing path, an unknown key, a metronome or loop value out of
    // range, a box with three or five numbers, a swap or pack with too few arguments, and an
    // unknown keyword.
    for (const char* bad : {"anim step\n", "anim a b.anm speed=2\n", "anim a b.anm metronome=3\n", "anim a b.anm loop=2\n",
                            "track t t.anm box=1,2,3\n", "track t t.anm box=1,2,3,4,5\n", "swap s a\n", "pack 1 0\n",
                            "animation a b.anm\n"})
    {
        std::vector<u8> bytes;
        std::string error;
        EXPECT_FALSE(QANTools::cookSubAnimSet(bad, QANTools::TemplateForm::Binary, false, bytes, error)) << bad;
        // A refusal must also say why, so that whoever wrote the text can find the bad line.
        EXPECT_FALSE(error.empty()) << bad;
    }
    std::vector<u8> bytes;
    std::string error;
    // The line is well formed, and the template source above has one like it. It is refused
    // because bank swaps belong to the template, not to the instance data.
    EXPECT_FALSE(QANTools::cookSubAnimSet("swap s a b\n", QANTools::TemplateForm::Binary, true, bytes, error));
}

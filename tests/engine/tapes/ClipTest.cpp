// Clips: class identity and registration, the player each clip makes, the
// defaults, the id generator and the cooked size words.

#include "tests/engine/tapes/TapeTestSupport.h"

#include "core/Blob.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/tapes/ClipFactory.h"
#include "core/strings/StringID.h"
#include "engine/tapes/AllClips.h"
#include "engine/tapes/clipplayers/MaterialGraphicUVScaleClipPlayer.h"
#include "engine/tapes/clipplayers/PivotClipPlayer.h"
#include "engine/tapes/clipplayers/ScaleClipPlayer.h"
#include "engine/tapes/clipplayers/SpawnActorClipPlayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// Hashes a class name the way the class CRCs are made, which lets the tables below hold readable
// names.
u32 crcOf(const std::string& name)
{
    return StringID(name.c_str()).getId();
}

// One expected class. An empty base list also says that the clip is no ClipWithActor, and the test
// derives the expected kind of player from that, so a row for a clip with actors must name its
// bases.
struct ClassRow
{
    const char* name;
    ClipType type;
    // Bases the class answers for besides itself, Clip and IClip.
    std::vector<const char*> bases;
};

// The 24 registered classes in their registration order.
const std::vector<ClassRow>& registeredClasses()
{
    // Row i is compared with registration slot i, so a new class belongs at the position where it
    // is registered. Types are not unique: ScaleClip derives from SizeClip and reports the same
    // ClipType::Size.
    static const std::vector<ClassRow> rows = {
        {"AlphaClip", ClipType::Alpha, {"ClipWithActor"}},
        {"AnimationClip", ClipType::Animation, {"ClipWithActor"}},
        {"ColorClip", ClipType::Color, {"ClipWithActor"}},
        {"FXClip", ClipType::Fx, {"FXBaseClip", "ClipWithActor"}},
        {"GameplayEventClip", ClipType::GameplayEvent, {"ClipWithActor"}},
        {"MaterialGraphicDiffuseAlphaClip", ClipType::MaterialGraphicDiffuseAlpha, {"MaterialGraphicClip", "ClipWithActor"}},
        {"MaterialGraphicDiffuseColorClip", ClipType::MaterialGraphicDiffuseColor, {"MaterialGraphicClip", "ClipWithActor"}},
        {"MaterialGraphicEnableLayerClip", ClipType::MaterialGraphicEnableLayer, {"MaterialGraphicClip", "ClipWithActor"}},
        {"MaterialGraphicUVAnimRotationClip", ClipType::MaterialGraphicUVAnimRotation, {"MaterialGraphicClip", "ClipWithActor"}},
        {"MaterialGraphicUVRotationClip", ClipType::MaterialGraphicUVRotation, {"MaterialGraphicClip", "ClipWithActor"}},
        {"MaterialGraphicUVScaleClip", ClipType::MaterialGraphicUVScale, {"MaterialGraphicClip", "ClipWithActor"}},
        {"MaterialGraphicUVScrollClip", ClipType::MaterialGraphicUVScroll, {"MaterialGraphicClip", "ClipWithActor"}},
        {"MaterialGraphicUVTranslationClip", ClipType::MaterialGraphicUVTranslation, {"MaterialGraphicClip", "ClipWithActor"}},
        {"PivotClip", ClipType::Pivot, {"ClipWithActor"}},
        {"RotationClip", ClipType::Rotation, {"ClipWithActor"}},
        {"ScaleClip", ClipType::Size, {"SizeClip", "ClipWithActor"}},
        {"ProportionClip", ClipType::Proportion, {"ClipWithActor"}},
        {"SizeClip", ClipType::Size, {"ClipWithActor"}},
        {"SoundSetClip", ClipType::SoundSet, {"ClipWithActor"}},
        {"SpawnActorClip", ClipType::SpawnActor, {}},
        {"TapeLauncherClip", ClipType::TapeLauncher, {"ClipWithActor"}},
        {"TapeReferenceClip", ClipType::TapeReference, {}},
        {"TextClip", ClipType::Text, {"ClipWithActor"}},
        {"TranslationClip", ClipType::Translation, {"ClipWithActor"}},
    };
    return rows;
}

// True for the clip's own class and for its bases, whereas GetObjectClassCRC gives the exact class
// alone.
bool answersFor(const IClip& clip, const char* name)
{
    return clip.IsClassCRC(crcOf(name));
}

} // namespace

TEST(Clip, RegisteredClassesIdentityTypeAndPlayer)
{
    // Fixed numbers, unlike the checks below that hash the name at run time. A change to the hash
    // itself would move both sides of those checks together and be noticed just here.
    EXPECT_EQ(AlphaClip::GetClassCRCStatic(), 0x8607D582u);
    EXPECT_EQ(IClip::GetClassCRCStatic(), 0xF2B02773u);
    ObjectFactory factory("tapeClips");
    registerTapeClips(factory);
    const auto& rows = registeredClasses();
    // Has to stop the test on a mismatch, because the loop uses the row index on the factory's
    // list as well.
    ASSERT_EQ(factory.getRegisteredCount(), rows.size());
    // Bases that some clips have and others lack. Each row is checked against all four, so a base
    // answered for by mistake fails just like a missing one.
    const std::vector<const char*> withActorOnly = {"ClipWithActor", "MaterialGraphicClip", "FXBaseClip", "SizeClip"};
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const ClassRow& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(factory.m_objectsRegistered[i].m_crc, crcOf(row.name)) << "registration order";
        IClip* clip = factory.CreateObject<IClip>(crcOf(row.name));
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->GetObjectClassCRC(), crcOf(row.name));
        EXPECT_EQ(clip->getType(), row.type);
        EXPECT_TRUE(answersFor(*clip, "IClip"));
        EXPECT_TRUE(answersFor(*clip, "Clip"));
        EXPECT_FALSE(answersFor(*clip, "Tape"));
        for (const char* base : withActorOnly)
        {
            // A class also answers for itself. The SizeClip row lists just "ClipWithActor", yet
            // "SizeClip" is expected too because it equals the row's name; the other two
            // candidates stay false.
            bool expected = std::string(row.name) == base;
            for (const char* b : row.bases)
                expected |= std::string(b) == base;
            EXPECT_EQ(answersFor(*clip, base), expected) << base;
        }
        // The static test answers as the object does.
        EXPECT_TRUE(factory.m_objectsRegistered[i].IsClass(crcOf("IClip")));
        EXPECT_FALSE(factory.m_objectsRegistered[i].IsClass(crcOf("ClipPlayer")));

        ClipPlayer* player = clip->createPlayer();
        ASSERT_NE(player, nullptr);
        // A player's class name is the clip's name with "Player" added, so "ScaleClip" must make a
        // "ScaleClipPlayer". A new pair of classes has to keep to this naming.
        EXPECT_EQ(player->GetObjectClassCRC(), crcOf(std::string(row.name) + "Player"));
        EXPECT_EQ(player->getClip(), clip);
        // Clips with actors get players with actors. The two rows without bases, SpawnActorClip
        // and TapeReferenceClip, must get players that are not.
        EXPECT_EQ(player->IsClassCRC(crcOf("ClipPlayerWithActor")), !row.bases.empty());
        // The player goes back to the clip that made it, while that clip still exists.
        clip->destroyPlayer(player);

        // Called through the interface, this must give an object of the same concrete class. It is
        // a separate object and is deleted on its own.
        IRTTIObject* copy = clip->CreateNewObject();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetObjectClassCRC(), clip->GetObjectClassCRC());
        deleteCategory(copy);
        deleteCategory(clip);
    }
}

// These four can be constructed, but they report ClipType::Invalid and createPlayer returns null,
// so code that walks clips of any class has to allow for a null player.
TEST(Clip, AbstractBasesHaveNoTypeNorPlayer)
{
    Clip clip;
    ClipWithActor withActor;
    MaterialGraphicClip material;
    FXBaseClip fx;
    for (IClip* c : std::vector<IClip*>{&clip, &withActor, &material, &fx})
    {
        SCOPED_TRACE(c->GetObjectClassCRC());
        EXPECT_EQ(c->getType(), ClipType::Invalid);
        EXPECT_EQ(c->createPlayer(), nullptr);
    }
    EXPECT_EQ(IClip::IsClassCRCStatic(IClip::GetClassCRCStatic()), true);
    // The class test looks towards the bases and not towards derived classes: IClip does not
    // answer for Clip.
    EXPECT_EQ(IClip::IsClassCRCStatic(Clip::GetClassCRCStatic()), false);
    alignas(16) unsigned char memory[sizeof(AlphaClip)];
    // Null memory gives null back instead of constructing there.
    EXPECT_EQ(AlphaClip::CreatePlacementNewObjectStatic(nullptr), nullptr);
    IRTTIObject* placed = AlphaClip::CreatePlacementNewObjectStatic(memory);
    ASSERT_EQ(static_cast<void*>(placed), static_cast<void*>(memory));
    // The clip lives in the stack buffer, so its destructor is called by hand and nothing is
    // freed.
    static_cast<AlphaClip*>(placed)->~AlphaClip();
}

TEST(Clip, PlayerClassIdentity)
{
    // Player CRCs pinned as fixed numbers, as for the clips above.
    EXPECT_EQ(ClipPlayer::GetClassCRCStatic(), 0x0D53DBA7u);
    EXPECT_EQ(PivotClipPlayer::GetClassCRCStatic(), 0xB6CE9669u);
    EXPECT_EQ(ScaleClipPlayer::GetClassCRCStatic(), 0x77BA0589u);
    ScaleClipPlayer scale;
    // The whole chain of a scale player, from its own class through the size player down to
    // ClipPlayer.
    for (const char* base : {"ScaleClipPlayer", "SizeClipPlayer", "ClipPlayerWithActor", "ClipPlayer"})
        EXPECT_TRUE(scale.IsClassCRC(crcOf(base))) << base;
    EXPECT_FALSE(scale.IsClassCRC(crcOf("MaterialGraphicClipPlayer")));
    MaterialGraphicUVScaleClipPlayer uv;
    EXPECT_TRUE(uv.IsClassCRC(crcOf("MaterialGraphicClipPlayer")));
    SpawnActorClipPlayer spawn;
    EXPECT_FALSE(spawn.IsClassCRC(crcOf("ClipPlayerWithActor")));
    // A player made by its class alone plays no clip.
    IRTTIObject* fresh = scale.CreateNewObject();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetObjectClassCRC(), ScaleClipPlayer::GetClassCRCStatic());
    EXPECT_EQ(static_cast<ClipPlayer*>(fresh)->getClip(), nullptr);
    deleteCategory(fresh);
}

TEST(Clip, DefaultsAndIdGenerator)
{
    // The id generator is shared by all clips and moves on with each one made. Without the reset
    // the ids would depend on the tests that ran before.
    Clip::resetClipIdGenerator();
    // A second generator from the same seed predicts the ids, one draw per clip. No other clip may
    // be constructed between the reset and the two below.
    Seeder expected(Clip::ClipIdSeed);
    Clip first;
    Clip second;
    EXPECT_EQ(first.m_id, expected.GetU32());
    EXPECT_EQ(second.m_id, expected.GetU32()) << "the second id is the generator's next value";
    // The step between ids, in 32 bits with wrap-around. After an id of 1 the next would be
    // 1664525 + 1013904223 = 1015568748.
    EXPECT_EQ(second.m_id, first.m_id * 1664525u + 1013904223u);
    EXPECT_TRUE(first.isActive());
    EXPECT_EQ(first.m_startTime, 0);
    EXPECT_EQ(first.getDuration(), 0);
    EXPECT_EQ(first.m_trackId, 0u);

    MaterialGraphicEnableLayerClip enable;
    // Several defaults from here on are not zero: the layer is enabled, the anchor is 1, an
    // animation loops at rate 1, and a sound stops at its end. Clearing a clip to zero is
    // therefore not the same as making a new one.
    EXPECT_EQ(enable.m_layerEnabled, 1);
    EXPECT_EQ(enable.m_layerIdx, 0u);
    PivotClip pivot;
    EXPECT_EQ(pivot.m_selectedAnchor, 1);
    EXPECT_TRUE(pivot.m_pivot_curve_x.m_keys.empty() && pivot.m_pivot_curve_y.m_keys.empty());
    AnimationClip anim;
    EXPECT_FALSE(anim.m_animName.isValid());
    EXPECT_EQ(anim.m_loop, 1);
    EXPECT_EQ(anim.m_playRate, 1.0f);
    EXPECT_EQ(anim.m_startFrame, 0);
    SoundSetClip sound;
    EXPECT_EQ(sound.m_wantedSoundChannel, 0);
    EXPECT_EQ(sound.m_stopsOnEnd, 1);
    FXClip fx;
    EXPECT_EQ(fx.m_killParticlesOnEnd, 0);
    TapeLauncherClip launcher;
    EXPECT_EQ(launcher.m_action, TapeLauncherAction::TapeLauncherAction_Play);
    EXPECT_EQ(launcher.m_tapeLabel.getLen(), 0u);
}

// Under an infinite loop the stored duration is ignored and the result is 2147483647 less the
// distance of the start from 0. Starts of -48 and 48 thus give the same value. INT32_MIN lies
// 2147483648 from 0, which leaves -1. With the other loop types the stored duration comes back as
// it is.
TEST(Clip, ReferenceClipDurationUnderInfiniteLoop)
{
    struct Case
    {
        LoopingType loop;
        s32 start;
        s32 stored;
        s32 expected;
    };
    const Case cases[] = {
        {LoopingType::LoopingType_Infinite, 0, 10, 2147483647},
        {LoopingType::LoopingType_Infinite, -48, 10, 2147483647 - 48},
        {LoopingType::LoopingType_Infinite, 48, 10, 2147483647 - 48},
        {LoopingType::LoopingType_Infinite, INT32_MIN, 10, -1},
        {LoopingType::LoopingType_Loop, 48, 10, 10},
        {LoopingType::LoopingType_Off, 0, 7, 7},
    };
    for (const Case& c : cases)
    {
        TapeReferenceClip clip;
        clip.m_loop = c.loop;
        clip.m_startTime = c.start;
        clip.m_duration = c.stored;
        EXPECT_EQ(clip.getDuration(), c.expected) << int(c.loop) << " at " << c.start;
        // The long duration is worked out on each call and never written into the clip, so the
        // stored value stays what it was.
        EXPECT_EQ(clip.m_duration, c.stored);
    }
}

TEST(Clip, DefaultAlphaClipCookedBytes)
{
    AlphaClip clip;
    // Replaces the generated id, which would otherwise vary with the number of clips made before.
    clip.m_id = 0x01020304;
    // Size word 64, id, track 0, active 1, start 0, duration 0, no paths, then
    // the curve: size word 20, no keys.
    EXPECT_EQ(TapeTest::hex(TapeTest::cookObject(clip, true)),
              "00000040 01020304 00000000 00000001 00000000 00000000 00000000 00000014 00000000");
    // Without size words both of them go, the clip's and the curve's, and seven words are left in
    // the same order.
    EXPECT_EQ(TapeTest::hex(TapeTest::cookObject(clip, false)),
              "01020304 00000000 00000001 00000000 00000000 00000000 00000000");
}

namespace
{

// Writes the blob as hex digits without separators, so expected texts can be joined from pieces.
std::string blobHex(const IClip& clip)
{
    Blob blob;
    clip.serializeToBlob(&blob);
    std::string s;
    char buf[4];
    for (u32 i = 0; i < blob.getSize(); ++i)
    {
        // The cast keeps each byte within 0 to 255, hence two digits, and the buffer of four has
        // room for them and the terminator.
        std::snprintf(buf, sizeof buf, "%02X", u8(blob.getData()[i]));
        s += buf;
    }
    return s;
}

} // namespace

TEST(Clip, FormsWhoseOrdersDiffer)
{
    // Base values in the blob: id, track, start, duration, then the active
    // flag (third when cooked).
    const std::string base = "0701000000" "0700000000" "06F4FFFFFF" "0618000000" "0B00000000";
    SpawnActorClip spawn;
    spawn.m_id = 1;
    spawn.m_startTime = -12;
    spawn.m_duration = 24;
    spawn.m_isActive = 0;
    spawn.m_friendlyName = String8("f");
    spawn.m_parentPath.fromString(String8("p"));
    spawn.m_spawnPosition.set(1.0f, 0.0f, 0.0f);
    // No path count; the parent comes before the position.
    EXPECT_EQ(blobHex(spawn), base + "110700000000" "1007020000006600" "1007020000007000" "0E0000803F"
                                     "0E00000000" "0E00000000");

    MaterialGraphicUVScrollClip scroll;
    scroll.m_id = 1;
    scroll.m_startTime = -12;
    scroll.m_duration = 24;
    scroll.m_isActive = 0;
    // Two different non-zero ids, so the output shows both their place and their order. The curves
    // stay empty and add nothing but their zero counts.
    scroll.m_layerIdx = 2;
    scroll.m_uvModifierIdx = 3;
    // Blob: path count, both curves' key counts, then the layer ids.
    EXPECT_EQ(blobHex(scroll), base + "0600000000" "0600000000" "0600000000" "0602000000" "0603000000");
    // Cooked: the layer ids before the curves.
    EXPECT_EQ(TapeTest::hex(TapeTest::cookObject(scroll, false)),
              "00000001 00000000 00000000 FFFFFFF4 00000018 00000000 00000002 00000003 00000000 00000000");

    MaterialGraphicEnableLayerClip enable;
    enable.m_id = 1;
    enable.m_startTime = -12;
    enable.m_duration = 24;
    enable.m_isActive = 0;
    // The modifier index stays 0 and the enable flag keeps its default of 1, so the last three
    // cooked words read 4, 0, 1.
    enable.m_layerIdx = 4;
    // The enable flag after the layer ids in both forms.
    EXPECT_EQ(blobHex(enable), base + "0600000000" "0604000000" "0600000000" "0B01000000");
    EXPECT_EQ(TapeTest::hex(TapeTest::cookObject(enable, false)),
              "00000001 00000000 00000000 FFFFFFF4 00000018 00000000 00000004 00000000 00000001");
}

// The camera lobby on bare actors of one scene: the coach offsets and slot
// data as cooked, the lobby toy's leaving rules, the silhouette's feed, the
// hover button, and the lobby page's layout, cut-outs, slot joins, coach
// pictures and events, with the game manager's players and song set by the
// test.

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/components/UI/Kinect/QK_KinectMenuWidgets.h"
#include "QK/gameplay/components/UI/QK_UIPage_KinectLobby.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "QK/gameplay/components/kinectlobby/QK_KinectLobbyComponents.h"
#include "adapters/Adapter_Kinect_fake/KinectAdapter_fake.h"
#include "core/archive/ArchiveMemory.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/actors/Bind.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/display/Texture.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "engine/display/TextureGFXAdapter.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "GameplayMessagesSupport.h"
#include "SceneActorsSupport.h"
#include "SongCatalogueSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace QK_KinectLobbyTestImpl
{
using namespace QAN;

// ---------------------------------------------------------------- cooked components

TEST(KinectLobbyParts, AnOffsetIsTheValueOfTheThreeNamesRunTogether)
{
    // Offsets are stored as text, two numbers parted by a blank, under a key made of the three
    // names joined with nothing between them.
    QK_KL_CoachOffsets offsets;
    offsets.m_offsetMappings[String8("SongSolo0")] = String8("12.5 -3");
    offsets.m_offsetMappings[String8("SongSolo1")] = String8("7");
    offsets.m_offsetMappings[String8("SongSolo2")] = String8("");
    offsets.m_offsetMappings[String8("SongDuo1")] = String8("-0.25 0.125 9");
    // b and c are the second and third name parts; the first is "Song" throughout. x and y are
    // what the output must hold after the call, also when nothing is found.
    const struct
    {
        const char *b, *c;
        bool found;
        f32 x, y;
    } cases[] = {
            {"Solo", "0", true, 12.5f, -3.0f},
            {"Solo", "1", true, 0.0f, 0.0f},   // no blank: found, but no numbers
            {"Solo", "2", false, 0.0f, 0.0f},  // an empty value is no value
            {"Solo", "3", false, 0.0f, 0.0f},  // missing key
            {"Duo", "1", true, -0.25f, 0.125f}, // split at the first blank
            {"Sol", "o0", true, 12.5f, -3.0f},  // plain concatenation
    };
    for (const auto& c : cases)
    {
        // Starts at 99 so that an expected 0 proves the call wrote the output. A lookup that fails
        // must still reset it, and must not leave the caller's old numbers in place.
        Vec2d out(99.0f, 99.0f);
        EXPECT_EQ(offsets.getOffset(String8("Song"), String8(c.b), String8(c.c), out), c.found) << c.b << c.c;
        EXPECT_FLOAT_EQ(out.m_x, c.x) << c.b << c.c;
        EXPECT_FLOAT_EQ(out.m_y, c.y) << c.b << c.c;
    }
}

// Serialises a component into a growing memory archive and returns a copy of the bytes, since the
// archive's own buffer ends with this function.
template <class C>
std::vector<u8> cook(C& component)
{
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    component.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// Takes the size apart from the buffer so that a caller can present a shortened record. Success
// needs both the reader and the archive to be without error, as running out of bytes may show in
// either.
template <class C>
bool readBack(const std::vector<u8>& bytes, size_t size, C& into)
{
    ArchiveMemory in(bytes.data(), u32(size));
    CSerializerObjectBinary reader;
    reader.Init(&in, 0);
    into.Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
    return !reader.hasError() && !in.hasError();
}

TEST(KinectLobbyParts, SlotDataReadsItsIdThenItsMapAndRefusesOtherSlots)
{
    // The first and last valid slots come back as written. The count itself and a negative value
    // lie just outside the range and come back as KL_Slot_NONE, while the read as a whole still
    // succeeds.
    const struct
    {
        EKinectLobby_Slots written, read;
    } cases[] = {{KL_Slot_P0, KL_Slot_P0}, {KL_Slot_P5, KL_Slot_P5}, {KL_Slot_Count, KL_Slot_NONE}, {EKinectLobby_Slots(-7), KL_Slot_NONE}};
    for (const auto& c : cases)
    {
        QK_KL_SlotDataComponent slot;
        slot.m_slotId = c.written;
        slot.m_texturePathMappings[String8("frame")] = String8("world/ui/kinect/frame.tga");
        slot.m_texturePathMappings[String8("back")] = String8("world/ui/kinect/back.tga");
        const std::vector<u8> bytes = cook(slot);
        QK_KL_SlotDataComponent read;
        ASSERT_TRUE(readBack(bytes, bytes.size(), read)) << int(c.written);
        EXPECT_EQ(read.m_slotId, c.read) << int(c.written);
        // The map follows the id in the record, so finding both entries after a refused id shows
        // that the id's bytes were consumed and the reading stayed in step.
        ASSERT_EQ(read.m_texturePathMappings.size(), 2u);
        EXPECT_EQ(read.m_texturePathMappings[String8("frame")], String8("world/ui/kinect/frame.tga"));
        // Dropping one byte cuts into the last thing written, which must fail the read instead of
        // giving a half-filled map.
        QK_KL_SlotDataComponent cut;
        EXPECT_FALSE(readBack(bytes, bytes.size() - 1, cut)) << "a cut record is refused";
    }
    // The offsets make the same round trip, then are checked through getOffset, which proves that
    // the text survived in a form it can still parse.
    QK_KL_CoachOffsets offsets;
    offsets.m_offsetMappings[String8("SongSolo0")] = String8("0.1 0.2");
    const std::vector<u8> bytes = cook(offsets);
    QK_KL_CoachOffsets read;
    ASSERT_TRUE(readBack(bytes, bytes.size(), read));
    Vec2d out;
    EXPECT_TRUE(read.getOffset(String8("Song"), String8("Solo"), String8("0"), out));
    EXPECT_FLOAT_EQ(out.m_y, 0.2f);
}

// ---------------------------------------------------------------- lobby toy

TEST(KinectLobbyToy, TheNextSongIsDrawnOnceFromTheSharedSeederAndKept)
{
    QK_KL_LobbyToyComponent toy;
    ASSERT_NE(toy.m_abPattern, nullptr) << "the pattern lives on the heap";
    // Drawing from a copy predicts the toy's number without advancing the shared seeder. The
    // prediction has to be taken before onSceneActive; any draw from the shared seeder in between
    // would make the two differ.
    Seeder copy = Seeder::getSharedSeeder();
    const u32 expected = copy.GetU32(2, 5);
    toy.onSceneActive();
    EXPECT_EQ(toy.m_uNextSongToPlay, expected) << "no statistics: 0 songs played, plus 2 to 5";
    EXPECT_GE(toy.m_uNextSongToPlay, 2u);
    EXPECT_LE(toy.m_uNextSongToPlay, 5u);
    // Activation only asks for a state by setting the next one. The current state stays Disabled
    // until something applies the request, and no update runs in this test.
    EXPECT_EQ(toy.m_eNextState, KL_LT_State_CheckSongCount);
    EXPECT_EQ(toy.m_eCurrentState, KL_LT_State_Disabled) << "nothing applies the next state here";
    // 17 lies outside the 2 to 5 that a draw can give here, so finding it again proves that the
    // second activation did not draw.
    toy.m_uNextSongToPlay = 17;
    toy.onSceneActive();
    EXPECT_EQ(toy.m_uNextSongToPlay, 17u);
}

// Leaving frees each texture once, and a second leave (or a "StartSong"
// while disabled) finds nothing to free; the exploding state clears the
// silhouettes of its kind only.
TEST(KinectLobbyToy, LeavingRunsTheStatesExitThenFreesEverythingOnce)
{
    // Runs the same leave for a single and for a duet, because the flag decides which silhouettes
    // the exploding state clears on its way out.
    for (int duet : {0, 1})
    {
        QK_KL_LobbyToyComponent toy;
        MaterialGraphicComponent single, left, right;
        // These six fill the toy's texture fields: render, glow, two misc and two blur. That is
        // where the expected count of 6 comes from. The texture declared next is what the
        // silhouettes display, and it is not part of the count.
        TextureDyn render{URI()}, glow{URI()}, misc1{URI()}, misc2{URI()}, blur0{URI()}, blur1{URI()};
        TextureDyn shown{URI()};
        // Each silhouette starts with a texture, so one that has none afterwards must have been
        // cleared by the toy.
        for (MaterialGraphicComponent* silhouette : {&single, &left, &right})
            silhouette->setTexture(ResourceID(&shown));
        toy.m_bIsDuet = duet;
        toy.m_aSilhouette = &single;
        toy.m_aSilhouetteDuetLeft = &left;
        toy.m_aSilhouetteDuetRight = &right;
        toy.m_ptSilhouetteRender = &render;
        toy.m_ptSilhouetteRenderGlow = &glow;
        toy.m_renderMisc = {&misc1, &misc2, {&blur0, &blur1}};
        // Three rows of one pixel each, just so that there is something to empty.
        for (int row = 0; row < 3; ++row)
        {
            toy.m_vvPixels.push_back(vector<LobbyToy_Pixel>());
            toy.m_vvPixels.back().push_back(LobbyToy_Pixel());
        }
        // The state is set directly, without playing through the earlier ones, so that leaving
        // runs this state's exit.
        toy.m_eCurrentState = KL_LT_State_Exploding;

        QK_UIEventBase start(StringID("StartSong"), String8(), ObjectRef());
        toy.onEvent(&start);
        auto has = [](const MaterialGraphicComponent& c) {
            return c.getMaterial() && c.getMaterial()->getTextureResID(TEXSET_ID_DIFFUSE).isValid();
        };
        // With duet 0 the single silhouette loses its texture and the pair keep theirs; with duet
        // 1 it is the other way round. The material components belong to the test, so they can
        // still be looked at after the toy has dropped its references.
        EXPECT_EQ(has(single), duet != 0) << duet;
        EXPECT_EQ(has(left), duet == 0) << duet;
        EXPECT_EQ(has(right), duet == 0) << duet;
        EXPECT_EQ(toy.m_texturesDeleted, 6u) << duet;
        EXPECT_EQ(toy.m_ptSilhouetteRender, nullptr);
        EXPECT_EQ(toy.m_renderMisc.pBlurRGBA[1], nullptr);
        EXPECT_EQ(toy.m_aSilhouette, nullptr) << "scene references cleared";
        EXPECT_TRUE(toy.m_vvPixels.empty());
        EXPECT_EQ(toy.m_eCurrentState, KL_LT_State_Disabled);
        EXPECT_EQ(toy.m_eNextState, KL_LT_State_Disabled);
        // The toy is Disabled by now, so both this event and the scene going inactive take the
        // path with nothing left to free, and the count stays at 6.
        toy.onEvent(&start);
        toy.onSceneInactive();
        EXPECT_EQ(toy.m_texturesDeleted, 6u) << "nothing freed twice";
        QK_UIEventBase other(StringID("NextPage"), String8(), ObjectRef());
        // Put back into a running state first; on a disabled toy an ignored event could not be
        // told from one that had been obeyed.
        toy.m_eCurrentState = KL_LT_State_Playing;
        toy.onEvent(&other);
        EXPECT_EQ(toy.m_eCurrentState, KL_LT_State_Playing) << "other tags leave the toy alone";
    }
}

// ---------------------------------------------------------------- silhouette

class FeedCamera : public KinectAdapter_fake
{
public:
    // Counts the request even when there is no feed to hand out, so the two counters show whether
    // a null feed is given back as well.
    const Texture* acquireFeedTexture() override
    {
        ++m_acquired;
        return m_feed;
    }
    void releaseFeedTexture() override { ++m_released; }
    const Texture* m_feed = nullptr;
    int m_acquired = 0;
    int m_released = 0;
};

TEST(KinectSilhouette, TheFeedSizeComesFromTheCameraAndItsTextureIsGivenBack)
{
    Singletons* singletons = Singletons::get();
    ASSERT_NE(singletons, nullptr);
    // The adapter slot is shared by the whole process and the camera is a local, so the earlier
    // pointer must be put back before this test returns.
    KinectAdapter* previous = singletons->m_KinectAdapter;
    FeedCamera camera;
    singletons->m_KinectAdapter = &camera;
    QK_KL_SilhouetteComponent silhouette;
    // First activation without a feed: the size stays 0 by 0, yet the camera has been asked once
    // and must be released once.
    silhouette.onSceneActive();
    EXPECT_EQ(silhouette.m_pipId, 0u) << "no picture-in-picture here";
    EXPECT_EQ(silhouette.m_textureFeedWidth, 0.0f);
    EXPECT_EQ(silhouette.m_textureFeedHeight, 0.0f);
    TextureDyn feed{URI()};
    feed.setSize(320, 240);
    camera.m_feed = &feed;
    silhouette.onSceneActive();
    EXPECT_EQ(silhouette.m_textureFeedWidth, 320.0f);
    EXPECT_EQ(silhouette.m_textureFeedHeight, 240.0f);
    EXPECT_EQ(camera.m_acquired, 2);
    EXPECT_EQ(camera.m_released, 2) << "every feed asked for is given back";
    // Deactivated while the test's camera is still installed, so the silhouette does not meet a
    // different adapter on its way out.
    silhouette.onSceneInactive();
    singletons->m_KinectAdapter = previous;
}

// ---------------------------------------------------------------- run-time textures

// A device that notes the quads drawn into textures.
class DrawingDevice : public DisplayTest::TextureGFXAdapter
{
public:
    // One recorded draw. The texture coordinates are copied by value because the device receives
    // them as pointers that need not outlive the call.
    struct Quad
    {
        const Texture* target;
        f32 width, height;
        u32 colour;
        const Texture* source;
        Vec2d uv0, uv1;
    };
    // Remembers the target for the quads that follow and returns the device itself as the handle,
    // so the matching end call can be recognised.
    void* beginRenderToTexture(Texture* texture) override
    {
        m_target = texture;
        return this;
    }
    void drawQuad2D(f32, f32, f32 width, f32 height, f32, f32, const Vec2d&, u32 colour, const Texture* source,
                    const Vec2d* uv0, const Vec2d* uv1) override
    {
        // A null coordinate pointer is recorded as (-1, -1), a value no clamped cut-out can have,
        // so a draw without coordinates is visible to a test.
        m_quads.push_back({m_target, width, height, colour, source, uv0 ? *uv0 : Vec2d(-1, -1), uv1 ? *uv1 : Vec2d(-1, -1)});
    }
    // Counts an end only if it hands back the handle that the begin call returned.
    void endRenderToTexture(Texture*, void* handle) override { m_ended += handle == this ? 1 : 0; }
    const Texture* m_target = nullptr;
    std::vector<Quad> m_quads;
    int m_ended = 0;
};

// Gives texture tests a resource manager and the recording device. Registering the texture class
// installs creators in the process-wide loader, so TearDown takes them out again to keep them from
// reaching other tests.
class KinectTextures : public QANTest::ActorFixture
{
protected:
    void SetUp() override
    {
        ActorFixture::SetUp();
        Texture::registerResourceClass();
    }
    void TearDown() override
    {
        ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
        ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
        ResourceLoader::registerEmptyImageCreator(nullptr);
        ActorFixture::TearDown();
    }
    ResourceManager m_resources;
    DrawingDevice m_device;
};

TEST_F(KinectTextures, TheHeadMakesItsTargetAfreshOnEachActivationAndLetsItGo)
{
    QK_KL_HeadComponent head;
    head.onSceneActive();
    // Used only until the next activation, which releases this texture; after that the pointer
    // must not be followed.
    TextureDyn* first = head.m_targetTexture;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getSizeX(), 640u);
    EXPECT_EQ(first->getSizeY(), 480u);
    EXPECT_EQ(first->m_pixFormat, TexturePixFormat::PF_RGBA);
    EXPECT_EQ(m_device.m_created.size(), 1u) << "no CPU access: one buffer";
    head.onSceneActive();
    ASSERT_NE(head.m_targetTexture, nullptr);
    // Two targets made and one cleaned means that one is alive at a time. The destroy step below
    // brings the cleaned count to two, level with the number made.
    EXPECT_EQ(head.m_targetsMade, 2u);
    EXPECT_EQ(m_device.m_cleaned.size(), 1u) << "the first target released before the second is made";
    head.Update(1.0f / 60);
    EXPECT_FALSE(head.getMaterial()->getTextureResID(TEXSET_ID_DIFFUSE).isValid()) << "the head shows nothing";
    head.onStartDestroy();
    EXPECT_EQ(head.m_targetTexture, nullptr);
    EXPECT_EQ(m_device.m_cleaned.size(), 2u);
}

// A slot's cut-out is one quad over the whole slot texture, from the coach
// picture, inset by half a source texel and clamped vertically only.
TEST_F(KinectTextures, ASlotsCutOutIsOneQuadOfItsCoachPicture)
{
    // The page is used without an actor or a scene. The test fills in the few fields the cut-out
    // needs: the type, the number of visible slots, the head offset and the coach picture.
    QK_UIPage_KinectLobby page;
    page.m_oKLType = KL_Type_Solo;
    page.m_iNumVisibleSlots = 4;
    // Offsets are keyed by the coach's index written as text. A y of -0.3 moves the cut-out's
    // centre from 0.25 to -0.05, so with a height of 0.5 its top edge would be -0.3, which forces
    // the clamp.
    page.m_CoachOffsetsMap[StringID("0")] = Vec2d(0.0f, -0.3f);
    TextureDyn::TextureInfo info;
    info.m_width = info.m_heigth = QK_UIPage_KinectLobby::COACH_TEXTURE_SIZE;
    info.m_CpuAccess = TextureDyn::CpuAccess_None;
    page.m_coachTextures[0] = TextureDyn::createLoadedResource(info, Path("test/coach0"));
    ASSERT_NE(page.m_coachTextures[0], nullptr);
    // Slot 1 takes picture 0, as the slots of a solo share the one coach. The zone is 456 by 320,
    // so the deviation is 0.5 * 136 / 456 = 0.149 and the width is 1.298 / 4 = 0.325. The centre
    // is 1.5 * 0.325 - 0.149 = 0.338, and the slot spans about 0.175 to 0.5 of the picture.
    page.updateCoachSlotTexture(1);
    ASSERT_NE(page.m_coachTexturesToShow[1], nullptr);
    EXPECT_EQ(page.m_coachTexturesToShow[1]->getSizeX(), 114u) << "456 / 4 at 1280 wide";
    EXPECT_EQ(page.m_coachTexturesToShow[1]->getSizeY(), 320u);
    ASSERT_EQ(m_device.m_quads.size(), 1u);
    const DrawingDevice::Quad& quad = m_device.m_quads[0];
    EXPECT_EQ(quad.target, page.m_coachTexturesToShow[1]);
    EXPECT_EQ(quad.source, page.m_coachTextures[0]);
    EXPECT_EQ(quad.width, 114.0f);
    EXPECT_EQ(quad.height, 320.0f);
    EXPECT_EQ(m_device.m_ended, 1);
    f32 u, v, w, h;
    page.getCoachSlotRect(1, u, v, w, h);
    // Half a texel of a picture 1024 wide. Pulling the edges in by this much keeps filtering from
    // reaching into the neighbouring slot's part.
    const f32 half = 0.5f / 1024.0f;
    EXPECT_FLOAT_EQ(quad.uv0.m_x, u - w / 2 + half);
    EXPECT_FLOAT_EQ(quad.uv1.m_x, u + w / 2 - half);
    EXPECT_FLOAT_EQ(quad.uv0.m_y, 0.0f) << "v - h/2 is below 0 with this head: clamped";
    EXPECT_FLOAT_EQ(quad.uv1.m_y, v + h / 2 - half);
    EXPECT_LT(v - h / 2, 0.0f);
}

// ---------------------------------------------------------------- fixture on a scene

class KinectScene : public QKTest::SceneActorFixture
{
protected:
    // The manager comes up after the scene and before the listener is registered with it.
    void SetUp() override
    {
        SceneActorFixture::SetUp();
        QK_GameModulesManager::create();
        QK_GameModulesManager::getptr()->registerEvent(QK_UIEventBase::GetClassCRCStatic(), &m_events);
    }
    void TearDown() override
    {
        // The pickable list is emptied first, so the scene holds no entry for an actor that is
        // about to go.
        m_scene.m_PickableList.clear();
        // Actors go from the last added to the first. A child is added after its parent, so it is
        // destroyed while the parent still exists.
        while (!m_actors.empty())
            m_actors.pop_back();
        QK_GameModulesManager::getptr()->unregisterListener(&m_events);
        QK_GameModulesManager::destroy();
        SceneActorFixture::TearDown();
    }
    // A group on its own actor, elements counted as ready.
    template <class G = QK_UIWidgetGroup>
    G* group(const char* name, Actor* parent = nullptr)
    {
        auto* g = new (MemoryId::mId_Gameplay) G();
        add(name, g, parent);
        g->m_allElementsReady = true;
        return g;
    }
    // An element of `owner` under `flag`, itself a group (so it plays labels).
    QK_UIWidgetGroup* element(QK_UIWidgetGroup& owner, const char* flag, ActorComponent* extra = nullptr)
    {
        // The element is a full group so that the labels played on it are recorded and can be read
        // with labels(). An extra component, if given, joins the same actor.
        QK_UIWidgetGroup* g = group(flag);
        if (extra)
            g->GetActor()->AddComponent(extra, 0);
        // The registration is written by hand, with both the pointer and the reference filled in,
        // so the owner has nothing to resolve.
        QK_UIElementRegistered entry;
        entry.m_element = g->GetActor();
        entry.m_ref = g->GetActor()->getRef();
        entry.m_elementFlag = String8(flag);
        owner.m_registeredElements.push_back(entry);
        return g;
    }
    // Reading also clears the history, so each call returns what was played since the last one.
    // Calling it twice in a row gives an empty second result.
    static std::vector<std::string> labels(QK_UIWidgetGroup* g)
    {
        std::vector<std::string> out;
        for (const String8& label : g->getLabelHistory())
            out.push_back(label.cStr());
        g->clearLabelHistory();
        return out;
    }
    // Returns the heard tags that are among the given names, in the order they were sent. The
    // whole record is then cleared, including tags that were not asked for, so a test interested
    // in two tags at one moment has to name both in a single call.
    std::vector<std::string> heardTags(std::initializer_list<const char*> names)
    {
        std::vector<std::string> out;
        for (const auto& [tag, data] : m_events.m_heard)
            for (const char* name : names)
                if (tag == StringID(name))
                    out.push_back(name);
        m_events.m_heard.clear();
        return out;
    }

    QKTest::HeardUIEvents m_events;
};

// ---------------------------------------------------------------- hover button

TEST_F(KinectScene, TheHoverButtonFollowsEveryPlayersCursorAndSaysWalk)
{
    auto* button = new (MemoryId::mId_Gameplay) QK_UIWidgetGroupHUD_KinectButton();
    Actor& actor = add("kinect_button", button);
    auto* text = new (MemoryId::mId_Serialization) UITextBox();
    add(QK_UIWidgetGroupHUD_KinectButton::TEXT_CHILD, text, &actor);
    // Called after the text box has been added as a child, since the button looks for that child
    // when its actor is loaded.
    button->onActorLoaded(HotReloadType_None);
    // Cursor positions are given in the current resolution and the box in reference units. Scaling
    // the box's position by this factor makes (100, 100) a hit and (400, 100) a miss whatever the
    // resolution is.
    const f32 toReference = Pickable::currentResolutionToReferenceFactor();
    button->m_collisionBox.setSize(Vec2d(100.0f * toReference, 100.0f * toReference), 50.0f, 50.0f);
    // Players the base widget would ignore (not the first) light it too, and
    // nobody is kept as over it.
    for (u32 player : {3u, 5u, 0u})
    {
        button->checkCursorPosition(player, Vec3d(100.0f, 100.0f, 0.0f));
        EXPECT_EQ(button->getCurrentState()->m_ID, ST_Highlighted) << player;
        EXPECT_EQ(std::string(text->getText().cStr()), "WALK");
        // The text is spoiled between the two moves, so finding "WALK" again proves that leaving
        // the button writes it too.
        text->setText(String8("changed"));
        button->checkCursorPosition(player, Vec3d(400.0f, 100.0f, 0.0f));
        EXPECT_EQ(button->getCurrentState()->m_ID, ST_Enabled) << player;
        EXPECT_EQ(std::string(text->getText().cStr()), "WALK") << "written again after each change";
        // The button reacts to the cursor but does not record the player, which is why one player
        // leaving is enough to put it back to Enabled.
        EXPECT_TRUE(button->getPlayerOver().empty());
    }
    // No box: no cursor moves it.
    button->m_collisionBox.m_width = 0.0f;
    button->checkCursorPosition(0, Vec3d(100.0f, 100.0f, 0.0f));
    EXPECT_EQ(button->getCurrentState()->m_ID, ST_Enabled);

    // Without the text child it changes state and writes nothing.
    auto* bare = new (MemoryId::mId_Gameplay) QK_UIWidgetGroupHUD_KinectButton();
    add("bare_button", bare);
    bare->onActorLoaded(HotReloadType_None);
    bare->m_collisionBox.setSize(Vec2d(100.0f * toReference, 100.0f * toReference), 50.0f, 50.0f);
    // Moves onto a button whose text box pointer stayed null after loading: the state must still
    // change, and the write must be skipped.
    bare->checkCursorPosition(2, Vec3d(100.0f, 100.0f, 0.0f));
    EXPECT_EQ(bare->getCurrentState()->m_ID, ST_Highlighted);
    EXPECT_EQ(bare->m_textBox, nullptr);
}

// ---------------------------------------------------------------- lobby page

// Records the sounds asked of it.
class HeardSound : public SoundComponent
{
public:
    // Notes the name and returns the invalid handle, so nothing is played and the caller has no
    // sound to follow or stop.
    SoundHandle playSound(const StringID& name, u32, const SoundDescriptor_Template*, const StringID&, int, u32) override
    {
        m_played.push_back(name);
        return InvalidSoundHandle;
    }
    std::vector<StringID> m_played;
};

// Builds the page with the children it looks up by name: the full group with its carriages and
// pips, one data actor per slot, and the continue button. The tests then choose a song, seat
// players, call enter() and drive Update by hand.
class KinectLobbyPage : public KinectScene
{
protected:
    void SetUp() override
    {
        KinectScene::SetUp();
        // The song database must exist before song() adds entries, and it is destroyed after the
        // page and its actors are gone.
        QK_SongDatabase::create();
        m_page = new (MemoryId::mId_Gameplay) QK_UIPage_KinectLobby();
        Actor& page = add("UI_PageKinectLobby", m_page);
        m_sound = new (MemoryId::mId_Gameplay) HeardSound();
        // The sound component sits on the full group's actor, which is where the page's slot
        // sounds are expected to be played.
        m_full = group("ui_wdg_kinnectlobby_fullgroup", &page);
        m_full->GetActor()->AddComponent(m_sound, 0);
        // Slot ids count from 0 and the widget flags from 1: slot 0 has the data actor "Slot_P0",
        // the carriage "carriage_1" and the pip "pip_1".
        for (u32 i = 0; i < QK_UIPage_KinectLobby::SLOTS; ++i)
        {
            auto* data = new (MemoryId::mId_Gameplay) QK_KL_SlotDataComponent();
            data->m_slotId = EKinectLobby_Slots(i);
            add(("Slot_P" + std::to_string(i)).c_str(), data, &page);
            m_carriages[i] = element(*m_full, ("carriage_" + std::to_string(i + 1)).c_str());
            // Registered by hand because element() makes groups and this is a plain text box. The
            // actors all carry the same name, so each box is reached through its own carriage's
            // registrations.
            auto* name = new (MemoryId::mId_Serialization) UITextBox();
            add("nameText", name);
            QK_UIElementRegistered entry;
            entry.m_element = name->GetActor();
            entry.m_ref = name->GetActor()->getRef();
            entry.m_elementFlag = String8("nameText");
            m_carriages[i]->m_registeredElements.push_back(entry);
            m_pips[i] = element(*m_full, ("pip_" + std::to_string(i + 1)).c_str());
        }
        // Made as a menu, unlike the other parts, because the last test asks whether it is
        // enabled.
        auto* continueButton = new (MemoryId::mId_Gameplay) QK_UIWidgetGroupMenu();
        add("ui_wdg_continue", continueButton, &page);
        continueButton->m_allElementsReady = true;
        m_continue = continueButton;
    }
    // The catalogue lets its songs go first, then the actors are destroyed, and the database that
    // both rely on goes last.
    void TearDown() override
    {
        m_songs.clear();
        KinectScene::TearDown();
        QK_SongDatabase::destroy();
    }
    // Adds a playable song with the given number of coaches and makes it current. Titles are
    // numbered so that several songs in one test do not collide. It has to run before enter(),
    // where the page works out its layout from the song and the module.
    void song(int coaches, EGameModule module)
    {
        const QK_SongDatabaseEntry* entry = m_songs.add(("Song" + std::to_string(m_songCount++)).c_str(),
                                                       {{SongGameMode_Classic, SGM_Status_Available}}, 2, 0, coaches);
        ASSERT_NE(entry, nullptr);
        m_game.setCurrentSongEntry(entry, 0);
        m_game.setCurrentGameplayModule(module);
    }
    // Takes the page through activation and entry in their normal order, then throws away the
    // labels played meanwhile. What a test reads later was therefore played by its own Update
    // calls and events.
    void enter()
    {
        m_page->onSceneActive();
        m_page->onEnterBegin();
        m_page->onEnterEnd();
        for (u32 i = 0; i < QK_UIPage_KinectLobby::SLOTS; ++i)
        {
            labels(m_carriages[i]);
            labels(m_pips[i]);
        }
        labels(m_full);
        labels(m_continue);
    }
    // The player is connected without a coach and the coach is written afterwards, so the test
    // decides the seat directly and connecting has no say in it.
    void seat(QK_PlayerId player, QK_CoachId coach, u64 device)
    {
        m_game.connectPlayer(QK_Player(player, COACH_NONE, device, false));
        m_game.getPlayerById(player)->m_coachId = coach;
    }

    QK_GameManager m_game;
    QKTest::SongCatalogue m_songs;
    int m_songCount = 0;
    QK_UIPage_KinectLobby* m_page = nullptr;
    HeardSound* m_sound = nullptr;
    // This pointer and the other widget pointers are borrowed; the actors that carry them belong
    // to the scene fixture and go in its TearDown.
    QK_UIWidgetGroup* m_full = nullptr;
    QK_UIWidgetGroup* m_carriages[QK_UIPage_KinectLobby::SLOTS] = {};
    QK_UIWidgetGroup* m_pips[QK_UIPage_KinectLobby::SLOTS] = {};
    QK_UIWidgetGroup* m_continue = nullptr;
};

TEST_F(KinectLobbyPage, TheLayoutFollowsTheModuleAndTheCoachCount)
{
    // Three coaches in the classic module give the on-stage layout just as the OSC module does,
    // and five coaches share the six-coach layout. Nobody is seated, so even the six-coach layout
    // shows four slots.
    const struct
    {
        EGameModule module;
        int coaches;
        EKinectLobby_Types type;
        const char *word, *master;
        int visible;
    } cases[] = {
            {EGameModule_GP_Classic, 3, KL_Type_OnStage, "Osc", "Master_3xOSC", 3},
            {EGameModule_GP_Classic, 1, KL_Type_Solo, "Solo", "Master_4xPlayers", 4},
            {EGameModule_GP_Sweat, 2, KL_Type_Duet, "Duo", "Master_4xDuet", 4},
            {EGameModule_GP_Classic, 4, KL_Type_Quattro, "Quattro", "Master_4xPlayers", 4},
            {EGameModule_GP_Classic, 5, KL_Type_Sextet, "Sextet", "Master_6xPlayers", 4},
            {EGameModule_GP_Classic, 6, KL_Type_Sextet, "Sextet", "Master_6xPlayers", 4},
            {EGameModule_GP_Battle, 2, KL_Type_Battle, "Battle", "Master_4xDuet", 4},
            {EGameModule_GP_OSC, 2, KL_Type_OnStage, "Osc", "Master_3xOSC", 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.coaches) + " coaches, module " + std::to_string(int(c.module)));
        song(c.coaches, c.module);
        enter();
        EXPECT_EQ(m_page->m_oKLType, c.type);
        EXPECT_STREQ(QK_UIPage_KinectLobby::getTypeWord(m_page->m_oKLType), c.word);
        // The type is known as soon as the page is entered, while the slot count and the master
        // label come with the first update. The second update is there to show that the label is
        // not played again.
        m_page->Update(1.0f / 60);
        EXPECT_EQ(m_page->m_iNumVisibleSlots, c.visible);
        m_page->Update(1.0f / 60);
        EXPECT_EQ(labels(m_full), std::vector<std::string>{c.master}) << "played once per layout";
        // Leaving must put back "no layout" and the solo type. The same page serves the next case,
        // so a value left over would hide a layout that was not worked out.
        m_page->onSceneInactive();
        EXPECT_EQ(m_page->m_iNumVisibleSlots, -1);
        EXPECT_EQ(m_page->m_oKLType, KL_Type_Solo);
    }
}

// The cut-out rectangles, computed here from the layout's own figures.
TEST_F(KinectLobbyPage, EachSlotCutsItsCoachOutByTheZoneAndTheHeadOffset)
{
    // The x offset is multiplied by the coach's index, so a slot that used the wrong coach would
    // land 0.05 away per index. The y offset is the same for each coach.
    const f32 hx = 0.05f, hy = -0.1f;
    const struct
    {
        EKinectLobby_Types type;
        int visible;
        f32 screenW, screenH;
    } cases[] = {
            {KL_Type_Solo, 4, 1280.0f, 720.0f}, {KL_Type_Solo, 4, 640.0f, 480.0f}, {KL_Type_Duet, 4, 1280.0f, 720.0f},
            {KL_Type_Battle, 4, 1920.0f, 1080.0f}, {KL_Type_Sextet, 4, 1280.0f, 720.0f}, {KL_Type_Sextet, 6, 1280.0f, 720.0f},
            {KL_Type_OnStage, 3, 1280.0f, 720.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(int(c.type)) + " with " + std::to_string(c.visible));
        // The layout fields are written directly and the page is not entered, which allows
        // combinations of type, slot count and screen size that no song has to produce.
        m_page->m_oKLType = c.type;
        m_page->m_iNumVisibleSlots = c.visible;
        m_page->m_fScreenW = c.screenW;
        m_page->m_fScreenH = c.screenH;
        m_page->m_CoachOffsetsMap.clear();
        for (int coach = 0; coach < 6; ++coach)
            m_page->m_CoachOffsetsMap[StringID(std::to_string(coach).c_str())] = Vec2d(hx * f32(coach), hy);
        const f32 n = f32(c.visible);
        // A slot is 114 by 320 on a 1280 by 720 screen and scales with each axis on its own. Four
        // slots at 640 by 480 give a zone of 228 by about 213.3.
        const f32 W = 114.0f * n * c.screenW / 1280.0f, H = 320.0f * c.screenH / 720.0f;
        EXPECT_FLOAT_EQ(m_page->getFullSlotsZoneW(), W);
        EXPECT_FLOAT_EQ(m_page->getFullSlotsZoneH(), H);
        for (int slot = 0; slot < c.visible; ++slot)
        {
            f32 d = 0.0f, u = 0.0f, v = 0.0f, w = 0.0f, h = 0.0f;
            int coach = 0;
            // The slots of a solo share one picture side by side. d is how far the zone's shape
            // departs from a square, as a share of its longer side, so a wide zone reaches past
            // both edges of the picture by d. Half of the picture's height is used.
            if (c.type == KL_Type_Solo)
            {
                d = 0.5f * (W - H) / std::max(W, H);
                w = (1 + 2 * d) / n;
                u = (f32(slot) + 0.5f) * w - d;
                h = 0.5f;
                v = 0.25f;
            }
            else if (c.type == KL_Type_Duet || c.type == KL_Type_Battle)
            {
                // The left half of the slots shows coach 0 and the right half coach 1, so each
                // half is treated as a zone of its own. For four slots at 1280 by 720 a half is
                // 228 by 320, which gives d = -0.144 and a slot width of 0.7125 / 2 = 0.356.
                coach = slot >= c.visible / 2 ? 1 : 0;
                d = 0.5f * (W / 2 - H) / std::max(W / 2, H);
                w = (1 + 2 * d) / (n / 2);
                u = (f32(slot % (c.visible / 2)) + 0.5f) * w - d;
                h = 1.0f;
                v = 0.5f;
            }
            else
            {
                // Here each slot has a coach of its own and is centred in the picture. A cell of
                // 114 by 320 gives d = 0.5 * (114 - 320) / 320 = -0.322 and a width of 0.356. The
                // two formulas agree while the cell is narrower than it is high, as in these
                // cases; for a wider cell they would differ in sign.
                const f32 cell = c.type == KL_Type_OnStage ? W / 3 : W / n;
                coach = c.type == KL_Type_OnStage ? slot % 3 : slot;
                d = c.type == KL_Type_OnStage ? 0.5f * (cell - H) / std::max(cell, H)
                    : cell >= H                ? -0.5f * (1 - H / cell)
                                               : -0.5f * (1 - cell / H);
                w = 1 + 2 * d;
                u = 0.5f;
                h = 1.0f;
                v = 0.5f;
            }
            // The head offset moves the centre and leaves the size alone. Coach 2, for example,
            // shifts its cut-out by 0.10 in u.
            u += hx * f32(coach);
            v += hy;
            EXPECT_EQ(m_page->getCoachTextureIndex(slot), coach) << slot;
            EXPECT_NEAR(m_page->getCoachMappingDeviation(), d, 1e-6f);
            f32 gu = 0, gv = 0, gw = 0, gh = 0;
            m_page->getCoachSlotRect(slot, gu, gv, gw, gh);
            EXPECT_NEAR(gu, u, 1e-5f) << slot;
            EXPECT_NEAR(gv, v, 1e-5f) << slot;
            EXPECT_NEAR(gw, w, 1e-5f) << slot;
            EXPECT_NEAR(gh, h, 1e-5f) << slot;
        }
    }
    // Before any layout the zone is the layout's own width.
    m_page->m_iNumVisibleSlots = -1;
    m_page->m_fScreenW = 1280.0f;
    // Four, three and six slots of 114 each at 1280 wide.
    for (const auto& [type, width] : {std::pair{KL_Type_Solo, 456.0f}, {KL_Type_OnStage, 342.0f}, {KL_Type_Sextet, 684.0f}})
    {
        m_page->m_oKLType = type;
        EXPECT_FLOAT_EQ(m_page->getFullSlotsZoneW(), width) << int(type);
    }
}

// A slot joins with "JOIN" and its numbered sound as its player goes, and
// "TAKEN" silently as one comes; slots 4 and 5 have no number.
TEST_F(KinectLobbyPage, SlotsPlayJoinWithTheirSoundAndTakenSilently)
{
    // Six coaches give each of the six slots a player of its own. They are seated before the page
    // is entered, and the first update then finds them.
    song(6, EGameModule_GP_Classic);
    for (int p = 0; p < 6; ++p)
        seat(QK_PlayerId(p), QK_CoachId(p), 100 + u64(p));
    enter();
    m_page->Update(1.0f / 60);
    for (int slot = 0; slot < 6; ++slot)
        for (QK_UIWidgetGroup* part : {m_carriages[slot], m_pips[slot]})
        {
            const std::vector<std::string> played = labels(part);
            // The check is that "TAKEN" was played and nothing else was; how often it was played
            // is left open.
            EXPECT_FALSE(played.empty()) << slot;
            EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](const std::string& l) { return l == "TAKEN"; }))
                    << slot;
        }
    EXPECT_TRUE(m_sound->m_played.empty()) << "taking a slot is silent";
    m_page->Update(1.0f / 60);
    EXPECT_TRUE(labels(m_carriages[0]).empty()) << "nothing more while nothing changes";
    // Taking the coach away frees the slot while the player stays connected. Slot 0 stands for the
    // numbered slots, 4 and 5 for those without a number.
    for (int p : {0, 4, 5})
        m_game.getPlayerById(QK_PlayerId(p))->m_coachId = COACH_NONE;
    m_page->Update(1.0f / 60);
    for (int slot : {0, 4, 5})
    {
        EXPECT_EQ(labels(m_carriages[slot]), std::vector<std::string>{"JOIN"}) << slot;
        EXPECT_EQ(labels(m_pips[slot]), std::vector<std::string>{"JOIN"}) << slot;
    }
    // One sound per freed slot in slot order, although both the carriage and the pip play the
    // label. The last two names end without digits.
    EXPECT_EQ(m_sound->m_played, (std::vector<StringID>{StringID("hud_kin_lobbyconnect_player01"),
                                                         StringID("hud_kin_lobbyconnect_player"),
                                                         StringID("hud_kin_lobbyconnect_player")}));
    const UITextBox* name = m_carriages[0]->GetUITextBox(String8("nameText"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name->getText().cStr()), "Join") << "the empty slot's name asks to join";
}

// With no slot picture to wait for, the lobby is ready once every coach
// picture is copied, and lets the pictures go 1 s later; the copies stay.
TEST_F(KinectLobbyPage, CoachPicturesAreReleasedASecondAfterTheyAreAllCopied)
{
    song(2, EGameModule_GP_Classic);
    enter();
    // Half a second passes with no picture copied. The release delay is negative while it is off,
    // and it must stay so until both kinds of picture are ready.
    m_page->Update(0.5f);
    EXPECT_FALSE(m_page->m_allCoachAssetsReady);
    EXPECT_TRUE(m_page->m_allSlotAssetsReady) << "an empty slot-picture map waits for nothing";
    EXPECT_LT(m_page->m_releaseDelay, 0.0f);
    // Called directly in place of a picture arriving, so the test decides when each coach is done.
    m_page->acquireCoachTexture(0);
    m_page->Update(0.5f);
    EXPECT_LT(m_page->m_releaseDelay, 0.0f) << "one coach of two";
    m_page->acquireCoachTexture(1);
    EXPECT_TRUE(m_page->m_allCoachAssetsReady);
    // The second copy completes the set and starts the delay at once, without waiting for an
    // update.
    EXPECT_FLOAT_EQ(m_page->m_releaseDelay, 1.0f);
    EXPECT_FLOAT_EQ(m_page->m_alphaParams[1].m_x, 2.0f) << "a duet's pass";
    EXPECT_FLOAT_EQ(m_page->m_alphaParams[1].m_y, 1.0f);
    // The first step leaves about 0.4 s and the second takes the delay below zero, where the
    // pictures are released and the delay counts as off again.
    m_page->Update(0.6f);
    EXPECT_GT(m_page->m_releaseDelay, 0.0f);
    m_page->Update(0.6f);
    EXPECT_LT(m_page->m_releaseDelay, 0.0f) << "released and off";
    EXPECT_TRUE(m_page->m_coachTexturesAcquired[0] && m_page->m_coachTexturesAcquired[1]) << "the copies stay";
    EXPECT_LT(m_page->m_assetloadAssertTimer, 10.0f) << "well before the 10 s check";

    // A solo's pass follows its coach's head.
    m_page->onSceneInactive();
    // The same page is reused after a leave, so this part also relies on the leave having reset
    // what the duet set.
    song(1, EGameModule_GP_Classic);
    enter();
    // Written after entering the page and before the copy, because the pass is worked out when the
    // picture is acquired.
    m_page->m_CoachOffsetsMap[StringID("0")] = Vec2d(0.0f, 0.125f);
    m_page->acquireCoachTexture(0);
    // With this offset the solo's figures are 0.25 + 0.125 = 0.375 and 0.5, the same numbers the
    // cut-out test computes for a solo's centre and height.
    EXPECT_FLOAT_EQ(m_page->m_alphaParams[0].m_x, 0.375f);
    EXPECT_FLOAT_EQ(m_page->m_alphaParams[0].m_y, 0.5f);
}

TEST_F(KinectLobbyPage, PicturesThatNeverComeAreForcedReadyAfterTenSeconds)
{
    song(3, EGameModule_GP_Classic);
    enter();
    // Nineteen steps of 0.5 s make 9.5 s, still under the limit, and the next one reaches exactly
    // 10 s. Halves are exact in floating point, so the count does not depend on rounding.
    for (int i = 0; i < 19; ++i)
        m_page->Update(0.5f);
    EXPECT_FALSE(m_page->m_allCoachAssetsReady);
    m_page->Update(0.5f);
    EXPECT_TRUE(m_page->m_allCoachAssetsReady);
    EXPECT_FLOAT_EQ(m_page->m_releaseDelay, 0.5f) << "set to 1 s, then counted down in the same frame";
}

TEST_F(KinectLobbyPage, StartNeedsASeatedPlayerBackSaysPrevPageReadyEnablesContinue)
{
    song(2, EGameModule_GP_Classic);
    // Connected but without a coach, so a player being present is not enough to start the song.
    m_game.connectPlayer(QK_Player(PLAYER_0, COACH_NONE, 100, false));
    enter();
    QK_UIEventBase start(StringID("StartSelected"), String8(), ObjectRef());
    m_page->onEvent(&start);
    EXPECT_TRUE(heardTags({"StartSong"}).empty()) << "nobody seated";

    // Player 1 now has a seat and player 0 is in game without one. The start is accepted because
    // of the first, and it must find a coach for the second before the song begins.
    m_game.connectPlayer(QK_Player(PLAYER_1, COACH_NONE, 101, false));
    m_game.getPlayerById(PLAYER_1)->m_coachId = COACH_1;
    m_game.getPlayerById(PLAYER_0)->m_state = QK_Player::PLAYER_INGAME;
    m_page->onEvent(&start);
    // Reading the tags clears the record, so the "PrevPage" check below cannot be confused by what
    // was sent here.
    EXPECT_EQ(heardTags({"StartSong"}), std::vector<std::string>{"StartSong"});
    EXPECT_EQ(m_page->m_flowConfig, QK_UIPage::FlowConfig_Forward);
    EXPECT_NE(m_game.getPlayerById(PLAYER_0)->m_coachId, COACH_NONE) << "the others get a coach";

    QK_UIEventBase back(StringID("GoBack"), String8(), ObjectRef());
    m_page->onEvent(&back);
    EXPECT_EQ(heardTags({"PrevPage"}), std::vector<std::string>{"PrevPage"});
    EXPECT_EQ(m_page->m_flowConfig, QK_UIPage::FlowConfig_Backward);

    QK_UIEventBase ready(StringID("MapIsReady"), String8(), ObjectRef());
    // The cast is valid because SetUp created this widget as a menu and only stored it under its
    // base type. The check before the event shows that the button does not start out enabled.
    EXPECT_FALSE(static_cast<QK_UIWidgetGroupMenu*>(m_continue)->isEnabled());
    m_page->onEvent(&ready);
    EXPECT_TRUE(static_cast<QK_UIWidgetGroupMenu*>(m_continue)->isEnabled());
    // enter() dropped the earlier labels, so this single "ENABLE" comes from the event.
    EXPECT_EQ(labels(m_continue), std::vector<std::string>{"ENABLE"});
}

} // namespace QK_KinectLobbyTestImpl

/*
 * Screen-state components are put on loaded actors and batched by hand, and the tests then read
 * what reached the adapter's clear colours, the cameras, the fog manager, the z-list nodes or the
 * views' reflection parameters. The first batch of tests shares the two-view fixture, where
 * beginDisplay and the fog manager's startFrame mark the start of a new frame and so come before
 * the batching they measure. The remaining tests work on serialized data: they write component or
 * template fields to memory, read them back and compare sizes, bytes and values.
 */
#include "ViewStateTestSupport.h"
#include "core/Log.h"
#include "engine/actors/components/CameraNearFarFadeComponent.h"
#include "engine/actors/components/ClearColorComponent.h"
#include "engine/actors/components/MaskResolverComponent.h"
#include "engine/actors/components/fogBoxComponent.h"
#include "engine/actors/components/reflectionComponent.h"
#include "engine/display/FogManager.h"
#include "engine/events/EngineEvents.h"
#include "engine/singleton/Singletons.h"
#include "tests/engine/display/CookedTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace QAN;
using QANTest::ViewStateFixture;

using ViewStateComponents = ViewStateFixture;

// Color takes alpha as its first argument, so this helper keeps tests from shifting the channels
// by one; alpha is fixed at 1.
Color rgb(f32 r, f32 g, f32 b)
{
    return Color(1.0f, r, g, b);
}

// Alpha is left out of the comparison, so a test that cares about it has to check m_a itself.
void expectRgb(const Color& c, const Color& want, const char* what)
{
    EXPECT_FLOAT_EQ(c.m_r, want.m_r) << what;
    EXPECT_FLOAT_EQ(c.m_g, want.m_g) << what;
    EXPECT_FLOAT_EQ(c.m_b, want.m_b) << what;
}

// Rows one and two swap the batching order while the depths differ, so depth must decide; rows
// three and four swap it at equal depth, so order must decide.
TEST_F(ViewStateComponents, ClearColourOfTheHighestZWinsInEitherOrderAndTheLastAtEqualZ)
{
    const Color red = rgb(1.0f, 0.0f, 0.0f), blue = rgb(0.0f, 0.0f, 1.0f);
    ClearColorComponent* low = addWith<ClearColorComponent>("low", new (MemoryId::mId_Serialization) ClearColorComponent_Template(), Vec3d(0, 0, 1.0f));
    ClearColorComponent* high = addWith<ClearColorComponent>("high", new (MemoryId::mId_Serialization) ClearColorComponent_Template(), Vec3d(0, 0, 3.0f));
    low->m_clearColor = red;
    // The two actors set different light colours: low changes its front colour and high its back
    // colour. The other two keep their defaults, which lets the checks at the end tell whose value
    // arrived.
    low->m_clearFrontLightColor = red;
    high->m_clearColor = blue;
    high->m_clearBackLightColor = blue;
    const struct
    {
        ClearColorComponent* first;
        ClearColorComponent* second;
        f32 highZ;
        Color want;
    } table[] = {
        {low, high, 3.0f, blue},
        {high, low, 3.0f, blue},
        {low, high, 1.0f, blue}, // equal z: the last batched
        {high, low, 1.0f, red},
    };
    for (const auto& row : table)
    {
        // The depth is set again per row because the rows share the actors; low stays at 1
        // throughout.
        high->GetActor()->setDepth(row.highZ);
        // A new frame forgets the winning depth of the row before. Without it the 3 from row two
        // would still beat the 1 used in row four, and red could not win there.
        m_gfx.beginDisplay();
        row.first->batchPrimitives(viewList());
        row.second->batchPrimitives(viewList());
        expectRgb(m_gfx.m_clearColor, row.want, "clear");
    }
    // The light colours follow the same rule, each on its own.
    m_gfx.beginDisplay();
    // Here high is batched first and low second, so low's red front colour has to lose at depth 1
    // against 3, leaving high's untouched default in place.
    high->GetActor()->setDepth(3.0f);
    high->batchPrimitives(viewList());
    low->batchPrimitives(viewList());
    expectRgb(m_gfx.m_frontLightClearColor, high->m_clearFrontLightColor, "front");
    expectRgb(m_gfx.m_backLightClearColor, blue, "back");
}

TEST_F(ViewStateComponents, ClearColourDefaultsAndTheTwoDimensionalActor)
{
    // Built without actor or template, so the values checked are those the constructor sets.
    ClearColorComponent fresh;
    const Color want(1.0f, 0.1f, 0.2f, 0.4f);
    expectRgb(fresh.m_clearColor, want, "default");
    EXPECT_FLOAT_EQ(fresh.m_clearColor.m_a, 1.0f);
    ClearColorComponent* c = addWith<ClearColorComponent>("screen", new (MemoryId::mId_Serialization) ClearColorComponent_Template());
    EXPECT_TRUE(c->needsDraw());
    EXPECT_FALSE(c->needsDraw2D());
    // The 2D flag of the actor moves the component from one draw list to the other; it is never
    // wanted in both.
    c->GetActor()->setIs2D(1);
    EXPECT_FALSE(c->needsDraw());
    EXPECT_TRUE(c->needsDraw2D());
    // Its 2D batching gives no colour.
    c->batchPrimitives2D(viewList());
    expectRgb(m_gfx.m_clearColor, m_gfx.m_defaultClearColor, "2D");
}

// Goes through the actor's event handling rather than the component, so the component has to
// recognise the input by comparing its StringID with the names in its template.
void sendInput(Actor* actor, const char* name, f32 value)
{
    EventSetFloatInput e;
    e.m_inputName = StringID(name);
    e.m_inputValue = value;
    actor->onEvent(&e);
}

// Two ways of steering a camera are told apart: the component's own target fields, approached a
// little per batch, and values sent as inputs, which are applied once and in full.
TEST_F(ViewStateComponents, NearFarAndFadeMoveTowardTheirTargetsAndTakeOneShotsOnce)
{
    auto* t = new (MemoryId::mId_Serialization) CameraNearFarFadeComponent_Template();
    t->m_interpInput = StringID("interp");
    t->m_nearInput = StringID("near");
    t->m_farInput = StringID("far");
    t->m_fadeInput = StringID("fade");
    auto* c = addWith<CameraNearFarFadeComponent>("planes", t);
    Camera* first = m_views[0]->getCamera();
    Camera* second = m_views[1]->getCamera();
    first->m_near = second->m_near = 1.0f;
    first->m_far = second->m_far = 100.0f;
    // Each batch covers a quarter of the distance left: from 1 toward 5 gives 1 + 4 * 0.25 = 2,
    // then 2 + 3 * 0.25 = 2.75.
    c->m_interpValue = 0.25f;
    c->m_near = 5.0f;
    // Just the first view is passed, so the second camera keeps 1 and 100 for the comparisons
    // further down.
    c->batchPrimitives(views({m_views[0]}));
    EXPECT_FLOAT_EQ(first->m_near, 2.0f);
    c->batchPrimitives(views({m_views[0]}));
    EXPECT_FLOAT_EQ(first->m_near, 2.75f);
    EXPECT_FLOAT_EQ(first->m_far, 100.0f); // no far target

    // Events: the interpolation, then one-shots taken by the first view only.
    Actor* actor = c->GetActor();
    // The standing near target is switched off so that the near value seen next can come from the
    // input alone.
    c->m_near = 0.0f;
    sendInput(actor, "interp", 0.5f);
    sendInput(actor, "near", 0.5f);
    sendInput(actor, "far", 40.0f);
    sendInput(actor, "fade", 4.0f);
    // No template input has this name, so the event must change nothing.
    sendInput(actor, "other", 9.0f);
    // The interpolation value is already in place before any batch runs.
    EXPECT_FLOAT_EQ(c->m_interpValue, 0.5f);
    c->batchPrimitives(viewList());
    EXPECT_FLOAT_EQ(first->m_near, 0.5f);
    // The input is taken whole: at interpolation 0.5 a gradual move from 100 would have stopped at
    // 70.
    EXPECT_FLOAT_EQ(first->m_far, 40.0f);
    EXPECT_FLOAT_EQ(first->m_nearFadeRange, 4.0f);
    // The inverse has to be rewritten together with the range: 1 / 4 = 0.25.
    EXPECT_FLOAT_EQ(first->m_nearFadeInvertRange, 0.25f);
    EXPECT_FLOAT_EQ(second->m_near, 1.0f);
    EXPECT_FLOAT_EQ(second->m_far, 100.0f);
    EXPECT_FLOAT_EQ(second->m_nearFadeRange, 0.0f);

    // A fade target: half way from 4 to 8, its inverse kept; a null view is skipped.
    c->m_fadeRange = 8.0f;
    c->batchPrimitives(views({nullptr, m_views[0]}));
    EXPECT_FLOAT_EQ(first->m_nearFadeRange, 6.0f);
    EXPECT_FLOAT_EQ(first->m_nearFadeInvertRange, 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(first->m_near, 0.5f); // near target 0 leaves the camera
}

// An actor at (5, 2) with scale (10, 4) should give a box centred on it, running from (0, 0) to
// (10, 4).
TEST_F(ViewStateComponents, FogBoxCoversTheActorBoxEachDrawnFrame)
{
    auto* fog = addWith<FogBoxComponent>("fog", new (MemoryId::mId_Serialization) FogBoxComponent_Template(), Vec3d(5.0f, 2.0f, 0.0f),
                                         Vec2d(10.0f, 4.0f));
    fog->m_farDistance = 20.0f;
    fog->Update(0.0f);
    FogManager& manager = m_gfx.getFogManager();
    manager.startFrame();
    fog->batchPrimitives(viewList());
    // Two views are batched but one box is expected. The assert stops the test here because
    // getFogBox(0) needs an entry.
    ASSERT_EQ(manager.getFogBoxCount(), 1u);
    const FogParam& box = manager.getFogBox(0);
    EXPECT_EQ(box.position.m_Min, Vec2d(0.0f, 0.0f));
    EXPECT_EQ(box.position.m_Max, Vec2d(10.0f, 4.0f));
    // The attenuation distance in effect is 2 on both axes: the half size (5, 2) less 2 leaves (3,
    // 0), and its inverse is 0.5.
    EXPECT_EQ(box.vecAttenuation, Vec2d(3.0f, 0.0f));
    EXPECT_EQ(box.invSizeAtt, Vec2d(0.5f, 0.5f));
    // The divisor is far less near, 20 - 1.
    EXPECT_FLOAT_EQ(box.invFarNearDist, 1.0f / 19.0f);
    // The outer box drawn in by 2 on each side: x runs from 2 to 8, and y shrinks to the single
    // value 2.
    EXPECT_EQ(box.attenuationAABB.m_Min, Vec2d(2.0f, 2.0f));
    EXPECT_EQ(box.attenuationAABB.m_Max, Vec2d(8.0f, 2.0f));
    // A new frame starts empty and the next draw adds it again.
    manager.startFrame();
    EXPECT_EQ(manager.getFogBoxCount(), 0u);
    fog->batchPrimitives(viewList());
    EXPECT_EQ(manager.getFogBoxCount(), 1u);
}

TEST_F(ViewStateComponents, MaskResolverQueuesItsSettingsAtTheActorDepthInEveryView)
{
    auto* t = new (MemoryId::mId_Serialization) MaskResolverComponent_Template();
    // One flag is turned off in the template so that a mix-up of front and back would show.
    t->m_resolveBackLightBuffer = 0;
    auto* mask = addWith<MaskResolverComponent>("mask", t, Vec3d(0.0f, 0.0f, 2.5f));
    // A reference to the component's own primitive, so the same p shows the state before and after
    // batching. The z-list entries store its address, which means the component must outlive the
    // queued entries.
    const MaskResolvePrimitive& p = mask->m_maskResolvePrimitive;
    EXPECT_EQ(p.m_resolveFrontLightBuffer, 1);
    EXPECT_EQ(p.m_resolveBackLightBuffer, 0);
    EXPECT_EQ(p.m_clearFrontLight, 0); // copied only when drawn
    mask->m_blurSize = 16;
    mask->m_clearBackLightColor = rgb(0.2f, 0.3f, 0.4f);
    mask->batchPrimitives(viewList());
    EXPECT_EQ(p.m_clearFrontLight, 1);
    EXPECT_EQ(p.m_clearBackLight, 1);
    EXPECT_EQ(p.m_blurSize, 16u);
    EXPECT_EQ(p.m_blurQuality, 1u);
    expectRgb(p.m_clearBackLightColor, rgb(0.2f, 0.3f, 0.4f), "back");
    // Both views must receive the primitive, each in its own node and with the actor's z as the
    // sort depth.
    for (u32 v = 0; v < 2; ++v)
    {
        ASSERT_EQ(node(v)->m_renderZlist.getNumberEntry(), 1u);
        EXPECT_EQ(node(v)->m_renderZlist.getNodeAt(0).m_primitive, &p);
        EXPECT_FLOAT_EQ(node(v)->m_renderZlist.getNodeAt(0).m_depth, 2.5f);
    }
}

TEST(MaskResolverTemplate, EditorDataCarriesTheFrontFlagTwiceAndTheSecondIsKept)
{
    // Written as (front 1, front 0, back 1) under the editor condition.
    const struct
    {
        // Decides which branch the template's serialization takes when it reads the same three
        // words.
        u32 properties;
        int front;
        int back;
    } table[] = {
        {CSerializerObject::Property_PointerPresence, 0, 1}, // editor data: three words
        {CSerializerObject::Property_Binary, 1, 0},          // cooked: two words, the second is the back flag
    };
    for (const auto& row : table)
    {
        ArchiveMemory archive;
        CSerializerObjectBinary writer;
        writer.Init(&archive, 0);
        // With editor data the reader takes 1, then 0 over it, then 1, giving front 0 and back 1.
        // Cooked data takes 1 and 0, giving front 1 and back 0.
        for (int v : {1, 0, 1})
            writer.Serialize(nullptr, v);
        std::vector<u8> bytes(archive.getData(), archive.getData() + archive.getSize());
        ArchiveMemory in(bytes.data(), u32(bytes.size()));
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        reader.m_properties = row.properties;
        MaskResolverComponent_Template t;
        t.SerializeImpl(&reader, CSerializerObject::Flags_Template);
        // In the cooked row the third word stays unread, and that must not count as an error.
        EXPECT_FALSE(reader.hasError());
        EXPECT_EQ(t.m_resolveFrontLightBuffer, row.front) << row.properties;
        EXPECT_EQ(t.m_resolveBackLightBuffer, row.back) << row.properties;
    }
}

// The plane comes from the actor's position: y -2 and z 0.5, while x plays no part.
TEST_F(ViewStateComponents, ReflectionPlaneGoesToEveryViewWithACamera)
{
    auto* r = addWith<ReflectionComponent>("mirror", new (MemoryId::mId_Serialization) ReflectionComponent_Template(), Vec3d(1.0f, -2.0f, 0.5f));
    // Without a camera this view has to be passed over, which shows as a last reflection frame
    // still at 0.
    m_views[1]->deleteCamera();
    // A leftover value, to prove that batching resets the scissor.
    m_views[0]->m_reflectionParam.m_scissorLeft = 7;
    // The view must record this number as the frame of its latest reflection.
    Singletons::get()->m_currentFrame = 41;
    r->batchPrimitives(views({nullptr, m_views[0], m_views[1]}));
    const reflectionViewParam& p = m_views[0]->m_reflectionParam;
    EXPECT_FLOAT_EQ(p.m_reflectionPlaneY, -2.0f);
    EXPECT_FLOAT_EQ(p.m_reflectionPlaneZ, 0.5f);
    EXPECT_EQ(p.m_scissorLeft, 0u);
    EXPECT_EQ(p.m_lastReflectionFrame, 41u);
    EXPECT_EQ(m_views[1]->m_reflectionParam.m_lastReflectionFrame, 0u);
}

// Scene data is written under the template flags, which open the drawables'
// instance block.
template <typename T>
std::vector<u8> cookScene(T& object)
{
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    object.Serialize(&writer, CSerializerObject::Flags_Template);
    // The first four bytes are dropped, so sizes and cuts in the tests count from the fifth. The
    // object must write at least four bytes, or the range would run backwards.
    return std::vector<u8>(archive.getData() + 4, archive.getData() + archive.getSize());
}

TEST(ViewStateRecords, CookedFormsReadBackAndEveryCutFails)
{
    using namespace DisplayTest;
    FogBoxComponent fog;
    fog.m_attenuationDist = Vec2d(1.0f, 3.0f);
    fog.m_farColor = rgb(0.1f, 0.2f, 0.3f);
    fog.m_ZWorldCliping = 4.0f;
    std::vector<u8> bytes = cookScene(fog);
    // 56 bytes: one vector of two floats, four single words and two colours of four floats.
    EXPECT_EQ(bytes.size(), 2u * 4 + 4 + 4 + 16 + 16 + 4 + 4);
    FogBoxComponent fogBack;
    ASSERT_TRUE(uncook(bytes, fogBack));
    EXPECT_EQ(fogBack.m_attenuationDist, fog.m_attenuationDist);
    expectRgb(fogBack.m_farColor, fog.m_farColor, "far");
    EXPECT_FLOAT_EQ(fogBack.m_ZWorldCliping, 4.0f);
    EXPECT_TRUE(everyCutFails<FogBoxComponent>(bytes));

    CameraNearFarFadeComponent planes;
    planes.m_near = 1.0f;
    planes.m_fadeRange = 2.0f;
    planes.m_far = 3.0f;
    bytes = cook(planes);
    // Compared byte for byte, so a change in field order or in byte order is caught as well as a
    // wrong value.
    EXPECT_EQ(bytes, (std::vector<u8>{0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0x40, 0x40, 0, 0}));
    EXPECT_TRUE(everyCutFails<CameraNearFarFadeComponent>(bytes));

    CameraNearFarFadeComponent_Template planesTemplate;
    bytes = cook(planesTemplate);
    EXPECT_EQ(bytes, (std::vector<u8>{0x3C, 0xAB, 0x75, 0x52, 0x75, 0xD0, 0x51, 0x11, 0x92, 0x81, 0x4F, 0x97, 0xDC,
                                      0x08, 0xB9, 0x34}));
    EXPECT_TRUE(everyCutFails<CameraNearFarFadeComponent_Template>(bytes));

    ClearColorComponent clear;
    bytes = cook(clear);
    // Three colours of 16 bytes: clear, front light and back light.
    EXPECT_EQ(bytes.size(), 48u);
    // Offset 4 is the second float, green, whose default is 0.2.
    EXPECT_FLOAT_EQ(cookedFloat(bytes, 4), 0.2f); // red, green, blue, alpha
    EXPECT_TRUE(everyCutFails<ClearColorComponent>(bytes));

    MaskResolverComponent mask;
    bytes = cook(mask);
    // 56 bytes: a word and a colour, twice over, then four more words.
    EXPECT_EQ(bytes.size(), 4u + 16 + 4 + 16 + 4 * 4);
    EXPECT_TRUE(everyCutFails<MaskResolverComponent>(bytes));
}

} // namespace

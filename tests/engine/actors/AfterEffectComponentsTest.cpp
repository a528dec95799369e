/*
 * Checks the two components that feed full-screen effects to the views, and their cooked forms. A
 * test fills a template, puts it on an actor and sends the actor events; these only store input
 * values or start and stop the effect. Update then turns the inputs into parameters, colours and
 * times, and batchPrimitives hands the result to the views, so a check is valid only after the
 * calls in that order. The last tests write records to bytes, read them back and damage them on
 * purpose.
 */
#include "ViewStateTestSupport.h"
#include "core/Log.h"
#include "engine/actors/components/AFXPostProcessComponent.h"
#include "engine/actors/components/AfterFxComponent.h"
#include "engine/events/EngineEvents.h"
#include "tests/engine/display/CookedTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

namespace
{

using namespace QAN;
using QANTest::ViewStateFixture;

using AfterEffectComponents = ViewStateFixture;

// Fills the engine's own vector item by item, so that a template's list can be assigned in one
// expression.
template <typename T>
vector<T> list(std::initializer_list<T> items)
{
    vector<T> v;
    for (const T& item : items)
        v.push_back(item);
    return v;
}

// Sends the value through the actor, which passes it to its components. The value is only stored;
// its effect shows after the next Update.
void setInput(Actor* actor, const char* name, f32 value)
{
    EventSetFloatInput e;
    e.m_inputName = StringID(name);
    e.m_inputValue = value;
    actor->onEvent(&e);
}

// 1 starts the effect and 0 stops it.
void trigger(Actor* actor, int start)
{
    EventTrigger e;
    e.m_activated = start;
    actor->onEvent(&e);
}

InputDesc floatInput(const char* name)
{
    InputDesc d;
    d.m_id = StringID(name);
    d.m_type = InputType_F32;
    return d;
}

// Returns the first input of that name, or null when the component has none. A caller that uses
// the result directly must have put the name in the template's input list.
const Input* findInput(const AfterFxComponent& c, const char* name)
{
    for (const Input& input : c.m_inputList)
        if (input.m_id == StringID(name))
            return &input;
    return nullptr;
}

AfterFxComponent_Template* afterFxTemplate(AFTERFX_Type type)
{
    auto* t = new (MemoryId::mId_Serialization) AfterFxComponent_Template();
    t->m_type = type;
    return t;
}

TEST_F(AfterEffectComponents, TargetColourSnapsToTheEndsNearThemAndBlendsBetween)
{
    AfterFxComponent_Template* t = afterFxTemplate(AFX_Blur);
    t->m_inputDescs.push_back(floatInput("blend"));
    t->m_colorInput.m_input = StringID("blend");
    // Colours are written alpha first: this is opaque red, and the one below is blue with zero
    // alpha.
    t->m_colorFrom = Color(1.0f, 1.0f, 0.0f, 0.0f);
    t->m_colorTo = Color(0.0f, 0.0f, 0.0f, 1.0f);
    auto* fx = addWith<AfterFxComponent>("fx", t);
    const struct
    {
        f32 factor;
        Color want;
    } table[] = {
        {0.98f, t->m_colorTo},
        {0.02f, t->m_colorFrom},
        {0.5f, Color(0.5f, 0.5f, 0.0f, 0.5f)},
        {0.25f, Color(0.75f, 0.75f, 0.0f, 0.25f)},
    };
    // Between the ends the blend is linear: at 0.25 red is 1 - 0.25 = 0.75 and blue is 0.25. Near
    // the ends it snaps: at 0.98 plain blending would leave 0.02 of red, but the target must be
    // exactly the second colour.
    for (const auto& row : table)
    {
        setInput(fx->GetActor(), "blend", row.factor);
        fx->Update(0.1f);
        const Color& c = fx->m_colorRTarget;
        EXPECT_FLOAT_EQ(c.m_r, row.want.m_r) << row.factor;
        EXPECT_FLOAT_EQ(c.m_b, row.want.m_b) << row.factor;
        EXPECT_FLOAT_EQ(c.m_a, row.want.m_a) << row.factor;
    }
}

TEST_F(AfterEffectComponents, TypeDecidesTargetAndDepths)
{
    const struct
    {
        AFTERFX_Type type;
        u32 renderInTarget;
        f32 zStart, zRender;
        bool written;
    } table[] = {
        {AFX_Blur, 1, 10.25f, 10.5f, true},
        {AFX_Fade, 0, 0.0f, 10.5f, true},         // never into a target
        {AFX_BorderBright, 0, 0.0f, 10.5f, true}, // never into a target
        {AFX_None, 0, 0.0f, 0.0f, false},         // the description stays as made
    };
    for (const auto& row : table)
    {
        AfterFxComponent_Template* t = afterFxTemplate(row.type);
        // Each row asks for a target, so a 0 in the result is the doing of the effect's type and
        // not of the template.
        t->m_defaultRenderInTarget = 1;
        t->m_defaultTargetColor = Color(1.0f, 0.2f, 0.4f, 0.6f);
        t->m_zStartOffset = 0.25f;
        t->m_zRenderOffset = 0.5f;
        auto* fx = addWith<AfterFxComponent>("fx", t, Vec3d(0.0f, 0.0f, 2.0f));
        fx->Update(0.1f);
        // This is the call that writes the description. For AFX_None it writes nothing, so the
        // flag keeps its loaded value of 1 and the depths stay 0.
        fx->batchPrimitives(viewList());
        const AFTERFX& d = fx->getAfterFx();
        SCOPED_TRACE(int(row.type));
        EXPECT_EQ(d.m_type, row.type);
        EXPECT_EQ(fx->m_renderintarget, row.written ? row.renderInTarget : 1u);
        EXPECT_EQ(d.m_renderintarget, row.written ? row.renderInTarget : 1u); // as loaded when not written
        // The two depths share the same base of 10 and differ by the template's offsets: 10 + 0.25
        // to start and 10 + 0.5 to render. Without a target the start depth stays 0.
        EXPECT_FLOAT_EQ(d.m_zStart, row.zStart);
        EXPECT_FLOAT_EQ(d.m_zRender, row.zRender);
        // 0.2 is the red part of the default target colour, as alpha comes first. It is copied
        // only when the effect renders into a target.
        EXPECT_FLOAT_EQ(d.m_colorTarget.m_r, row.renderInTarget ? 0.2f : 0.0f);
        for (f32 v : d.m_Paramf)
            EXPECT_FLOAT_EQ(v, 1.0f);
        // The slot counts are fixed at 8, 8, 8 and 2, whatever the template lists.
        ASSERT_EQ(d.m_Paramf.size(), 8u);
        ASSERT_EQ(d.m_Parami.size(), 8u);
        ASSERT_EQ(d.m_Paramv.size(), 8u);
        ASSERT_EQ(d.m_Paramc.size(), 2u);
    }
}

TEST_F(AfterEffectComponents, ParametersComeFromInputsThenConstantsAndFillOnlyTheirSlots)
{
    AfterFxComponent_Template* t = afterFxTemplate(AFX_Glow);
    t->m_inputDescs.push_back(floatInput("drive"));
    t->m_floatParams.push_back(2.0f);
    t->m_floatParams.push_back(3.0f);
    // Two entries, of which only the second names an input. The first parameter therefore falls
    // back to its constant.
    t->m_floatParamInputs.resize(2);
    t->m_floatParamInputs[1].m_input = StringID("drive");
    t->m_floatParamInputs[1].m_maxVal = 10.0f;
    // Ten values for eight slots: the last two must be dropped without making the list grow.
    for (int i = 0; i < 10; ++i)
        t->m_intParams.push_back(i + 1);
    for (int i = 0; i < 3; ++i)
        t->m_colorParams.push_back(Color(1.0f, f32(i), 0.0f, 0.0f));
    auto* fx = addWith<AfterFxComponent>("fx", t);
    setInput(fx->GetActor(), "drive", 0.7f);
    fx->Update(0.1f);
    const AFTERFX& d = fx->getAfterFx();
    EXPECT_FLOAT_EQ(d.m_Paramf[0], 2.0f);
    // The input wins over the constant 3 and is scaled to its range: 0.7 of the way to 10 is 7.
    EXPECT_FLOAT_EQ(d.m_Paramf[1], 7.0f);
    EXPECT_FLOAT_EQ(d.m_Paramf[2], 1.0f); // neither: kept from construction
    ASSERT_EQ(d.m_Parami.size(), 8u);
    EXPECT_EQ(d.m_Parami[7], 8);
    ASSERT_EQ(d.m_Paramc.size(), 2u);
    // Three colours were given for two slots. Slot 1 holds the second one, whose red is 1; the
    // third is dropped.
    EXPECT_FLOAT_EQ(d.m_Paramc[1].m_r, 1.0f);
}

TEST(AfterFxFade, LinearAlphaHasNoUndefinedPoint)
{
    // A length of zero or less counts as a fade already over once the timer has moved, so no
    // division by zero can show. At timer 0 with length 0 the fade is still at its start.
    // Otherwise the ratio is limited to 0 and 1: 1 / 4 gives 0.25, while 5 / 4 counts as 1, which
    // is alpha 0 when fading out.
    const struct
    {
        f32 timer, length;
        int toOpaque;
        f32 alpha;
    } table[] = {
        {0.0f, 0.0f, 1, 0.0f}, {0.0f, 0.0f, 0, 1.0f}, {0.1f, 0.0f, 1, 1.0f}, {0.1f, 0.0f, 0, 0.0f},
        {1.0f, 4.0f, 1, 0.25f}, {5.0f, 4.0f, 0, 0.0f}, {-1.0f, 4.0f, 1, 0.0f}, {1.0f, -2.0f, 1, 1.0f},
    };
    for (const auto& row : table)
        EXPECT_FLOAT_EQ(AfterFxComponent::linearFadeAlpha(row.timer, row.length, row.toOpaque), row.alpha)
                << row.timer << " " << row.length;
}

TEST_F(AfterEffectComponents, TimerRunsWhileStartedResumesAndEndsTheComponentOnce)
{
    AfterFxComponent_Template* t = afterFxTemplate(AFX_Blur);
    // No event sets this input: the component itself publishes its running time under this name.
    t->m_inputDescs.push_back(floatInput("timer"));
    t->m_activeDuration = 2.0f;
    t->m_deactivateAtEnd = 1;
    t->m_fadeMode = 1;
    auto* fx = addWith<AfterFxComponent>("fx", t);
    Actor* actor = fx->GetActor();
    fx->Update(0.5f);
    EXPECT_FLOAT_EQ(fx->m_timer, 0.0f); // not started
    // Two steps of 0.5 bring the timer to 1.0. Stopping keeps that value, and the next start goes
    // on from it instead of from zero.
    trigger(actor, 1);
    fx->Update(0.5f);
    fx->Update(0.5f);
    trigger(actor, 0);
    fx->Update(0.5f);
    EXPECT_FLOAT_EQ(fx->m_timer, 1.0f); // stopped: kept
    trigger(actor, 1);
    fx->Update(0.5f); // publishes 1.0
    // The input holds the time from before the step was added: 1.0 is published while the timer
    // itself moves on to 1.5.
    EXPECT_FLOAT_EQ(findInput(*fx, "timer")->f32Value, 1.0f);
    fx->Update(0.5f); // at 1.5: 2.0 is not past the end
    EXPECT_EQ(fx->m_activated, 1);
    fx->Update(0.5f); // at 2.0: crosses the end
    EXPECT_EQ(fx->m_activated, 0);
    // The step that crosses the end is still added in full, so the timer stands at 2.5 and is not
    // cut back to the duration of 2.
    EXPECT_FLOAT_EQ(fx->m_timer, 2.5f);
    const f32 zRender = fx->getAfterFx().m_zRender;
    // Moving the actor would change the render depth if the description were written again, so an
    // unchanged value shows that the switched-off component skips the write.
    actor->setDepth(4.0f);
    fx->batchPrimitives(viewList());
    EXPECT_EQ(fx->getAfterFx().m_zRender, zRender); // off: nothing written
    fx->Update(0.5f);
    EXPECT_FLOAT_EQ(fx->m_timer, 2.5f); // off for good: the timer stops
}

TEST_F(AfterEffectComponents, InputEventsSetTheFirstMatchAndKeepTheBitsOfUnsignedInputs)
{
    AfterFxComponent_Template* t = afterFxTemplate(AFX_Blur);
    InputDesc count = floatInput("count");
    count.m_type = InputType_U32;
    // The name "a" is listed twice on purpose: only the first of the two may receive the value.
    t->m_inputDescs = list({floatInput("a"), count, floatInput("a")});
    auto* fx = addWith<AfterFxComponent>("fx", t);
    setInput(fx->GetActor(), "a", 2.5f);
    setInput(fx->GetActor(), "count", 1.5f);
    // No input has this name, so the event must change nothing.
    setInput(fx->GetActor(), "none", 9.0f);
    EXPECT_FLOAT_EQ(fx->m_inputList[0].f32Value, 2.5f);
    EXPECT_FLOAT_EQ(fx->m_inputList[2].f32Value, 0.0f);
    u32 bits;
    const f32 value = 1.5f;
    std::memcpy(&bits, &value, 4);
    // The float's bit pattern is stored as it is, not converted: 1.5 becomes 0x3FC00000 and not 1.
    // Code that reads such an input as a number has to know this.
    EXPECT_EQ(fx->m_inputList[1].u32Value, bits);
}

// --- post-process records

AFXPostProcessComponent_Template* postTemplate()
{
    auto* t = new (MemoryId::mId_Serialization) AFXPostProcessComponent_Template();
    t->m_inputColor = floatInput("colour");
    t->m_inputFactor = floatInput("factor");
    return t;
}

TEST_F(AfterEffectComponents, PostProcessIsActiveWithABlockInUseAndAPositiveColour)
{
    // The fade is colour times factor: 0.5 x 0.4 = 0.2, and 0.5 alone when no factor was sent. The
    // component is active only if a block is in use and the colour is above zero; otherwise the
    // fade is 0 as well.
    const struct
    {
        bool blur;
        f32 colour;   // < 0: no colour event
        f32 factor;   // < 0: no factor event
        bool active;
        f32 fade;
    } table[] = {
        {true, 0.5f, 0.4f, true, 0.2f},
        {true, 0.5f, -1.0f, true, 0.5f},   // factor 1 until told
        {true, 0.0f, 0.4f, false, 0.0f},
        {false, 0.5f, 0.4f, false, 0.0f},
        {true, -1.0f, 0.4f, false, 0.0f}, // a factor alone
    };
    for (const auto& row : table)
    {
        auto* post = addWith<AFXPostProcessComponent>("post", postTemplate(), Vec3d(0.0f, 0.0f, 1.5f));
        post->m_blur.m_use = row.blur ? 1 : 0;
        if (row.colour >= 0.0f)
            setInput(post->GetActor(), "colour", row.colour);
        if (row.factor >= 0.0f)
            setInput(post->GetActor(), "factor", row.factor);
        post->Update(0.1f);
        post->batchPrimitives(viewList());
        SCOPED_TRACE(row.colour);
        EXPECT_EQ(post->isActivated(), row.active);
        EXPECT_FLOAT_EQ(post->getRecord().m_fadeFactor, row.fade);
        // An active component adds one entry to each of the two views it is batched for, and an
        // inactive one adds none.
        EXPECT_EQ(node(0)->m_afterFxZlist.getNumberEntry(), row.active ? 1u : 0u);
        EXPECT_EQ(node(1)->m_afterFxZlist.getNumberEntry(), row.active ? 1u : 0u);
        if (row.active)
        {
            // The list keeps a pointer to the component's own record and no copy, so the component
            // has to live until the list has been drawn or reset.
            EXPECT_EQ(node(0)->m_afterFxZlist.getNodeAt(0).m_primitive, &post->getRecord());
            EXPECT_FLOAT_EQ(node(0)->m_afterFxZlist.getNodeAt(0).m_depth, 1.5f);
        }
        // Emptied for the next row, which expects to count from zero and reads the entry at index
        // 0.
        node(0)->m_afterFxZlist.reset();
        node(1)->m_afterFxZlist.reset();
    }
}

TEST_F(AfterEffectComponents, ViewMergesItsRecordsInListOrder)
{
    auto* zero = addWith<AFXPostProcessComponent>("zero", postTemplate());
    auto* first = addWith<AFXPostProcessComponent>("first", postTemplate());
    auto* second = addWith<AFXPostProcessComponent>("second", postTemplate());
    // Its glow is switched on although its fade is 0. If such a record were merged, the glow would
    // be taken from here instead of from `second`.
    zero->m_glow.m_use = 1;
    first->m_blur.m_use = 1;
    first->m_blur.m_pixelSize = 3;
    second->m_blur.m_use = 1;
    second->m_blur.m_pixelSize = 9;
    // `second` offers both blocks, but blur is already taken by `first`. Only its glow can get
    // into the result.
    second->m_glow.m_use = 1;
    setInput(zero->GetActor(), "colour", 1.0f);
    setInput(zero->GetActor(), "factor", 0.0f); // active, but fading at 0: adds nothing
    setInput(first->GetActor(), "colour", 0.3f);
    setInput(second->GetActor(), "colour", 0.8f);
    const vector<View*> main = views({m_views[0]});
    for (AFXPostProcessComponent* c : {zero, first, second})
    {
        c->Update(0.1f);
        c->batchPrimitives(main);
    }
    m_gfx.beginDisplay();
    m_gfx.drawAfterFX(*m_views[0]);
    ASSERT_EQ(m_gfx.m_frameMergedPostProcess.size(), 1u);
    const AFXPostProcess& merged = m_gfx.m_frameMergedPostProcess[0];
    // For each block the first record that uses it wins, together with that record's own fade:
    // blur has size 3 and fade 0.3 from `first`, glow has fade 0.8 from `second`.
    EXPECT_EQ(merged.m_blur.m_pixelSize, 3u);
    EXPECT_FLOAT_EQ(merged.m_blur.m_fade, 0.3f);
    EXPECT_EQ(merged.m_glow.m_use, 1);
    EXPECT_FLOAT_EQ(merged.m_glow.m_fade, 0.8f);
    EXPECT_FLOAT_EQ(merged.m_fadeFactor, 0.8f);
    EXPECT_EQ(node(0)->m_afterFxZlist.getNumberEntry(), 0u); // emptied by the draw
}

// --- cooked forms

template <typename T>
std::vector<u8> cookWith(T& object, u32 flags = CSerializerObject::Flags_Template)
{
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    object.Serialize(&writer, flags);
    return std::vector<u8>(archive.getData() + 4, archive.getData() + archive.getSize());
}

TEST(AfterEffectRecords, PostProcessStoresRefractionAfterColourSetting)
{
    AFXPostProcessComponent post;
    post.m_blur.m_use = 1;
    // In use, so that its bytes differ from those of the unused colour setting and a swap of the
    // two cannot go unnoticed.
    post.m_refraction.m_use = 1;
    std::vector<u8> want;
    // Cooks each block on its own and joins the bytes. Equality with the whole record then proves
    // the order, and also that nothing is stored between the blocks.
    auto add = [&](auto& block) {
        const std::vector<u8> b = DisplayTest::cook(block);
        want.insert(want.end(), b.begin(), b.end());
    };
    add(post.m_blur);
    add(post.m_glow);
    add(post.m_colorSetting);
    add(post.m_refraction);
    add(post.m_tile);
    add(post.m_mosaic);
    add(post.m_negatif);
    add(post.m_kalei);
    add(post.m_eyeFish);
    add(post.m_mirror);
    add(post.m_oldTV);
    add(post.m_noise);
    const std::vector<u8> bytes = DisplayTest::cook(post);
    EXPECT_EQ(bytes, want);
    AFXPostProcessComponent back;
    ASSERT_TRUE(DisplayTest::uncook(bytes, back));
    EXPECT_EQ(back.m_blur.m_use, 1);
    // Had the reader swapped the two blocks, this flag would come back as 1 and the refraction's
    // as 0.
    EXPECT_EQ(back.m_colorSetting.m_use, 0);
    EXPECT_EQ(back.m_refraction.m_use, 1);
    EXPECT_TRUE(DisplayTest::everyCutFails<AFXPostProcessComponent>(bytes));

    AFXPostProcessComponent_Template t;
    t.m_inputColor = floatInput("colour");
    t.m_customTexOldTV = Path("world/demo/tv.tga");
    const std::vector<u8> tBytes = DisplayTest::cook(t);
    AFXPostProcessComponent_Template tBack;
    ASSERT_TRUE(DisplayTest::uncook(tBytes, tBack));
    EXPECT_EQ(tBack.m_inputColor.m_id, StringID("colour"));
    EXPECT_EQ(tBack.m_customTexOldTV, t.m_customTexOldTV);
    EXPECT_TRUE(DisplayTest::everyCutFails<AFXPostProcessComponent_Template>(tBytes));
}

TEST(AfterEffectRecords, AfterFxTemplateReadsBackAndRefusesBadData)
{
    AfterFxComponent_Template t;
    t.m_effectTexturePath = Path("world/demo/fx.tga");
    t.m_type = AFX_ColorSetting;
    t.m_customValue = 3;
    t.m_zRenderOffset = 0.5f;
    t.m_floatParams = list({0.25f, 4.0f});
    t.m_intParams = list({7});
    t.m_vectorParams = list({Vec3d(1.0f, 2.0f, 3.0f)});
    t.m_colorParams = list({Color(1.0f, 0.5f, 0.5f, 0.5f)});
    t.m_inputDescs = list({floatInput("timer")});
    t.m_floatParamInputs.resize(1);
    t.m_floatParamInputs[0].m_input = StringID("timer");
    t.m_colorInput.m_input = StringID("blend");
    t.m_fadeMode = 2;
    t.m_radialSpeed = 6.0f;
    t.m_activeDuration = 2.0f;
    t.m_effectAABB = AABB(Vec2d(-1.0f, -2.0f), Vec2d(1.0f, 2.0f));
    t.m_deactivateAtEnd = 1;
    const std::vector<u8> bytes = DisplayTest::cook(t);
    AfterFxComponent_Template back;
    ASSERT_TRUE(DisplayTest::uncook(bytes, back));
    EXPECT_EQ(back.m_effectTexturePath, t.m_effectTexturePath);
    EXPECT_EQ(back.m_type, AFX_ColorSetting);
    EXPECT_EQ(back.m_customValue, 3);
    ASSERT_EQ(back.m_floatParams.size(), 2u);
    EXPECT_FLOAT_EQ(back.m_floatParams[1], 4.0f);
    ASSERT_EQ(back.m_vectorParams.size(), 1u);
    EXPECT_FLOAT_EQ(back.m_vectorParams[0].m_z, 3.0f);
    ASSERT_EQ(back.m_floatParamInputs.size(), 1u);
    EXPECT_EQ(back.m_colorInput.m_input, StringID("blend"));
    EXPECT_FLOAT_EQ(back.m_radialSpeed, 6.0f);
    EXPECT_EQ(back.m_effectAABB.m_Max, Vec2d(1.0f, 2.0f));
    EXPECT_EQ(back.m_deactivateAtEnd, 1);
    EXPECT_TRUE(DisplayTest::everyCutFails<AfterFxComponent_Template>(bytes));

    // The type follows the texture path; 99 is no effect kind.
    ArchiveMemory pathArchive;
    CSerializerObjectBinary pathWriter;
    pathWriter.Init(&pathArchive, 0);
    pathWriter.Serialize(nullptr, t.m_effectTexturePath);
    // Without the archive's four leading bytes, the length of the path is the offset of the field
    // after it in `bytes`.
    const std::vector<u8> path(pathArchive.getData() + 4, pathArchive.getData() + pathArchive.getSize());
    std::vector<u8> bad = bytes;
    const size_t typeAt = path.size();
    // The type is stored most significant byte first, so its value sits in the fourth byte. The
    // assertion guards the computed offset: if the layout changes, the test stops here instead of
    // damaging some other field.
    ASSERT_EQ(bad[typeAt + 3], u8(AFX_ColorSetting));
    bad[typeAt + 3] = 99;
    {
        LogSilencer quiet;
        AfterFxComponent_Template refused;
        EXPECT_FALSE(DisplayTest::uncook(bad, refused));
    }
    // A count past the bytes left: the float list's.
    bad = bytes;
    // Five four-byte values, counted from the type on, and sixteen more bytes lie before the
    // count: 36 bytes in all. This must be adapted when a field is added in front of the list.
    const size_t countAt = typeAt + 4 * 5 + 16;
    ASSERT_EQ(bad[countAt + 3], 2u);
    // Setting the top byte turns the count of 2 into 0x10000002, over 268 million entries, far
    // more than the data can hold.
    bad[countAt] = 0x10;
    {
        LogSilencer quiet;
        AfterFxComponent_Template refused;
        EXPECT_FALSE(DisplayTest::uncook(bad, refused));
        // The count must be refused before the list is resized, so a damaged file cannot cause a
        // huge allocation.
        EXPECT_EQ(refused.m_floatParams.size(), 0u);
    }
}

} // namespace

/*
 * Checks the components that draw a quad or mesh for an actor: how events fade their alpha, what
 * they take from a template, how anchors, boxes and shadows are computed, and what reaches a
 * view's render list. A typical test builds a template with make, passes it to the fixture's
 * addWith, drives the component directly through Update, processShadow, rebuildMesh or
 * batchPrimitives, and reads its fields back. Draws within one test share the view's render list,
 * so it is reset after each check. DrawnMaterialTest adds a resource manager and the texture
 * creators, so that picture paths can become resource IDs.
 */
#include "ViewStateTestSupport.h"
#include "core/math/FloatToUnsigned.h"
#include "engine/actors/components/AtlasAnimationComponent.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/actors/components/ShadowObj.h"
#include "engine/actors/components/texturegraphiccomponent.h"
#include "engine/actors/components/texturegraphiccomponent2D.h"
#include "engine/display/Texture.h"
#include "engine/display/UVAtlas.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "gameplay/Events/GameplayEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace DrawableComponentsTestSupport
{

using namespace QAN;
using QANTest::ViewStateFixture;

using DrawableComponentsTest = ViewStateFixture;

// Allocates under the serialization memory category. An object that is not handed on to an actor
// must be freed by the test with deleteCategory, as the shadow test does for its second component
// and template.
template <typename T>
T* make()
{
    return new (MemoryId::mId_Serialization) T();
}

// Takes an rvalue so that a call can build the event in place. The temporary lives until the end
// of the calling statement, which covers the whole of onEvent but nothing later.
void send(Actor* actor, Event&& e)
{
    actor->onEvent(&e);
}

// Both end flags default to 0, so a plain show(alpha, time) changes alpha and leaves the actor
// enabled when the fade ends.
EventShow show(f32 alpha, f32 time, int pause = 0, int destroy = 0)
{
    EventShow e(alpha, time);
    e.m_pauseOnEnd = pause;
    e.m_destroyOnEnd = destroy;
    return e;
}

// Update is called by hand with large steps, so the expected alpha follows from simple arithmetic:
// 1 to 0 over 2 seconds is 0.5 after the first second and 0 after the next.
TEST_F(DrawableComponentsTest, FadesFollowShowAndResetEvents)
{
    auto* c = addWith<MaterialGraphicComponent>("quad", make<MaterialGraphicComponent_Template>());
    Actor* actor = c->GetActor();
    send(actor, show(0.0f, 2.0f));
    c->Update(1.0f);
    EXPECT_FLOAT_EQ(c->getAlpha(), 0.5f);
    c->Update(1.0f);
    EXPECT_FLOAT_EQ(c->getAlpha(), 0.0f);
    // Time 0 sets the alpha at once and stops the fade that was running.
    send(actor, show(1.0f, 4.0f));
    // One second into a 4 second fade from 0 to 1 alpha is near 0.25 and rising. Had the fade
    // survived the next event, the Update after it would move alpha off 0.3.
    c->Update(1.0f);
    send(actor, show(0.3f, 0.0f));
    c->Update(1.0f);
    EXPECT_FLOAT_EQ(c->getAlpha(), 0.3f);
    // A reset during a fade: alpha 1 and nothing more moves.
    send(actor, show(0.0f, 2.0f));
    // Leaves the fade a quarter done, near 0.225 on the way from 0.3 to 0, so an alpha of 1
    // afterwards can come from the reset alone.
    c->Update(0.5f);
    send(actor, EventReset());
    c->Update(0.5f);
    EXPECT_FLOAT_EQ(c->getAlpha(), 1.0f);
    // Pause wins over destroy at the end of a fade (a destroyed actor is
    // disabled too; only the destruction request tells them apart).
    struct Row
    {
        int pause, destroy;
        bool destroyed;
    } rows[] = {{1, 0, false}, {0, 1, true}, {1, 1, false}};
    for (const Row& r : rows)
    {
        auto* d = addWith<MaterialGraphicComponent>("fader", make<MaterialGraphicComponent_Template>());
        // The fade lasts 0.5 seconds. The first Update stops halfway at 0.25, and the second
        // reaches 0.75, well past the end, so rounding cannot decide whether the end was reached.
        send(d->GetActor(), show(0.0f, 0.5f, r.pause, r.destroy));
        d->Update(0.25f);
        EXPECT_TRUE(d->GetActor()->isEnabled()) << "nothing before the end";
        d->Update(0.5f);
        EXPECT_FALSE(d->GetActor()->isEnabled()) << r.pause << r.destroy;
        EXPECT_EQ(d->GetActor()->isDestructionRequested(), r.destroyed) << r.pause << r.destroy;
    }
}

// The patch level and m_hDiv disagree on purpose: with 4 against 7, both divisions must come out
// as 4, so the patch level wins over the explicit division.
TEST_F(DrawableComponentsTest, LoadTakesSubdivisionAndShadowFromTheTemplate)
{
    auto* t = make<MaterialGraphicComponent_Template>();
    t->m_patchLevel = 4;
    t->m_hDiv = 7;
    t->m_useShadow = 1;
    auto* c = addWith<MaterialGraphicComponent>("patched", t);
    EXPECT_EQ(c->m_hDiv, 4u);
    EXPECT_EQ(c->m_vDiv, 4u);
    ASSERT_NE(c->getShadowObj(), nullptr);

    // The instance forbids the shadow: no shadow object at all.
    auto* t2 = make<MaterialGraphicComponent_Template>();
    t2->m_useShadow = 1;
    // Put together by hand instead of through addWith, because m_disableShadow has to be set
    // before onActorLoaded decides about the shadow object.
    auto* c2 = make<MaterialGraphicComponent>();
    c2->m_disableShadow = 1;
    c2->setTemplate(t2);
    c2->onActorLoaded(HotReloadType_None);
    EXPECT_EQ(c2->getShadowObj(), nullptr);
    // Neither object was given to an actor, so the test frees both. The component goes first
    // because it was handed the template.
    deleteCategory(c2);
    deleteCategory(t2);
}

// Both the size and the opacity of the shadow are expected to follow alpha linearly, so alpha 1
// serves as the reference for alpha 0.5.
TEST_F(DrawableComponentsTest, BaseShadowShrinksAndFadesWithAlpha)
{
    auto* t = make<MaterialGraphicComponent_Template>();
    t->m_useShadow = 1;
    t->m_shadowSize = Vec2d(2.0f, 0.4f);
    auto* c = addWith<MaterialGraphicComponent>("shadowed", t, Vec3d(1.0f, 2.0f, 3.0f));
    // Nothing in this system sets the base mode: the test does.
    c->m_shadowUseBase = 1;
    struct Measure
    {
        f32 width, height;
        u32 alpha;
    };
    // Sets alpha directly, without a fade, and has processShadow rebuild the shadow. The result is
    // copied into a Measure because the next call writes the same shadow object again.
    auto measure = [&](f32 alpha) {
        c->m_alpha = alpha;
        c->processShadow(0.0f, 0.0f);
        const ShadowObj* s = c->getShadowObj();
        EXPECT_EQ(s->m_renderShadow, 1);
        const VertexPCT* v = s->m_cacheVB;
        // Vertices 0 and 4 differ in x by the full width, and vertices 0 and 1 differ in y by the
        // full height. The low byte of the packed colour is its alpha.
        return Measure{v[4].m_pos.m_x - v[0].m_pos.m_x, v[1].m_pos.m_y - v[0].m_pos.m_y, v[0].m_color & 0xFFu};
    };
    const Measure full = measure(1.0f);
    const Measure half = measure(0.5f);
    EXPECT_NEAR(full.width, 2.0f, 1e-5f);
    EXPECT_NEAR(full.height, 0.4f, 1e-5f);
    // Half alpha halves both sides of the template's size: 2.0 becomes 1.0 and 0.4 becomes 0.2.
    EXPECT_NEAR(half.width, 1.0f, 1e-5f);
    EXPECT_NEAR(half.height, 0.2f, 1e-5f);
    EXPECT_EQ(full.alpha, 255u);
    // Half of 255 is 127.5, so the tolerance of 1 accepts rounding in either direction.
    EXPECT_NEAR(f32(half.alpha), 128.0f, 1.0f);
    // The contact mode has no contact source: nothing placed.
    c->m_shadowUseBase = 0;
    // m_renderShadow is still 1 from the last measurement, so reading 0 afterwards proves that
    // processShadow clears it and does not merely leave it alone.
    c->processShadow(0.0f, 0.0f);
    EXPECT_EQ(c->getShadowObj()->m_renderShadow, 0);
}

// The negative x scale is the point here: it maps -1..1 to 2..-2, and the box must still report
// the smaller value as its minimum. The y range of -1..2 keeps its values under scale 1.
TEST_F(DrawableComponentsTest, VisualBoxScalesTurnsAndMoves)
{
    auto* t = make<MaterialGraphicComponent_Template>();
    t->m_visualAABB = AABB(Vec2d(-1.0f, -1.0f), Vec2d(1.0f, 2.0f));
    auto* c = addWith<MaterialGraphicComponent>("box", t, Vec3d(0.0f, 0.0f, 0.0f), Vec2d(-2.0f, 1.0f));
    const AABB box = c->getVisualAABB();
    EXPECT_FLOAT_EQ(box.getMin().m_x, -2.0f);
    EXPECT_FLOAT_EQ(box.getMax().m_x, 2.0f);
    EXPECT_FLOAT_EQ(box.getMin().m_y, -1.0f);
    EXPECT_FLOAT_EQ(box.getMax().m_y, 2.0f);
}

// The expected offset is half the size, directed from the anchor to the centre: for a 2 by 4 quad,
// top left gives (1, -2). A custom anchor is returned as it is, and an unknown value such as 42
// acts like the centre.
TEST_F(DrawableComponentsTest, AnchorOffsetsFollowOneTable)
{
    const Vec2d size(2.0f, 4.0f);
    struct Row
    {
        s32 anchor;
        Vec2d world;
    } rows[] = {
        {MaterialGraphicComponent::TEXTURE_ANCHOR_TOP_LEFT, Vec2d(1.0f, -2.0f)},
        {MaterialGraphicComponent::TEXTURE_ANCHOR_MIDDLE_CENTER, Vec2d(0.0f, 0.0f)},
        {MaterialGraphicComponent::TEXTURE_ANCHOR_MIDDLE_RIGHT, Vec2d(-1.0f, 0.0f)},
        {MaterialGraphicComponent::TEXTURE_ANCHOR_BOTTOM_LEFT, Vec2d(1.0f, 2.0f)},
        {MaterialGraphicComponent::TEXTURE_ANCHOR_CUSTOM, Vec2d(7.0f, 8.0f)},
        {42, Vec2d(0.0f, 0.0f)},
    };
    for (const Row& r : rows)
    {
        const Vec2d custom(7.0f, 8.0f);
        EXPECT_EQ(MaterialGraphicComponent::computeAnchorOffset(size, r.anchor, custom, false), r.world) << r.anchor;
        // Screen y points down: the y rule does not apply to the custom one.
        const Vec2d screen = MaterialGraphicComponent::computeAnchorOffset(size, r.anchor, custom, true);
        // For the built-in anchors the screen result is the world result with y negated, so one
        // table serves both directions.
        EXPECT_EQ(screen, r.anchor == MaterialGraphicComponent::TEXTURE_ANCHOR_CUSTOM
                              ? custom
                              : Vec2d(r.world.m_x, -r.world.m_y))
                << r.anchor;
    }
}

// The quad is 2 by 2, so the top left anchor has the offset (1, -1). The actor moves by its
// opposite, from (10, 5) to (9, 6), and the drawn quad must not shift.
TEST_F(DrawableComponentsTest, AnAnchorChangeMovesTheActorNotThePicture)
{
    auto* c = addWith<MaterialGraphicComponent>("pivot", make<MaterialGraphicComponent_Template>(), Vec3d(10.0f, 5.0f, 0.0f));
    Actor* actor = c->GetActor();
    // Reads the translation from the mesh matrix anew at each call, so the same lambda serves
    // before and after the matrices are updated.
    const auto corner = [&]() {
        const QAN_Mesh::Matrix44& m = c->getMesh().m_Matrix;
        return Vec2d(m.T().m_x, m.T().m_y);
    };
    const Vec2d before = corner();
    c->m_anchor = MaterialGraphicComponent::TEXTURE_ANCHOR_TOP_LEFT;
    c->update3DAnd2DMatrix();
    EXPECT_NEAR(actor->getPos().m_x, 9.0f, 1e-5f);
    EXPECT_NEAR(actor->getPos().m_y, 6.0f, 1e-5f);
    EXPECT_NEAR(corner().m_x, before.m_x, 1e-5f) << "the quad stays";
    EXPECT_NEAR(corner().m_y, before.m_y, 1e-5f);

    // A custom anchor that moves: the 3D actor follows, a 2D one does not.
    for (int draw2D : {0, 1})
    {
        auto* t = make<MaterialGraphicComponent_Template>();
        t->m_draw2D = draw2D;
        auto* d = addWith<MaterialGraphicComponent>("custom", t, Vec3d(0.0f, 0.0f, 0.0f));
        d->m_anchor = MaterialGraphicComponent::TEXTURE_ANCHOR_CUSTOM;
        // Settles the switch to the custom anchor before the position is recorded. The comparison
        // below then measures the change of m_customAnchor alone.
        d->update3DAnd2DMatrix();
        const Vec3d at = d->GetActor()->getPos();
        d->m_customAnchor = Vec2d(0.5f, 0.25f);
        d->update3DAnd2DMatrix();
        const Vec3d moved = d->GetActor()->getPos();
        EXPECT_EQ(moved == at, draw2D == 1) << draw2D;
    }
}

// The threshold is strict: an alpha of exactly 1/255 queues nothing, while 0.01, about two and a
// half steps of 1/255, queues one entry.
TEST_F(DrawableComponentsTest, MaterialQuadsNeedMoreThanOneStepOfAlpha)
{
    auto* c = addWith<MaterialGraphicComponent>("quad", make<MaterialGraphicComponent_Template>(), Vec3d(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(c->getBaseSize(), Vec2d(2.0f, 2.0f));
    for (f32 alpha : {1.0f / 255.0f, 0.0f, 0.01f})
    {
        c->m_alpha = alpha;
        c->batchPrimitives(viewList());
        EXPECT_EQ(node(0)->m_renderZlist.getNumberEntry(), alpha > 1.0f / 255.0f ? 1u : 0u) << alpha;
        // Empties the list so that an entry from this round is not counted in the next.
        node(0)->m_renderZlist.reset();
    }
}

// Builds a 2 by 2 atlas with one mesh entry of two triangles, 0-1-2 and 0-2-badIndex. With four
// points, a badIndex of 3 completes the square. Points and parameters have separate counts so that
// callers can make them disagree, and 0 points leaves the list empty for the caller to fill.
UVAtlas meshAtlas(u32 points, u32 params, s32 badIndex)
{
    UVAtlas atlas;
    atlas.m_width = 2.0f;
    atlas.m_height = 2.0f;
    UVdata& data = atlas.m_uvMap[0];
    // A new entry holds the whole image's two corners; a read replaces them.
    data.m_UV.clear();
    // A square offset from 0, so a centre taken as half the extent shows.
    const Vec2d square[4] = {Vec2d(0.5f, 0.5f), Vec2d(1.0f, 0.5f), Vec2d(1.0f, 1.0f), Vec2d(0.5f, 1.0f)};
    for (u32 i = 0; i < points; ++i)
        data.m_UV.push_back(square[i % 4]);
    UVparameters& p = atlas.m_uvMapParameters[0];
    p.m_hasWeight = 1;
    p.m_Params.resize(params);
    UVparameters::Triangle a, b;
    a.m_index[0] = 0, a.m_index[1] = 1, a.m_index[2] = 2;
    b.m_index[0] = 0, b.m_index[1] = 2, b.m_index[2] = badIndex;
    p.m_triangles.push_back(a);
    p.m_triangles.push_back(b);
    return atlas;
}

// A triangle index outside the points rejects the whole mesh. Too few parameters costs the entry
// its wobble only, since the triangles can still be drawn without them.
TEST_F(DrawableComponentsTest, AtlasMeshesRefuseWhatWouldReadPastTheirPoints)
{
    auto* c = addWith<MaterialGraphicComponent>("mesh", make<MaterialGraphicComponent_Template>());
    struct Row
    {
        const char* what;
        u32 points, params;
        s32 third;
        bool built, wobbles;
    } rows[] = {
        {"sound mesh", 4, 4, 3, true, true},
        {"triangle index 9 on 4 points", 4, 4, 9, false, false},
        {"negative index", 4, 4, -1, false, false},
        {"3 parameters for 4 points", 4, 3, 3, true, false},
    };
    for (const Row& r : rows)
    {
        const UVAtlas atlas = meshAtlas(r.points, r.params, r.third);
        // All rows share one component, so a rejected mesh must also clear what the row before it
        // built: the second row expects no element and no wobble data after the first row made
        // both.
        c->rebuildMesh(&atlas);
        const bool built = c->getMesh().getNbMeshElement() == 1;
        EXPECT_EQ(built, r.built) << r.what;
        EXPECT_EQ(c->getSoftSinusVertex() != nullptr, r.wobbles) << r.what;
        if (r.wobbles)
        {
            // Centred on the middle of the UV box: (-0.5, 0.5) .. (0.5, -0.5).
            const vector<Vec3d>& rest = c->getSoftSinusVertex()->m_posList;
            // The UV box runs from 0.5 to 1, so its middle is 0.75. Point 0 gives (0.5 - 0.75) * 2
            // = -0.5 in x, and the same distance with its sign turned, 0.5, in y.
            EXPECT_NEAR(rest[0].m_x, -0.5f, 1e-5f) << r.what;
            EXPECT_NEAR(rest[0].m_y, 0.5f, 1e-5f) << r.what;
            EXPECT_NEAR(rest[2].m_x, 0.5f, 1e-5f) << r.what;
        }
    }

    // Two points are a rectangle's corners (the usual atlas entry): drawn as
    // that rectangle's quad, two triangles, never wobbling, whatever
    // parameters the entry carries for its two points.
    UVAtlas corners = meshAtlas(0, 2, 1);
    corners.m_width = 4.0f;
    corners.m_uvMap[0].init(Vec2d(0.25f, 0.5f), Vec2d(0.75f, 1.0f));
    c->rebuildMesh(&corners);
    ASSERT_EQ(c->getMesh().getNbMeshElement(), 1u);
    // Two triangles of three indices each.
    EXPECT_EQ(c->getMesh().getMeshElement(0).m_count, 6u);
    // The base size is that of the whole atlas image, 4 by 2, although the rectangle covers half
    // of it on each axis.
    EXPECT_EQ(c->getBaseSize(), Vec2d(4.0f, 2.0f));
    EXPECT_EQ(c->getSoftSinusVertex(), nullptr);
}

// Material quads whose textures are real resources of a resource manager.
class DrawnMaterialTest : public DrawableComponentsTest
{
protected:
    void SetUp() override
    {
        DrawableComponentsTest::SetUp();
        Texture::registerResourceClass();
    }
    // The creators are registered through static calls and outlive the fixture, so they are set
    // back to null here; otherwise later tests in the same process would still find them.
    void TearDown() override
    {
        DrawableComponentsTest::TearDown();
        ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
        ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
        ResourceLoader::registerEmptyImageCreator(nullptr);
    }

    ResourceManager m_resources;
};

// The instance's material is drawn when it names a picture, and the template's in the other cases,
// including the one where neither names any.
TEST_F(DrawnMaterialTest, AMaterialQuadDrawsTheTemplatePictureUnlessItsInstanceNamesOne)
{
    struct Row
    {
        const char* templatePicture;
        const char* instancePicture;
        bool drawsTemplate; // else the instance's own material (it names a picture)
    } rows[] = {
        {"world/ui/arrow.tga", "", true},
        {"world/ui/arrow.tga", "world/ui/hand.tga", false},
        {"", "world/ui/hand.tga", false},
        {"", "", true},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(std::string(r.templatePicture) + " / " + r.instancePicture);
        auto* t = make<MaterialGraphicComponent_Template>();
        t->m_material.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(Path(r.templatePicture));
        // What loading the template does: its paths become resources.
        t->m_material.onLoaded(nullptr);
        // The instance gets its picture before the actor is loaded, so the choice between the two
        // materials is made with both paths in place.
        auto* instance = make<MaterialGraphicComponent>();
        instance->m_materialSerializable.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(Path(r.instancePicture));
        Actor* actor = QANTest::addLoadedActor(m_loaded, m_scene, "picture", {t}, Vec3d(0.0f, 0.0f, 0.0f),
                                               Vec2d(1.0f, 1.0f), false, {instance});
        ASSERT_EQ(actor->GetComponent<MaterialGraphicComponent>(), instance);
        ASSERT_EQ(instance->getMesh().getNbMeshElement(), 1u);
        const ResourceID drawn = instance->getMaterial()->getTextureResID(TEXSET_ID_DIFFUSE);
        // Binds a reference to one of the two real materials without copying it. The address
        // comparison below depends on that.
        const GFX_MATERIAL& expected =
            r.drawsTemplate ? static_cast<const GFX_MATERIAL&>(t->m_material) : instance->m_materialSerializable;
        EXPECT_EQ(drawn, expected.getTextureResID(TEXSET_ID_DIFFUSE));
        EXPECT_EQ(&instance->getDrawnMaterial(), &expected);
        const bool named = *r.templatePicture || *r.instancePicture;
        EXPECT_EQ(drawn.isValid(), named) << "a named picture is drawn";
    }
}

// Sixty steps of 1/60 second at a speed of 1 add up to an angle of 1. The tolerance allows for the
// rounding gathered over the additions.
TEST_F(DrawableComponentsTest, TextureQuadsTurnAndSizeThemselves)
{
    auto* t = make<TextureGraphicComponent_Template>();
    t->m_speedRotZ = 1.0f;
    auto* c = addWith<TextureGraphicComponent>("sprite", t);
    for (int i = 0; i < 60; ++i)
        c->Update(1.0f / 60.0f);
    EXPECT_NEAR(c->m_curAngle.m_z, 1.0f, 1e-4f);
    // Flipped: an extra half turn about X and Z.
    auto* f = addWith<TextureGraphicComponent>("flipped", make<TextureGraphicComponent_Template>());
    f->GetActor()->setIsFlipped(1);
    f->Update(0.0f);
    EXPECT_NEAR(f->getQuad().m_rotation.m_x, f32(M_PI), 1e-5f);
    EXPECT_NEAR(f->getQuad().m_rotation.m_z, f32(M_PI), 1e-5f);
    // Without a texture: no atlas, no sprite, the UVs stay.
    EXPECT_FALSE(c->setNewSpriteIndex(3));
    // The two UV points are opposite corners, and a second corner at (1, 1) means the refused
    // sprite change left the quad on the whole image.
    ASSERT_EQ(c->getQuad().m_uvData.m_UV.size(), 2u);
    EXPECT_EQ(c->getQuad().m_uvData.m_UV[1], Vec2d(1.0f, 1.0f));
    // Drawn whatever its alpha.
    c->m_alpha = 0.0f;
    c->batchPrimitives(viewList());
    EXPECT_EQ(node(0)->m_renderZlist.getNumberEntry(), 1u);
    node(0)->m_renderZlist.reset();

    TextureGraphicComponent2D screen;
    screen.m_quadSize = Vec2d(640.0f, 360.0f);
    screen.m_isWaitingForTex = 1;
    // Both percentages come out as 50, and the pixel size is that share of the screen passed in:
    // half of 640 is 320 and half of 448 is 224.
    screen.updateScreenSize(640.0f, 448.0f);
    EXPECT_FLOAT_EQ(screen.m_screenPourcentX, 50.0f);
    EXPECT_FLOAT_EQ(screen.m_screenPourcentY, 50.0f);
    EXPECT_FLOAT_EQ(screen.m_width, 320.0f);
    EXPECT_FLOAT_EQ(screen.m_height, 224.0f);
}

TEST_F(DrawableComponentsTest, FlipBooksStepWholeFramesAndWrap)
{
    auto* t = make<AtlasAnimationComponent_Template>();
    t->m_playRate = 2.0f;
    auto* c = addWith<AtlasAnimationComponent>("book", t);
    // No texture: the count stays unknown and nothing moves.
    c->Update(1.0f / 60.0f);
    EXPECT_EQ(c->m_numIndices, 0u);
    EXPECT_EQ(c->m_currentIndex, 0u);
    // Gives the book a frame count that no texture supplies. From frame 8, the next full step at
    // rate 2 passes the last frame, 9, and lands on 0.
    c->setNumIndices(10);
    c->m_currentIndex = 8;
    c->GetActor()->setPos(Vec3d(4.0f, 0.0f, 0.0f));
    c->Update(0.0f);
    EXPECT_EQ(c->m_currentIndex, 8u) << "dt 0 moves the corners only";
    // The actor stands at x = 4 and the corner lies half a unit to its left, so the corners follow
    // the actor even when no time passes.
    EXPECT_NEAR(c->m_p1.m_x, 3.5f, 1e-5f);
    c->Update(1.0f / 60.0f);
    EXPECT_EQ(c->m_currentIndex, 0u);
    // A negative rate makes no step (and no undefined conversion).
    t->m_playRate = -3.0f;
    // Clears the time gathered so far, so that a leftover cannot cause a step. If the old rate of
    // 2 still applied, the index would become 2.
    c->m_timer = 0.0f;
    c->Update(1.0f / 60.0f);
    EXPECT_EQ(c->m_currentIndex, 0u);
}

// Converting a float outside the range of u32 is undefined in C++, so the helper must catch such
// values first. 4294967296 is 2^32, one more than a u32 can hold; negatives and NaN become 0.
TEST(FloatToUnsigned, SaturatesWhatTruncationCannotHold)
{
    struct Row
    {
        f32 in;
        u32 out;
    } rows[] = {{-1.0f, 0u}, {0.0f, 0u}, {2.9f, 2u}, {4294967296.0f, 0xFFFFFFFFu}, {1e30f, 0xFFFFFFFFu},
                {std::nanf(""), 0u}};
    for (const Row& r : rows)
        EXPECT_EQ(f32ToU32Saturate(r.in), r.out) << r.in;
}

} // namespace DrawableComponentsTestSupport

// Text runs drawn through the console back end: the font requested from the
// template database, its page textures loaded by the resource manager, the
// run meshed and drawn into the graphics stand-in's frame buffer. The
// reference picture was made by this back end and checked by eye; set
// QK_WII_UPDATE_GOLDEN=1 to write it again after an intended change.

#include "FontTestSupport.h"

#include "../gfxadapter/WiiTextureSupport.h"

#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/Log.h"
#include "engine/display/FontEffect.h"
#include "engine/display/Camera.h"
#include "engine/display/FontText.h"
#include "engine/display/RenderPassContext.h"
#include "engine/display/Texture.h"
#include "engine/display/VertexFormats.h"
#include "engine/display/View.h"
#include "engine/resources/ResourceManager.h"
#include "platform/sysconf/sysconf.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace QAN;
using namespace FontTest;

namespace
{
using SIMDSoftware::simd::loadXYZW;

// The back end, with the calls a run makes written down as it passes them on.
class NotingAdapter : public GFXAdapter_WII
{
public:
    void setMatrixTransform(MATRIXMODE mode, const Matrix44* matrix) override
    {
        if (matrix)
            m_translations.push_back(Vec2d(matrix->T().m_x, matrix->T().m_y));
        GFXAdapter_WII::setMatrixTransform(mode, matrix);
    }
    void DrawVertexBuffer(PRIMITIVETYPE type, u32 first, u32 count) override
    {
        m_draws.push_back(count);
        GFXAdapter_WII::DrawVertexBuffer(type, first, count);
    }
    void setScissorRect(GFX_RECT* rect) override
    {
        if (rect)
            m_scissors.push_back(*rect);
        GFXAdapter_WII::setScissorRect(rect);
    }
    void forget()
    {
        m_translations.clear();
        m_draws.clear();
        m_scissors.clear();
    }
    std::vector<Vec2d> m_translations;
    std::vector<u32> m_draws;
    std::vector<GFX_RECT> m_scissors;
};

class FontDraw : public WiiTextureTest::WiiFixture
{
protected:
    void SetUp() override
    {
        WiiFixture::SetUp();
        // The runs draw through the noting back end.
        m_adapter.reset();
        m_adapter = std::make_unique<NotingAdapter>();
        m_adapter->setResolution(640, 456);
        Texture::registerResourceClass();
        m_resources = std::make_unique<ResourceManager>();
        m_resources->launchAsyncLoad();
        m_database.enableModeBinary();
    }
    void TearDown() override
    {
        for (const Path& path : m_fonts)
            m_database.releaseTemplate(path);
        m_database.cleanUnusedTemplates(1);
        settle();
        m_resources->stopAsyncLoad(0);
        m_resources.reset();
        WiiFixture::TearDown();
    }
    // Requests go to the loader at a synchronize and come back at the next.
    void settle()
    {
        m_resources->synchronize(0.0f);
        EXPECT_TRUE(m_resources->waitUntilIdle(10000));
        m_resources->synchronize(0.0f);
    }
    NotingAdapter& adapter() { return static_cast<NotingAdapter&>(*m_adapter); }

    // The font of `name` from the data root, its pages loaded.
    const FontTemplate* loadFont(const char* name)
    {
        const Path path(name);
        const FontTemplate* font = m_database.requestTemplate<FontTemplate>(path);
        if (!font)
            return nullptr;
        m_fonts.push_back(path);
        settle();
        // The loader thread drew the textures in; the test draws again.
        gx::setCurrentThread();
        for (const ResourceID& id : font->m_textures)
            EXPECT_TRUE(id.getResource() && id.getResource()->isPhysicallyLoaded());
        return font;
    }
    // The small fixture font with solid pages (every glyph a box).
    const FontTemplate* fixture(const std::string& description = fixtureFont())
    {
        writeCooked("fonts/fixture.fnt", cookFont(description, false));
        QANTools::TexCookPicture solid;
        solid.width = 64;
        solid.height = 32;
        solid.rgba.assign(64 * 32 * 4, 255);
        QANTools::TexCookOptions ia8;
        ia8.format = QANTools::TexCookFormat::IA8;
        writeCooked("fonts/fixture_0.tga", WiiTextureTest::cooked(solid, ia8));
        writeCooked("textures/elsewhere_1.tga", WiiTextureTest::cooked(solid, ia8));
        return loadFont("fonts/fixture.fnt");
    }
    // The default data's font: DejaVu Sans at 28 pixels on 256 x 256 pages.
    const FontTemplate* dejaVu()
    {
        QANTools::FontRenderOptions options;
        options.fontFile = QK_FONT_FACE;
        options.pixelSize = 28;
        options.pageSize = 256;
        options.codes = QANTools::latin1Codes();
        options.pageName = "default";
        FontTemplate font;
        std::vector<std::vector<u8>> pages;
        std::string error;
        EXPECT_TRUE(QANTools::renderFont(options, font, pages, error)) << error;
        std::vector<u8> cookedFont;
        EXPECT_TRUE(QANTools::writeCookedTemplate(font, false, cookedFont));
        writeCooked("fonts/default.fnt", cookedFont);
        for (size_t i = 0; i < pages.size(); ++i)
            writeCooked(("fonts/default_" + std::to_string(i) + ".tga").c_str(), pages[i]);
        return loadFont("fonts/default.fnt");
    }
    // Draws the run as the 2D pass does, on a 640 x 456 target.
    void draw(FontText& run)
    {
        RenderPassContext context;
        context.m_pass = GFX_ZLIST_PASS_2D;
        context.m_passRenderTargetSize = loadXYZW(640.0f, 456.0f, 0.0f, 0.0f);
        run.directDraw(context, m_adapter.get());
    }

    std::unique_ptr<ResourceManager> m_resources;
    TemplateDatabase m_database;
    std::vector<Path> m_fonts;
    QAN_ThreadManager m_threads;
};
} // namespace

TEST_F(FontDraw, RunMeshesGlyphsPerPageWithFixedCellsAndShadow)
{
    const FontTemplate* font = fixture();
    ASSERT_NE(font, nullptr);
    FontText run;
    run.setFontTemplate(*font);
    run.m_size = 50.0f; // scale 5: the shadow's unit is 1
    run.m_position = Vec3d(100.0f, 200.0f, 0.0f);
    run.setAdvanceCharSize('0');
    run.setAdvanceCharMin('0');
    run.setAdvanceCharMax('9');

    // Pen in glyph units x 5; outline 1 x 5. '1' (2 wide, advance 3) sits
    // centred in the fixed cell of 6: 1.5 x 5 in.
    struct Case
    {
        const char* text;
        std::vector<f32> lefts;
    } cases[] = {{"18", {7.5f, 35.0f}}, {"81", {0.0f, 42.5f}}, {"B1", {0.0f, 57.5f}}};
    for (const Case& c : cases)
    {
        run.setText(String8(c.text));
        run.computeMeshByPage();
        ASSERT_EQ(run.getGlyphCount(0), c.lefts.size()) << c.text;
        for (u32 i = 0; i < c.lefts.size(); ++i)
            EXPECT_FLOAT_EQ(run.getGlyphEdges(0, i).m_x, c.lefts[i]) << c.text << " glyph " << i;
        ASSERT_NE(run.m_meshByPage[0].m_vtxBuffer, nullptr);
        EXPECT_EQ(run.m_meshByPage[0].m_vtxBuffer->m_nVertex, u32(c.lefts.size() * 6));
    }

    // "A" is on the second page, "?" (for Z) on the first: one buffer each.
    run.setText(String8("AZ"));
    adapter().forget();
    draw(run);
    EXPECT_EQ(adapter().m_draws, (std::vector<u32>{6, 6}));

    // No shadow at (0, 0); at (1, 1) a pass 1/50 of the size right and down
    // (down is -y before the 2D mirror), before the main one.
    run.setText(String8("B"));
    adapter().forget();
    draw(run);
    EXPECT_EQ(adapter().m_draws.size(), 1u);
    run.m_shadowOffset = Vec2d(1.0f, 1.0f);
    adapter().forget();
    draw(run);
    ASSERT_EQ(adapter().m_translations.size(), 2u);
    EXPECT_FLOAT_EQ(adapter().m_translations[0].m_x, 101.0f);
    EXPECT_FLOAT_EQ(adapter().m_translations[0].m_y, 456.0f - 200.0f - 1.0f);
    EXPECT_FLOAT_EQ(adapter().m_translations[1].m_x, 100.0f);
    EXPECT_FLOAT_EQ(adapter().m_translations[1].m_y, 456.0f - 200.0f);
    EXPECT_EQ(adapter().m_draws.size(), 2u);
}

TEST_F(FontDraw, NothingToMeshWithoutGlyphsOrQuestionMark)
{
    std::string noQuestion = fixtureFont();
    noQuestion.erase(noQuestion.find("char id=63"), noQuestion.find("char id=48") - noQuestion.find("char id=63"));
    const FontTemplate* font = fixture(noQuestion);
    ASSERT_NE(font, nullptr);
    FontText run;
    run.setFontTemplate(*font);
    run.setText(String8("Zz\t"));
    adapter().forget();
    draw(run);
    EXPECT_TRUE(run.m_meshByPage.empty());
    EXPECT_TRUE(adapter().m_draws.empty());
}

TEST_F(FontDraw, ProgressiveFillEndsWhereTheRatiosSay)
{
    const FontTemplate* font = fixture();
    ASSERT_NE(font, nullptr);
    FontText run;
    run.setFontTemplate(*font);
    run.m_size = 10.0f;
    run.m_position = Vec3d(100.0f, 200.0f, 0.0f);
    run.m_useProgressiveColor = 1;
    run.setText(String8("BBB")); // each 8 wide, pen advance 10: right edges 8, 18, 28
    struct Case
    {
        std::vector<f32> ratios;
        int right; // -1: no fill
    } cases[] = {{{0, 0, 0}, -1}, {{1, 1, 1}, 100 + 28 + 1}, {{1, 0.5f, 0}, 100 + 13}};
    for (const Case& c : cases)
    {
        for (u32 i = 0; i < 3; ++i)
            run.setCurrentColorisationRatio(i, c.ratios[i]);
        run.setCurrentColorisationRatio(3, 1.0f); // past the text: ignored
        adapter().forget();
        draw(run);
        if (c.right < 0)
        {
            EXPECT_EQ(adapter().m_draws.size(), 1u);
            continue;
        }
        EXPECT_EQ(adapter().m_draws.size(), 2u);
        ASSERT_GE(adapter().m_scissors.size(), 2u);
        const GFX_RECT& fill = adapter().m_scissors[0];
        EXPECT_EQ(fill.left, 100);
        EXPECT_EQ(fill.top, 190);
        EXPECT_EQ(fill.right, c.right);
        EXPECT_EQ(fill.bottom, 201);
        EXPECT_EQ(adapter().m_scissors[1].right - adapter().m_scissors[1].left, int(m_adapter->getScreenWidth()));
    }
}

TEST_F(FontDraw, CopiesNeverShareMeshesAndStaticEffectsBakeOnce)
{
    const FontTemplate* font = fixture();
    ASSERT_NE(font, nullptr);
    std::vector<FontText> runs(1);
    runs[0].setFontTemplate(*font);
    runs[0].setText(String8("BB"));
    runs[0].computeMeshByPage();
    const QAN_VertexBuffer* built = runs[0].m_meshByPage[0].m_vtxBuffer;
    ASSERT_NE(built, nullptr);
    const FontText copy = runs[0];
    EXPECT_TRUE(copy.m_meshByPage.empty());
    EXPECT_TRUE(copy.m_bIsDirty);
    for (int i = 0; i < 8; ++i)
        runs.push_back(runs[0]); // moves the first run's meshes or copies without them
    EXPECT_EQ(runs[0].m_meshByPage.size() ? runs[0].m_meshByPage[0].m_vtxBuffer : built, built);

    FontEffect_Template lift;
    lift.m_type = FontEffect_Template::shiftY;
    lift.m_static = 1;
    lift.m_speedMin = lift.m_speedMax = 0.0f;
    lift.m_min = lift.m_max = 7.0f;
    FontEffect effect;
    effect.m_params = &lift;
    effect.m_active = true;
    effect.update(0.0f);
    FontEffectChain link{&effect, nullptr};
    FontText run;
    run.setFontTemplate(*font);
    run.setText(String8("B"));
    run.setEffectChain(&link);
    run.computeMeshByPage();
    EXPECT_EQ(run.m_effectChain, nullptr);
    const QAN_VertexBuffer* baked = run.m_meshByPage[0].m_vtxBuffer;
    run.computeMeshByPage();
    EXPECT_EQ(run.m_meshByPage[0].m_vtxBuffer, baked); // not rebuilt
    void* data = nullptr;
    run.m_meshByPage[0].LockVertexBuffer(&data);
    ASSERT_NE(data, nullptr);
    // Top of the line 10, glyph top offset 2, lifted by 7.
    EXPECT_FLOAT_EQ(static_cast<const VertexPCT*>(data)[0].m_pos.m_y, 10.0f - 2.0f + 7.0f);
    run.m_meshByPage[0].UnlockVertexBuffer();

    // A finished effect leaves the chain head at the next build.
    FontEffect_Template fading;
    fading.m_timeFadeOutStart = 0.0f;
    fading.m_timeFadeOutEnd = 0.5f;
    FontEffect ending;
    ending.m_params = &fading;
    ending.m_active = true;
    ending.update(1.0f);
    ASSERT_TRUE(ending.m_finished);
    FontEffectChain last{&ending, nullptr};
    run.setEffectChain(&last);
    run.computeMeshByPage();
    EXPECT_EQ(run.m_effectChain, nullptr);
}

TEST_F(FontDraw, GoldenRunsInTheDefaultFont)
{
    const FontTemplate* font = dejaVu();
    ASSERT_NE(font, nullptr);
    m_adapter->setResolution(640, 456);
    m_adapter->setGlobalColor(Color::white());
    m_adapter->init2DRender();
    gx::setZMode(false, gx::Compare_Always, false);
    gx::clearEfb(0x506070FF, gx::DEPTH_MAX);

    std::vector<FontText> runs(4);
    const char* texts[] = {"Hello, QK!", "Hello, QK!", "Hello, QK!", "Hello, QK! \xC3\xA0\xC3\xA9\xC3\xAE\xC3\xB5\xC3\xBC \xC3\x86"};
    for (u32 i = 0; i < 4; ++i)
    {
        runs[i].setFontTemplate(*font);
        runs[i].setText(String8(texts[i]));
        runs[i].m_position = Vec3d(40.0f, 80.0f + 100.0f * f32(i), 0.0f);
    }
    runs[1].m_shadowOffset = Vec2d(2.0f, 2.0f);
    runs[1].m_color = Color(1.0f, 1.0f, 0.9f, 0.2f);
    runs[2].m_size = 40.0f;
    runs[2].m_useProgressiveColor = 1;
    runs[2].m_ProgressiveColor = Color(1.0f, 0.2f, 0.8f, 1.0f);
    for (u32 i = 0; i < 5; ++i)
        runs[2].setCurrentColorisationRatio(i, i < 4 ? 1.0f : 0.5f);
    for (FontText& run : runs)
        draw(run);
    // The last line's accented letters are on the second page.
    EXPECT_GT(runs[3].getGlyphCount(0), 0u);
    EXPECT_GT(runs[3].getGlyphCount(1), 0u);
    m_adapter->end2DRender();
    EXPECT_EQ(gx::getMisuseCount(), 0u);
    WiiTextureTest::expectEfbMatchesGolden(QK_FONT_GOLDEN_DIR, m_data.path(), "runs.png");
}

// The game draws its 2D pass in 810 x 456 units over a 640 x 342 viewport
// of the frame (a wide picture on a 4:3 console). A stroke thinner than one
// of those pixels may cover no pixel centre: a run handed to the views still
// lights its glyph wherever it falls between the pixels, and a copy of the
// run (the text layout keeps its runs by value) does the same.
TEST_F(FontDraw, ThinGlyphsKeepOnePixelOfTheViewsTheyAreDrawnIn)
{
    const FontTemplate* font = dejaVu();
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(sysconfig::aspectRatio(), sysconfig::AspectRatio_4x3);
    adapter().setResolution(810, 456);
    adapter().setResolution_WII(810, 456, u8(sysconfig::AspectRatio_16x9));
    GFX_RECT screen{0, 0, 810, 456};
    adapter().setupViewport(&screen);
    View* view = View::createView("frame", 0, 1);
    view->createCamera();
    view->m_isActive = 1;
    view->setViewport(0, 0, 810, 456, 0.0f, 1.0f);
    view->setZlistID(m_adapter->m_ZlistManager.createZListView());
    // A view drawn into a quarter of the screen has pixels twice as large.
    View* corner = View::createView("corner", 0, 0);
    corner->createCamera();
    corner->getCamera()->m_topLeft = Vec2d(0.5f, 0.5f);
    const Vec2d pixel = m_adapter->get2DPixelSize(*view);
    EXPECT_FLOAT_EQ(pixel.m_x, 810.0f / 640.0f);
    EXPECT_FLOAT_EQ(pixel.m_y, 456.0f / 342.0f);
    const Vec2d coarse = m_adapter->get2DPixelSize(*corner);
    EXPECT_FLOAT_EQ(coarse.m_x, 2.0f * pixel.m_x);
    EXPECT_FLOAT_EQ(coarse.m_y, 2.0f * pixel.m_y);

    m_adapter->setGlobalColor(Color::white());
    gx::setZMode(false, gx::Compare_Always, false);
    gx::clearEfb(0x000000FF, gx::DEPTH_MAX);
    struct Case
    {
        const char* text;
        f32 size;
        f32 scale;
        f32 y; // the fraction of a unit places the stroke between pixel rows
    };
    const Case cases[] = {
        {"-", 14.0f, 1.0f, 200.0f},  {"-", 14.0f, 1.0f, 200.25f}, {"-", 14.0f, 1.0f, 200.5f},
        {"-", 14.0f, 1.0f, 200.75f}, {"-", 10.0f, 1.0f, 200.4f},  {"-", 28.0f, 0.3f, 200.6f},
        {"_", 12.0f, 1.0f, 200.1f},  {"|", 28.0f, 0.2f, 200.3f},
    };
    vector<View*> views;
    views.push_back(view);
    std::vector<FontText> runs(std::size(cases));
    for (u32 i = 0; i < runs.size(); ++i)
    {
        runs[i].setFontTemplate(*font);
        runs[i].setText(String8(cases[i].text));
        runs[i].m_size = cases[i].size;
        runs[i].m_localScale = Vec2d(cases[i].scale, cases[i].scale);
        runs[i].m_position = Vec3d(40.0f + 90.0f * f32(i), cases[i].y, 0.0f);
        m_adapter->drawFontText(views, &runs[i], ObjectRef());
        EXPECT_FLOAT_EQ(runs[i].getMinGlyphSize().m_y, pixel.m_y / cases[i].scale) << i;
    }
    m_adapter->draw2DPrimitives(*view);
    for (u32 i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].getGlyphCount(0), 1u) << cases[i].text;
    EXPECT_EQ(gx::getMisuseCount(), 0u);
    // Each run has its own band of 90 units (71 pixels) of the frame.
    for (u32 i = 0; i < runs.size(); ++i)
    {
        u32 lit = 0;
        const u32 left = u32((40.0f + 90.0f * f32(i)) * 640.0f / 810.0f) - 8;
        for (u32 y = 0; y < gx::EFB_HEIGHT; ++y)
            for (u32 x = left; x < left + 60; ++x)
                if ((gx::peekColor(x, y) >> 24) > 0x40)
                    ++lit;
        EXPECT_GT(lit, 0u) << "'" << cases[i].text << "' at size " << cases[i].size << ", scale " << cases[i].scale
                           << ", y " << cases[i].y << " lights no pixel";
    }

    // Copies, made by the text layout, grow their glyphs as the original.
    for (u32 i : {0u, 5u, 7u})
    {
        FontText copy(runs[i]);
        FontText assigned;
        assigned = runs[i];
        FontText moved(std::move(assigned));
        for (FontText* run : {&copy, &moved})
        {
            run->computeMeshByPage();
            ASSERT_EQ(run->getGlyphCount(0), 1u);
            EXPECT_FLOAT_EQ(run->getGlyphEdges(0, 0).m_x, runs[i].getGlyphEdges(0, 0).m_x) << i;
            EXPECT_FLOAT_EQ(run->getGlyphEdges(0, 0).m_y, runs[i].getGlyphEdges(0, 0).m_y) << i;
        }
    }

    // The coarsest of the views a run goes to sets its least size; a new
    // size re-meshes only when it changes how far some glyph grows.
    FontText word;
    word.setFontTemplate(*font);
    word.setText(String8("MW"));
    word.m_size = 28.0f;
    views.push_back(corner);
    m_adapter->drawFontText(views, &word, ObjectRef());
    EXPECT_FLOAT_EQ(word.getMinGlyphSize().m_x, coarse.m_x);
    word.computeMeshByPage();
    struct Step
    {
        Vec2d pixel;
        f32 scale;
        bool dirty;
    };
    const Step steps[] = {
        {coarse, 1.0f, false},           // the same size
        {pixel, 1.0f, false},            // smaller, and no glyph of "MW" ever grew
        {Vec2d(30.0f, 30.0f), 1.0f, true}, // wider than an "M"
        {Vec2d(30.0f, 30.0f), 1.0f, false},
        {Vec2d(30.0f, 30.0f), 0.5f, true},  // the run's own scale halves: 60 units
        {Vec2d(2.0f, 2.0f), 1.0f, true},  // back to nothing grown
        {Vec2d(1.0f, 1.0f), 1.0f, false},
    };
    for (const Step& step : steps)
    {
        word.m_localScale = Vec2d(step.scale, step.scale);
        word.setMinGlyphSize(step.pixel);
        EXPECT_EQ(word.m_bIsDirty != 0, step.dirty) << step.pixel.m_x << " at scale " << step.scale;
        word.computeMeshByPage();
    }
    View::deleteAll();
    View::m_currentView = nullptr;
}

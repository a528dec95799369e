/*
 * Checks a world map's choice of theme by date, its placement, scrolling, blinking and waves, and
 * the cooking of its template. Theme choice runs directly on lists of themes. The map tests share
 * a fixture that owns the template and the mesh component: a test edits the template or the
 * offset, lets the map compute or Update, then reads coordinates, transforms or colours back.
 * Template edits made after setTemplate still take effect, so several tests change one field
 * between two calls. The cooking tests turn source text into bytes and read them as an actor
 * template, or expect a refusal.
 */
#include "app/CookedActorTemplate.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapComponent.h"
#include "core/Log.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/components/AnimMeshVertexComponent.h"
#include "engine/resources/TemplateDatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using namespace QAN;
using Map = QK_GVX_WorldMapComponent;
// The wildcard of a date field: dated(24, 12, kAny) matches 24 December of every year.
constexpr u32 kAny = QK_GVX_WorldMapThemeDate::Any;

QK_GVX_WorldMapThemeDate dated(u32 day, u32 month, u32 year)
{
    QK_GVX_WorldMapThemeDate date;
    date.m_day = day;
    date.m_month = month;
    date.m_year = year;
    return date;
}

TEST(GvxWorldMap, ThemeOfTheDay)
{
    struct Case
    {
        const char* name;
        // One date per theme, theme 0 never dated.
        QK_GVX_WorldMapThemeDate dates[2];
        u32 day, month, year;
        // The index of the chosen theme. It is 0 when no date matches, so the undated theme 0 is
        // the fallback.
        u32 expected;
    };
    // An exact date wins wherever it stands in the list. Between a match on day and month and one
    // on day and year the earlier theme wins, but between two matches of the same kind the later
    // one does. On 24/12/2014 the 2013 date fails on its year, which leaves the yearly date of
    // theme 2.
    const Case cases[] = {
        {"a dated day beats a yearly one listed first", {dated(24, 12, kAny), dated(24, 12, 2013)}, 24, 12, 2013, 2},
        {"a dated day beats a yearly one listed last", {dated(24, 12, 2013), dated(24, 12, kAny)}, 24, 12, 2013, 1},
        {"another year takes the yearly one", {dated(24, 12, 2013), dated(24, 12, kAny)}, 24, 12, 2014, 2},
        {"month-only then year-only: the earlier", {dated(5, 3, kAny), dated(5, kAny, 2020)}, 5, 3, 2020, 1},
        {"year-only then month-only: the earlier", {dated(5, kAny, 2020), dated(5, 3, kAny)}, 5, 3, 2020, 1},
        {"the day must match", {dated(6, kAny, kAny), dated(4, 3, 2020)}, 5, 3, 2020, 0},
        {"two of a kind: the last", {dated(5, kAny, kAny), dated(5, kAny, kAny)}, 5, 7, 1999, 2},
        {"no match", {dated(1, 1, kAny), dated(2, 2, kAny)}, 3, 3, 2020, 0},
    };
    for (const Case& c : cases)
    {
        vector<QK_GVX_WorldMapTheme> themes;
        // Three themes for two dates: dates[0] goes to theme 1 and dates[1] to theme 2, so an
        // expected index is one more than the date's position.
        themes.resize(3);
        themes[1].m_valideDates.push_back(c.dates[0]);
        themes[2].m_valideDates.push_back(c.dates[1]);
        EXPECT_EQ(QK_GVX_WorldMapData::themeForDate(themes, c.day, c.month, c.year), c.expected) << c.name;
    }
}

// A map with one theme of radius 10 and the given points, driven without an
// actor: its instances live in a mesh component that has no mesh, so no
// animation plays but positions and colours are applied.
class WorldMapFixture : public ::testing::Test
{
protected:
    // The radius of 10 makes the map 20 wide, the period that the wrapping and wave tests count
    // with. The scroll speed is 0, so an Update does not move the offset a test has set. Each
    // palette holds one colour, so a recoloured point can take only that one.
    WorldMapFixture()
    {
        QK_GVX_WorldMapTheme& theme = m_template.m_WorldMapThemeList.emplace_back();
        theme.m_mapRadius = 10.0f;
        theme.m_spherizeExpCoef = 2.0f;
        theme.m_spherizeAxisCoef = Vec3d(1.0f, 2.0f, 0.0f);
        theme.m_inactiveColors.push_back(Color(0x0000FFFFu));
        theme.m_activeColors.push_back(Color(0xFF0000FFu));
        m_template.m_autoScrollSpeed = 0.0f;
        m_template.m_circleScale = 1.0f;
        m_map.setTemplate(&m_template);
        m_map.setAMVComponent(&m_amv);
    }
    void addPoint(f32 x, f32 y, QK_GVX_WorldMapActivity activity)
    {
        QK_GVX_WorldMapPoint& point = m_template.m_WorldMapThemeList[0].m_WorldMapList.emplace_back();
        point.m_position = Vec3d(x, y, 0.0f);
        point.m_activity = activity;
    }
    // Where an instance's transform puts the origin, which is its translation. An absent instance
    // gives NaN, which equals nothing, so the caller's comparison fails instead of reading through
    // a null pointer.
    Vec3d placed(u32 instance)
    {
        const SingleAnimDataRuntime* runtime = m_amv.getAMV(instance);
        return runtime ? runtime->m_transform.transformPos(Vec3d(0.0f, 0.0f, 0.0f)) : Vec3d(NAN, NAN, NAN);
    }

    QK_GVX_WorldMapComponent_Template m_template;
    AnimMeshVertexComponent m_amv;
    // Declared after the template and the mesh component it is given pointers to, so it is
    // destroyed before them.
    Map m_map;
};

TEST_F(WorldMapFixture, OffsetWrapsIntoTheMapPeriod)
{
    struct Case
    {
        f32 x, offset, expected;
    };
    // Wrapped x lies in [-10, 10): the right edge belongs to the left side, so 10 becomes -10
    // while -10 stays. 4 + 7 = 11 wraps to -9, and 35 needs two periods, 35 - 40 = -5.
    const Case cases[] = {{10.0f, 0.0f, -10.0f}, {9.5f, 0.0f, 9.5f}, {-10.0f, 0.0f, -10.0f}, {4.0f, 7.0f, -9.0f},
                          {-4.0f, -7.0f, 9.0f},  {35.0f, 0.0f, -5.0f}, {0.0f, -30.0f, -10.0f}};
    for (const Case& c : cases)
    {
        // Stopping comes before setOffset because it copies the internal offset over the external
        // one, and would overwrite the value just set. Once stopped, asking for InternalOffset
        // reads the external value too.
        m_map.setAutoScroll(0);
        m_map.setOffset(c.offset);
        Vec3d out;
        m_map.applyOffsetToCoord(Map::InternalOffset, out, Vec3d(c.x, 3.0f, 1.0f), 1);
        EXPECT_FLOAT_EQ(out.m_x, c.expected) << c.x << " + " << c.offset;
        EXPECT_FLOAT_EQ(out.m_y, 3.0f);
        // The last argument turns wrapping off: 4 + 7 stays 11.
        m_map.applyOffsetToCoord(Map::InternalOffset, out, Vec3d(c.x, 3.0f, 1.0f), 0);
        EXPECT_FLOAT_EQ(out.m_x, c.x + c.offset) << "no wrap";
    }
    // The centre comes off before the offset.
    m_template.m_mapCenter = Vec3d(2.0f, 1.0f, 0.0f);
    Vec3d out;
    m_map.setOffset(0.0f);
    // x is 12 - 2 = 10, which then wraps to -10; y is 1 - 1 = 0. Had the wrap come before the
    // centre was taken off, 12 would have become -8 and then -10 as well, but y shows that the
    // centre applies to both axes.
    m_map.applyOffsetToCoord(Map::ExternalOffset, out, Vec3d(12.0f, 1.0f, 0.0f), 1);
    EXPECT_FLOAT_EQ(out.m_x, -10.0f);
    EXPECT_FLOAT_EQ(out.m_y, 0.0f);
}

TEST_F(WorldMapFixture, ExternalOffsetWaitsForAutoScrollToStop)
{
    // A new map scrolls by itself, so the two offsets are separate from the start.
    ASSERT_EQ(m_map.getAutoScroll(), 1);
    m_map.setOffset(Map::InternalOffset, 3.0f);
    // Cleared by hand, since the internal offset was just set; the next check then sees only what
    // the external one does.
    m_map.m_positionsUpdate = false;
    m_map.setOffset(5.0f);
    EXPECT_FALSE(m_map.m_positionsUpdate) << "the external offset moves nothing while the map scrolls by itself";
    EXPECT_FLOAT_EQ(m_map.getOffset(Map::InternalOffset), 3.0f);
    EXPECT_FLOAT_EQ(m_map.getOffset(), 5.0f);
    // The 5 stored while scrolling is lost here: the internal 3 replaces it, so the map stays
    // where it had scrolled to.
    m_map.setAutoScroll(0);
    EXPECT_FLOAT_EQ(m_map.getOffset(), 3.0f) << "stopping copies the internal offset over the external one";
    EXPECT_FLOAT_EQ(m_map.getOffset(Map::InternalOffset), 3.0f) << "stopped, every index reads the external one";
    m_map.setOffset(6.0f);
    EXPECT_TRUE(m_map.m_positionsUpdate);
    EXPECT_FLOAT_EQ(m_map.getOffset(Map::InternalOffset), 6.0f);
    // The opposite copy: scrolling goes on from 6, where the stopped map was left, and not from
    // the old internal 3.
    m_map.setAutoScroll(1);
    EXPECT_FLOAT_EQ(m_map.getOffset(Map::InternalOffset), 6.0f) << "starting copies the external offset in";
}

TEST_F(WorldMapFixture, SpherizeSquaresOnlyTheHorizontalScale)
{
    const Vec3d points[] = {{5.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, {6.0f, -8.0f, 4.0f}, {0.0f, 0.0f, 0.0f}};
    for (const Vec3d& p : points)
    {
        Vec3d out, scale;
        m_map.mapCoordToSceneCoord(Map::InternalOffset, out, scale, p, 0);
        // The shrink grows with the distance from the centre: k = (r / radius)^exponent / radius,
        // and each axis factor is 1 minus its coefficient times k. For (6, -8), r is 10 and k is
        // 0.1, so fx = 0.9 and fy = 0.8, which puts the point at (5.4, -6.4).
        const f32 k = std::pow(std::sqrt(p.m_x * p.m_x + p.m_y * p.m_y) / 10.0f, 2.0f) / 10.0f;
        const f32 fx = 1.0f - 1.0f * k, fy = 1.0f - 2.0f * k;
        EXPECT_FLOAT_EQ(out.m_x, p.m_x * fx);
        EXPECT_FLOAT_EQ(out.m_y, p.m_y * fy);
        EXPECT_FLOAT_EQ(out.m_z, 0.0f) << "the map is flat";
        // The horizontal scale is the factor squared, the vertical one the factor itself: 0.81 and
        // 0.8 for (6, -8). A coordinate of 0 keeps a scale of 1 on its axis even when the factor
        // differs, as y does at (5, 0), where fy is 0.95.
        EXPECT_FLOAT_EQ(scale.m_x, p.m_x != 0.0f ? fx * fx : 1.0f);
        EXPECT_FLOAT_EQ(scale.m_y, p.m_y != 0.0f ? fy : 1.0f);
    }
}

TEST_F(WorldMapFixture, UpdatePlacesPointsAndCopiesTheEdges)
{
    addPoint(0.0f, 0.0f, WorldMapActivity_Inactive);
    addPoint(9.0f, 0.0f, WorldMapActivity_Inactive);
    addPoint(-9.5f, 2.0f, WorldMapActivity_Inactive);
    // With zero coefficients both factors are 1, so the scene position is the map position plus
    // the offset and can be checked exactly.
    m_template.m_WorldMapThemeList[0].m_spherizeAxisCoef = Vec3d(0.0f, 0.0f, 0.0f);
    m_map.Update(1.0f / 60.0f);
    EXPECT_EQ(m_amv.getAMVCount(), 3u) << "no edge band, no copies";
    EXPECT_TRUE(m_map.getExtraList().empty());
    EXPECT_FLOAT_EQ(placed(1).m_x, 9.0f);
    // Points within 1 of the left or right edge now get a copy. At offset 0.25 the points stand at
    // 0.25, 9.25 and -9.25, so the last two qualify.
    m_template.m_mapExtra = 1.0f;
    m_map.setAutoScroll(0);
    m_map.setOffset(0.25f);
    m_map.Update(1.0f / 60.0f);
    // The copies follow the three originals in point order: instance 3 copies point 1 and instance
    // 4 copies point 2.
    ASSERT_EQ(m_amv.getAMVCount(), 5u) << "the two points in the edge band are drawn twice";
    EXPECT_FLOAT_EQ(placed(1).m_x, 9.25f);
    // A copy stands one period away, at -10.75, outside the wrapped range. It is therefore placed
    // without wrapping, which would bring it back onto its original.
    EXPECT_FLOAT_EQ(placed(3).m_x, 9.25f - 20.0f) << "a copy shows on the other side";
    EXPECT_FLOAT_EQ(placed(2).m_x, -9.25f);
    EXPECT_FLOAT_EQ(placed(4).m_x, -9.25f + 20.0f);
    EXPECT_FLOAT_EQ(placed(4).m_y, 2.0f);
    // Wrapped: the point at 9 passes the right edge and comes back on the left.
    m_map.setOffset(1.5f);
    m_map.Update(1.0f / 60.0f);
    // 9 + 1.5 = 10.5, less the period of 20, is -9.5.
    EXPECT_FLOAT_EQ(placed(1).m_x, -9.5f);
}

TEST_F(WorldMapFixture, BlinkPeriodsAndEmptyPalettes)
{
    addPoint(0.0f, 0.0f, WorldMapActivity_Active);
    addPoint(1.0f, 0.0f, WorldMapActivity_LowInactive);
    const f32 dt = 1.0f / 60.0f;
    // Far longer than one frame of 1/60 second, so no blink falls due in the first Update. Even
    // the active point then still shows the inactive colour it was reset to.
    m_template.m_activeBlinkTime = 100.0f;
    m_template.m_inactiveBlinkTime = 100.0f;
    m_map.Update(dt);
    EXPECT_EQ(m_amv.getAMV(0)->m_color.getAsU32(), Color(0x0000FFFFu).getAsU32())
            << "a long period keeps the reset colour";
    // Half a frame, so a blink is due at the next Update whatever time has already built up.
    m_template.m_activeBlinkTime = dt / 2.0f;
    m_template.m_inactiveBlinkTime = dt / 2.0f;
    m_map.Update(dt);
    EXPECT_EQ(m_amv.getAMV(0)->m_color.getAsU32(), Color(0xFF0000FFu).getAsU32())
            << "a period shorter than the frame recolours every frame";
    // The fixture fills only the active and inactive palettes. A low inactive point has nothing to
    // pick from and must keep its colour, not index an empty list.
    EXPECT_EQ(m_amv.getAMV(1)->m_color.getAsU32(), Color(0x0000FFFFu).getAsU32())
            << "an empty palette (low inactive) leaves the colour";
}

TEST_F(WorldMapFixture, PauseThemeWithASingleTheme)
{
    addPoint(0.0f, 0.0f, WorldMapActivity_Inactive);
    m_map.setInPause(1);
    EXPECT_EQ(m_map.getCurrentThemeIndex(), 0u) << "one theme: the pause keeps it";
    m_map.Update(1.0f / 60.0f);
    EXPECT_EQ(m_amv.getAMVCount(), 1u);
    m_template.m_WorldMapThemeList.emplace_back();
    // The map is already paused, yet the call chooses the theme again and now finds the second
    // one.
    m_map.setInPause(1);
    EXPECT_EQ(m_map.getCurrentThemeIndex(), 1u);
}

TEST_F(WorldMapFixture, WaveBands)
{
    // Two waves share the period of 20, hence the shift of 10 between them. The slope is 0 and the
    // points have y = 0, so only x and time decide.
    m_template.m_waveCount = 2;
    m_template.m_waveRange = 1.0f;
    m_template.m_waveSlopeCoef = 0.0f;
    m_template.m_waveSpeed = 1.0f;
    // Period 20, bands at shifts 0 and 10: a point at x = 5 is inside at
    // t = 15 (5 + 15 = 20 -> 0) and t = 5 (5 + 5 + 10 = 20 -> 0).
    EXPECT_EQ(m_map.isInWave(Vec3d(5.0f, 0.0f, 0.0f), 15.5f, 15.4f), 1u);
    EXPECT_EQ(m_map.isInWave(Vec3d(5.0f, 0.0f, 0.0f), 5.5f, 5.4f), 1u);
    // The arguments are the point, the time now and the time of the frame before. In the result,
    // bit 1 says inside now and bit 2 says that this changed. At 15.5 the phase is 20.5, or 0.5,
    // inside; at 14 it was 19, outside: 1 + 2 = 3.
    EXPECT_EQ(m_map.isInWave(Vec3d(5.0f, 0.0f, 0.0f), 15.5f, 14.0f), 3u) << "entered a band this frame";
    // The phase goes from 0.8 to 1.2 and passes the range of 1, so only the change bit is left.
    EXPECT_EQ(m_map.isInWave(Vec3d(5.0f, 0.0f, 0.0f), 16.2f, 15.8f), 2u) << "left a band this frame";
    EXPECT_EQ(m_map.isInWave(Vec3d(5.0f, 0.0f, 0.0f), 2.0f, 1.0f), 0u);
}

// The cooker's text and the game's reader: fields land where the cooked
// order puts them (the edge band before the point scale, a theme's dates
// before its palettes).
const char* const kWorldMapSource =
        "class Actor_Template\n"
        "component QK_GVX_WorldMapComponent_Template center=1,2,3 appear=0.5 activeBlink=0.75 inactiveBlink=0.125 "
        "extra=4 circleScale=0.25 scrollSpeed=2 waves=3 waveRange=6 waveSlope=9 waveSpeed=11 waveGrowth=0.2\n"
        "theme radius=59 exp=1.25 axis=4,6,1\n"
        "date day=24 month=12\n"
        "date day=1 year=2014\n"
        "colors active FF0000FF 00FF00FF\n"
        "colors white FFFFFFFF\n"
        "point 1.5,-2 1\n"
        "grid -3,4 2,1\n"
        "row .0.3\n"
        "row 2\n"
        "theme\n"
        "colors inactive 102030FF\n";

TEST(GvxWorldMapCook, CookedTemplateReadsBackInOrder)
{
    ObjectFactory factory("WorldMapTemplates");
    factory.RegisterObject<QK_GVX_WorldMapComponent_Template>();
    // Both cooked forms must give the same fields from the same source.
    for (QANTools::TemplateForm form : {QANTools::TemplateForm::Binary, QANTools::TemplateForm::LoadInPlace})
    {
        std::string error;
        Actor_Template* actor = QANTest::cookAndReadActor(kWorldMapSource, form, factory, error);
        ASSERT_NE(actor, nullptr) << error;
        ASSERT_EQ(actor->m_components.size(), 1u);
        const auto* map = DynamicCast<QK_GVX_WorldMapComponent_Template>(actor->m_components[0]);
        ASSERT_NE(map, nullptr);
        EXPECT_FLOAT_EQ(map->m_mapCenter.m_z, 3.0f);
        EXPECT_FLOAT_EQ(map->m_pointAppearProba, 0.5f);
        EXPECT_FLOAT_EQ(map->m_activeBlinkTime, 0.75f);
        EXPECT_FLOAT_EQ(map->m_inactiveBlinkTime, 0.125f);
        EXPECT_FLOAT_EQ(map->m_mapExtra, 4.0f);
        EXPECT_FLOAT_EQ(map->m_circleScale, 0.25f);
        EXPECT_FLOAT_EQ(map->m_autoScrollSpeed, 2.0f);
        EXPECT_EQ(map->m_waveCount, 3u);
        EXPECT_FLOAT_EQ(map->m_waveRange, 6.0f);
        EXPECT_FLOAT_EQ(map->m_waveSlopeCoef, 9.0f);
        EXPECT_FLOAT_EQ(map->m_waveSpeed, 11.0f);
        EXPECT_FLOAT_EQ(map->m_waveGrowthProba, 0.2f);
        ASSERT_EQ(map->m_WorldMapThemeList.size(), 2u);
        const QK_GVX_WorldMapTheme& theme = map->m_WorldMapThemeList[0];
        EXPECT_FLOAT_EQ(theme.m_mapRadius, 59.0f);
        EXPECT_FLOAT_EQ(theme.m_spherizeExpCoef, 1.25f);
        EXPECT_FLOAT_EQ(theme.m_spherizeAxisCoef.m_y, 6.0f);
        ASSERT_EQ(theme.m_valideDates.size(), 2u);
        EXPECT_EQ(theme.m_valideDates[0].m_month, 12u);
        // A date part left out of the source reads back as the wildcard: the first date has no
        // year, the second no month.
        EXPECT_EQ(theme.m_valideDates[0].m_year, kAny);
        EXPECT_EQ(theme.m_valideDates[1].m_month, kAny);
        EXPECT_EQ(theme.m_valideDates[1].m_year, 2014u);
        ASSERT_EQ(theme.m_activeColors.size(), 2u);
        EXPECT_EQ(theme.m_activeColors[1].getAsU32(), 0x00FF00FFu);
        EXPECT_EQ(theme.m_waveWhiteColors.size(), 1u);
        // The inactive palette is given only under the second theme, so it must not show up in the
        // first.
        EXPECT_EQ(theme.m_inactiveColors.size(), 0u);
        // The point, then the rows: "(-1, 4) 0", "(3, 4) 3", then "(-3, 3) 2".
        ASSERT_EQ(theme.m_WorldMapList.size(), 4u);
        EXPECT_FLOAT_EQ(theme.m_WorldMapList[0].m_position.m_y, -2.0f);
        EXPECT_EQ(theme.m_WorldMapList[0].m_activity, WorldMapActivity_Active);
        // The grid starts at (-3, 4) with steps of 2 and 1. In ".0.3" a dot skips a column, so the
        // 0 stands at -3 + 2 = -1 and the 3 at -3 + 6 = 3. The next row lies one step lower, at y
        // = 3.
        EXPECT_FLOAT_EQ(theme.m_WorldMapList[1].m_position.m_x, -1.0f);
        EXPECT_FLOAT_EQ(theme.m_WorldMapList[2].m_position.m_x, 3.0f);
        EXPECT_EQ(theme.m_WorldMapList[2].m_activity, WorldMapActivity_MedInactive);
        EXPECT_FLOAT_EQ(theme.m_WorldMapList[3].m_position.m_y, 3.0f);
        EXPECT_EQ(theme.m_WorldMapList[3].m_activity, WorldMapActivity_LowInactive);
        EXPECT_EQ(map->m_WorldMapThemeList[1].m_inactiveColors[0].getAsU32(), 0x102030FFu);
        // Each pass reads a template of its own and releases it before the next form is cooked.
        TemplateDatabase::destroyTemplate(actor);
    }
}

TEST(GvxWorldMapCook, BadSourcesAndCutBytesAreRefused)
{
    const char* const head = "class Actor_Template\ncomponent QK_GVX_WorldMapComponent_Template\n";
    // Among the refusals are a date or radius before any theme, a date without a day, a day above
    // 31, an unknown palette, an activity above 3, and a row with no grid to place it.
    for (const char* bad : {"date day=1\n", "theme radius=0\n", "theme\ndate month=3\n", "theme\ndate day=32\n",
                            "theme\ncolors active red\n", "theme\ncolors purple FF0000FF\n", "theme\npoint 1 1\n",
                            "theme\npoint 1,2 4\n", "theme\nrow 11\n", "theme\ngrid 0,0 1,1\nrow 1x\n"})
    {
        std::vector<u8> bytes;
        std::string error;
        EXPECT_FALSE(QANTools::cookTemplate(std::string(head) + bad, QANTools::TemplateForm::Binary, bytes, error))
                << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(QANTools::cookTemplate(kWorldMapSource, QANTools::TemplateForm::Binary, bytes, error)) << error;
    ObjectFactory factory("WorldMapTemplates");
    factory.RegisterObject<QK_GVX_WorldMapComponent_Template>();
    // Components inside an actor are made through this static factory, so the reads below need one
    // that knows the map's template.
    ObjectFactory* previous = ActorComponent_Template::getTemplatesFactory();
    ActorComponent_Template::setTemplatesFactory(&factory);
    LogSilencer quiet;
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<Actor_Template>();
    // The answer -1 means that no shortened copy of the bytes was read as an actor.
    EXPECT_EQ(QANTest::firstCutReadAsActor(bytes), -1);
    // A theme count of four billion is refused before anything is made.
    std::vector<u8> hostile = bytes;
    bool patched = false;
    // Looks for two neighbouring big-endian words, 2 and 4, and stops at the first match. The
    // bound at + 8 keeps the comparison inside the buffer.
    for (size_t at = 0; at + 8 <= hostile.size() && !patched; ++at)
        if (hostile[at] == 0 && hostile[at + 1] == 0 && hostile[at + 2] == 0 && hostile[at + 3] == 2 &&
            hostile[at + 4] == 0 && hostile[at + 5] == 0 && hostile[at + 6] == 0 && hostile[at + 7] == 4)
        {
            // The theme count (2) followed by the first theme's point count (4).
            hostile[at] = hostile[at + 1] = hostile[at + 2] = hostile[at + 3] = 0xFF;
            patched = true;
        }
    // Without this check an unchanged copy could reach the read below, and the test would no
    // longer be about the count.
    ASSERT_TRUE(patched);
    EXPECT_EQ(TemplateDatabase::readTemplateBinary(hostile.data(), u32(hostile.size()), info), nullptr);
    // The local factory is destroyed when the test returns, so the static pointer must stop
    // referring to it.
    ActorComponent_Template::setTemplatesFactory(previous);
}

} // namespace

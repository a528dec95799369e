/*
 * Tests camera shakes from a single curve up to the manager that plays them. namedShake fills in a
 * shake, and setup checks it and copies its duration, intensity and eases into the X, Y and Z
 * curves. computeValue then gives the eased curve and getValue the same curve clamped. The
 * catalogue tests store a list of shakes, rely on reading to run setup on them, and finally load
 * such a list from a file through CameraControllerManager.
 */
#include "engine/actors/components/Camera/CameraShake.h"

#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/actors/components/Camera/CameraControllerManager.h"
#include "engine/display/Camera.h"
#include "engine/display/View.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/templates/TemplateTestSupport.h"
#include "gameplay/Managers/GameManager.h"
#include "gameplay/Managers/GameManagerConfig_Template.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace QAN;

// Only fills in the fields. The curves do not receive the duration, eases and intensity until
// setup() is called or the shake is read from cooked data.
CameraShake namedShake(f32 duration, f32 easeIn, f32 easeOut, f32 intensity = 1.0f)
{
    CameraShake shake;
    shake.m_name = StringID("quake");
    shake.m_duration = duration;
    shake.m_easeInDuration = easeIn;
    shake.m_easeOutDuration = easeOut;
    shake.m_intensity = intensity;
    return shake;
}

TEST(CameraShake, SetupRefusesWhatCannotPlay)
{
    struct Case
    {
        const char* what;
        CameraShake shake;
        bool playable;
    };
    CameraShake unnamed = namedShake(2.0f, 0.5f, 0.5f);
    unnamed.m_name = StringID();
    // Eases that add up to exactly the duration are accepted, as 1 + 1 in 2 seconds. With 1.5 + 1
    // = 2.5 they would overlap, so that shake is refused.
    const Case cases[] = {
        {"fits exactly", namedShake(2.0f, 1.0f, 1.0f), true},
        {"eases longer than the shake", namedShake(2.0f, 1.5f, 1.0f), false},
        {"negative intensity", namedShake(2.0f, 0.5f, 0.5f, -1.0f), false},
        {"negative ease", namedShake(2.0f, -0.5f, 0.5f), false},
        {"negative duration", namedShake(-1.0f, 0.0f, 0.0f), false},
        {"no name", unnamed, false},
    };
    for (const Case& c : cases)
    {
        CameraShake shake = c.shake;
        // Set before setup so that the last check can show that setup replaces m_xMax but leaves
        // m_xMin alone.
        shake.m_shakeX.m_xMin = 0.25f;
        shake.setup();
        EXPECT_EQ(shake.m_setup != 0, c.playable) << c.what;
        for (const CameraShakeCurveParams* curve : {&shake.m_shakeX, &shake.m_shakeY, &shake.m_shakeZ})
        {
            EXPECT_EQ(curve->m_setup != 0, c.playable) << c.what;
            if (!c.playable)
            {
                // Untouched: the curve keeps its own defaults.
                EXPECT_EQ(curve->m_yMin, 0.0f) << c.what;
                EXPECT_EQ(curve->m_easeOutDuration, 1.0f) << c.what;
                continue;
            }
            EXPECT_EQ(curve->m_yMin, -1.0f);
            EXPECT_EQ(curve->m_yMax, 1.0f);
            EXPECT_EQ(curve->m_xMax, shake.m_duration);
            EXPECT_EQ(curve->m_intensity, shake.m_intensity);
            EXPECT_EQ(curve->m_easeInDuration, shake.m_easeInDuration);
            EXPECT_EQ(curve->m_easeOutDuration, shake.m_easeOutDuration);
        }
        // The start of the range is the cooked one.
        EXPECT_EQ(shake.m_shakeX.m_xMin, 0.25f) << c.what;
    }
}

TEST(CameraShake, CurveEasesInAndOutAlongHalfACosine)
{
    CameraShake shake = namedShake(2.0f, 0.5f, 0.5f);
    shake.m_shakeX.m_frequency = 0.7f;
    shake.m_shakeX.m_offset = 1.0f; // sine not zero at the edges
    shake.setup();
    const CameraShakeCurveParams& x = shake.m_shakeX;
    // The expected sine without easing, with the frequency in turns per second and the offset in
    // radians. At t = 0 it is sin(1), about 0.84, so a result of 0 there has to come from the
    // ease-in.
    const auto raw = [&](f32 t) { return std::sin(0.7f * 2.0f * 3.14159265f * t + 1.0f); };
    EXPECT_NEAR(x.computeValue(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(x.computeValue(2.0f), 0.0f, 1e-6f);
    // 0.5 and 1.5 are the inner ends of the two eases, where the full amplitude must already, or
    // still, apply.
    for (f32 t : {0.5f, 0.8f, 1.2f, 1.5f})
        EXPECT_NEAR(x.computeValue(t), raw(t), 1e-5f) << t;
    // Half way up the ease-in: half the amplitude.
    EXPECT_NEAR(x.computeValue(0.25f), 0.5f * raw(0.25f), 1e-5f);
    // This is 0.25 before the end, half of the ease-out, and (1 - cos(pi / 2)) / 2 gives 0.5.
    EXPECT_NEAR(x.computeValue(1.75f), 0.5f * raw(1.75f), 1e-5f);
    // Outside the range, nothing.
    EXPECT_EQ(x.computeValue(-0.1f), 0.0f);
    EXPECT_EQ(x.computeValue(2.1f), 0.0f);
    EXPECT_EQ(x.getDrawPeriod(), 2.0f);
}

TEST(CameraShake, ValueIsClampedToOneUnitWhateverTheIntensity)
{
    CameraShake shake = namedShake(2.0f, 0.0f, 0.0f, 3.0f);
    shake.m_shakeY.m_frequency = 0.75f; // trough of the sine at t = 1
    shake.setup();
    const CameraShakeCurveParams& y = shake.m_shakeY;
    // At t = 1 the phase is 0.75 of a turn, where the sine is -1; the intensity makes it -3, which
    // computeValue returns unclamped.
    EXPECT_NEAR(y.computeValue(1.0f), -3.0f, 1e-5f);
    EXPECT_EQ(y.getValue(1.0f), -1.0f);
    f32 lowest = 0.0f;
    f32 highest = 0.0f;
    // Takes 41 samples from 0 to 2. The exact matches with -1 and 1 below do not need a sample on
    // a peak, because any value beyond the limit is cut to the limit itself.
    for (int i = 0; i <= 40; ++i)
    {
        const f32 v = y.getValue(i * 0.05f);
        EXPECT_LE(v, 1.0f);
        EXPECT_GE(v, -1.0f);
        lowest = std::fmin(lowest, v);
        highest = std::fmax(highest, v);
    }
    EXPECT_EQ(lowest, -1.0f);
    EXPECT_EQ(highest, 1.0f);
}

TEST(CameraShake, CatalogueCookedFormAndSetupOnRead)
{
    CameraShakeConfig_Template catalogue;
    catalogue.m_shakes.push_back(namedShake(2.0f, 0.5f, 0.5f, 0.8f));
    // The eases add up to 1.25 in a shake of 1 second, so setup refuses it, yet it is still
    // stored.
    catalogue.m_shakes.push_back(namedShake(1.0f, 0.75f, 0.5f)); // never playable
    catalogue.m_shakes[1].m_name = StringID("broken");
    catalogue.m_shakes[0].m_shakeZ.m_amplitude = 0.3f;
    catalogue.m_shakes[0].m_shakeZ.m_xofs = 0.125f;
    catalogue.m_shakes[0].m_shakeZ.m_invert = 1; // not cooked
    const std::vector<u8> bytes = QANTest::writeCooked(catalogue);
    // The stream's version word; the count, then per shake five words and
    // three curves of 48 bytes.
    ASSERT_EQ(bytes.size(), 4u + 4u + 2u * (5u * 4u + 3u * 48u));
    // The count fills bytes 4 to 7 with the most significant first, so its 2 is in the last of
    // them. The first shake's name id follows.
    EXPECT_EQ(bytes[7], 2u);
    EXPECT_EQ(u32(bytes[8]) << 24 | u32(bytes[9]) << 16 | u32(bytes[10]) << 8 | u32(bytes[11]), StringID("quake").getId());

    CameraShakeConfig_Template read;
    ASSERT_TRUE(QANTest::readCooked(read, bytes));
    ASSERT_EQ(read.m_shakes.size(), 2u);
    const CameraShake* quake = read.findShake(StringID("quake"));
    ASSERT_NE(quake, nullptr);
    EXPECT_EQ(quake->m_setup, 1);
    EXPECT_EQ(quake->m_intensity, 0.8f);
    EXPECT_EQ(quake->m_shakeZ.m_amplitude, 0.3f);
    EXPECT_EQ(quake->m_shakeZ.m_xofs, 0.125f);
    EXPECT_EQ(quake->m_shakeZ.m_invert, 0);
    EXPECT_EQ(quake->m_shakeZ.m_xMax, 2.0f);
    // A shake that setup refused is still found, so a result that is not null does not mean it can
    // play.
    EXPECT_EQ(read.findShake(StringID("broken"))->m_setup, 0);
    EXPECT_EQ(read.findShake(StringID("absent")), nullptr);

    // Read without post-load work: not set up.
    CameraShakeConfig_Template raw;
    ASSERT_TRUE(QANTest::readCooked(raw, bytes, CSerializerObject::Property_NoPostLoad));
    EXPECT_EQ(raw.m_shakes[0].m_setup, 0);

    // Every cut of the data fails cleanly.
    for (size_t n = 0; n < bytes.size(); n += 7)
    {
        CameraShakeConfig_Template cut;
        EXPECT_FALSE(QANTest::readCooked(cut, std::vector<u8>(bytes.begin(), bytes.begin() + n))) << n;
    }
}

// A cooked template file: the stream's version word, the class id, the fields.
std::vector<u8> cookTemplateFile(CameraShakeConfig_Template& t)
{
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    StringID classId(t.GetObjectClassCRC());
    // The plain cooked form tested above goes straight from the version word to the count; this id
    // is what a template file adds between them.
    writer.Serialize(nullptr, classId);
    t.Serialize(&writer, CSerializerObject::Flags_Template);
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

class CameraShakeCatalogueTest : public QANTest::LooseDataFixture
{
protected:
    ResourceManager m_resources;
};

TEST_F(CameraShakeCatalogueTest, ManagerLoadsTheConfiguredCatalogueAndReleasesIt)
{
    CameraShakeConfig_Template catalogue;
    catalogue.m_shakes.push_back(namedShake(1.0f, 0.25f, 0.25f));
    writeCooked("config/camerashakes.tpl", cookTemplateFile(catalogue));
    TemplateDatabase db;
    db.enableModeBinary();
    GameManager game;
    GameManagerConfig_Template config;
    // The game holds a pointer to config, so the path filled in further down is seen by the next
    // init.
    game.m_configTemplate = &config;
    View* view = View::createView("main", 0, 1);
    view->createCamera();
    // The manager takes its starting camera data from here, so the position must be set before
    // init.
    view->getCamera()->setPosition(Vec3d(1.0f, 2.0f, 3.0f));

    // No path, no catalogue: shakes are dropped.
    CameraControllerManager* manager = CameraControllerManager::create<CameraControllerManager>(1);
    CameraControllerManager::init(3);
    EXPECT_EQ(manager->getShakeConfig(), nullptr);
    EXPECT_EQ(manager->getCameraData().m_pos, Vec3d(1.0f, 2.0f, 3.0f));

    config.m_cameraShakeConfig = Path("config/camerashakes.tpl");
    CameraControllerManager::init(1);
    CameraControllerManager::init(1); // a second start holds it once
    const CameraShakeConfig_Template* loaded = manager->getShakeConfig();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getRefCount(), 1u);
    ASSERT_EQ(loaded->m_shakes.size(), 1u);
    EXPECT_EQ(loaded->m_shakes[0].m_setup, 1);
    manager->addShake(StringID("quake"));
    // The countdown starts at the duration of the shake, 1 second here.
    EXPECT_EQ(manager->getShakeCountdown(), 1.0f);

    CameraControllerManager::destroy();
    // The pointer is still read after destroy, so giving up the catalogue must lower the count to
    // 0 without freeing the template.
    EXPECT_EQ(loaded->getRefCount(), 0u);
    View::deleteView(view);
}

} // namespace

/*
 * Tests camera zones in two ways: how a zone on an actor behaves while live, and how the component
 * and its template are stored. The live tests build a zone with addZone and drive it with scene
 * calls, events or Update; those that look at the manager's active list run onEndUpdateProcess
 * first. The cooked tests need no fixture: writeSized turns an object into bytes, wordAt picks
 * size words out of them at fixed offsets, and the bytes are read into a fresh object and
 * compared. Truncated data is then fed in, and each such read has to fail.
 */
#include "CameraTestSupport.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/components/Camera/CameraModifierComponent.h"
#include "engine/events/EngineEvents.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace
{

using namespace QAN;

class CameraModifierTest : public QANTest::CameraFixture
{
protected:
    // Returns the zone component of a newly added actor. It does not call onSceneActive, so a test
    // that needs the zone in the manager's list makes that call itself. With the default arguments
    // the box is 32.4 by 18.225 and the angle is the default one.
    CameraModifierComponent* addZone(const Vec3d& pos, const Vec2d& scale = Vec2d(1.0f, 1.0f), bool startPaused = false,
                                     f32 focale = 0.0f)
    {
        auto* t = new (MemoryId::mId_Serialization) CameraModifierComponent_Template();
        // Must be set before addActor runs, because tests read the value derived from it in
        // m_Update as soon as this method returns.
        t->m_CM.m_focale = focale;
        Actor* actor = addActor("zone", {t}, pos, startPaused, scale);
        return actor->GetComponent<CameraModifierComponent>();
    }
};

// Cooked with the object size words, as load-in-place data carries them.
template <typename T>
std::vector<u8> writeSized(T& object)
{
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    // This changes the layout, so the bytes must be read back with the same property set.
    writer.m_properties |= CSerializerObject::Property_ObjectSizeWord;
    writer.Init(&archive, 0);
    object.Serialize(&writer, CSerializerObject::Flags_Template);
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// Joins four bytes with the most significant first, so 00 00 02 60 gives 608. There is no bounds
// check: at + 3 must lie inside the vector, so callers assert the total size beforehand.
u32 wordAt(const std::vector<u8>& b, size_t at)
{
    return u32(b[at]) << 24 | u32(b[at + 1]) << 16 | u32(b[at + 2]) << 8 | u32(b[at + 3]);
}

TEST_F(CameraModifierTest, ZoneBoxFromTheActorsScaleAndPosition)
{
    struct Case
    {
        Vec2d placed;
        Vec2d size;
    };
    const Vec3d pos(3.0f, -2.0f, 0.0f);
    // A placed scale of (1, 1) expects the default size, whereas (2, 1) is itself the width and
    // height. Signs are dropped: (4, -3) gives a box of 4 by 3.
    for (const Case& c : {Case{Vec2d(1.0f, 1.0f), Vec2d(32.4f, 18.225f)}, Case{Vec2d(2.0f, 1.0f), Vec2d(2.0f, 1.0f)},
                          Case{Vec2d(-2.0f, 1.0f), Vec2d(2.0f, 1.0f)}, Case{Vec2d(4.0f, -3.0f), Vec2d(4.0f, 3.0f)}})
    {
        CameraModifierComponent* zone = addZone(pos, c.placed);
        const AABB box = zone->getModifierAABBCur();
        EXPECT_NEAR(box.getWidth(), c.size.m_x, 1e-4f) << c.placed.m_x;
        EXPECT_NEAR(box.getHeight(), c.size.m_y, 1e-4f) << c.placed.m_x;
        // Min plus max is twice the centre, so x = 3 must give 6.
        EXPECT_NEAR(box.getMin().m_x + box.getMax().m_x, 2.0f * pos.m_x, 1e-4f);
        EXPECT_NEAR(box.getMin().m_y + box.getMax().m_y, 2.0f * pos.m_y, 1e-4f);
    }
    // Moving the actor moves the box in the same update.
    CameraModifierComponent* zone = addZone(Vec3d(0.0f, 0.0f, 0.0f), Vec2d(2.0f, 2.0f));
    zone->GetActor()->setPos(Vec3d(10.0f, 0.0f, 0.0f));
    zone->Update(0.0f);
    EXPECT_NEAR(zone->getModifierAABBCur().getMin().m_x, 9.0f, 1e-5f);
}

TEST_F(CameraModifierTest, ExtendedSidesAndTheFieldOfView)
{
    CameraModifierComponent* zone = addZone(Vec3d(0.0f, 0.0f, 0.0f), Vec2d(2.0f, 2.0f));
    CamModifier& cm = zone->m_CM;
    cm.m_constraintExtendedLeft.m_offset = -3.0f;  // active side, negative
    cm.m_constraintExtendedLeft.m_timeToDecrease = -1.0f;
    cm.m_constraintRightIsActive = false;
    cm.m_constraintExtendedRight.m_offset = 4.0f;  // clear side
    cm.m_constraintExtendedTop.m_offset = 2.0f;
    cm.m_constraintExtendedBottom.m_offset = 0.5f;
    zone->GetActor()->setPos(Vec3d(1.0f, 0.0f, 0.0f)); // a new position recomputes them
    zone->Update(0.0f);
    // A negative offset or time on an active side becomes 0. A side that does not constrain loses
    // its extension even when positive, like the 4 on the right.
    EXPECT_EQ(cm.m_constraintExtendedLeft.m_offset, 0.0f);
    EXPECT_EQ(cm.m_constraintExtendedLeft.m_timeToDecrease, 0.0f);
    EXPECT_EQ(cm.m_constraintExtendedRight.m_offset, 0.0f);
    // At (1, 0) the 2 by 2 box runs from (0, -1) to (2, 1). Both side extensions are now 0, so x
    // keeps its range, while the bottom 0.5 lowers y to -1.5 and the top 2 raises it to 3.
    const AABB grown = zone->getModifierAABBMax();
    EXPECT_EQ(grown.getMin(), Vec2d(0.0f, -1.5f));
    EXPECT_EQ(grown.getMax(), Vec2d(2.0f, 3.0f));

    struct Case
    {
        f32 fromTemplate;
        f32 used;
    };
    // Zero and negative values fall back to a quarter of pi, which is 45 degrees; 0.6 passes
    // unchanged.
    for (const Case& c : {Case{0.0f, 0.785398f}, Case{-1.0f, 0.785398f}, Case{0.6f, 0.6f}})
    {
        CameraModifierComponent* z = addZone(Vec3d(0.0f, 0.0f, 0.0f), Vec2d(1.0f, 1.0f), false, c.fromTemplate);
        EXPECT_EQ(z->m_Update.m_focale, c.used) << c.fromTemplate;
        EXPECT_EQ(z->m_Update.m_cameraLookAtOffset, Vec3d(0.0f, 0.0f, 13.0f));
    }
}

TEST_F(CameraModifierTest, StartPausedZoneWaitsForItsEvent)
{
    CameraModifierComponent* zone = addZone(Vec3d(0.0f, 0.0f, 0.0f), Vec2d(1.0f, 1.0f), true);
    Actor* actor = zone->GetActor();
    zone->onFinalizeLoad();
    // Other tests register a zone with this call; here the paused start must hold it back.
    zone->onSceneActive();
    CameraControllerManager::onEndUpdateProcess(3, 0.0f);
    EXPECT_FALSE(zone->isRegistered());
    EXPECT_EQ(m_manager->getActiveModifiers().size(), 0u);

    EventPause pause(0);
    EventTrigger trigger;
    struct Step
    {
        Event* event;
        s32 pauseValue;
        s32 activated;
        bool registered;
    };
    // Each step starts from the state the previous one left: pause 0 joins, trigger 0 leaves,
    // trigger 1 joins again and pause 1 leaves. Both events therefore have to work in both
    // directions.
    const Step steps[] = {{&pause, 0, 0, true}, {&trigger, 0, 0, false}, {&trigger, 0, 1, true}, {&pause, 1, 0, false}};
    for (const Step& s : steps)
    {
        // The steps share these two event objects, so the values have to be written right before
        // each broadcast.
        pause.m_pause = s.pauseValue;
        trigger.m_activated = s.activated;
        actor->broadcastEvent(s.event);
        CameraControllerManager::onEndUpdateProcess(3, 0.0f);
        EXPECT_EQ(zone->isRegistered(), s.registered);
        EXPECT_EQ(m_manager->getActiveModifiers().size(), s.registered ? 1u : 0u);
    }
    // A zone outside the main camera marks itself without reaching the manager.
    zone->m_cameraView = 2;
    // The last step left this at 0, so it has to be set again.
    trigger.m_activated = 1;
    actor->broadcastEvent(&trigger);
    EXPECT_TRUE(zone->isRegistered());
    CameraControllerManager::onEndUpdateProcess(3, 0.0f);
    EXPECT_EQ(m_manager->getActiveModifiers().size(), 0u);
    zone->onSceneInactive();
    EXPECT_FALSE(zone->isRegistered());
}

TEST_F(CameraModifierTest, ReloadingLiveDataRegistersTheZoneAgain)
{
    CameraModifierComponent* first = addZone(Vec3d(0.0f, 0.0f, 0.0f));
    CameraModifierComponent* second = addZone(Vec3d(0.0f, 0.0f, 0.0f));
    first->onSceneActive();
    second->onSceneActive();
    CamModifier changed;
    // The 7 marks the incoming data, so finding it in the first zone later proves that its
    // parameters were replaced.
    changed.m_cameraModifierPriority = 7;
    CameraModifierComponent source;
    source.m_CM = changed;
    // Live data is reloaded with purpose 0x1: the zone's parameters only.
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    source.Serialize(&writer, 0x1);
    ArchiveMemory in(archive.getData(), archive.getSize());
    CSerializerObjectBinary reader;
    reader.Init(&in, 0);
    first->Serialize(&reader, 0x1);
    ASSERT_FALSE(reader.hasError());
    EXPECT_EQ(first->m_CM.m_cameraModifierPriority, 7);
    EXPECT_TRUE(first->isRegistered());
    CameraControllerManager::onEndUpdateProcess(3, 0.0f);
    // Two entries, not three: the reloaded zone must not be listed twice.
    ASSERT_EQ(m_manager->getActiveModifiers().size(), 2u);
    // Left and joined again: now after the other one.
    EXPECT_EQ(m_manager->getActiveModifiers()[0], second);
    EXPECT_EQ(m_manager->getActiveModifiers()[1], first);
}

TEST(CameraModifierCooked, InstanceCarriesConsoleSizeWordsAndReadsBack)
{
    CameraModifierComponent zone;
    zone.m_cameraView = 1;
    zone.m_ignoreAABB = 1;
    zone.m_CM.m_cameraModifierPriority = -4;
    zone.m_CM.m_lookAt = Vec3d(1.0f, 2.0f, 17.0f);
    zone.m_CM.m_zoneNeutral = Vec2d(0.5f, 0.25f);
    zone.m_CM.m_useDecentering = false;
    zone.m_CM.m_flipView = CameraFlip_Y;
    zone.m_CM.m_constraintTopIsActive = false;
    zone.m_CM.m_constraintMatchView = true;
    zone.m_CM.m_constraintExtendedBottom.m_timeToDecrease = 9.0f;
    zone.m_localAABB = AABB(Vec2d(-1.0f, -2.0f), Vec2d(3.0f, 4.0f));
    const std::vector<u8> bytes = writeSized(zone);
    // Version word, then object 608 { view, ignore, CamModifier 132 { ...
    // 4 x ConstraintExtended 16 }, box }.
    ASSERT_EQ(bytes.size(), 182u);
    // A size word is not a count of the bytes that follow: this one says 608 although the whole
    // stream is only 182 bytes long.
    EXPECT_EQ(wordAt(bytes, 4), 608u);
    EXPECT_EQ(wordAt(bytes, 16), 132u);
    // Each side takes 20 bytes, a size word of 4 and a body of 16, so the four words lie 20 apart.
    for (size_t at : {82u, 102u, 122u, 142u})
        EXPECT_EQ(wordAt(bytes, at), 16u) << at;

    CameraModifierComponent read;
    ASSERT_TRUE(QANTest::readCooked(read, bytes, CSerializerObject::Property_ObjectSizeWord));
    EXPECT_EQ(read.m_cameraView, 1u);
    EXPECT_EQ(read.m_ignoreAABB, 1);
    EXPECT_EQ(read.m_CM.m_cameraModifierPriority, -4);
    EXPECT_EQ(read.m_CM.m_lookAt, zone.m_CM.m_lookAt);
    // Not set on the source above, so this checks that a default survives the round trip too.
    EXPECT_EQ(read.m_CM.m_lookAtMax, Vec3d(0.0f, 0.0f, 22.0f));
    EXPECT_EQ(read.m_CM.m_zoneNeutral, zone.m_CM.m_zoneNeutral);
    EXPECT_FALSE(read.m_CM.m_useDecentering);
    EXPECT_EQ(read.m_CM.m_rotationSpeed, 0.1f);
    EXPECT_EQ(read.m_CM.m_flipView, CameraFlip_Y);
    EXPECT_FALSE(read.m_CM.m_constraintTopIsActive);
    EXPECT_TRUE(read.m_CM.m_constraintLeftIsActive);
    EXPECT_TRUE(read.m_CM.m_constraintMatchView);
    EXPECT_EQ(read.m_CM.m_constraintExtendedBottom.m_timeToDecrease, 9.0f);
    EXPECT_EQ(read.m_CM.m_constraintExtendedLeft.m_timeToWaitBeforeDecrease, 5.0f);
    EXPECT_EQ(read.m_localAABB, zone.m_localAABB);
    // Writing both objects again compares all stored fields, including those not checked one by
    // one.
    EXPECT_EQ(QANTest::writeCooked(read), QANTest::writeCooked(zone));

    // Outside the two sections (purpose flags sharing no bit) nothing is stored.
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    zone.Serialize(&writer, 0x4);
    EXPECT_EQ(archive.getSize(), 4u); // the version word alone

    // Tries each length from 0 to 181, so even data that is one byte short must be reported as a
    // failure.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        CameraModifierComponent cut;
        EXPECT_FALSE(QANTest::readCooked(cut, std::vector<u8>(bytes.begin(), bytes.begin() + n),
                                         CSerializerObject::Property_ObjectSizeWord))
            << n;
    }
}

TEST(CameraModifierCooked, TemplateCarriesConsoleSizeWordsAndReadsBack)
{
    CameraModifierComponent_Template t;
    t.m_CM.m_cameraModifierInertie = 0.5f;
    t.m_CM.m_constraintDeactivationDelay = Vec3d(1.0f, 2.0f, 3.0f);
    t.m_CM.m_focale = 0.9f;
    t.m_CM.m_zoneScaleAtDepthMax = Vec2d(3.0f, 4.0f);
    t.m_CM.m_subjectMainVisibilityVertical = Vec2d(0.5f, 0.75f);
    t.m_CM.m_isFixed = 1;
    t.m_scaleInit = Vec2d(8.0f, 4.5f);
    const std::vector<u8> bytes = writeSized(t);
    // Version word, then object 372 { CamModifier_Template 348 { 57 fields }, scale }.
    ASSERT_EQ(bytes.size(), 4u + 4u + 4u + 348u + 8u);
    // Again more than the 360 bytes that follow it, whereas the inner 348 equals the stored length
    // of its fields.
    EXPECT_EQ(wordAt(bytes, 4), 372u);
    EXPECT_EQ(wordAt(bytes, 8), 348u);
    EXPECT_EQ(wordAt(bytes, 12), 0x7F7FFFFFu); // FLT_MAX: unset

    CameraModifierComponent_Template read;
    ASSERT_TRUE(QANTest::readCooked(read, bytes, CSerializerObject::Property_ObjectSizeWord));
    // Unset markers such as FLT_MAX and Vec3d::Invalid must come back unchanged, or an unset field
    // could no longer be told from a real value.
    EXPECT_EQ(read.m_CM.m_cameraModifierBlendTpl, FLT_MAX);
    EXPECT_EQ(read.m_CM.m_cameraModifierInertie, 0.5f);
    EXPECT_EQ(read.m_CM.m_constraintDeactivationDelay, Vec3d(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(read.m_CM.m_cameraLookAtOffset, Vec3d::Invalid);
    EXPECT_EQ(read.m_CM.m_focale, 0.9f);
    EXPECT_EQ(read.m_CM.m_zoneScaleAtDepthMax, Vec2d(3.0f, 4.0f));
    EXPECT_EQ(read.m_CM.m_subjectMainVisibilityVertical, Vec2d(0.5f, 0.75f));
    EXPECT_EQ(read.m_CM.m_zoomDelayInMultiplayer, FLT_MAX);
    EXPECT_EQ(read.m_CM.m_isMainSubject, 1);
    EXPECT_EQ(read.m_CM.m_isFixed, 1);
    EXPECT_EQ(read.m_scaleInit, Vec2d(8.0f, 4.5f));
    EXPECT_EQ(writeSized(read), bytes);
    // The factory hands back a new component that the test owns, so it is released below once its
    // type is checked.
    auto* made = read.createComponent();
    EXPECT_NE(DynamicCast<CameraModifierComponent>(made), nullptr);
    deleteCategory(made);

    // Every third length, from 0 to 366 of the 368 bytes, still cuts at all four positions within
    // a word.
    for (size_t n = 0; n < bytes.size(); n += 3)
    {
        CameraModifierComponent_Template cut;
        EXPECT_FALSE(QANTest::readCooked(cut, std::vector<u8>(bytes.begin(), bytes.begin() + n),
                                         CSerializerObject::Property_ObjectSizeWord))
            << n;
    }
}

} // namespace

/*
 * The engine's setup and teardown, its stream buffer arithmetic, the reverb defaults and the aux
 * slots are each checked on their own. The first test works with an Initializer in an inner scope,
 * so it can look at the singletons while they live and again after they are gone. The tests that
 * need a running engine but not its lifecycle rely on AuloUp instead. Aux indices are handed out
 * by the engine in order of construction, which ties the reverb test to a freshly started engine.
 */
#include "AuloTestSupport.h"

#include "AuloEngine/Data/RiffChunkManager.h"
#include "AuloEngine/Engine/AudioCallbackManager.h"
#include "AuloEngine/Engine/DvdErrorPauseManager.h"
#include "AuloEngine/Routing/AuxManager.h"
#include "AuloEngine/Routing/Reverb.h"

#include <gtest/gtest.h>

using namespace aulo;

TEST(AuloEngine, InitializerBuildsAndTearsDownTheSingletonsThroughTheClientAllocator)
{
    // Declared outside the inner scope because the teardown still frees through it, and its count
    // is read after that.
    aulotest::CountingAllocator allocator;
    {
        Initializer init(&allocator, 0.5f, 0.25f);
        // The pointers that are used further down are asserted, so a missing singleton ends the
        // test instead of being dereferenced.
        ASSERT_NE(Engine::singleton(), nullptr);
        EXPECT_NE(AudioCallbackManager::singleton(), nullptr);
        EXPECT_NE(DvdErrorPauseManager::singleton(), nullptr);
        ASSERT_NE(RiffChunkManager::singleton(), nullptr);
        EXPECT_EQ(RiffChunkManager::singleton()->getNbTypes(), 20u) << "the registry comes with its kinds";
        EXPECT_NE(RiffChunkManager::singleton()->findType(RiffChunkManager::getTypeIdFromName("datS")), nullptr);
        EXPECT_EQ(Memory::ms_allocator, &allocator);
        EXPECT_GT(allocator.getUsedSize(), 0u) << "the singletons live on the client's heap";
        EXPECT_EQ(Engine::singleton()->getStreamBufferSizeDuration(), 0.5f);
        EXPECT_EQ(Engine::singleton()->getPCMStreamBufferSizeDuration(), 0.25f);
        EXPECT_EQ(Engine::singleton()->getCurrentDevice(), Engine::INVALID);

        // No data version is accepted until initAudio supplies one, here 8.
        EXPECT_FALSE(Engine::singleton()->getCurrentDataHeaderVersionIsValid());
        EngineNative::InitStruct setup;
        setup.m_consoleIsSetAsMono = true;
        // Uses up index 0 on purpose. Without this, the 0 expected after initAudio would appear
        // even if nothing had been restarted.
        Engine::singleton()->getNextAuxIndex();
        init.initAudio(setup, 8);
        EXPECT_TRUE(Engine::singleton()->getCurrentDataHeaderVersionIsValid());
        EXPECT_EQ(Engine::singleton()->getCurrentDataHeaderVersion(), 8u);
        EXPECT_TRUE(Engine::singleton()->getConsoleIsSetAsMono());
        EXPECT_EQ(Engine::singleton()->getNextAuxIndex(), 0) << "initAudio restarts the aux indices";
        EXPECT_EQ(Engine::singleton()->getNextAuxIndex(), 1);
        // Left in place for the Initializer to destroy, so the zero count at the end covers an aux
        // manager that nobody removed by hand.
        Engine::singleton()->createAuxManager(3);
    }
    EXPECT_EQ(Engine::singleton(), nullptr);
    EXPECT_EQ(AudioCallbackManager::singleton(), nullptr);
    EXPECT_EQ(DvdErrorPauseManager::singleton(), nullptr);
    EXPECT_EQ(RiffChunkManager::singleton(), nullptr);
    EXPECT_EQ(Memory::ms_allocator, nullptr);
    EXPECT_EQ(allocator.getUsedSize(), 0u) << "everything, the aux manager included, went back";
}

TEST(AuloEngine, StreamBufferSizesTruncateAndRoundUpTo256)
{
    aulotest::AuloUp up;
    const Engine& engine = *Engine::singleton();
    struct Case
    {
        u32 kind, channels, bytes;
    };
    // The sizes fit half a second at 32000 Hz. Kind 2 packs 14 samples into 8 bytes: 16000 * 8 /
    // 14 is cut to 9142, which rounds up to 36 blocks of 256, or 9216. Kind 1 takes two bytes a
    // sample, and its 32000 is already a multiple of 256. The other kinds listed need no buffer.
    for (const Case& c : {Case{2, 1, 9216}, Case{2, 2, 18432}, Case{1, 1, 32000}, Case{1, 2, 64000}, Case{3, 2, 0},
                          Case{0, 1, 0}})
        EXPECT_EQ(engine.getStreamBufferSize(c.kind, c.channels), c.bytes) << c.kind << "," << c.channels;
    EXPECT_EQ(engine.getPCMStreamBufferSize(2), 32000u) << "per channel, whatever the argument";
    Engine::singleton()->setPCMStreamBufferSizeDuration(0.1f);
    // 3200 samples of two bytes are exactly 25 blocks of 256, so no rounding shows.
    EXPECT_EQ(engine.getPCMStreamBufferSize(1), 6400u);
    Engine::singleton()->setStreamBufferSizeDuration(0.01f);
    // 320 samples * 8 / 14 is 182.86, and the fraction is dropped before rounding up.
    EXPECT_EQ(engine.getStreamBufferSize(2, 1), 256u) << "182 bytes round up to one block";
}

TEST(AuloAux, ReverbParamsDefaults)
{
    // Floats are compared exactly throughout, which works because the defaults are stored
    // constants and not results of arithmetic.
    const ReverbParams p;
    EXPECT_EQ(p.m_xaudio2Params.m_reflectionsDelay, 100u);
    EXPECT_EQ(p.m_xaudio2Params.m_reverbDelay, 12);
    EXPECT_EQ(p.m_xaudio2Params.m_rearDelay, 3);
    for (u8 v : {p.m_xaudio2Params.m_positionLeft, p.m_xaudio2Params.m_positionRight,
                 p.m_xaudio2Params.m_positionMatrixLeft, p.m_xaudio2Params.m_positionMatrixRight})
        EXPECT_EQ(v, 10);
    for (u8 v : {p.m_xaudio2Params.m_earlyDiffusion, p.m_xaudio2Params.m_lateDiffusion, p.m_xaudio2Params.m_lowEQGain,
                 p.m_xaudio2Params.m_lowEQCutoff, p.m_xaudio2Params.m_highEQGain, p.m_xaudio2Params.m_highEQCutoff})
        EXPECT_EQ(v, 2);
    EXPECT_EQ(p.m_xaudio2Params.m_roomFilterFreq, 1000.0f);
    for (f32 v : {p.m_xaudio2Params.m_roomFilterMain, p.m_xaudio2Params.m_roomFilterHF,
                  p.m_xaudio2Params.m_reflectionsGain, p.m_xaudio2Params.m_reverbGain})
        EXPECT_EQ(v, -10.0f);
    EXPECT_EQ(p.m_xaudio2Params.m_decayTime, 1.0f);
    EXPECT_EQ(p.m_xaudio2Params.m_density, 10.0f);
    EXPECT_EQ(p.m_xaudio2Params.m_roomSize, 10.0f);
    EXPECT_TRUE(p.m_xaudio2Params.m_disableLateField);

    // Both platform blocks have the same type and the same defaults, so one set of checks serves
    // them.
    for (const ReverbParams::PS3Params* g : {&p.m_ps3Params, &p.m_OrbisParams})
    {
        for (f32 v : {g->m_room, g->m_room_HF, g->m_reflections, g->m_reverb, g->m_room_LF})
            EXPECT_EQ(v, -100.0f);
        EXPECT_EQ(g->m_decay_time, 1.0f);
        EXPECT_EQ(g->m_decay_HF_ratio, 1.0f);
        EXPECT_EQ(g->m_reflections_delay, 0.1f);
        EXPECT_EQ(g->m_reverb_delay, 0.05f);
        for (f32 v : {g->m_diffusion, g->m_density, g->m_earlyReflectionScaler})
            EXPECT_EQ(v, 10.0f);
        EXPECT_EQ(g->m_HF_reference, 1000.0f);
        EXPECT_EQ(g->m_LF_reference, 1000.0f);
        EXPECT_EQ(g->m_mixChannel, -1);
        EXPECT_EQ(g->m_earlyReflectionPattern, 0u);
        EXPECT_EQ(g->m_lateReverbPattern, 0u);
    }
    EXPECT_EQ(p.m_axParams.m_coloration, 0.3f);
    EXPECT_EQ(p.m_axParams.m_damping, 0.3f);
    EXPECT_EQ(p.m_axParams.m_crosstalk, 0.3f);
    EXPECT_EQ(p.m_axParams.m_time, 1.0f);
    EXPECT_EQ(p.m_axParams.m_preDelay, 0.1f);

    ReverbParams changed;
    changed.setPS3HFReference(250.0f);
    // The argument's type picks the overload: 250.0f sets the reference frequency, while the
    // integer 3 goes to the mix channel and leaves the 250 standing.
    changed.setPS3HFReference(3);
    changed.setAXTime(-5.0f);
    EXPECT_EQ(changed.m_ps3Params.m_HF_reference, 250.0f);
    EXPECT_EQ(changed.m_ps3Params.m_mixChannel, 3) << "the integer overload sets the mix channel";
    EXPECT_EQ(changed.m_axParams.m_time, -5.0f) << "stored unclamped";
}

TEST(AuloAux, ReverbsAreInertAndTakeTheNextAuxIndex)
{
    aulotest::AuloUp up;
    Engine::singleton()->createAuxManager(3);
    AuxManager* manager = Engine::singleton()->getAuxManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->getCount(), 3u);
    // Array elements are constructed in order, so on a fresh engine they take the indices 0, 1 and
    // 2.
    Reverb reverbs[3];
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(reverbs[i].getAuxIndex(), static_cast<int>(i));
        // Creation reports failure, and the calls after it must be harmless on a reverb that was
        // not created. Registering it in a slot works all the same.
        EXPECT_FALSE(reverbs[i].create(ReverbParams()));
        reverbs[i].start();
        reverbs[i].setParams(ReverbParams(), 1.0f);
        reverbs[i].update(0.016f);
        EXPECT_FALSE(reverbs[i].isRunning());
        manager->registerAux(&reverbs[i], i);
        EXPECT_EQ(manager->getAux(i), &reverbs[i]);
    }
    Reverb extra;
    // Slots 0 to 2 exist, so 3 is the first index past the end.
    manager->registerAux(&extra, 3);
    EXPECT_EQ(manager->getAux(3), nullptr) << "an index past the slots is refused, not written past the array";
    // The reverbs are locals of this test and outlive the manager, which holds their addresses
    // without owning them.
    Engine::singleton()->destroyAuxManager();
    EXPECT_EQ(Engine::singleton()->getAuxManager(), nullptr);
}

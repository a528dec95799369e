/*
 * Checks the karaoke ring queue at its limits, then drives the pitch smoother one input at a time
 * through a single table. The smoother carries its state from row to row, so the rows depend on
 * their order and an inserted row changes what later ones must expect. The last part checks that a
 * reset clears the counters and the ring.
 */
#include "engine/karaoke/SimpleQueue.h"
#include "engine/karaoke/SmoothSignalSynthesizer.h"

#include <gtest/gtest.h>

namespace
{

using KaraokeScoring::SimpleQueue;
using KaraokeScoring::SmoothSignalSynthesizer;

TEST(SimpleQueue, RingOfCapacityValues)
{
    SimpleQueue q(3);
    EXPECT_EQ(q.m_allocatedSize, 4);
    EXPECT_TRUE(q.isEmpty());
    for (int round = 0; round < 3; ++round) // wraps the ring
    {
        EXPECT_TRUE(q.push(1.0f));
        EXPECT_TRUE(q.push(2.0f));
        EXPECT_TRUE(q.push(3.0f));
        EXPECT_FALSE(q.push(4.0f));
        EXPECT_EQ(q.size(), 3);
        EXPECT_EQ(q.newest(), 3.0f);
        EXPECT_EQ(q.at(0), 1.0f);
        q.pop();
        EXPECT_EQ(q.at(0), 2.0f);
        q.pop();
        q.pop();
        q.pop(); // nothing left to pop
        EXPECT_EQ(q.size(), 0);
        // Accepted only if the extra pop on the empty queue left it intact, with its size still 0.
        EXPECT_TRUE(q.push(9.0f));
        q.pop();
    }
    SimpleQueue none(0);
    EXPECT_FALSE(none.push(1.0f));
    EXPECT_EQ(none.size(), 0);
}

TEST(SmoothSignalSynthesizer, PausesWhileThePitchJumps)
{
    // W = 3, threshold 0.8 semitones; 233.08 Hz is one semitone above 220.
    SmoothSignalSynthesizer s(3, 0.8f);
    struct Step
    {
        f32 in, out;
        s32 zones;
        const char* what;
    };
    // The mean covers the last W inputs: after 220, 233.08 and 233.08 it is 686.16 / 3 = 228.72.
    const Step steps[] = {
        {220.0f, 0.0f, 0, "warming up"},
        {220.0f, 0.0f, 0, "warming up"},
        {220.0f, 0.0f, 0, "warming up"},
        {220.0f, 220.0f, 0, "calm"},
        {220.0f, 220.0f, 0, "calm"},
        {220.0f, 220.0f, 1, "W calm steps make a smooth zone"},
        {233.08f, 220.0f, 1, "one jump keeps the previous mean"},
        {233.08f, 228.72f, 1, "calm again: mean of the ring"},
        {0.0f, 228.72f, 1, "jump into silence"},
        {0.0f, 233.08f, 1, "silence is left out of the mean"},
        {440.0f, 233.08f, 1, "first jump"},
        {220.0f, 233.08f, 1, "second jump in a row opens a jumping zone"},
        {220.0f, 0.0f, 1, "inside the zone"},
        {220.0f, 0.0f, 1, "inside the zone"},
        {220.0f, 220.0f, 2, "W calm steps close it"},
        {0.0f, 220.0f, 2, "one jump"},
    };
    for (const Step& step : steps)
    {
        EXPECT_NEAR(s.process(step.in), step.out, 0.01f) << step.what;
        EXPECT_EQ(s.m_smoothZonesEncountered, step.zones) << step.what;
    }
    EXPECT_EQ(s.m_inputsProcessed, 16);

    s.reset();
    EXPECT_EQ(s.m_inputsProcessed, 0);
    EXPECT_EQ(s.m_containedValues.size(), 0);
    EXPECT_EQ(s.m_smoothZonesEncountered, 0);
    // The mean is 440 after this single input, but the output stays 0 until the smoother has
    // warmed up again.
    EXPECT_EQ(s.process(440.0f), 0.0f);
    EXPECT_EQ(s.m_mean, 440.0f);
}

} // namespace

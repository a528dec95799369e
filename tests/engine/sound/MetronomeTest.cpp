// The engine's bar metronomes: defaults, the bar phase, stepping and the
// tempo event.

#include "engine/sound/MetronomeManager.h"

#include "DataCook.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/events/EventBroadcaster.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;

// Nothing has to be set up for the default metronome: its tempo comes from the manager's
// construction. The other two start without one and wait for setTimeSignature or a tempo event.
TEST(Metronome, ANewManagerIsPausedWithTheDefaultAt120In44)
{
    MetronomeManager manager;
    for (MetronomeType type : {METRONOME_TYPE_DEFAULT, METRONOME_TYPE_MENU, METRONOME_TYPE_GAMEPLAY})
        EXPECT_TRUE(manager.isPaused(type)) << "type " << type;
    // A reference into the manager, not a copy, so the timer check after the update below reads
    // live state.
    const Metronome& standard = *manager.getMetronome(METRONOME_TYPE_DEFAULT);
    EXPECT_EQ(standard.m_bpm, 120u);
    EXPECT_EQ(standard.m_beatsPerBar, 4u);
    EXPECT_EQ(standard.m_beatValue, 4u);
    EXPECT_EQ(standard.m_nbBars, 4u);
    // At 120 beats a minute a beat lasts 60 / 120 = 0.5 s, and four of them make the 2 s bar.
    EXPECT_EQ(standard.m_beatDuration, 0.5f);
    EXPECT_EQ(standard.m_barDurationSeconds, 2.0f);
    EXPECT_EQ(manager.getMetronome(METRONOME_TYPE_MENU)->m_bpm, 0u);
    // An invalid type gives null from getMetronome, while isPaused still answers, with true, so
    // asking about it needs no check beforehand.
    EXPECT_EQ(manager.getMetronome(METRONOME_TYPE_INVALID), nullptr);
    EXPECT_TRUE(manager.isPaused(METRONOME_TYPE_INVALID));

    // Paused: updates do not move it.
    manager.update(1.0f, METRONOME_TYPE_DEFAULT);
    EXPECT_EQ(standard.m_timer, 0.0f);
}

TEST(Metronome, BarPercentageTable)
{
    Metronome m;
    m.setTimeSignature(120, 4, 4);
    // Three whole bars plus a quarter put the position at 3.25 bars, the base for each row of the
    // table.
    m.m_barSinceStart = 3;
    m.m_barPercentage = 0.25f;
    // The phase is the fraction left after shifting and scaling the position. Scale 2 gives 6.5,
    // so 0.5; scale 0.5 gives 1.625, so 0.625; an offset of 0.75 gives exactly 4, so 0. With
    // inBeats set, the offset is first divided by the beats in a bar.
    const struct
    {
        f32 offset;
        f32 scale;
        int inBeats;
        f32 expected;
    } table[] = {
        {0.0f, 1.0f, 0, 0.25f},
        {0.0f, 2.0f, 0, 0.5f},
        {0.75f, 1.0f, 0, 0.0f},  // a whole number of cycles is 0, not 1
        {2.0f, 1.0f, 1, 0.75f},  // two beats of 4/4: half a bar
        {-0.5f, 1.0f, 0, 0.75f}, // the phase of a negative position
        {0.0f, 0.5f, 0, 0.625f},
    };
    for (const auto& row : table)
        EXPECT_FLOAT_EQ(m.getBarPercentage(row.offset, row.scale, row.inBeats), row.expected)
            << "offset " << row.offset << " scale " << row.scale << " beats " << row.inBeats;

    // No tempo: no bar and no phase, and stepping stays harmless.
    Metronome silent;
    // Marked as playing by hand, so that the three seconds really meet a bar of zero length
    // instead of a paused metronome.
    silent.m_playing = 1;
    silent.update(3.0f);
    EXPECT_EQ(silent.getBarPercentage(0.25f, 1.0f, 0), 0.0f);
    EXPECT_EQ(silent.m_barSinceStart, 0u);
}

TEST(Metronome, OneUpdateAdvancesOneBarAtMost)
{
    MetronomeManager manager;
    manager.resume(METRONOME_TYPE_DEFAULT);
    // Five seconds cover two and a half 2 s bars. The bar count still rises by one only, while the
    // timer keeps the remainder within the bar, 1 s, which is a phase of 0.5.
    manager.update(5.0f, METRONOME_TYPE_DEFAULT);
    const Metronome& m = *manager.getMetronome(METRONOME_TYPE_DEFAULT);
    EXPECT_EQ(m.m_barSinceStart, 1u);
    EXPECT_EQ(m.m_barInPart, 1u);
    EXPECT_FLOAT_EQ(m.m_timer, 1.0f);
    EXPECT_FLOAT_EQ(m.m_barPercentage, 0.5f);
    EXPECT_FLOAT_EQ(manager.getBarPercentage(0.0f, 1.0f, 0, METRONOME_TYPE_DEFAULT), 0.5f);

    // Bars in the part wrap after four.
    for (int i = 0; i < 3; ++i)
        manager.update(2.0f, METRONOME_TYPE_DEFAULT);
    // Each 2 s update adds one bar, so the bar in the part goes 1, 2, 3, 0 while the count since
    // the start goes on to 4.
    EXPECT_EQ(m.m_barInPart, 0u);
    EXPECT_EQ(m.m_barSinceStart, 4u);

    // A paused menu metronome answers with the default one's phase.
    manager.setTimeSignature(60, 3, 4, METRONOME_TYPE_MENU);
    EXPECT_FLOAT_EQ(manager.getBarPercentage(0.0f, 1.0f, 0, METRONOME_TYPE_MENU), 0.5f);
    manager.resume(METRONOME_TYPE_MENU);
    // Once resumed, the menu metronome answers for itself, and its own timer has not moved yet.
    EXPECT_EQ(manager.getBarPercentage(0.0f, 1.0f, 0, METRONOME_TYPE_MENU), 0.0f);
    // At 60 beats a minute in 3/4 the bar lasts 3 s, so 1.5 s is half of it.
    manager.update(1.5f, METRONOME_TYPE_MENU);
    EXPECT_FLOAT_EQ(manager.getBarPercentage(0.0f, 1.0f, 0, METRONOME_TYPE_MENU), 0.5f);
}

TEST(Metronome, TempoEventsSetEveryListeningMetronomeTo44)
{
    EXPECT_EQ(EventMetronomeTempo::GetClassCRCStatic(), 1145786736u);
    EventManager events;
    {
        // The manager lives in an inner scope and the broadcaster outside it, so the metronomes
        // are destroyed first and can still remove themselves from it.
        MetronomeManager manager(&events);
        // Starts the gameplay metronome in 3/8, to show that the event overwrites the signature as
        // well as the tempo.
        manager.setTimeSignature(100, 3, 8, METRONOME_TYPE_GAMEPLAY);
        EventMetronomeTempo tempo(90);
        events.broadcastEvent(&tempo);
        for (MetronomeType type : {METRONOME_TYPE_DEFAULT, METRONOME_TYPE_MENU, METRONOME_TYPE_GAMEPLAY})
        {
            const Metronome& m = *manager.getMetronome(type);
            EXPECT_EQ(m.m_bpm, 90u);
            EXPECT_EQ(m.m_beatsPerBar, 4u);
            EXPECT_EQ(m.m_beatValue, 4u);
            EXPECT_FLOAT_EQ(m.m_barDurationSeconds, 4.0f * 60.0f / 90.0f);
        }
        EXPECT_TRUE(events.isEventRegistered(EventMetronomeTempo::GetClassCRCStatic(), nullptr));
    }
    EXPECT_FALSE(events.isEventRegistered(EventMetronomeTempo::GetClassCRCStatic(), nullptr))
        << "destroyed metronomes leave the broadcaster";
}

TEST(Metronome, TemplateCooksItsDefaultTempo)
{
    EXPECT_EQ(MetronomeManager_Template::GetClassCRCStatic(), 0xB33FDC7Cu);
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<MetronomeManager_Template>();
    // Each row pairs a template source with the tempo expected after cooking and reading back. The
    // first leaves the tempo out and gets 120.
    for (const auto& row : {std::pair<const char*, u32>{"class MetronomeManager_Template\n", 120u},
                            {"class MetronomeManager_Template\ndefaultBPM 96\n", 96u}})
    {
        std::vector<u8> bytes;
        std::string error;
        ASSERT_TRUE(QANTools::cookTemplate(row.first, QANTools::TemplateForm::Binary, bytes, error)) << error;
        TemplateObj* t = TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(static_cast<MetronomeManager_Template*>(t)->m_defaultBPM, row.second);
        TemplateDatabase::destroyTemplate(t);
    }
}

} // namespace

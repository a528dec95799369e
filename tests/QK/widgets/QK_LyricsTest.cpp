// The HUD's lyrics group on the real conductor's gameplay beat: syllables
// glued into queued lines, lines revealed, switched on the tape's
// SetLyricsText event, removed and hidden at their beats; the colouring of a
// sung syllable; clears and lines already over.

#include "QK/gameplay/Managers/Timeline/LyricClip.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Lyrics.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/clips/GameplayEventClip.h"

#include "engine/musicband/MusicbandTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

struct Syllable
{
    const char* text;
    f32 start;
    f32 end;
    bool ending;
};

// The group on a bare actor with its elements counted as ready (no text
// boxes and no tape case: the test plays the tape's switch event itself),
// the timeline manager, and a clock giving the gameplay score's beat.
class LyricsTest : public QANTest::ConductorFixture
{
protected:
    LyricsTest()
    {
        QK_TimelineManager::create();
        addClock(MusicScoreType_Gameplay, 0, 0);
        m_group = new (MemoryId::mId_Gameplay) QK_UIWidgetGroupHUD_Lyrics();
        m_group->setActor(&m_actor);
        m_actor.AddComponent(m_group, 0);
        m_group->m_allElementsReady = true;
        m_switch.m_eventType = GameplayEventType::SetLyricsText;
    }
    ~LyricsTest() override
    {
        m_actor.ClearComponents(1, 0);
        QK_TimelineManager::destroy();
    }

    void beat(f32 b)
    {
        setBeat(MusicScoreType_Gameplay, b);
        m_conductor.update();
    }
    // The syllables as the lyrics brick sends them: all at its start.
    void sing(const std::vector<Syllable>& syllables)
    {
        for (const Syllable& s : syllables)
        {
            auto& clip = *m_clips.emplace_back(std::make_unique<LyricClip>());
            clip.m_lyricsLine = s.text;
            clip.setStartPosition(s.start);
            clip.setEndPosition(s.end);
            clip.m_islineEnding = s.ending ? 1 : 0;
            QK_EventLyricClip_Begin event;
            event.m_LyricClip = &clip;
            QK_TimelineManager::get()->castEvent(&event, nullptr);
        }
    }
    // Plays the song from `from` to `to` in half beats; every label the
    // group plays and every line switch, with its beat. The tape reaches
    // its switch event as soon as the group asks for it.
    std::vector<std::string> play(f32 from, f32 to)
    {
        std::vector<std::string> log;
        for (f32 b = from; b <= to; b += 0.5f)
        {
            beat(b);
            m_group->clearLabelHistory();
            m_group->Update(1.0f / 60.0f);
            char at[16];
            std::snprintf(at, sizeof at, "%.1f ", b);
            for (const String8& label : m_group->getLabelHistory())
                log.push_back(at + std::string(label.cStr()));
            if (m_group->m_linesToSwitch)
            {
                m_group->onGameplayEventStart(nullptr, &m_switch, nullptr);
                log.push_back(at + std::string("switch ") + (m_group->getCurLine() ? m_group->getCurLine()->m_lyricsLine.cStr() : "-"));
            }
        }
        return log;
    }

    Actor m_actor;
    QK_UIWidgetGroupHUD_Lyrics* m_group = nullptr;
    GameplayEventClip m_switch;
    std::vector<std::unique_ptr<LyricClip>> m_clips;
};

TEST_F(LyricsTest, LinesAreRevealedSwitchedRemovedAndHiddenOnTheirBeats)
{
    const struct
    {
        const char* name;
        std::vector<Syllable> song;
        std::vector<std::string> expected;
    } cases[] = {
            {"two lines 10 beats apart: hidden after the first, revealed 4 beats before the second",
             {{"la ", 0, 1, false}, {"la", 1, 2, true}, {"hey ", 12, 13, false}, {"you", 13, 14, true}},
             {"-4.0 SHOW", "0.0 switch la la", "4.5 HIDE", "8.0 SHOW", "12.0 switch hey you", "16.5 HIDE"}},
            {"two lines 3 beats apart: the second waits as the next line",
             {{"la ", 0, 1, false}, {"la", 1, 2, true}, {"hey", 5, 7, true}},
             {"-4.0 SHOW", "0.0 switch la la", "5.0 switch hey", "9.5 HIDE"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        beat(-4.0f);
        m_group->onBecomeActive();
        EXPECT_EQ(m_group->getLabelHistory().back(), String8("HIDE_INIT"));
        sing(c.song);
        EXPECT_EQ(play(-4.0f, 24.0f), c.expected);
        EXPECT_EQ(m_group->getQueuedLineCount(), 0u);
        m_group->onBecomeInactive();
    }
}

TEST_F(LyricsTest, NoSwitchBeforeTheTapesEventAndAClearEmptiesEverything)
{
    beat(-4.0f);
    m_group->onBecomeActive();
    sing({{"la ", 0, 1, false}, {"la", 1, 2, true}, {"hey", 3, 4, true}});
    beat(0.5f);
    m_group->Update(0.0f);
    EXPECT_TRUE(m_group->m_linesToSwitch);
    GameplayEventClip other;
    other.m_eventType = GameplayEventType::EnableUserInput;
    m_group->onGameplayEventStart(nullptr, &other, nullptr);
    m_group->onGameplayEventStart(nullptr, nullptr, nullptr);
    EXPECT_EQ(m_group->getCurLine(), nullptr) << "only SetLyricsText switches";
    m_group->onGameplayEventStart(nullptr, &m_switch, nullptr);
    ASSERT_NE(m_group->getCurLine(), nullptr);
    EXPECT_EQ(m_group->getCurLine()->m_lyricsLine, String8("la la"));
    EXPECT_EQ(m_group->getQueuedLineCount(), 1u);
    // A clear mid-line drops the current line and every queued one.
    QK_EventLyricClip_Clear clear;
    QK_TimelineManager::get()->castEvent(&clear, nullptr);
    EXPECT_EQ(m_group->getCurLine(), nullptr);
    EXPECT_EQ(m_group->getQueuedLineCount(), 0u);
    EXPECT_TRUE(m_group->m_lyricClipKaraoke.empty());
    // Inactive, it hears no more syllables.
    m_group->onBecomeInactive();
    sing({{"late", 8, 9, true}});
    EXPECT_EQ(m_group->getQueuedLineCount(), 0u);
}

TEST_F(LyricsTest, ALineAlreadyOverWhenItsLastSyllableArrivesIsDropped)
{
    beat(-4.0f);
    m_group->onBecomeActive();
    sing({{"early", 0, 1, true}});
    EXPECT_EQ(m_group->getQueuedLineCount(), 1u);
    beat(10.0f);
    sing({{"gone ", 2, 3, false}, {"by", 3, 4, true}});
    EXPECT_EQ(m_group->getQueuedLineCount(), 0u) << "a seek past the line resets the queue";
    EXPECT_TRUE(m_group->m_lyricClipKaraoke.empty());
    EXPECT_TRUE(m_group->m_sentence.isEmpty());
}

// The character a sung syllable colours and how far, frame by frame: "la "
// then "la" ending the line "la la" (5 bytes).
TEST(LyricsColouring, TheSungCharacterAndItsFractionFollowTheSyllable)
{
    const struct
    {
        const char* text;
        f32 start;
        f32 end;
        bool ending;
        u32 lenLine;
        f32 beat;
        bool coloured;
        s32 index;
        f32 fraction;
    } cases[] = {
            {"la ", 0.0f, 1.0f, false, 3, 0.0f, true, 0, 0.0f},
            {"la ", 0.0f, 1.0f, false, 3, 0.5f, true, 1, 0.5f},
            {"la ", 0.0f, 1.0f, false, 3, 2.0f, true, 3, 0.0f}, // done: past its last character
            {"la", 1.0f, 2.0f, true, 5, 1.5f, true, 4, 0.25f},   // 1 beat, ends 0.2 early: r = 0.625
            {"la", 1.0f, 2.0f, true, 5, 1.8f, true, 5, 0.0f},    // complete at 1.8
            {"la", 1.0f, 1.2f, true, 5, 1.05f, true, 3, 0.5f},   // 0.2 beats: its full length
            {"la", 1.0f, 1.2f, true, 5, 1.15f, true, 4, 0.5f},
            {"la", 1.0f, 1.0f, false, 5, 1.0f, false, 0, 0.0f}, // no length: not coloured
    };
    for (const auto& c : cases)
    {
        LyricClip clip;
        clip.m_lyricsLine = c.text;
        clip.setStartPosition(c.start);
        clip.setEndPosition(c.end);
        clip.m_islineEnding = c.ending ? 1 : 0;
        s32 index = -100;
        f32 fraction = -1.0f;
        const std::string what = std::string(c.text) + " at " + std::to_string(c.beat);
        ASSERT_EQ(QK_UIWidgetGroupHUD_Lyrics::syllableColouring(clip, c.lenLine, c.beat, index, fraction), c.coloured)
                << what;
        if (!c.coloured)
            continue;
        EXPECT_EQ(index, c.index) << what;
        EXPECT_NEAR(fraction, c.fraction, 1e-4f) << what;
    }
}

} // namespace

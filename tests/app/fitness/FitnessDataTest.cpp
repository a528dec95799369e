// The workout manager and its playlist: calories of rated moves as the move
// interface broadcasts them, the workout timer, the MET and programme
// choices, and playlists drawn from a catalogue registered in memory.
#include "QK/gameplay/Managers/MarsagliaSeeder.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/QK_Simple_Playlist.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDatabaseComponent.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "core/misc/Platform.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "platform/os/os.h"

#include "engine/musicband/MusicbandTestSupport.h"
#include "DiscDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Indexes the per-track arrays of the test conductor, such as the metronomes and playing flags.
constexpr MusicScoreType GP = MusicScoreType_Gameplay;

// The game's configuration and the managers the workout manager talks to:
// the game manager that holds the configuration, the move interface whose
// ratings it counts, and a gameplay track whose beat map is 120 beats a
// minute for ten beats and 60 after.
class Workout : public QANTest::ConductorFixture
{
protected:
    Workout()
    {
        // With these values a move gives 1.5 * (8 * factor * 0.1 * seconds) + 0.2 calories. One
        // second at factor 2 makes 2.6.
        m_config.m_sweatCaloriesPerSecond = 0.1f;
        m_config.m_sweatMetValue = 8.0f;
        m_config.m_otherMetValue = 4.0f;
        m_config.m_sweatMagicMult = 1.5f;
        m_config.m_sweatMagicAdd = 0.2f;
        m_config.m_scoringParams.m_noMovePenaltyEnergyAmountCeil = 0.2f;
        m_config.m_sweatPrograms.push_back(3);
        m_config.m_sweatPrograms.push_back(5);
        m_game.setConfigTemplate(&m_config);
        u32 sample = 0;
        // The step is chosen after beat has been raised, so beats 1 to 10 are 24000 samples apart
        // and later ones 48000. At 48000 samples a second that is half a second and then a whole
        // one; beat 10 lies at sample 240000.
        for (u32 beat = 0; beat <= 40; ++beat, sample += beat <= 10 ? 24000u : 48000u)
            m_track.m_structure.m_markers.push_back(sample);
        // The move interface has to exist before the workout manager, which counts what it
        // broadcasts. The destructor goes the other way round and ends the workout manager first.
        QK_MoveInterface::create();
        m_sweat.init();
        // No song entry is needed for workout mode; this selects the MET of 8 that the calorie
        // cases count on.
        m_sweat.selectMetFromModeFree(nullptr, SongGameMode_Sweat);
    }
    ~Workout() override
    {
        m_sweat.terminate();
        QK_MoveInterface::destroy();
    }

    // A rated move broadcast as the move interface does it.
    void rate(QK_PlayerId player, f32 start, f32 end, f32 energy, f32 factor, bool withClip = true)
    {
        // The clip, the feedback and the event are locals, so a listener has to finish with them
        // inside broadcastEvent and must not keep their pointers.
        MoveClip clip;
        clip.m_startPosition = start;
        clip.m_endPosition = end;
        QK_MoveFeedback feedback;
        feedback.m_moveClip = withClip ? &clip : nullptr;
        feedback.m_playerId = player;
        feedback.m_feedback = 0.8f;
        feedback.m_energy = energy;
        feedback.m_energyFactor = factor;
        QK_EventMoveFeedback event(&feedback);
        QK_MoveInterface::get()->broadcastEvent(&event);
    }
    // Adds up the players in the table, so a test can tell that a rating changed nobody at all.
    f32 total() const
    {
        f32 sum = 0.0f;
        for (s32 id = 0; id < PLAYER_ID_COUNT; ++id)
            sum += m_sweat.getEnergyTotal(QK_PlayerId(id));
        return sum;
    }

    // The configuration is declared before the game manager that points to it and is therefore
    // destroyed after it.
    QK_GameManagerConfig_Template m_config;
    QK_GameManager m_game;
    MusicTrackData m_track;
    QK_SweatManager m_sweat;
};

TEST_F(Workout, CaloriesOfARatedMove)
{
    // The expected values use a fused multiply-add and are compared exactly. A separate
    // multiplication and addition rounds twice and could miss by the last bit.
    const f32 mult = 1.5f, met = 8.0f, perSecond = 0.1f, add = 0.2f;
    struct Case
    {
        const char* what;
        QK_PlayerId player;
        f32 start, end, energy, factor;
        bool clip, track;
        f32 expected;
    };
    // Two beats from the start last one second. Beats 20 to 22 really last two, which would give
    // 5.0, but the length alone is converted and the result stays 2.6. A factor of 4.5 is cut to 3
    // and gives 3.8. Four beats at factor 1 last two seconds and give 2.6 again.
    const Case cases[] = {
            {"one second, factor 2", PLAYER_0, 0.0f, 2.0f, 1.0f, 2.0f, true, true, std::fmaf(mult, met * (2.0f * (perSecond * 1.0f)), add)},
            {"the length is converted, not the ends", PLAYER_1, 20.0f, 22.0f, 1.0f, 2.0f, true, true,
             std::fmaf(mult, met * (2.0f * (perSecond * 1.0f)), add)},
            {"factor 4.5 counts as 3", PLAYER_2, 0.0f, 2.0f, 1.0f, 4.5f, true, true, std::fmaf(mult, met * (3.0f * (perSecond * 1.0f)), add)},
            {"energy at the threshold counts", PLAYER_3, 0.0f, 4.0f, 0.2f, 1.0f, true, true, std::fmaf(mult, met * (1.0f * (perSecond * 2.0f)), add)},
            {"below the threshold: the addend", PLAYER_4, 0.0f, 2.0f, 0.19f, 2.0f, true, true, add},
            {"no move clip", PLAYER_5, 0.0f, 2.0f, 1.0f, 2.0f, false, true, 0.0f},
            {"no beat map on the gameplay track", PLAYER_6, 0.0f, 2.0f, 1.0f, 2.0f, true, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case has a player of its own, so the latest move, the workout total and the map
        // total all start at zero and must come out equal.
        m_tracks->m_metronome[GP].m_trackData = c.track ? &m_track : nullptr;
        rate(c.player, c.start, c.end, c.energy, c.factor, c.clip);
        EXPECT_EQ(m_sweat.getEnergyInstant(c.player), c.expected);
        EXPECT_EQ(m_sweat.getEnergyTotal(c.player), c.expected);
        EXPECT_EQ(m_sweat.getEnergyTotalMap(c.player), c.expected);
    }
    // 2.6 in single precision: the float next above 2.6f.
    const f32 oneMove = m_sweat.getEnergyTotal(PLAYER_0);
    EXPECT_FLOAT_EQ(oneMove, 2.6f);
    EXPECT_EQ(oneMove, 2.6000001430511475f);
    EXPECT_EQ(m_sweat.getEnergyFactor(PLAYER_2), 3.0f);
    // Below the threshold the factor becomes 0. The product then vanishes, which is why the addend
    // of 0.2 was all that player received.
    EXPECT_EQ(m_sweat.getEnergyFactor(PLAYER_4), 0.0f);
    const DebugEnergy* debug = m_sweat.getPlayerCurrentEnergy(PLAYER_1);
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->m_movDurationInSec, 1.0f);
    EXPECT_EQ(debug->m_currentMapMET, 8u);
    EXPECT_EQ(debug->m_movFeedback, 0.8f);

    // A player past the table changes nothing; a second move adds up.
    m_tracks->m_metronome[GP].m_trackData = &m_track;
    // The sum is taken over all players because a write for an id past the table could otherwise
    // land unseen in another player's slot.
    const f32 before = total();
    rate(QK_PlayerId(7), 0.0f, 2.0f, 1.0f, 2.0f);
    EXPECT_EQ(total(), before);
    EXPECT_EQ(m_sweat.getEnergyTotal(QK_PlayerId(7)), 0.0f);
    rate(PLAYER_0, 0.0f, 2.0f, 1.0f, 2.0f);
    // Doubling a float is exact, so the comparison can be exact too.
    EXPECT_EQ(m_sweat.getEnergyTotal(PLAYER_0), oneMove + oneMove);
    // The total of the current map and that of the workout are kept apart; clearing the first must
    // leave the second alone.
    m_sweat.resetEnergyTotalMap();
    EXPECT_EQ(m_sweat.getEnergyTotalMap(PLAYER_0), 0.0f);
    EXPECT_EQ(m_sweat.getEnergyTotal(PLAYER_0), oneMove + oneMove) << "the workout total stays";
}

TEST_F(Workout, TimerRunsOnlyWhileTheWorkoutsSongPlays)
{
    // The menu music plays all along.
    m_tracks->m_playing[MusicScoreType_Menu] = true;
    m_conductor.resume(MusicScoreType_Menu);
    m_tracks->m_playing[GP] = true;
    m_conductor.resume(GP);
    m_conductor.update();
    ASSERT_TRUE(m_conductor.isPlaying(GP));
    struct Step
    {
        const char* what;
        bool active, timer, paused, gameplay;
        f32 dt;
        f32 expected;
    };
    // The steps share one timer and the expected times build on each other: 0.5 after the first
    // run, unchanged through the next four steps, then 0.25 more. Their order therefore matters.
    const Step steps[] = {
            {"not active", false, true, false, true, 0.5f, 0.0f},
            {"timer off", true, false, false, true, 0.5f, 0.0f},
            {"runs", true, true, false, true, 0.5f, 0.5f},
            {"paused", true, true, true, true, 0.5f, 0.5f},
            {"dt 0", true, true, false, true, 0.0f, 0.5f},
            {"negative dt", true, true, false, true, -1.0f, 0.5f},
            {"menu music only", true, true, false, false, 0.5f, 0.5f},
            {"runs again", true, true, false, true, 0.25f, 0.75f},
    };
    // Already on before the first step, so the timer is not switched again until the second step
    // turns it off. The third turns it back on, from zero.
    m_sweat.setTimerActive(true);
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        m_sweat.setActive(s.active);
        // Switching the timer on starts its count over.
        if (m_sweat.isTimerActive() != s.timer)
            m_sweat.setTimerActive(s.timer);
        m_sweat.pauseTimer(s.paused);
        if (s.gameplay)
            m_conductor.resume(GP);
        else
            m_conductor.pause(GP);
        // The conductor is updated after each resume or pause and before the workout timer, which
        // depends on whether the gameplay track is playing.
        m_conductor.update();
        ASSERT_TRUE(m_conductor.isPlaying(MusicScoreType_Menu));
        m_sweat.update(s.dt);
        EXPECT_FLOAT_EQ(m_sweat.getSweatTime(), s.expected);
    }
    m_sweat.pauseTimer(true);
    // Starting a paused timer ends the pause and keeps 0.75. Switching it on, even when it is on
    // already, sets the count back to zero.
    m_sweat.initTimer();
    EXPECT_FALSE(m_sweat.isTimerPaused());
    EXPECT_FLOAT_EQ(m_sweat.getSweatTime(), 0.75f) << "resuming keeps the count";
    m_sweat.setTimerActive(true);
    EXPECT_EQ(m_sweat.getSweatTime(), 0.0f);
}

TEST_F(Workout, ProgrammeLengthsMetAndModes)
{
    struct Length
    {
        const char* text;
        u32 expected;
    };
    // The configured programmes are 3 and 5 songs long. A text that names neither, such as 7 or
    // -5, must leave a wanted count of 3.
    for (const Length& l : {Length{"5", 5}, Length{"3", 3}, Length{"7", 3}, Length{"", 3}, Length{"-5", 3}})
    {
        m_sweat.selectPlaylistSongCount(String8(l.text));
        EXPECT_EQ(m_sweat.getWantedSongCount(), l.expected) << l.text;
    }

    struct Module
    {
        EGameModule module;
        SongGameMode mode;
    };
    // Modules without a song mode, here the party master and the main menu, are answered with
    // SongGameMode_Max, the value that the playlist refuses as a mode.
    for (const Module& m : {Module{EGameModule_GP_Classic, SongGameMode_Classic}, Module{EGameModule_GP_Sweat, SongGameMode_Sweat},
                            Module{EGameModule_GP_MashUp, SongGameMode_Mashup}, Module{EGameModule_GP_OSC, SongGameMode_OnStage},
                            Module{EGameModule_GP_Battle, SongGameMode(6)}, Module{EGameModule_GP_PartyMaster, SongGameMode_Max},
                            Module{EGameModule_MainMenu, SongGameMode_Max}})
        EXPECT_EQ(QK_SweatManager::getSongGameModeFromGameModule(m.module), m.mode) << int(m.module);

    // The MET of a freely chosen song: workout songs, and classic songs
    // whose classic description is marked exactly 1, count as workouts.
    QK_SongDescTemplate desc;
    desc.m_mapName = "Abc";
    desc.m_QKVersion = 5;
    // Classic comes first, so m_gameModes[0] below is the classic description whose flags the
    // cases change.
    for (SongGameMode mode : {SongGameMode_Classic, SongGameMode_Sweat})
    {
        QK_SongDescTemplate::GameModeDesc d;
        d.m_mode = mode;
        desc.m_gameModes.push_back(d);
    }
    desc.onTemplateLoaded(0);
    QK_SongDescComponent component;
    component.setTemplate(&desc);
    QK_SongDatabaseEntry entry;
    entry.setSongDesc(&component);
    struct Met
    {
        u32 subFlags;
        SongGameMode mode;
        f32 expected;
    };
    // The flags are compared as a whole: 3 contains the bit of 1 but still gives the lower MET of
    // 4. In mash-up mode the mark on the classic description has no effect.
    for (const Met& m : {Met{0, SongGameMode_Classic, 4.0f}, Met{1, SongGameMode_Classic, 8.0f}, Met{3, SongGameMode_Classic, 4.0f},
                         Met{0, SongGameMode_Sweat, 8.0f}, Met{1, SongGameMode_Mashup, 4.0f}})
    {
        desc.m_gameModes[0].m_subFlags = m.subFlags;
        m_sweat.selectMetFromModeFree(&entry, m.mode);
        EXPECT_EQ(m_sweat.getMetValue(), m.expected) << m.subFlags << " " << int(m.mode);
    }
    // After the playlist's end the other value holds.
    m_sweat.selectMetFromModeFree(nullptr, SongGameMode_Sweat);
    // The line above sets the MET to 8 again, so the 4 found afterwards must come from the reset
    // playlist, which has no current song.
    m_sweat.playlistReset();
    m_sweat.selectMetFromMode();
    EXPECT_EQ(m_sweat.getMetValue(), 4.0f);
    entry.release();
}

// The generator written out again from its definition, on an array.
struct Xorshift96
{
    // The three state words, oldest first. Each draw drops the first, moves the others down and
    // adds the new word at the end.
    uint32_t s[3];
    uint32_t next()
    {
        uint32_t t = s[0] ^ (s[0] << 16);
        t ^= t >> 5;
        const uint32_t z = t ^ (t << 1) ^ s[1] ^ s[2];
        s[0] = s[1];
        s[1] = s[2];
        s[2] = z;
        // The result is the new word moved right by one, with its bit 7 copied into the top bit:
        // 0x80 becomes 0x80000040. The state keeps the word as it was before this step.
        return (z >> 1) | (((z >> 7) & 1u) << 31);
    }
};

TEST(MarsagliaSeeder, StartsAndDrawsAsItsDefinition)
{
    MarsagliaSeeder seeder;
    EXPECT_EQ(seeder.m_x, 123456789u);
    EXPECT_EQ(seeder.m_y, 362436069u);
    EXPECT_EQ(seeder.m_z, 521288629u);
    for (const uint32_t a : {0u, 7u, 0xFFFFFFFFu})
    {
        // The first seed is added to x and the second to z, while y keeps its start value. The
        // sums wrap at 32 bits: with all bits set, x becomes 123456788.
        seeder.reset(a, a * 3u);
        Xorshift96 check{{123456789u + a, 362436069u, 521288629u + a * 3u}};
        // An ASSERT ends the test at the first difference, since the draws after it depend on the
        // same state and would mostly differ too.
        for (u32 i = 0; i < 1000; ++i)
            ASSERT_EQ(seeder.GetU32(), check.next()) << "seed " << a << " draw " << i;
        // The bound itself can be drawn: 4 allows 0 to 4, and 0 leaves nothing but 0.
        EXPECT_LE(seeder.GetU32(4), 4u);
        EXPECT_EQ(seeder.GetU32(0), 0u);
    }
}

TEST(QK_Simple_Playlist, ReseedsFromTheConsoleClock)
{
    static constexpr s64 base = os::secondsToTicks(1000);
    s64 ticks = base;
    // The clock reads ticks through the pointer, so the test moves time by assigning to it. The
    // adapter is built while ticks equals base, and the seeds below count from that moment: 12
    // seconds, not 1012.
    SystemAdapter_WII system([](void* c) { return *static_cast<s64*>(c); }, &ticks);
    ticks = base + os::secondsToTicks(12) + os::millisecondsToTicks(500);
    QK_Simple_Playlist playlist;
    // 12.5 s: the whole seconds and ten thousand times the rest.
    EXPECT_EQ(playlist.getSeeder().m_x, 123456789u + 12u);
    EXPECT_EQ(playlist.getSeeder().m_y, 362436069u);
    EXPECT_EQ(playlist.getSeeder().m_z, 521288629u + 5000u);
    // The clock now stands at 15.5 seconds, of which x takes the whole 15. Resetting the playlist
    // must read the clock again.
    ticks += os::secondsToTicks(3);
    playlist.reset();
    EXPECT_EQ(playlist.getSeeder().m_x, 123456789u + 15u);
}

// The defaults describe an ordinary classic song: no classic flag and a difficulty of 2.
struct SongPlan
{
    std::string title;
    std::vector<SongGameMode> modes;
    u32 classicSubFlags = 0;
    int difficulty = 2;
};

// A catalogue registered by hand: each song's map name is its title.
class PlaylistCatalogue : public testing::Test
{
protected:
    PlaylistCatalogue() { QK_SongDatabase::create(); }
    ~PlaylistCatalogue() override
    {
        // The components are still alive here because members are destroyed after this body. They
        // leave the database first, and only then is the database destroyed.
        for (auto& c : m_components)
            QK_SongDatabase::getptr()->unregisterSongDesc(c.get());
        QK_SongDatabase::destroy();
    }

    void add(const SongPlan& plan)
    {
        // Held through unique_ptr, so the addresses given to the component and the database stay
        // the same as the catalogue grows.
        auto& t = m_templates.emplace_back(std::make_unique<QK_SongDescTemplate>());
        t->m_mapName = plan.title.c_str();
        t->m_title = plan.title.c_str();
        t->m_QKVersion = 5;
        t->m_difficulty = plan.difficulty;
        for (SongGameMode mode : plan.modes)
        {
            QK_SongDescTemplate::GameModeDesc d;
            d.m_mode = mode;
            d.m_subFlags = mode == SongGameMode_Classic ? plan.classicSubFlags : 0;
            t->m_gameModes.push_back(d);
        }
        // Called once the name, edition and modes are filled in, and before the component and the
        // database see the template.
        t->onTemplateLoaded(0);
        auto& c = m_components.emplace_back(std::make_unique<QK_SongDescComponent>());
        c->setTemplate(t.get());
        // An ASSERT in a helper returns from the helper alone; the calling test goes on with the
        // song missing.
        ASSERT_TRUE(QK_SongDatabase::getptr()->registerSongDesc(c.get(), 1)) << plan.title;
    }
    // `count` songs of one kind, named after it.
    void addPool(const char* kind, u32 count)
    {
        const std::string k = kind;
        for (u32 i = 0; i < count; ++i)
        {
            SongPlan plan{k + std::to_string(i), {}};
            // An extreme song has the classic mode like any other, but carries a classic flag of 1
            // and a difficulty of 4. The other kinds keep the defaults.
            if (k == "Workout")
                plan.modes = {SongGameMode_Sweat};
            else if (k == "Mashup")
                plan.modes = {SongGameMode_Mashup};
            else if (k == "Extreme")
                plan = {k + std::to_string(i), {SongGameMode_Classic}, 1, 4};
            else
                plan.modes = {SongGameMode_Classic};
            add(plan);
        }
    }
    QK_SongDatabaseEntry* entry(const char* name)
    {
        return QK_SongDatabase::getptr()->getSongEntry(String8(name), SongGameMode_Max, SongVersion_Any);
    }
    static std::vector<std::string> titles(const QK_Simple_Playlist& playlist)
    {
        std::vector<std::string> out;
        for (u32 i = 0; i < playlist.getSize(); ++i)
            out.push_back(playlist.getEntry(i)->getDescriptor()->m_title.cStr());
        return out;
    }

    // The templates are declared first and therefore destroyed last, after the components that
    // point to them.
    std::deque<std::unique_ptr<QK_SongDescTemplate>> m_templates;
    std::deque<std::unique_ptr<QK_SongDescComponent>> m_components;
};

TEST_F(PlaylistCatalogue, PoolsAndOddsOfTheRandomFill)
{
    addPool("Workout", 10);
    addPool("Mashup", 20);
    addPool("Extreme", 5);
    addPool("Classic", 40);
    QK_Simple_Playlist playlist;
    playlist.randomFill(12);
    EXPECT_EQ(playlist.m_sweatCount, 10u);
    EXPECT_EQ(playlist.m_mashupCount, 20u);
    EXPECT_EQ(playlist.m_extremCount, 5u);
    EXPECT_EQ(playlist.m_classicCount, 40u);
    // The classic odds are what the other pools leave of 200: 200 - 80 - 20 - 30 = 70. Ten workout
    // songs account for 80, which is 8 a song.
    EXPECT_EQ(playlist.m_sweatProba, 80.0f);
    EXPECT_EQ(playlist.m_mashupProba, 20.0f);
    EXPECT_EQ(playlist.m_extremProba, 30.0f);
    EXPECT_EQ(playlist.m_classicProba, 70.0f);
    ASSERT_EQ(playlist.getSize(), 12u);
    // The mode follows the pool a song was drawn from; an extreme song would be played as classic.
    for (u32 i = 0; i < playlist.getSize(); ++i)
    {
        const std::string title = playlist.getEntry(i)->getDescriptor()->m_title.cStr();
        const SongGameMode expected = title.rfind("Workout", 0) == 0 ? SongGameMode_Sweat
                                      : title.rfind("Mashup", 0) == 0 ? SongGameMode_Mashup
                                                                       : SongGameMode_Classic;
        EXPECT_EQ(playlist.getSongMode(i), expected) << title;
    }
    // Without a console clock the seed is the generator's start: the same
    // songs on every run. (Drawn again by hand from the generator's
    // definition, the pools in catalogue order and the odds above.)
    const std::vector<std::string> golden = {"Classic6",  "Workout2", "Classic15", "Classic35", "Mashup3",   "Workout5",
                                             "Classic5",  "Classic9", "Workout0",  "Classic25", "Classic31", "Classic12"};
    EXPECT_EQ(titles(playlist), golden);
    // A second fill has to start over, with an emptied list and a new seed. Going on from the
    // generator's last state would give other songs.
    playlist.randomFill(12);
    EXPECT_EQ(titles(playlist), golden);

    struct Odds
    {
        u32 sweat, mashup, extrem, classic;
        f32 classicProba;
    };
    // Thirty workout songs take 240 and leave -40, which is not cut off at zero. Without classic
    // songs the odds are 0 whatever remains, and a single classic song on its own gets all 200.
    for (const Odds& o : {Odds{30, 0, 0, 40, -40.0f}, Odds{1, 0, 0, 0, 0.0f}, Odds{0, 0, 0, 1, 200.0f}})
    {
        playlist.computeProbas(o.sweat, o.mashup, o.extrem, o.classic);
        EXPECT_EQ(playlist.m_classicProba, o.classicProba) << o.sweat;
    }
}

TEST_F(PlaylistCatalogue, ClassicOddsBelowZeroDrawNoClassicSong)
{
    addPool("Workout", 30);
    addPool("Classic", 40);
    QK_Simple_Playlist playlist;
    playlist.randomFill(20);
    EXPECT_LT(playlist.m_classicProba, 0.0f);
    // Twenty songs are asked for and thirty workout songs exist, so the list can be filled without
    // touching the classic pool.
    ASSERT_EQ(playlist.getSize(), 20u);
    for (u32 i = 0; i < playlist.getSize(); ++i)
        EXPECT_EQ(playlist.getSongMode(i), SongGameMode_Sweat);
}

TEST_F(PlaylistCatalogue, FillStopsWhenThePoolsRunOutOfTitles)
{
    struct Case
    {
        const char* what;
        u32 workout, classic;
        u32 asked, expected;
    };
    // Built up in turn: the catalogue grows from case to case.
    const Case cases[] = {
            {"no song at all", 0, 0, 5, 0},
            {"two workout songs", 2, 0, 5, 2},
            {"and three classic songs: workout odds 16 leave them reachable", 0, 3, 9, 5},
            {"enough titles", 0, 0, 4, 4},
    };
    // The counters live outside the loop, so titles stay unique while the catalogue grows: W0 and
    // W1, then C0 to C2.
    u32 workout = 0, classic = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (u32 i = 0; i < c.workout; ++i)
            add({"W" + std::to_string(workout++), {SongGameMode_Sweat}});
        for (u32 i = 0; i < c.classic; ++i)
            add({"C" + std::to_string(classic++), {SongGameMode_Classic}});
        QK_Simple_Playlist playlist;
        playlist.randomFill(c.asked);
        // The third case asks for nine songs but two workout and three classic titles exist, so
        // the fill must stop at five and not go on drawing repeats. Workout odds of 16 leave 184
        // for the classic songs.
        EXPECT_EQ(playlist.getSize(), c.expected);
    }
}

// The catalogue names each song's map, and the maps are files on a disc
// directory: some songs have theirs, plain or cooked, some (an album) none.
class PlaylistCatalogueOnDisc : public PlaylistCatalogue, protected QKTest::DiscDirectory
{
protected:
    PlaylistCatalogueOnDisc() : QKTest::DiscDirectory("qk_playlist_maps")
    {
        // The song's map name takes the place of the marked part, so Album leads to
        // world/Album/main.isc, the same path that mapOf builds.
        m_patterns.m_pathCreationFormats.insert(StringID("mainscene"), String8("world/<song_name>/main.isc"));
        m_holder.setTemplate(&m_patterns);
        m_catalogue.m_songDatabaseComp = &m_holder;
        QK_SongDatabase::getptr()->setSceneConfig(&m_catalogue);
    }
    // The configuration is a member of this class and goes before the base class destroys the
    // database, so the database must let go of it here.
    ~PlaylistCatalogueOnDisc() override { QK_SongDatabase::getptr()->setSceneConfig(nullptr); }
    static Path mapOf(const char* song) { return Path((std::string("world/") + song + "/main.isc").c_str()); }

    QK_SongDatabaseTemplate m_patterns;
    QK_SongDatabaseComponent m_holder;
    QK_SongDatabaseSceneConfig m_catalogue;
};

TEST_F(PlaylistCatalogueOnDisc, OnlySongsWhoseMapIsThereAreDrawn)
{
    // Has two modes but gets no file below, so it must be left out of both the workout and the
    // classic pool.
    add({"Album", {SongGameMode_Classic, SongGameMode_Sweat}});
    add({"WorkoutSong", {SongGameMode_Sweat}});
    add({"ClassicSong", {SongGameMode_Classic}});
    add({"MashupSong", {SongGameMode_Mashup}});
    touch(mapOf("WorkoutSong"));
    touch(m_server.getCookedNamePlatform(mapOf("ClassicSong"), Platform::current(), 1));

    QK_SongDatabase& songs = *QK_SongDatabase::getptr();
    EXPECT_TRUE(songs.isMapMissing(entry("Album")));
    EXPECT_TRUE(songs.isMapMissing(entry("MashupSong")));
    EXPECT_FALSE(songs.isMapMissing(entry("WorkoutSong"))) << "plain";
    EXPECT_FALSE(songs.isMapMissing(entry("ClassicSong"))) << "cooked";

    // Four asked, four titles in the catalogue: only the two that can be
    // danced are drawn, and the odds count only them.
    QK_Simple_Playlist playlist;
    playlist.randomFill(4);
    std::vector<std::string> drawn = titles(playlist);
    // Sorted because the test is about which songs are drawn; their order depends on the
    // generator.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"ClassicSong", "WorkoutSong"}));
    EXPECT_EQ(playlist.m_sweatCount, 1u);
    EXPECT_EQ(playlist.m_classicCount, 1u);
    EXPECT_EQ(playlist.m_mashupCount, 0u);
}

TEST_F(PlaylistCatalogue, AddStepAndAnswers)
{
    // These two titles differ only in case. The catalogue keeps them as separate entries, while
    // addSong treats them as the same song.
    add({"Abc", {SongGameMode_Classic}});
    add({"ABC", {SongGameMode_Sweat}});
    add({"Second", {SongGameMode_Sweat}});
    add({"Third", {SongGameMode_Mashup}});
    // The playlist makes each song it steps to the current one of the game manager, which is
    // checked after begin and next.
    QK_GameManager game;
    QK_Simple_Playlist playlist;
    EXPECT_TRUE(playlist.isFinished());
    EXPECT_EQ(playlist.begin(), String8()) << "empty";
    EXPECT_TRUE(playlist.addSong(entry("Abc"), SongGameMode_Classic));
    EXPECT_FALSE(playlist.addSong(entry("ABC"), SongGameMode_Sweat)) << "a title differing only in case";
    EXPECT_FALSE(playlist.addSong(nullptr, SongGameMode_Classic));
    EXPECT_FALSE(playlist.addSong(entry("Second"), SongGameMode_Max));
    EXPECT_TRUE(playlist.addSong(entry("Second"), SongGameMode_Sweat));
    EXPECT_TRUE(playlist.addSong(entry("Third"), SongGameMode_Mashup));
    EXPECT_TRUE(playlist.isFinished()) << "adding does not start it";
    // An index past the end is answered with SongGameMode_Max or a null entry, so callers can test
    // the answer without comparing sizes first.
    EXPECT_EQ(playlist.getSongMode(99), SongGameMode_Max);
    EXPECT_EQ(playlist.getEntry(99), nullptr);
    EXPECT_EQ(playlist.getPlaylistTitles(), String8("Abc\nSecond\nThird\n"));

    EXPECT_EQ(playlist.begin(), String8("Abc"));
    EXPECT_EQ(game.getCurrentSongEntry(), entry("Abc"));
    EXPECT_EQ(playlist.getCurrentSongIndex(), 0u);
    EXPECT_EQ(playlist.getCurrentSongMode(), SongGameMode_Classic);
    EXPECT_EQ(playlist.next(), String8("Second"));
    EXPECT_EQ(game.getCurrentSongEntry(), entry("Second"));
    // Asks whether one more call of next would run past the end. With three songs that is false at
    // index 1 and true at index 2.
    EXPECT_FALSE(playlist.isFinishedAfterNextSong());
    EXPECT_EQ(playlist.next(), String8("Third"));
    EXPECT_TRUE(playlist.isFinishedAfterNextSong());
    EXPECT_EQ(playlist.next(), String8()) << "past the last";
    EXPECT_TRUE(playlist.isFinished());
    // The end position equals the number of songs. Further calls of next stay there and return the
    // same answer.
    EXPECT_EQ(playlist.getCurrentSongIndex(), 3u);
    EXPECT_EQ(playlist.getCurrentSongMode(), SongGameMode_Max);
    EXPECT_EQ(playlist.next(), String8());

    playlist.replaceSong(1, entry("ABC"), SongGameMode_Sweat);
    EXPECT_EQ(playlist.getEntry(1), entry("ABC")) << "replacing checks no title";
    // Index 3 is past the last song, so nothing is replaced or added. The line below names a valid
    // position but a refused mode, and the first song stays.
    playlist.replaceSong(3, entry("Abc"), SongGameMode_Classic);
    playlist.replaceSong(0, entry("Third"), SongGameMode_Max);
    EXPECT_EQ(playlist.getEntry(0), entry("Abc"));
    // Appending checks no title either, but still the entry and the mode;
    // the end position follows the end.
    EXPECT_TRUE(playlist.appendSong(entry("Abc"), SongGameMode_Classic));
    EXPECT_FALSE(playlist.appendSong(nullptr, SongGameMode_Classic));
    EXPECT_FALSE(playlist.appendSong(entry("Second"), SongGameMode_Max));
    // Three songs plus the one accepted append; the two refused ones and the replacement past the
    // end added nothing.
    EXPECT_EQ(playlist.getSize(), 4u);
    EXPECT_EQ(playlist.getEntry(3), entry("Abc"));
    EXPECT_TRUE(playlist.isFinished());
    // The position moves from 3 to 4 together with the end. Had it stayed at 3, a finished
    // playlist would suddenly have a current song again.
    EXPECT_EQ(playlist.getCurrentSongIndex(), 4u);
    playlist.reset();
    EXPECT_EQ(playlist.getSize(), 0u);
    EXPECT_TRUE(playlist.isFinished());
}

} // namespace

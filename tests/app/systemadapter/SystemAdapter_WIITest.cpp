/*
 * Drives the Wii system adapter with a tick counter owned by the fixture, so the adapter's time
 * moves just where a test calls advance. Each test builds its adapters as locals: constructing one
 * registers it as the singleton and leaving the scope clears it again, which is why some tests
 * open an inner block. Settings, the disc id, the remote layer and the TZ variable are shared by
 * the whole process, so a test that touches them sets them up before the adapter and restores or
 * shuts them down after it.
 */
#include "adapters/InputAdapter_WII/InputAdapter_WII.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "core/Log.h"
#include "core/misc/StopWatch.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"
#include "platform/remote/remote.h"
#include "platform/sysconf/sysconf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{

using namespace QAN;

// The system adapter on a clock the test moves by hand.
class SystemAdapterWII : public testing::Test
{
protected:
    // Starts well away from zero so that the two kinds of time can be told apart: getTime begins
    // at 0 with the adapter, while getEllaspedFromStart begins at 500 s.
    static constexpr s64 BASE_TICKS = s64(os::TIMER_CLOCK) * 500;

    // The settings are process-wide, so they are reset on both sides of a test: nothing is
    // inherited and nothing is left behind.
    void SetUp() override { sysconfig::resetToDefaults(); }
    void TearDown() override { sysconfig::resetToDefaults(); }

    // The cast drops any fraction of a tick, so an interval can come out slightly short; the tests
    // compare seconds with a tolerance for that reason.
    void advance(f64 seconds) { m_ticks += s64(seconds * f64(os::TIMER_CLOCK)); }
    // The context is the address of m_ticks, so the adapter sees the new value at its next
    // reading. The counter has to outlive the adapter, which holds because adapters are locals of
    // the test body.
    static s64 clock(void* context) { return *static_cast<s64*>(context); }

    s64 m_ticks = BASE_TICKS;
};

TEST_F(SystemAdapterWII, StoppedIntervalStaysOutOfTheClock)
{
    SystemAdapter_WII system(&clock, &m_ticks);
    EXPECT_EQ(SystemAdapter::getptr(), &system);
    EXPECT_DOUBLE_EQ(system.getTime(), 0.0); // the clock starts with the adapter

    advance(2.0);
    EXPECT_NEAR(system.getTime(), 2.0, 1e-6);
    // getElapsedTime counts from the latest start or stop, whereas getTime adds up the running
    // intervals: 2.0 here, then 0.5 against 2.5 after the restart.
    EXPECT_NEAR(system.getElapsedTime(), 2.0, 1e-6);

    system.timerStop();
    EXPECT_DOUBLE_EQ(system.getElapsedTime(), 0.0); // right after the stop
    advance(10.0);
    EXPECT_NEAR(system.getTime(), 2.0, 1e-6); // stands still while stopped
    EXPECT_DOUBLE_EQ(system.getElapsedTime(), 0.0);
    EXPECT_NEAR(system.getEllaspedFromStart(), 502.0, 1e-6); // frozen, stopped time not taken out
    system.timerStop(); // a second stop keeps the first stop time
    advance(1.0);

    // The counter stands at 513 s and 10 + 1 = 11 s of it were stopped, so 513 - 500 - 11 = 2. Had
    // the second stop replaced the first stop time, only 1 s would be taken out and getTime would
    // read 12.
    system.timerStart();
    EXPECT_NEAR(system.getTime(), 2.0, 1e-6);
    system.timerStart(); // twice in a row: nothing more taken out
    advance(0.5);
    EXPECT_NEAR(system.getTime(), 2.5, 1e-6);
    EXPECT_NEAR(system.getElapsedTime(), 0.5, 1e-6);
    // No stopped time is removed from this value: 500 + 2 + 10 + 1 + 0.5 = 513.5.
    EXPECT_NEAR(system.getEllaspedFromStart(), 513.5, 1e-6);

    u64 counter = 0, frequency = 0;
    system.queryPerformanceCounter(counter);
    system.queryPerformanceFrequency(frequency);
    // The performance counter is the raw tick value, with neither the starting point nor the
    // stopped interval subtracted.
    EXPECT_EQ(counter, u64(m_ticks));
    EXPECT_EQ(frequency, u64(os::TIMER_CLOCK));
}

// The console's clock has no time zone: a pinned fixed-step calendar reads
// the same date and time of day on every host, whatever its zone.
TEST_F(SystemAdapterWII, PinnedCalendarReadsTheSameInEveryHostZone)
{
    SystemAdapter_WII system(&clock, &m_ticks);
    os::setClockMode(os::ClockMode_FixedStep);
    // 2013-12-24 23:30:15 on the console's clock, now.
    const s64 whole = os::getTime() / os::TIMER_CLOCK;
    // The calendar is this base plus the whole seconds already on the clock, so those seconds are
    // subtracted first and the sum is 1387927815 however long the process has been running.
    os::setFixedStepCalendarBase(1387927815 - whole);
    const char* kept = std::getenv("TZ");
    // The text is copied because the pointer from getenv may no longer be valid once setenv has
    // run. After the loop the pointer itself serves only to tell set from unset.
    const std::string keptZone = kept ? kept : "";
    // POSIX zone strings count the hours west of UTC, so JST-9 lies nine hours ahead. A conversion
    // to host time would give 08:30:15 on the 25th there and 18:30:15 on the 24th for EST5, so the
    // day or the time check would fail.
    for (const char* zone : {"UTC0", "JST-9", "EST5", "NZST-12"})
    {
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; without it the previous zone could stay in force and
        // the loop would test one zone four times.
        tzset();
        Time now;
        system.getTime(now);
        EXPECT_EQ(now.m_year, 2013u) << zone;
        EXPECT_EQ(now.m_month, 12u) << zone;
        EXPECT_EQ(now.m_day, 24u) << zone;
        // The time of day is compared as one number, 23 * 3600 + 30 * 60 + 15 = 84615 seconds.
        EXPECT_EQ(now.m_hour * 3600 + now.m_minute * 60 + now.m_second, 23u * 3600 + 30 * 60 + 15) << zone;
    }
    // An unset TZ and an empty one are different states, so an unset variable is removed again
    // instead of being set to an empty text.
    if (kept)
        setenv("TZ", keptZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    os::setFixedStepCalendarBase(946684800);
    os::setClockMode(os::ClockMode_RealTime);
}

// The watch is never handed an adapter; it finds the registered one by itself. The inner block
// ends the adapter's life so that the second watch has to do without.
TEST_F(SystemAdapterWII, StopWatchesRunOnTheGameClock)
{
    {
        SystemAdapter_WII system(&clock, &m_ticks);
        StopWatch watch;
        watch.start();
        advance(3.0);
        system.timerStop(); // HOME menu: the game's time stands still
        advance(7.0);
        system.timerStart();
        advance(1.0);
        // Of the 11 s that passed on the counter, 7 fell between stop and start, which leaves 3 +
        // 1 = 4.
        EXPECT_NEAR(watch.getSeconds(), 4.0, 1e-6);
    }
    // Without the adapter the watch falls back to the host's clock.
    StopWatch watch;
    watch.start();
    os::sleepMilliseconds(2);
    // The bounds are loose because a host sleep may overrun by any amount. The upper one still
    // catches a start and a reading taken from clocks with different origins.
    EXPECT_GT(watch.getSeconds(), 0.0);
    EXPECT_LT(watch.getSeconds(), 60.0);
}

TEST_F(SystemAdapterWII, FrameRateSampledAfterHalfASecond)
{
    SystemAdapter_WII system(&clock, &m_ticks);
    for (int i = 0; i < 30; ++i) // 30 frames in 0.48 s: no sample yet
    {
        advance(0.016);
        system.present();
    }
    // The rate keeps its initial 0 until the first sample is taken, so an exact comparison is
    // fine.
    EXPECT_EQ(system.getfPs(), 0.0f);
    advance(0.04); // 0.52 s since the start
    system.present();
    // present has been called 31 times, yet the rate is 30 / 0.52, about 57.7: the call that takes
    // the sample does not count itself.
    EXPECT_NEAR(system.getfPs(), 30.0f / 0.52f, 1e-3);
}

TEST_F(SystemAdapterWII, ShopFailsClosed)
{
    struct Row
    {
        bool restricted;
        bool library; // a shop library is installed
        s32 answer;   // its answer to the parental parameter
        bool open;
    };
    // Only the first row opens the shop: no restriction, a library present and an answer of 0. A
    // refusal, some other error or a missing library closes it, even when the setting alone would
    // allow it.
    const Row rows[] = {
        {false, true, 0, true},
        {true, true, 0, false},
        {false, true, SystemAdapter_WII::SHOP_PARAMETER_REFUSED, false},
        {true, true, SystemAdapter_WII::SHOP_PARAMETER_REFUSED, false},
        {false, true, -1, false},
        {false, false, 0, false},
    };
    struct Library
    {
        s32 answer = 0;
        std::string name, value;
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "restricted " << row.restricted << " library " << row.library
                                        << " answer " << row.answer);
        sysconfig::resetToDefaults();
        ASSERT_TRUE(sysconfig::set("parental_control", "on"));
        ASSERT_TRUE(sysconfig::set("parental_restrict_shop", row.restricted ? "on" : "off"));
        // A new adapter for each row, so the library installed for one row cannot answer for the
        // last row, which has none.
        SystemAdapter_WII system(&clock, &m_ticks);
        Library library;
        library.answer = row.answer;
        if (row.library)
        {
            // The callback captures nothing because it is passed as a plain function; the context
            // pointer leads it back to this row's Library.
            system.setShopLibrary(
                [](const char* name, const char* value, void* context) {
                    Library* l = static_cast<Library*>(context);
                    l->name = name;
                    l->value = value;
                    return l->answer;
                },
                &library);
        }
        LogSilencer quiet;
        EXPECT_EQ(system.isShopEnabled(), row.open);
        // The name is recorded for the restricted rows too, so the library is asked even when the
        // setting has already closed the shop.
        if (row.library)
        {
            EXPECT_EQ(library.name, "PCPW");
            EXPECT_EQ(library.value, "");
        }
    }
}

TEST_F(SystemAdapterWII, ParentalChecksReadTheSettings)
{
    // One adapter serves the whole test while the settings change under it, so these answers must
    // be read afresh at each call and not kept from construction.
    SystemAdapter_WII system(&clock, &m_ticks);
    EXPECT_FALSE(system.isParentalCodeValid("0000")); // no PIN set: every code refused
    EXPECT_FALSE(system.isParentalCodeValid(nullptr));
    ASSERT_TRUE(sysconfig::set("parental_control", "on"));
    ASSERT_TRUE(sysconfig::set("parental_pin", "4711"));
    EXPECT_TRUE(system.isParentalCodeValid("4711"));
    EXPECT_FALSE(system.isParentalCodeValid("4712"));

    // Parental control is already on at this point; by itself it does not block the network, the
    // online restriction has to be set as well.
    EXPECT_TRUE(system.isNetworkCommunicationEnabled());
    ASSERT_TRUE(sysconfig::set("parental_restrict_online", "on"));
    EXPECT_FALSE(system.isNetworkCommunicationEnabled());
    EXPECT_TRUE(system.hasOnlineRestrictions());

    EXPECT_TRUE(system.isUpdateAllowed());
    ASSERT_TRUE(sysconfig::set("update_allowed", "off"));
    EXPECT_FALSE(system.isUpdateAllowed());
}

TEST_F(SystemAdapterWII, LanguageFromTheConsoleSetting)
{
    struct Row
    {
        const char* setting;
        QAN_LANGUAGE language;
    };
    const Row rows[] = {
        {"japanese", QAN_LANGUAGE_JAPANESE},
        {"english", QAN_LANGUAGE_ENGLISH},
        {"german", QAN_LANGUAGE_GERMAN},
        {"french", QAN_LANGUAGE_FRENCH},
        {"spanish", QAN_LANGUAGE_SPANISH},
        {"italian", QAN_LANGUAGE_ITALIAN},
        {"dutch", QAN_LANGUAGE_DUTCH},
        {"simplified_chinese", QAN_LANGUAGE_SIMPLIFIEDCHINESE},
        {"traditional_chinese", QAN_LANGUAGE_TRADITIONALCHINESE},
        {"korean", QAN_LANGUAGE_KOREAN},
        {"42", QAN_LANGUAGE_ENGLISH}, // unknown code
    };
    SystemAdapter_WII system(&clock, &m_ticks);
    for (const Row& row : rows)
    {
        ASSERT_TRUE(sysconfig::set("language", row.setting)) << row.setting;
        // With no list of supported languages the console setting is taken as it is. The Italian
        // default passed here is not used, not even for the unknown code, which gives English.
        EXPECT_EQ(system.getSystemLanguage(nullptr, 0, QAN_LANGUAGE_ITALIAN), row.language) << row.setting;
    }
    ASSERT_TRUE(sysconfig::set("language", "german"));
    const QAN_LANGUAGE withGerman[] = {QAN_LANGUAGE_FRENCH, QAN_LANGUAGE_GERMAN};
    const QAN_LANGUAGE withoutGerman[] = {QAN_LANGUAGE_FRENCH, QAN_LANGUAGE_SPANISH};
    EXPECT_EQ(system.getSystemLanguage(withGerman, 2, QAN_LANGUAGE_ENGLISH), QAN_LANGUAGE_GERMAN);
    // German is not in the list, so the default is returned. Spanish is the second entry, which
    // shows that the answer is not simply the first one in the list.
    EXPECT_EQ(system.getSystemLanguage(withoutGerman, 2, QAN_LANGUAGE_SPANISH), QAN_LANGUAGE_SPANISH);

    String8 name;
    // 16 is the last index with a name; 17 and -1 step over the two ends of the range and give the
    // unknown name.
    const std::pair<int, const char*> names[] = {{0, "QAN_LANGUAGE_ENGLISH"},
                                                 {12, "QAN_LANGUAGE_DUTCH"},
                                                 {16, "QAN_LANGUAGE_FINNISH"},
                                                 {17, "QAN_LANGUAGE_UNKNOWN"},
                                                 {-1, "QAN_LANGUAGE_UNKNOWN"}};
    for (const auto& [language, text] : names)
    {
        SystemAdapter::getLanguageToStr(language, name);
        EXPECT_STREQ(name.cStr(), text);
    }

    ASSERT_TRUE(sysconfig::set("sound_mode", "surround"));
    EXPECT_EQ(system.getSoundModeFromWiiSettings(), 3u);
    ASSERT_TRUE(sysconfig::set("sound_mode", "mono"));
    // Unlike the language, the sound mode is kept by the adapter after its first reading, so the
    // change to mono goes unseen.
    EXPECT_EQ(system.getSoundModeFromWiiSettings(), 3u); // read once and kept
}

TEST_F(SystemAdapterWII, RegionAndShopTitleFromTheDiscGameCode)
{
    {
        SystemAdapter_WII system(&clock, &m_ticks); // no disc: codes stay 0
        EXPECT_EQ(system.getGameCode(), 0u);
        EXPECT_EQ(system.getShopTitleId(), 0u);
        EXPECT_EQ(system.getSystemRegion(), QAN_REGION_UNKNOWN);
    }
    ASSERT_TRUE(dvd::init(testing::TempDir().c_str()));
    const struct
    {
        const char* code;
        QAN_REGION region;
    } rows[] = {{"SQKE", QAN_REGION_USA}, {"SQKP", QAN_REGION_EUR}, {"SQKJ", QAN_REGION_UNKNOWN}};
    for (const auto& row : rows)
    {
        // The id is set before a fresh adapter is built, so that no code read for the previous row
        // can remain. The fourth letter decides the region: E and P are mapped, J is not.
        dvd::DiscId id;
        for (int i = 0; i < 4; ++i)
            id.gameCode[i] = row.code[i];
        dvd::setDiscId(id);
        SystemAdapter_WII system(&clock, &m_ticks);
        EXPECT_EQ(system.getSystemRegion(), row.region) << row.code;
        // The code is packed with its first letter in the top byte, so the region letter ends up
        // in the lowest one: 0x45 for SQKE.
        EXPECT_EQ(system.getGameCode() & 0xFFu, u32(u8(row.code[3])));
        // The title id carries the game code with its first letter in lower case.
        EXPECT_EQ(system.getShopTitleId() >> 32, 0x00010005u);
        // Bits 24 to 31 of the title id hold the first letter of the code, so S (0x53) must appear
        // as s (0x73).
        EXPECT_EQ(u32(system.getShopTitleId() >> 24) & 0xFFu, u32('s'));
    }
    dvd::shutdown();
}

TEST_F(SystemAdapterWII, OwnsAndDrivesTheInputAdapter)
{
    // The remote layer has to be running before the adapter initializes its input adapter, and it
    // is shut down only after both are gone.
    ASSERT_TRUE(remote::init(remote::Config()));
    {
        SystemAdapter_WII system(&clock, &m_ticks);
        EXPECT_TRUE(system.initialize());
        InputAdapter_WII* input = system.getInputAdapter();
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(InputAdapter::getptr(), input);
        EXPECT_EQ(Singletons::get()->m_InputAdapter, input);
        EXPECT_EQ(input->getMaxPadCount(), 4u);
        EXPECT_FALSE(input->isPadConnected(0));

        // Taken after initialize, so frames the set-up may have produced do not enter the count.
        const u64 frames = remote::frameCount();
        system.update(0);
        system.update(0);
        EXPECT_EQ(remote::frameCount(), frames + 2); // one remote frame per update
        EXPECT_TRUE(system.gameUpdateAllowed());
        bool fatal = true;
        system.setFatalErrorQuery([](void* context) { return *static_cast<bool*>(context); }, &fatal);
        // The query answers through its context; while it reports a fatal error the game may not
        // update.
        EXPECT_FALSE(system.gameUpdateAllowed());

        system.setEpilepsyScreenEnabled(true);
        system.update(0);
        EXPECT_FALSE(system.isEpilepsyScreenPending()); // asked at most once

        EXPECT_FALSE(system.isExitRequested());
        system.requestExit();
        EXPECT_TRUE(system.isExitRequested());
        system.resetExitRequest();
        EXPECT_FALSE(system.isExitRequested());
    }
    EXPECT_EQ(InputAdapter::getptr(), nullptr); // destroyed with its owner
    EXPECT_EQ(Singletons::get()->m_InputAdapter, nullptr);
    EXPECT_EQ(SystemAdapter::getptr(), nullptr);
    remote::shutdown();
}

TEST_F(SystemAdapterWII, SystemMessagesChooseTheButtonModeOfTheRemotes)
{
    ASSERT_TRUE(remote::init(remote::Config()));
    XMLConfig config;
    // The local config is put into the shared singleton table, so the old pointer is kept and
    // written back before config goes out of scope and leaves a dangling entry.
    XMLConfig* const before = Singletons::get()->m_Config;
    const struct
    {
        XMLConfig* config;
        int enableTRC;
        ButtonMode mode;
    } rows[] = {{&config, 1, ExtensionOnly}, {&config, 0, MixedMode}, {nullptr, 0, ExtensionOnly}};
    for (const auto& row : rows)
    {
        config.m_enableTRC = row.enableTRC;
        // The mode is chosen while the adapter is set up, so the config must be in place before it
        // is built. Without a config the result is the same as with enableTRC 1.
        Singletons::get()->m_Config = row.config;
        SystemAdapter_WII system(&clock, &m_ticks);
        ASSERT_TRUE(system.initialize());
        EXPECT_EQ(system.getInputAdapter()->getButtonMode(), row.mode) << "enableTRC " << row.enableTRC;
    }
    Singletons::get()->m_Config = before;
    remote::shutdown();
}

} // namespace

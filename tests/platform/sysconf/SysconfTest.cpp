/*
 * Writes a settings file into a private directory, loads it through sysconfig and compares the
 * whole resulting Settings with what is expected. The settings and warnings are global state of
 * the module, so the fixture resets them around each test. Two kinds of failure are kept apart: a
 * file that cannot be used as a whole gives pure defaults and one warning, while a bad line loses
 * just that line. In both, load returns false. Values set in memory obey the same checks as those
 * from a file.
 */
#include "platform/sysconf/sysconf.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace
{

class Sysconfig : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's directory.
        // A leftover from an earlier process with the same id is removed first.
        m_root = std::filesystem::temp_directory_path() / ("qk_sysconf_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        // The sink gets the address of m_sinkCalls as its context and adds one per call, so a test
        // can compare the calls with the stored warnings.
        sysconfig::setWarningSink([](const char*, void* count) { ++*static_cast<int*>(count); }, &m_sinkCalls);
        sysconfig::resetToDefaults();
    }
    void TearDown() override
    {
        // Detach the sink first: it points into this fixture object, which is destroyed after
        // TearDown.
        sysconfig::setWarningSink(nullptr, nullptr);
        sysconfig::resetToDefaults();
        std::filesystem::remove_all(m_root);
    }

    void write(const std::string& text)
    {
        // Binary mode writes the bytes unchanged, which the NUL and carriage return cases depend
        // on. The temporary stream closes at the end of the statement, so the text is on file
        // before load runs.
        std::ofstream(m_root / sysconfig::SETTINGS_FILE_NAME, std::ios::binary) << text;
    }
    bool load() { return sysconfig::load(m_root.c_str()); }

    std::filesystem::path m_root;
    int m_sinkCalls = 0;
};

TEST_F(Sysconfig, MissingOrDamagedFileGivesTheDefaultsAndAWarning)
{
    const sysconfig::Settings defaults;
    EXPECT_EQ(defaults.language, sysconfig::Language_English);
    EXPECT_TRUE(defaults.rumble);
    EXPECT_TRUE(defaults.parentalPin.empty());

    // Where a case writes text, it starts with a good 'language = french' line, so a reader that
    // kept what it had parsed before giving up would be caught. The too large file passes the
    // limit by that line's 18 bytes. The binary one gives its length, 22, because a plain C string
    // would end at the first NUL; the count takes in the literal's own terminator.
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        const char* says;
    } cases[] = {
        {"missing", [] {}, "not found"},
        {"directory", [&] { std::filesystem::create_directory(m_root / sysconfig::SETTINGS_FILE_NAME); },
         "not a regular file"},
        // Opening a FIFO for reading waits for a writer: start-up must not.
        {"fifo", [&] { ASSERT_EQ(::mkfifo((m_root / sysconfig::SETTINGS_FILE_NAME).c_str(), 0600), 0); },
         "not a regular file"},
        {"too large", [&] { write("language = french\n" + std::string(sysconfig::SETTINGS_FILE_MAX_BYTES, '#')); },
         "larger than"},
        {"binary", [&] { write(std::string("language = french\n\0\1\2", 22)); }, "NUL byte"},
        {"symbolic link", [&] {
             // The target is a valid file, so the refusal can come only from the link itself.
             std::ofstream(m_root / "elsewhere.txt") << "language = french\n";
             std::filesystem::create_symlink(m_root / "elsewhere.txt", m_root / sysconfig::SETTINGS_FILE_NAME);
         },
         "symbolic link"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Start from an empty directory: the cases create different things under the same name,
        // and mkfifo fails if the name is taken.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        c.prepare();
        // Put a non-default value in memory, so that a failed load which merely left the settings
        // alone would not pass.
        ASSERT_TRUE(sysconfig::set("language", "german"));
        m_sinkCalls = 0;
        EXPECT_FALSE(load());
        EXPECT_EQ(sysconfig::current(), defaults); // nothing of the file, nothing of before
        const std::vector<std::string> warnings = sysconfig::warnings();
        // One warning in each round also shows that load starts a new list; otherwise the second
        // case would find two.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(m_sinkCalls, 1);
        EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("default settings"), std::string::npos) << warnings[0];
    }
}

TEST_F(Sysconfig, ReadsEverySettingAndThePinFromTheFile)
{
    // The forms vary on purpose: upper and lower case, no spaces around '=', a trailing comment, a
    // blank line, a carriage return, and yes, 1, on and true for the same meaning. 127 is the
    // highest speaker volume, as 128 is refused in the next test.
    write("# the owner's console\n"
          "language = FRENCH\n"
          "region=america\n"
          "country = ca   # trailing comment\n"
          "aspect_ratio = 16:9\n"
          "progressive_scan = yes\n"
          "pal60 = 1\n"
          "tv_format = EURGB60\n"
          "component_cable = on\n"
          "sound_mode = surround\n"
          "sensor_bar = top\n"
          "speaker_volume = 127\n"
          "rumble = off\n"
          "\n"
          "parental_control = on\n"
          "parental_pin = 0427\n"
          "parental_rating_age = 12\n"
          "parental_restrict_online = true\n"
          "parental_restrict_shop = false\n"
          "update_allowed = no\n"
          "silent_mode = on\r\n");
    EXPECT_TRUE(load());
    EXPECT_TRUE(sysconfig::warnings().empty());

    sysconfig::Settings expected;
    expected.language = sysconfig::Language_French;
    expected.region = sysconfig::Region_America;
    expected.country = "CA";
    expected.aspectRatio = sysconfig::AspectRatio_16x9;
    expected.progressiveScan = true;
    expected.pal60 = true;
    expected.tvFormat = sysconfig::TvFormat_EURGB60;
    expected.componentCable = true;
    expected.soundMode = sysconfig::SoundMode_Surround;
    expected.sensorBar = sysconfig::SensorBar_Top;
    expected.speakerVolume = 127;
    expected.rumble = false;
    expected.parentalControl = true;
    // The PIN is text, not a number: its leading zero counts, so '427' must not match.
    expected.parentalPin = "0427";
    expected.ratingAgeLimit = 12;
    expected.restrictOnline = true;
    expected.restrictShop = false;
    expected.updateAllowed = false;
    expected.silentMode = true;
    EXPECT_EQ(sysconfig::current(), expected);

    EXPECT_EQ(sysconfig::parentalRestriction(sysconfig::ParentalFeature_Online), 1);
    EXPECT_EQ(sysconfig::parentalRestriction(sysconfig::ParentalFeature_Shop), 0);
    // A feature number past the known ones is treated as restricted while parental control is on.
    EXPECT_EQ(sysconfig::parentalRestriction(sysconfig::ParentalFeature_Count), 1);
    EXPECT_EQ(sysconfig::ratingAgeLimit(), 12);
    EXPECT_TRUE(sysconfig::checkParentalPin("0427"));
    for (const char* wrong : {"0428", "042", "04270", "", "427"})
        EXPECT_FALSE(sysconfig::checkParentalPin(wrong)) << wrong;
    EXPECT_FALSE(sysconfig::checkParentalPin(nullptr));

    // Restrictions only bite while parental control is on; the PIN still checks.
    ASSERT_TRUE(sysconfig::set("parental_control", "off"));
    // The stored restriction and age stay as they were; switching control off makes the queries
    // answer 0.
    EXPECT_EQ(sysconfig::parentalRestriction(sysconfig::ParentalFeature_Online), 0);
    EXPECT_EQ(sysconfig::ratingAgeLimit(), 0);
    EXPECT_TRUE(sysconfig::checkParentalPin("0427"));
}

TEST_F(Sysconfig, BadLinesKeepTheirDefaultAndAreEachReported)
{
    const char* bad[] = {
        "language = klingon",      "language = 256",        "region = mars",
        "country = GBR",           "country = G1",          "aspect_ratio = 21:9",
        "progressive_scan = maybe", "sound_mode = -1",      "sensor_bar = left",
        "speaker_volume = 128",    "parental_pin = 12a4",   "parental_pin = 12345",
        "parental_rating_age = 19", "tv_format = secam",    "component_cable = 2",
        "volume = 3",              "just some words",
    };
    // This good line comes first for two reasons: it makes bad[i] stand on line i + 2, and it
    // shows that the later 'speaker_volume = 128' leaves the earlier 10 in place instead of going
    // back to the default.
    std::string text = "speaker_volume = 10\n";
    for (const char* line : bad)
        text += std::string(line) + "\n";
    text += "language = 12\nsound_mode = 7\n"; // raw codes are the reader's to map
    write(text);

    EXPECT_FALSE(load());
    sysconfig::Settings expected;
    expected.speakerVolume = 10;
    // Numbers without a name are accepted as they are within a range: 12 is kept, while 256 and -1
    // are among the bad lines.
    expected.language = static_cast<sysconfig::Language>(12);
    expected.soundMode = static_cast<sysconfig::SoundMode>(7);
    EXPECT_EQ(sysconfig::current(), expected);
    const std::vector<std::string> warnings = sysconfig::warnings();
    // One warning per bad line, in file order, which lets the loop below match them by index. The
    // two raw codes at the end add none.
    ASSERT_EQ(warnings.size(), std::size(bad));
    for (size_t i = 0; i < std::size(bad); ++i)
        EXPECT_NE(warnings[i].find("line " + std::to_string(i + 2) + ":"), std::string::npos) << warnings[i];
    EXPECT_NE(warnings[15].find("unknown setting \"volume\""), std::string::npos) << warnings[15];
    EXPECT_NE(warnings[16].find("no '='"), std::string::npos) << warnings[16];
}

TEST_F(Sysconfig, ParentalControlWithoutAPinRefusesEveryCode)
{
    write("parental_control = on\nparental_restrict_shop = on\n");
    // The result is false because of the warning, yet the settings apply: the shop is restricted
    // below, and with no PIN stored no code can lift that.
    EXPECT_FALSE(load());
    ASSERT_EQ(sysconfig::warnings().size(), 1u);
    EXPECT_NE(sysconfig::warnings()[0].find("without a parental_pin"), std::string::npos);
    EXPECT_EQ(sysconfig::parentalRestriction(sysconfig::ParentalFeature_Shop), 1);
    for (const char* code : {"0000", "1234", ""})
        EXPECT_FALSE(sysconfig::checkParentalPin(code)) << code;

    // Tests set values in memory the way the file would.
    EXPECT_FALSE(sysconfig::set("parental_pin", "12a4"));
    EXPECT_FALSE(sysconfig::set("no_such_key", "1"));
    EXPECT_TRUE(sysconfig::set("parental_pin", "9876"));
    EXPECT_TRUE(sysconfig::checkParentalPin("9876"));
    sysconfig::Settings s = sysconfig::current();
    s.language = sysconfig::Language_Korean;
    sysconfig::replace(s);
    EXPECT_EQ(sysconfig::language(), sysconfig::Language_Korean);
    // One warning from load and one from each of the two refused calls to set: unlike load, set
    // adds to the list. The accepted calls add nothing.
    EXPECT_EQ(sysconfig::warnings().size(), 3u);
}

} // namespace

// A named rumble reaching a remote's motor: the rumble manager reads its
// configuration through the alias table and the template database, and the
// console input adapter drives remote 1 of a replayed session.

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/InputAdapter_WII/InputAdapter_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/FileServer.h"
#include "core/misc/Platform.h"
#include "engine/file/BundleManager.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"
#include "gameplay/Managers/PadRumbleManager.h"
#include "platform/os/os.h"
#include "platform/remote/RemoteRecordingWriter.h"
#include "platform/remote/remote.h"
#include "platform/sysconf/sysconf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Creates the missing parent folders first, since an output stream does not create them and the
// cooked name may contain some. Binary mode keeps the bytes unchanged on platforms that translate
// line ends.
void writeRumbleFile(const std::filesystem::path& path, const u8* data, size_t size)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

class PadRumbleMotorTest : public testing::Test
{
protected:
    static constexpr s64 BaseTicks = s64(os::TIMER_CLOCK) * 1000;

    // Builds everything the rumble needs, in order of dependence: files on disk, then the alias
    // table read from them, then the replayed session, then the adapters. A failed ASSERT here
    // skips the test body, but TearDown still runs.
    void SetUp() override
    {
        sysconfig::resetToDefaults();
        m_root = std::filesystem::path(testing::TempDir()) / "pad_rumble_motor";
        // Clears what an interrupted earlier run may have left, so that just the files written
        // below can be found.
        std::filesystem::remove_all(m_root);

        // The configuration: "MediumMedium" for 0.3 s, behind its alias.
        PadRumbleManager_Template config;
        PadRumble rumble;
        rumble.m_name = StringID("MediumMedium");
        rumble.m_intensity = 0.5f;
        rumble.m_duration = 0.3f;
        config.m_rumbles.push_back(rumble);
        vector<u8> cooked;
        ASSERT_TRUE(TemplateDatabase::writeTemplate(config, false, cooked));
        m_server.setDataRoot(String8((m_root.string() + "/").c_str()));
        m_server.rebuildCookDepot(Platform::current());
        // The template is stored under the name the file server gives for its logical path, so the
        // data root and the cook depot have to be set up before this call.
        const std::string cookedName = m_server.getCookedName(Path("config/rumble.tpl"), 1).toString8().cStr();
        writeRumbleFile(m_root / cookedName, cooked.data(), cooked.size());
        aliasContainer aliases;
        aliases.addAlias(String8("padrumbleconfig"), Path("config/rumble.tpl"));
        ArchiveMemory table;
        ASSERT_TRUE(aliases.serialize(table));
        writeRumbleFile(m_root / AliasManager::DEFAULT_TABLE, table.getData(), table.getSize());
        // Has to follow the writing of the table, which it reads from the data root.
        ASSERT_TRUE(m_aliases.loadDefault());
        m_templates.enableModeBinary();

        // Remote 1 connected for the whole session.
        m_recording = (std::filesystem::path(testing::TempDir()) / "pad_rumble_motor.qkrr").string();
        remote::RemoteRecordingWriter writer;
        ASSERT_TRUE(writer.open(m_recording.c_str(), remote::DEFAULT_SAMPLE_RATE_HZ, remote::DEFAULT_FRAME_RATE_MILLIHZ))
            << writer.error();
        // More frames than the test reads, so the recording does not run out while the motor is
        // being checked.
        for (int i = 0; i < 60; ++i)
        {
            remote::RecordedFrame frame;
            // Remote 0 stays unconnected, so a pulse sent to the wrong pad would not pass for the
            // right one.
            frame.remotes[1].connected = true;
            frame.remotes[1].battery = 4;
            ASSERT_TRUE(writer.append(frame)) << writer.error();
        }
        ASSERT_TRUE(writer.finish()) << writer.error();
        remote::Config remotes;
        remotes.source = remote::Source_File;
        remotes.replayPath = m_recording;
        std::string error;
        ASSERT_TRUE(remote::init(remotes, &error)) << error;
        // The adapter keeps reading the time through the pointer to m_ticks, so changing that
        // member moves the game clock.
        m_system = std::make_unique<SystemAdapter_WII>(&clock, &m_ticks);
        m_input = std::make_unique<InputAdapter_WII>();
        m_input->initialize();
    }

    // Takes things down in the reverse order of their use: the rumble manager before the input
    // adapter it drives, both adapters before the remote layer, and the files last.
    void TearDown() override
    {
        PadRumbleManager::destroy();
        m_input.reset();
        m_system.reset();
        remote::shutdown();
        sysconfig::resetToDefaults();
        std::remove(m_recording.c_str());
        std::filesystem::remove_all(m_root);
    }

    // Sets the clock before the update, because the adapter compares its deadlines with the
    // current time. Seconds count from BaseTicks, so 0.5 means half of TIMER_CLOCK ticks after it.
    void frameAt(f64 seconds)
    {
        m_ticks = BaseTicks + s64(seconds * f64(os::TIMER_CLOCK));
        m_input->updateAllInputState();
    }

    static s64 clock(void* context) { return *static_cast<s64*>(context); }

    // Members are destroyed in reverse order of declaration, so m_ticks outlives the system
    // adapter that reads it.
    std::filesystem::path m_root;
    std::string m_recording;
    QAN_ThreadManager m_threads;
    FileServer m_server;
    BundleManager m_bundles;
    FileManager_QAN_WII m_files;
    TemplateDatabase m_templates;
    AliasManager m_aliases;
    s64 m_ticks = BaseTicks;
    std::unique_ptr<SystemAdapter_WII> m_system;
    std::unique_ptr<InputAdapter_WII> m_input;
};

TEST_F(PadRumbleMotorTest, TheNamedRumbleRunsRemoteOnesMotorForItsDuration)
{
    PadRumbleManager::create();
    // Needs the alias table and the template file that SetUp prepared, since the configuration is
    // looked up through them.
    PadRumbleManager::s_instance->init();
    frameAt(0.0);
    // A remote counts as connected half a second after it announces itself, here in the frame at
    // 0.0, so this frame is the earliest that can satisfy the check below.
    frameAt(0.5);
    ASSERT_TRUE(m_input->isPadConnected(1));
    // Later checks compare against this count, so motor starts made before this point do not
    // matter.
    const u32 before = remote::motorStarts(1);

    // Not a pad of the adapter, and a name nobody configured: nothing.
    PadRumbleManager::s_instance->startRumble(StringID("MediumMedium"), 4);
    PadRumbleManager::s_instance->startRumble(StringID("HardHard"), 1);
    frameAt(0.55);
    EXPECT_FALSE(remote::motorRunning(1));
    EXPECT_EQ(remote::motorStarts(1), before);

    // The clock still stands at 0.55, so the configured 0.3 s ends at 0.85: the frames at 0.6 and
    // 0.8 fall inside the pulse and the one at 0.9 is past it.
    PadRumbleManager::s_instance->startRumble(StringID("MediumMedium"), 1);
    frameAt(0.6);
    EXPECT_TRUE(remote::motorRunning(1));
    EXPECT_EQ(remote::motorStarts(1), before + 1);
    frameAt(0.8);
    EXPECT_TRUE(remote::motorRunning(1));
    frameAt(0.9); // 0.3 s after the request
    EXPECT_FALSE(remote::motorRunning(1));
    // Still a single start, which shows that the motor ran through the pulse without being started
    // again by the frames in between.
    EXPECT_EQ(remote::motorStarts(1), before + 1);
    EXPECT_FALSE(remote::motorRunning(0));
}

} // namespace

/*
 * Checks the action-map path from template bytes to listener calls. Templates are written to
 * memory by the same serializer classes the first test reads back from, including cut, altered and
 * wrong-class streams. The second test turns a text script into a recording file, replays it
 * through the console adapters, and compares what a listener receives with an exact list. Its
 * order matters: the remote layer must be started on the file before the adapters run, and in each
 * frame the clock moves first, then the input state, then the manager.
 */
#include "ZInputTestSupport.h"

#include "adapters/InputAdapter_WII/InputAdapter_WII.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/zinput/ZInputConfig_Template.h"
#include "engine/zinput/ZInputManager.h"
#include "platform/os/os.h"
#include "platform/remote/RemoteRecording.h"
#include "platform/remote/RemoteScript.h"
#include "platform/remote/remote.h"
#include "platform/sysconf/sysconf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace
{

using namespace QAN;
using namespace zinputtest;

// Puts the class CRC ahead of the body, because the template reader is given the class it expects
// and refuses a stream of another class. The bytes are copied out because the archive dies with
// this call.
std::vector<u8> zinputWrite(TemplateObj& t)
{
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    StringID classId(t.GetObjectClassCRC());
    writer.Serialize(nullptr, classId);
    t.Serialize(&writer, CSerializerObject::Flags_Template);
    EXPECT_FALSE(writer.hasError());
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// The action map of the trace: one action per query on A, and two swings.
ZInputManager_Template traceMap()
{
    return makeMap("REMOTE", ZInputManager::Cat_GamePlay,
                   {makeAction("A_PRESS", {{"BUTTON_A", "PRESS"}}), makeAction("A_HOLD", {{"BUTTON_A", "HOLD"}}),
                    makeAction("A_RELEASE", {{"BUTTON_A", "RELEASE"}}), makeAction("A_AXIS", {{"BUTTON_A", "AXIS"}}),
                    makeAction("SWING_UP", {{"ACCELEROMETER", "ACC", 2.0f, 0.5f}}),
                    makeAction("SWING_DOWN", {{"ACCELEROMETER", "ACC", -2.0f, 0.5f}})});
}

TEST(ZInputTemplates, ActionMapReadsBackAndDamagedFilesFailCleanly)
{
    ZInputManager_Template written = traceMap();
    // makeAction leaves the range at 0..0 here, so distinct values are set to show that both ends
    // travel and are not swapped.
    written.m_actionMap[0].m_inputs[0].m_axisRange = Vec2d(0.25f, 0.75f);
    const std::vector<u8> bytes = zinputWrite(written);
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<ZInputManager_Template>();
    TemplateObj* read = TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info);
    // Stops the test on null, since the lines below dereference the result.
    ASSERT_NE(read, nullptr);
    const auto* map = static_cast<const ZInputManager_Template*>(read);
    EXPECT_EQ(map->m_name, written.m_name);
    EXPECT_EQ(map->m_config, written.m_config);
    EXPECT_EQ(map->m_category, written.m_category);
    ASSERT_EQ(map->m_actionMap.size(), written.m_actionMap.size());
    for (u32 a = 0; a < map->m_actionMap.size(); ++a)
    {
        const ZAction& x = map->m_actionMap[a];
        const ZAction& y = written.m_actionMap[a];
        EXPECT_EQ(x.m_action, y.m_action);
        // Each action in traceMap has exactly one input, so index 0 covers them all.
        ASSERT_EQ(x.m_inputs.size(), 1u);
        EXPECT_EQ(x.m_inputs[0].m_control, y.m_inputs[0].m_control);
        EXPECT_EQ(x.m_inputs[0].m_query, y.m_inputs[0].m_query);
        EXPECT_EQ(x.m_inputs[0].m_threshold, y.m_inputs[0].m_threshold);
        EXPECT_EQ(x.m_inputs[0].m_delay, y.m_inputs[0].m_delay);
        EXPECT_EQ(x.m_inputs[0].m_axisRange.m_x, y.m_inputs[0].m_axisRange.m_x);
        EXPECT_EQ(x.m_inputs[0].m_axisRange.m_y, y.m_inputs[0].m_axisRange.m_y);
    }
    TemplateDatabase::destroyTemplate(read);

    LogSilencer quiet;
    // Every truncation, and a huge action count (the last word of a map
    // without actions).
    for (u32 size = 0; size < bytes.size(); ++size)
    {
        TemplateObj* t = TemplateDatabase::readTemplateBinary(bytes.data(), size, info);
        EXPECT_EQ(t, nullptr) << "cut at " << size;
        TemplateDatabase::destroyTemplate(t);
    }
    ZInputManager_Template empty = makeMap("REMOTE", ZInputManager::Cat_GamePlay, {});
    // The empty map has the same name, config and category as the full one, so its final four
    // bytes, the action count, sit at the same offset in both streams. Overwriting them with FF in
    // the full stream claims 4294967295 actions.
    const size_t countAt = zinputWrite(empty).size() - 4;
    std::vector<u8> huge = bytes;
    for (size_t i = countAt; i < countAt + 4; ++i)
        huge[i] = 0xFF;
    EXPECT_EQ(TemplateDatabase::readTemplateBinary(huge.data(), u32(huge.size()), info), nullptr);

    ZInputConfig_Template config;
    config.m_inputConfigFiles.push_back(Path("enginedata/config/a.tpl"));
    const std::vector<u8> configBytes = zinputWrite(config);
    const TemplateDatabase::ClassInfo& configInfo = TemplateDatabase::classInfoOf<ZInputConfig_Template>();
    TemplateObj* readConfig = TemplateDatabase::readTemplateBinary(configBytes.data(), u32(configBytes.size()), configInfo);
    ASSERT_NE(readConfig, nullptr);
    ASSERT_EQ(static_cast<ZInputConfig_Template*>(readConfig)->m_inputConfigFiles.size(), 1u);
    EXPECT_EQ(static_cast<ZInputConfig_Template*>(readConfig)->m_inputConfigFiles[0], config.m_inputConfigFiles[0]);
    TemplateDatabase::destroyTemplate(readConfig);
    // These bytes are valid for their own class and were read successfully above, so what is
    // refused here is the class and not damage.
    EXPECT_EQ(TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), configInfo), nullptr)
        << "an action map is no input configuration";
}

// A scripted remote replayed through the console's adapters into the manager,
// the map read from bytes the serializer wrote: the exact delivery trace.
TEST(ZInputRemote, ScriptedRemoteGivesTheExactTrace)
{
    // Reset here and again at the end, so neither earlier settings nor this test's run carry over.
    sysconfig::resetToDefaults();
    // A is down on frames 40 to 42. The second acceleration value stays above the 2.0 threshold on
    // frames 50 to 52 and below -2.0 on 60 and 61, with a return to zero between the swings.
    const char* script = "frame 0: remote 0 connect\n"
                         "frame 40: remote 0 press A\n"
                         "frame 43: remote 0 release A\n"
                         "frame 50: remote 0 accel 0 2.5 0\n"
                         "frame 51: remote 0 accel 0 3.0 0\n"
                         "frame 52: remote 0 accel 0 2.8 0\n"
                         "frame 53: remote 0 accel 0 0 0\n"
                         "frame 60: remote 0 accel 0 -2.5 0\n"
                         "frame 61: remote 0 accel 0 -2.2 0\n"
                         "frame 62: remote 0 accel 0 0 0\n"
                         "end 70\n";
    remote::Recording recording;
    std::string error;
    ASSERT_TRUE(remote::parseRemoteScript(script, recording, error)) << error;
    const std::string path = testing::TempDir() + "zinput_trace.qkrr";
    ASSERT_TRUE(remote::saveRecordingFile(path.c_str(), recording, error)) << error;
    remote::Config config;
    config.source = remote::Source_File;
    config.replayPath = path;
    ASSERT_TRUE(remote::init(config, &error)) << error;

    // Starts the clock well above zero; frame times are added to this base.
    static constexpr s64 base = s64(os::TIMER_CLOCK) * 1000;
    s64 ticks = base;
    {
        // The clock callback captures nothing and reads the tick count through the pointer, so
        // assigning to ticks moves the console time. The enclosing block makes the adapters and
        // the manager go away before the remote layer is shut down.
        SystemAdapter_WII system([](void* c) { return *static_cast<s64*>(c); }, &ticks);
        InputAdapter_WII input;
        input.initialize();
        ZInputManager manager;
        manager.addWiimote_device(input.getMaxPadCount());
        manager.init();
        ZInputManager_Template written = traceMap();
        const std::vector<u8> bytes = zinputWrite(written);
        TemplateObj* map = TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()),
                                                                TemplateDatabase::classInfoOf<ZInputManager_Template>());
        ASSERT_NE(map, nullptr);
        manager.addActionMap(*static_cast<ZInputManager_Template*>(map));
        // The template is gone before the first update, so the manager has to work without it from
        // here on.
        TemplateDatabase::destroyTemplate(map);

        std::vector<Received> trace;
        u32 frame = 0;
        // The listener keeps references to both variables. The frame counter is therefore declared
        // outside the loop, and each entry is tagged with its current value.
        TraceListener listener(trace, frame);
        manager.AddListener(&listener, ZInputManager::Cat_GamePlay);
        for (frame = 0; frame < 70; ++frame)
        {
            // Computed from the frame number and not accumulated, so rounding does not build up:
            // frame 30 gives base plus half of TIMER_CLOCK.
            ticks = base + s64(f64(frame) / 60.0 * f64(os::TIMER_CLOCK));
            input.updateAllInputState();
            manager.update(frame + 1);
        }
        // The press frame gives PRESS and AXIS but no HOLD, which starts on frame 41. Release
        // sends one last AXIS of 0 and then nothing. Within a frame the order is that of the map.
        // Each swing fires once, on its first frame past the threshold, with value 1 and not the
        // reading.
        const std::vector<Received> expected = {
            {40, 0, 1.0f, id("A_PRESS")},   {40, 0, 1.0f, id("A_AXIS")},    {41, 0, 1.0f, id("A_HOLD")},
            {41, 0, 1.0f, id("A_AXIS")},    {42, 0, 1.0f, id("A_HOLD")},    {42, 0, 1.0f, id("A_AXIS")},
            {43, 0, 0.0f, id("A_RELEASE")}, {43, 0, 0.0f, id("A_AXIS")},    {50, 0, 1.0f, id("SWING_UP")},
            {60, 0, 1.0f, id("SWING_DOWN")},
        };
        EXPECT_EQ(trace, expected);
        // The listener is declared after the manager and so is destroyed first; removing it keeps
        // the manager from holding a dead pointer.
        manager.RemoveListener(&listener);
    }
    remote::shutdown();
    std::remove(path.c_str());
    sysconfig::resetToDefaults();
}

} // namespace

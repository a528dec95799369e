#pragma once

#include "appFramework/Wii/ApplicationFramework_WII.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/common/CommandArgs.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"

#include <string>
#include <vector>

namespace QANTest
{

// A system adapter whose permission to update and frame time the test sets.
class FakeSystemAdapter : public QAN::SystemAdapter
{
public:
    bool initialize() override { return true; }
    bool openGraphics(int width, int height, int depth, int reserved1, int reserved2, bool fullscreen,
                      bool showMouseCursor, const char* title, bool waitVBL, const char* shadersFolder,
                      bool visible) override
    {
        m_graphicsArguments = {width, height, depth, reserved1, reserved2, fullscreen, showMouseCursor,
                               title ? title : "", waitVBL, shadersFolder ? shadersFolder : "", visible};
        return m_openGraphics;
    }

    struct GraphicsArguments
    {
        int width = 0, height = 0, depth = 0, reserved1 = -1, reserved2 = -1;
        bool fullscreen = false, showMouseCursor = false;
        std::string title;
        bool waitVBL = false;
        std::string shadersFolder;
        bool visible = false;
    };
    GraphicsArguments m_graphicsArguments;
    bool gameUpdateAllowed() override { return m_allowed; }
    f64 getElapsedTime() override { return m_frameTime; }
    f64 getTime() override { return m_time += m_frameTime; }
    // Like the console's: the graphics adapter's present ends the frame
    // and gives back the rendering lock its display took.
    void present() override
    {
        ++m_presents;
        if (QAN::GFXAdapter* gfx = QAN::GFXAdapter::getptr())
            gfx->present();
    }

    bool m_openGraphics = true;
    bool m_allowed = true;
    f64 m_frameTime = 1.0 / 60.0;
    f64 m_time = 0.0;
    u32 m_presents = 0;
};

// The console framework with a pass limit, so that the loop ends in tests,
// and a record of every step it runs.
class TestFramework : public QAN::ApplicationFramework_WII
{
public:
    TestFramework();
    bool isLoopExitRequested() override { return ++m_passes >= m_passLimit; }
    bool preInit(QAN::CommandArgs& options) override
    {
        m_optionPairs = options.getKeyValues().size();
        return ApplicationFramework_WII::preInit(options);
    }
    void clearSteps() { m_steps.clear(); }

    std::vector<std::string> m_steps;
    u32 m_passes = 0;
    u32 m_passLimit = 1;
    size_t m_optionPairs = 0; // pairs of the option set start-up built
};

// Brings the framework up on a fake system adapter and an empty disc
// directory, and takes everything down again (the fake included).
class FrameworkHarness
{
public:
    explicit FrameworkHarness(const char* options = "");
    ~FrameworkHarness();

    TestFramework m_framework;
    FakeSystemAdapter* m_system = nullptr;
    bool m_initialised = false;
    std::string m_discRoot;
};

// Indices of `wanted` in `steps`, in order; fails when a step is missing.
bool containsInOrder(const std::vector<std::string>& steps, const std::vector<std::string>& wanted, std::string& why);

} // namespace QANTest

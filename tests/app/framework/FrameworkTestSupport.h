#pragma once

#include "appFramework/Wii/ApplicationFramework_WII.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"

#include <string>
#include <vector>

namespace QANTest
{

// A system adapter whose permission to update and frame time the test sets.
class FakeSystemAdapter : public QAN::SystemAdapter
{
public:
    bool initialize() override { return true; }
    bool openGraphics(int, int, int, bool, const char*, const char*, const char*, bool) override { return m_openGraphics; }
    bool gameUpdateAllowed() override { return m_allowed; }
    f64 getElapsedTime() override { return m_frameTime; }
    f64 getTime() override { return m_time += m_frameTime; }
    void present() override { ++m_presents; }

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
    void clearSteps() { m_steps.clear(); }

    std::vector<std::string> m_steps;
    u32 m_passes = 0;
    u32 m_passLimit = 1;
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

#include "FrameworkTestSupport.h"

#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "engine/singleton/Singletons.h"
#include "platform/dvd/dvd.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace QANTest
{

using namespace QAN;

TestFramework::TestFramework()
{
    setStepObserver([](const char* step, void* self) { static_cast<TestFramework*>(self)->m_steps.emplace_back(step); }, this);
}

FrameworkHarness::FrameworkHarness(const char* options)
{
    char pattern[] = "/tmp/qk_framework_XXXXXX";
    if (const char* dir = ::mkdtemp(pattern))
        m_discRoot = dir;
    // An empty disc: start-up finds no data, as on a blank disc.
    dvd::init(m_discRoot.c_str());
    TRCManagerAdapter_WII::resetExit();
    // The locator is brought up first so the fake takes the system adapter's
    // slot before start-up asks the registry for one.
    Singletons::init();
    m_system = new (MemoryId::mId_Singleton) FakeSystemAdapter();
    Singletons::get()->m_SystemAdapter = m_system;
    m_initialised = m_framework.init(String8("WII"), String8(options), Path());
}

FrameworkHarness::~FrameworkHarness()
{
    m_framework.destroy();
    Singletons* s = Singletons::get();
    if (s->m_SystemAdapter == m_system)
        s->m_SystemAdapter = nullptr;
    deleteCategory(m_system);
    // A failed start-up leaves the locator up; the test's next one starts clean.
    Singletons::destroy();
    TRCManagerAdapter_WII::resetExit();
    dvd::shutdown();
    std::error_code error;
    if (!m_discRoot.empty())
        std::filesystem::remove_all(m_discRoot, error);
}

bool containsInOrder(const std::vector<std::string>& steps, const std::vector<std::string>& wanted, std::string& why)
{
    size_t at = 0;
    for (const std::string& step : wanted)
    {
        while (at < steps.size() && steps[at] != step)
            ++at;
        if (at == steps.size())
        {
            why = "missing or out of order: " + step;
            return false;
        }
        ++at;
    }
    return true;
}

} // namespace QANTest

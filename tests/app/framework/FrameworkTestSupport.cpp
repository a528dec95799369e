#include "FrameworkTestSupport.h"

#include "QK/gameplay/GameModes/GameMode_Boot/QK_BootScreens.h"
#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/Path.h"
#include "engine/file/BundleWriter.h"
#include "core/memory/Memory.h"
#include "engine/singleton/Singletons.h"
#include "platform/dvd/dvd.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace QANTest
{

using namespace QAN;

namespace
{
// The boot mounts its bundles from the disc; a disc without them is a fatal
// disc error, whose message holds the rendering lock for good, so a pass that
// draws or sets a viewport would wait on it. The harness's disc carries the
// bundles, empty: start-up finds no other data, as on a blank disc.
void writeEmptyBundles(const std::string& root)
{
    BundleWriter writer;
    ArchiveMemory archive(false);
    if (!writer.write(archive))
        return;
    for (const char* name : QK_GSS_BundleLoading::BUNDLES)
    {
        std::ofstream out(root + "/" + name + "_WII.ipk", std::ios::binary);
        out.write(reinterpret_cast<const char*>(archive.getData()), std::streamsize(archive.getSize()));
    }
}
} // namespace

TestFramework::TestFramework()
{
    setStepObserver([](const char* step, void* self) { static_cast<TestFramework*>(self)->m_steps.emplace_back(step); }, this);
}

FrameworkHarness::FrameworkHarness(const char* options)
{
    char pattern[] = "/tmp/qk_framework_XXXXXX";
    if (const char* dir = ::mkdtemp(pattern))
        m_discRoot = dir;
    if (!m_discRoot.empty())
        writeEmptyBundles(m_discRoot);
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

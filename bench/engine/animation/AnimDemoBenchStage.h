#pragma once

// The demo character's sources cooked into loose files of a temporary data
// root, with the file server, file manager, animation manager and resource
// manager a set needs to load them; everything is taken down with the
// object.

#include "AnimCook.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/SubAnimSet.h"
#include "engine/animation/SubAnimSet_Template.h"
#include "engine/file/BundleManager.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/unCompressManager.h"
#include "tools/common/ToolFiles.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qkbench
{

inline std::string demoText(const char* name)
{
    std::string text;
    QANTools::readWholeFile((std::string(QK_SOURCE_DIR) + "/tools/defaultdata/demo/" + name).c_str(), text);
    return text;
}

class AnimDemoStage
{
public:
    AnimDemoStage()
    {
        char pattern[] = "/tmp/qk_animdemo_XXXXXX";
        m_ok = mkdtemp(pattern) != nullptr;
        m_root = pattern;
        m_server.setDataRoot(QAN::String8((m_root + "/").c_str()));
        m_server.rebuildCookDepot(QAN::Platform::current());
        QAN::AnimManager::registerResourceClasses();
        m_inflater.init();
        m_manager.launchAsyncLoad();
        m_manager.registerResourceContainer(&m_container, "bench");
    }
    ~AnimDemoStage()
    {
        m_container.clear();
        m_manager.unregisterResourceContainer(&m_container);
        m_manager.stopAsyncLoad(0);
        m_inflater.destroy(0);
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    AnimDemoStage(const AnimDemoStage&) = delete;
    AnimDemoStage& operator=(const AnimDemoStage&) = delete;

    // Writes `bytes` as the cooked file of the data path; false on failure.
    bool write(const char* path, const std::vector<u8>& bytes)
    {
        const std::string target =
            m_root + "/" +
            m_server.getCookedNamePlatform(QAN::Path(path), QAN::Platform::current(), 1).toString8().cStr();
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        m_ok = m_ok && QANTools::writeWholeFile(target.c_str(), bytes);
        return m_ok;
    }
    // Loads what the container lists, as the game's frames do.
    void load()
    {
        m_container.loadResources();
        for (int i = 0; i < 3; ++i)
        {
            m_manager.synchronize(0.1f);
            m_manager.waitUntilIdle(10000);
        }
    }
    // The demo skeleton and world/demo/<name>.anm as the template's only
    // sub-animation, under that name.
    static void listTrack(QAN::SubAnimSet_Template& tpl, const char* name)
    {
        tpl.m_animResourcePackage.m_skeleton = QAN::Path("world/demo/character.skl");
        QAN::AnimPathAABB listed;
        listed.m_name = QAN::StringID(name);
        listed.m_path = QAN::Path((std::string("world/demo/") + name + ".anm").c_str());
        tpl.m_animResourcePackage.m_animPathAABB.push_back(listed);
        tpl.m_subAnimList.resize(1);
        tpl.m_subAnimList[0].m_friendlyName = listed.m_name;
        tpl.m_subAnimList[0].m_animPath = listed.m_path;
    }
    // Links `set` to the tracks `tpl` lists, loads them and resolves the
    // markers; false when anything is missing.
    bool loadSet(QAN::SubAnimSet& set, QAN::SubAnimSet_Template& tpl)
    {
        set.setTemplate(&tpl);
        set.linkSubAnimToTrack(&m_container);
        load();
        QAN::String8 unused;
        return set.resolveMarkers(unused, &m_container, nullptr);
    }
    bool ok() const { return m_ok; }
    QAN::ResourceContainer& container() { return m_container; }

private:
    bool m_ok = false;
    std::string m_root;
    QAN::QAN_ThreadManager m_threads;
    QAN::FileServer m_server;
    QAN::BundleManager m_bundles;
    QAN::FileManager_QAN_WII m_files;
    QANTools::ScopedAnimManager m_animations;
    QAN::unCompressManager m_inflater;
    QAN::ResourceManager m_manager;
    QAN::ResourceContainer m_container;
};

} // namespace qkbench

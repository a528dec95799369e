/*
 * DemoBundle cooks the demo sources and some small handwritten ones once, writes them as loose
 * files and packs them; tests then share that one bundle. AnimDemoFixture builds a fresh set of
 * file and resource services per test on top of it: the file server gets the data root, the bundle
 * is registered, then the inflater and the loader thread start. A test asks for files with add()
 * and calls frames() to let the loads complete. Teardown lets go of the resources before it stops
 * the loader, and the inflater goes last.
 */
#pragma once

// The demo character's files (cooked from the default data's sources) in a
// bundle the packing tool makes, and a fixture that loads them through the
// resource manager's loader thread.

#include "AnimCook.h"
#include "AnimCook3D.h"
#include "AnimModelTestSupport.h"
#include "AnimTestSupport.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/file/FileServer.h"
#include "core/file/URI.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/SubAnimSet_Template.h"
#include "engine/file/BundleManager.h"
#include "engine/file/FileTestSupport.h"
#include "engine/file/PackedBundles.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/unCompressManager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace QANTest
{

using namespace QAN;

// Tracks for the demo skeleton that move one bone (the head, bone 2) by a
// key at frame 0, exactly representable: "pas" lines are frame, angle,
// position, scale; positions up to 8, angles up to 4.
inline std::string headTrack(const std::string& headKey, const std::string& header = "", u32 bones = 6)
{
    // The optional header lines land between the bank line and the first bone, which is where a
    // "bml" line is passed in.
    std::string s = "endFrame 59\nmaxima 4 8 4\nskeleton character.skl world/demo/character.skl\n"
                    "bank character.pbk world/demo/character.pbk\n" + header;
    // Bones without a key still need their line, because position in the list decides which bone a
    // track belongs to. With five bones the list is one shorter than the default six.
    for (u32 i = 0; i < bones; ++i)
        s += i == 2 ? "bone\n" + headKey + "\n" : "bone\n";
    return s;
}

inline std::vector<std::pair<std::string, std::string>> poseTracks()
{
    std::string facing = QANTest::demoSource("idle.anm.txt");
    // Puts the tags line in front of "endFrame". The source must contain that word; otherwise find
    // returns npos and insert throws.
    facing.insert(facing.find("endFrame"), "tags 2\n");
    return {
        {"shift2.anm", headTrack("pas 0 0 2 0 1 1")},
        {"shift4.anm", headTrack("pas 0 0 4 0 1 1")},
        {"turn3.anm", headTrack("pas 0 3 0 0 1 1", "bml 0 character.pbk body\n")},
        {"turnm3.anm", headTrack("pas 0 -3 0 0 1 1", "bml 0 character.pbk arm\n")},
        {"five.anm", headTrack("pas 0 0 2 0 1 1", "", 5)},
        {"facing.anm", facing},
    };
}

// world/demo of the default data in demo_wii.ipk, plus an empty skeleton and
// the pose tracks above.
class DemoBundle
{
public:
    // Built on the first call and kept until the program ends, so the cost of cooking and packing
    // is paid once.
    static const DemoBundle& get()
    {
        static const DemoBundle bundle;
        return bundle;
    }
    std::string root() const { return m_data.path() + "/"; }
    // Stays false unless the packing tool returns 0; the fixture checks it before doing anything
    // else.
    bool ok = false;

private:
    DemoBundle()
    {
        using QANTest::AnimKind;
        // Declared ahead of the table, so the manager exists while the table's initialisers run
        // the cookers.
        QANTools::ScopedAnimManager manager;
        const struct
        {
            const char* name;
            std::vector<u8> bytes;
        } files[] = {
            {"character.skl.ckd", QANTest::cookModel(AnimKind::Skeleton, QANTest::demoSource("character.skl.txt"))},
            {"character.pbk.ckd", QANTest::cookModel(AnimKind::PatchBank, QANTest::demoSource("character.pbk.txt"))},
            {"character.amv.ckd", QANTest::cookModel(AnimKind::MeshVertex, QANTest::demoSource("character.amv.txt"))},
            {"idle.anm.ckd", QANTest::cookAnim(QANTest::demoSource("idle.anm.txt"))},
            {"wave.anm.ckd", QANTest::cookAnim(QANTest::demoSource("wave.anm.txt"), true)},
            {"empty.skl.ckd", {}},
            {"character3d.s3d.ckd", cook3D(&QANTools::cookSkeleton3D, "character3d.s3d.txt")},
            {"character3d.m3d.ckd", cook3D(&QANTools::cookMesh3D, "character3d.m3d.txt")},
            {"character3d.a3d.ckd", cook3D(&QANTools::cookAnimation3D, "character3d.a3d.txt")},
            // The walking figure: its skeleton, its step clip with the "hat"
            // property and the hat it shows.
            {"character3d_walk.s3d.ckd", cook3D(&QANTools::cookSkeleton3D, "character3d_walk.s3d.txt")},
            {"character3d_step.a3d.ckd", cook3D(&QANTools::cookAnimation3D, "character3d_step.a3d.txt")},
            {"hat.m3d.ckd", cook3D(&QANTools::cookMesh3D, "hat.m3d.txt")},
            // Damaged 3D files: a father cycle, a clip without frequency, a
            // triangle past the vertices.
            {"cycle.s3d.ckd", cook3DText(&QANTools::cookSkeleton3D, "bone a 1\nbone b 0\n")},
            {"still.a3d.ckd", cook3DText(&QANTools::cookAnimation3D, "frequency 0\nframes 0 10\n")},
            {"broken.m3d.ckd", cook3DText(&QANTools::cookMesh3D, "vertex 0 0 0\nelement 0\n"
                                                                 "triangle 3 0 0 0 0 0 0 0 0 0 0 0\n")},
        };
        for (const auto& file : files)
            m_work.write(std::string("demo/") + file.name, file.bytes);
        for (const auto& [name, source] : poseTracks())
            m_work.write(std::string("demo/") + name + ".ckd", QANTest::cookAnim(source));
        // The prefix uses the cook path of the current platform, the same platform the fixture
        // passes to rebuildCookDepot, so the packed names match the paths looked up later.
        const std::string cooked = std::string(FileServer::buildCookPath(Platform::current()).toString8().cStr()) + "world/demo";
        ok = QANTest::runBundlePack({"pack", m_work.path() + "/demo", m_data.path() + "/demo_wii.ipk", "--prefix=" + cooked})
             == 0;
    }
    using Cook3D = bool (*)(const std::string&, std::vector<u8>&, std::string&);
    // The 3D cookers share one signature, so a function pointer selects between them. A failed
    // cook is reported on whichever test first calls get(), and construction carries on with the
    // bytes produced so far.
    static std::vector<u8> cook3DText(Cook3D cook, const std::string& source)
    {
        std::vector<u8> out;
        std::string error;
        EXPECT_TRUE(cook(source, out, error)) << error;
        return out;
    }
    static std::vector<u8> cook3D(Cook3D cook, const char* name) { return cook3DText(cook, QANTest::demoSource(name)); }

    // Loose files and bundle live in separate directories. The data root points at the second, so
    // tests cannot pick up a loose file by accident.
    QANTest::TempDirectory m_work;
    QANTest::TempDirectory m_data;
};

class AnimDemoFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DemoBundle::get().ok);
        AnimManager::registerResourceClasses();
        // The root has to be known before the cook depot is rebuilt and before the bundle is
        // looked up beneath it.
        m_server.setDataRoot(String8(DemoBundle::get().root().c_str()));
        m_server.rebuildCookDepot(Platform::current());
        // The bundle is named without its platform suffix or extension: "demo" stands for
        // demo_wii.ipk.
        ASSERT_TRUE(m_files.registerBundle(Path("demo"), FileManager::Volatile, FileManager::Normal, nullptr));
        // Ready before the loader thread starts, and in TearDown destroyed after that thread has
        // stopped.
        m_inflater.init();
        m_manager.launchAsyncLoad();
        m_manager.registerResourceContainer(&m_container, "animation test");
    }
    void TearDown() override
    {
        // Resources are given up while the manager still runs; stopping the loader first would
        // leave the container holding them.
        m_container.clear();
        m_manager.unregisterResourceContainer(&m_container);
        m_manager.stopAsyncLoad(0);
        m_inflater.destroy(0);
    }
    // The demo skeleton and the named demo tracks as sub-animations of a set
    // template, each under its own name.
    static void listDemoTracks(SubAnimSet_Template& tpl, std::initializer_list<const char*> names)
    {
        tpl.m_animResourcePackage.m_skeleton = Path("world/demo/character.skl");
        // Every name goes into two lists, the package's paths and the set's sub-animations, with
        // the same StringID and path in both. "idle", for example, becomes world/demo/idle.anm.
        for (const char* name : names)
        {
            const std::string path = std::string("world/demo/") + name + ".anm";
            AnimPathAABB listed;
            listed.m_name = StringID(name);
            listed.m_path = Path(path.c_str());
            tpl.m_animResourcePackage.m_animPathAABB.push_back(listed);
            SubAnim_Template entry;
            entry.m_friendlyName = StringID(name);
            entry.m_animPath = Path(path.c_str());
            tpl.m_subAnimList.push_back(entry);
        }
    }
    // The name carries the resource's extension but not ".ckd", as in "idle.anm". Call frames()
    // before relying on the loaded data.
    ResourceID add(ResourceType type, const char* name)
    {
        return m_container.addResourceFromURI(type, URI(Path((std::string("world/demo/") + name).c_str())));
    }
    void frames()
    {
        // Each round lets the manager take up state on this thread and then waits for the loader
        // to go idle. The assert leaves this helper only; the calling test runs on, with the
        // failure recorded.
        for (int i = 0; i < 3; ++i)
        {
            m_manager.synchronize(0.1f);
            ASSERT_TRUE(m_manager.waitUntilIdle(10000));
        }
    }

    // Members are destroyed from the bottom up, so the container goes before the resource manager,
    // and the animation manager goes last.
    QANTools::ScopedAnimManager m_animManager;
    QAN_ThreadManager m_threads;
    FileServer m_server;
    BundleManager m_bundles;
    FileManager_QAN_WII m_files;
    unCompressManager m_inflater;
    ResourceManager m_manager;
    ResourceContainer m_container;
};


} // namespace QANTest

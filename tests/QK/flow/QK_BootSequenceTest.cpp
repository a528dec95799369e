/*
 * Tests the boot's road of flow nodes, the mounting and release of its bundles, and the main menu
 * node that picks a way out by parental control destination. The road test builds the module under
 * different song database setups and follows its "next" connections. The bundle tests pack real
 * files into a temporary directory, point the file server at it and drive the loading and
 * unloading states by hand. All of them work through process-wide singletons, so they destroy or
 * put back what they install.
 */
#include "QK/gameplay/GameModes/GameMode_Boot/QK_BootScreens.h"
#include "QK/gameplay/GameModes/GameMode_Boot/QK_GameModule_BootSequence.h"

#include "QK/gameplay/GameModes/GameMode_Main/QK_GameModule_Main.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "adapters/FileManager_QAN/FileManager_QAN.h"
#include "core/file/FileServer.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/file/BundleManager.h"
#include "engine/file/PackedBundles.h"
#include "engine/singleton/Singletons.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace QAN;

// The road "next" by "next" from the first node, by node name.
std::vector<std::string> road(const QK_GameModule& module)
{
    std::vector<std::string> names;
    // The cap of ten names ends the walk if the connections ever form a ring; the longest road
    // expected here has six. A node without "next", or one whose "next" has no target, ends it
    // too.
    for (const QK_GM_FlowNode* node = module.getFlowNode(0); node && names.size() < 10;)
    {
        names.push_back(node->getName().cStr());
        const QK_GM_FlowConnection* next = node->findConnection(StringID("next"));
        node = next ? next->m_node : nullptr;
    }
    return names;
}

template <typename Screen>
bool holds(const QK_GameModule& module, u32 slot)
{
    // An empty slot, another kind of node or a node without a screen all give false, so a wrong
    // slot fails the expectation instead of crashing.
    const auto* node = dynamic_cast<const QK_GM_FlowNodeScreen*>(module.getFlowNode(slot));
    return node && node->m_screen && node->m_screen->IsClassCRC(Screen::GetClassCRCStatic());
}

TEST(QK_BootSequence, TheRoadGoesThroughTheRatingNoticeOnlyWhenTheSongDatabaseNamesItsScene)
{
    const std::vector<std::string> without = {"StaticLogo", "MicUse", "Woxlogo", "LoadingScreen", "BootSequence_Quit"};
    const std::vector<std::string> with = {"StaticLogo", "MicUse", "Rating", "Woxlogo", "LoadingScreen",
                                           "BootSequence_Quit"};
    struct Row
    {
        const char* name;
        bool database;
        bool config;
        const char* ratingScene;
        // Refers to one of the two lists above. Comparing it with `with` later tells whether the
        // row expects the rating screen.
        const std::vector<std::string>& road;
    };
    const Row rows[] = {
        {"no song database", false, false, "", without},
        {"no scene configuration", true, false, "", without},
        {"empty rating scene", true, true, "", without},
        {"a rating scene", true, true, "world/ui/rating.isc", with},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Declared outside the condition because the database is handed its address; it has to
        // live until the configuration is taken away again at the end of the row.
        QK_SongDatabaseSceneConfig config;
        config.m_ratingUiScene = Path(row.ratingScene);
        if (row.database)
        {
            QK_SongDatabase::create();
            if (row.config)
                QK_SongDatabase::getptr()->setSceneConfig(&config);
        }
        {
            // The inner block destroys the module before the song database goes. The database must
            // be in place first, since the road is chosen while setupNodesFlow runs.
            QK_GameModule_BootSequence module;
            module.setupNodesFlow();
            EXPECT_EQ(road(module), row.road);
            EXPECT_EQ(module.getFlowNode(1), nullptr) << "slot 1 stays empty";
            EXPECT_EQ(module.getFlowNode(QK_GameModule_BootSequence::ENode_Rating) != nullptr, row.road == with);
            // Slot numbers do not follow the road: Rating sits in slot 4 but comes before Woxlogo
            // in slot 3, so the connections alone give the order.
            EXPECT_TRUE(holds<QK_GS_StaticLogo>(module, 0));
            EXPECT_TRUE(holds<QK_GS_MicUseMessage>(module, 2));
            EXPECT_TRUE(holds<QK_GS_Woxlogo>(module, 3));
            EXPECT_TRUE(holds<QK_GS_BootLoadingScreen>(module, 5));
            if (row.road == with)
            {
                EXPECT_TRUE(holds<QK_GS_RatingMessage>(module, 4));
            }
            // The last node leads to another module instead of a screen: the main menu, with its
            // startup configuration 0 applied on activation.
            const auto* quit = dynamic_cast<const QK_GM_FlowNodeModule*>(module.getFlowNode(6));
            ASSERT_NE(quit, nullptr);
            EXPECT_EQ(quit->m_module, EGameModule_MainMenu);
            EXPECT_EQ(quit->m_startupConfig, 0);
            EXPECT_EQ(quit->m_applyConfigOnActivation, 1);
            ASSERT_EQ(module.getStartupConfig(0).m_nodesAtStart.size(), 1u);
            EXPECT_EQ(module.getStartupConfig(0).m_nodesAtStart[0], 0u);
        }
        if (row.database)
        {
            // Detached first, as the configuration is a local of this loop and ends with the row.
            QK_SongDatabase::getptr()->setSceneConfig(nullptr);
            QK_SongDatabase::destroy();
        }
    }
}

// Polls until the predicate holds (the bundle closer works on its own thread).
template <typename Predicate>
bool eventually(Predicate predicate)
{
    // Up to 400 waits of 5 ms, so about two seconds before giving up. The predicate is asked once
    // more on return, which makes the result reflect the latest state.
    for (int i = 0; i < 400 && !predicate(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return predicate();
}

class CountingTRC : public TRCManagerAdapter
{
public:
    // Counts the error, so a test can check both that it was raised and how often.
    void raiseFatalDiscError() override { ++m_fatal; }
    int m_fatal = 0;
};

// A data root with the boot's bundles packed by the tool, one text file
// each; `missing` is left out.
class BootBundles : public testing::Test
{
protected:
    // Builds a fresh data root and installs the test's file manager; null packs every bundle. A
    // failed ASSERT in here ends this helper, not the test that called it.
    void pack(const char* missing)
    {
        m_data = std::make_unique<QANTest::TempDirectory>();
        for (const char* name : QK_GSS_BundleLoading::BUNDLES)
        {
            if (missing && std::string(name) == missing)
                continue;
            const std::string source = m_sources.path() + "/" + name;
            const std::string text = std::string("the ") + name + " data bundle\n";
            // For "bundle_3" this writes bundle_3/bundles/bundle_3.txt among the sources, and the
            // tool then packs that directory into bundle_3_wii.ipk in the data root.
            m_sources.write(std::string(name) + "/bundles/" + name + ".txt", std::vector<u8>(text.begin(), text.end()));
            ASSERT_EQ(QANTest::runBundlePack({"pack", source, m_data->path() + "/" + name + "_wii.ipk"}), 0) << name;
        }
        m_server.setDataRoot(String8((m_data->path() + "/").c_str()));
        // Saves the manager to restore later. A second call without TearDown in between would save
        // m_files itself and lose the real one.
        m_previousFiles = Singletons::get()->m_FileManager;
        Singletons::get()->m_FileManager = &m_files;
    }
    void TearDown() override
    {
        // The second condition covers a previous manager that was null: it is put back only if
        // m_files is still installed. When pack never ran and nothing was saved, the singleton is
        // left alone.
        if (m_previousFiles || Singletons::get()->m_FileManager == &m_files)
            Singletons::get()->m_FileManager = m_previousFiles;
        // Repeats until the name is gone, so a bundle registered more than once does not leak into
        // the next test.
        for (const char* name : QK_GSS_BundleLoading::BUNDLES)
            while (m_bundles.isRegistered(Path(name)))
                m_bundles.unregisterBundle(Path(name));
    }

    // The directories are declared before the server and the managers, so they are destroyed after
    // them.
    QANTest::TempDirectory m_sources;
    std::unique_ptr<QANTest::TempDirectory> m_data;
    FileServer m_server;
    BundleManager m_bundles;
    FileManager_QAN m_files;
    FileManager* m_previousFiles = nullptr;
    CountingTRC m_trc;
};

TEST_F(BootBundles, AllSevenMountInOneFrameAndTheLogicBundleTurnsVolatileAtTheEnd)
{
    pack(nullptr);
    QK_GSS_BundleLoading loading;
    EXPECT_EQ(loading.init(), EGSState_ReturnSuccess);
    EXPECT_EQ(loading.process(0.016f), EGSState_ReturnSuccess) << "it does not wait for the bundles";
    for (const char* name : QK_GSS_BundleLoading::BUNDLES)
        EXPECT_TRUE(m_bundles.isRegistered(Path(name))) << name;
    EXPECT_EQ(m_trc.m_fatal, 0);

    // The persistent bundle stays open until the loading page goes; then it
    // closes like the others (the volatile ones stay this thread's until it
    // lets them go).
    ASSERT_NE(m_bundles.getBundle(Path("bundles/bundlelogic.txt")), nullptr);
    // Taken before the unloading state runs, to show that its init closes exactly one bundle; the
    // others wait for this thread's flush below.
    const u32 opened = m_bundles.getOpenedBundleCount();
    EXPECT_EQ(opened, QK_GSS_BundleLoading::BUNDLE_COUNT);
    QK_GSS_BundleUnloading unloading;
    EXPECT_EQ(unloading.init(), EGSState_ReturnSuccess);
    EXPECT_EQ(m_bundles.getOpenedBundleCount(), opened - 1);
    m_bundles.flushOpenedBundlesFromCurrentThread();
    EXPECT_TRUE(eventually([&] { return m_bundles.getOpenedBundleCount() == 0; }))
        << "nothing keeps a bundle open once the thread lets its copies go";
    EXPECT_TRUE(m_bundles.isRegistered(Path("bundlelogic"))) << "still registered, now volatile";
}

TEST_F(BootBundles, ABundleTheDiscDoesNotGiveRaisesTheDiscErrorAndHoldsTheBoot)
{
    // All three cases share one fixture object, so the error count is reset and TearDown is called
    // by hand in each round.
    for (const char* missing : {"bundlelogic", "bundle_3", "blockflows"})
    {
        SCOPED_TRACE(missing);
        m_trc.m_fatal = 0;
        pack(missing);
        QK_GSS_BundleLoading loading;
        EXPECT_EQ(loading.init(), EGSState_ReturnSuccess);
        ASSERT_NE(loading.getRefusedBundle(), nullptr);
        EXPECT_STREQ(loading.getRefusedBundle(), missing);
        // Checked before process runs, so the single error comes from init; the frames after it
        // only keep the state running.
        EXPECT_EQ(m_trc.m_fatal, 1);
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(loading.process(0.016f), EGSState_ReturnRunning) << "the boot goes no further";
        // Unregisters the bundles and restores the file manager before the next pack. The test
        // framework calls it once more after the body, which does no harm: nothing is registered
        // any more and the same pointer is written back.
        TearDown();
    }
}

// A flow node that notes what is done to it.
class NotingNode : public QK_GM_FlowNode
{
public:
    NotingNode(const char* name, QK_GameModule* owner, std::vector<std::string>& log)
        : QK_GM_FlowNode(name, owner), m_log(log)
    {
    }
    // Reports ready at once and skips the base, so the choice node never has to wait for its
    // target.
    bool prepare() override
    {
        m_log.push_back(std::string(getName().cStr()) + ":prepare");
        return true;
    }
    bool activate(int on, QK_GM_FlowNode* from) override
    {
        // Logged whatever `on` is; the base then does the real switching.
        m_log.push_back(std::string(getName().cStr()) + ":activate");
        return QK_GM_FlowNode::activate(on, from);
    }
    // Belongs to the test, which declares the log before the nodes so that it outlives them.
    std::vector<std::string>& m_log;
};

TEST(MainMenuParentalChoice, EachDestinationLeavesByItsConnectionAndAllowsOnlineInteraction)
{
    QK_GameModulesManager::create();
    QK_GameManager game;
    QK_GameModule owner;
    std::vector<std::string> log;
    NotingNode gvx("Main_ToGvx", &owner, log), shop("Main_ToShop", &owner, log), songs("Main_Coverflow", &owner, log);
    QK_GameModule_Main_ParentalQuitChoice choice("Main_ParentalQuitChoice", &owner);
    const struct
    {
        const char* connection;
        QK_GM_FlowNode* target;
    } links[] = {{"parentalToGvx", &gvx}, {"confirmation_yes", &shop}, {"parentalToQktv", &songs}};
    for (const auto& link : links)
    {
        // The choice node must already declare these three connections by itself; the test only
        // fills in their targets.
        QK_GM_FlowConnection* connection = choice.findConnection(StringID(link.connection));
        ASSERT_NE(connection, nullptr) << link.connection;
        connection->m_node = link.target;
    }
    // Six destinations share three targets: no destination and both Vorta ones leave the same way
    // as Gvx.
    const struct
    {
        ParentalCtrlDest destination;
        const char* target;
    } rows[] = {
        {ParentalCtrlDest_None, "Main_ToGvx"},     {ParentalCtrlDest_Gvx, "Main_ToGvx"},
        {ParentalCtrlDest_Qktv, "Main_Coverflow"}, {ParentalCtrlDest_Shop, "Main_ToShop"},
        {ParentalCtrlDest_VortaCreate, "Main_ToGvx"}, {ParentalCtrlDest_VortaLogin, "Main_ToGvx"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(int(row.destination));
        log.clear();
        // Cleared in each round, so the 1 expected at the end can only come from this round's
        // steps.
        game.setOnlineInteractionAllowed(0);
        // Set before prepare, which makes the choice; the very next check finds exactly one chosen
        // connection.
        QK_GameModulesManager::getptr()->setCurrParentalCtrlDest(row.destination);
        choice.prepare();
        ASSERT_EQ(choice.m_chosenConnections.size(), 1u) << "an earlier choice is forgotten";
        choice.activate(1, nullptr);
        const std::string target = row.target;
        // The whole log is compared, so a second call or a call to another target would fail as
        // well.
        EXPECT_EQ(log, (std::vector<std::string>{target + ":prepare", target + ":activate"}));
        EXPECT_EQ(game.isOnlineInteractionAllowed(), 1);
    }
    QK_GameModulesManager::destroy();
}

} // namespace

// The news feed: notifiers' messages merged newest first and trimmed to the
// limit, and the force flag that lasts one update.

#include "QK/gameplay/Managers/NewsFeed/NewsMessage.h"
#include "QK/gameplay/Managers/NewsFeed/NewsNotifierInterface.h"
#include "QK/gameplay/Managers/NewsFeed/QK_NewsFeedManager.h"
#include "core/memory/Memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace QAN;

// Pushes the stamps it is given at its next refresh (0 stands for a null
// message) and writes down the force flags it was refreshed with.
class ScriptedNotifier : public NewsNotifierInterface
{
public:
    // The stamps are the notifier's own copy, while the flags go into the caller's vector, so
    // several notifiers can write to one shared list in the order they are refreshed.
    ScriptedNotifier(std::vector<s32> stamps, std::vector<int>& forces) : m_stamps(std::move(stamps)), m_forces(forces) {}
    void refresh(int force, f32 /*dt*/) override
    {
        m_forces.push_back(force);
        for (s32 stamp : m_stamps)
        {
            NewsMessage* message = nullptr;
            if (stamp)
            {
                message = new (MemoryId::mId_GameplayMisc) NewsMessage();
                message->m_timestamp = stamp;
            }
            // The null is pushed like a real message, which leaves it to the manager's merge to
            // drop it.
            m_messages.push_back(message);
        }
        // Each stamp is delivered once: a second refresh adds no message and only records its
        // force flag.
        m_stamps.clear();
    }
    std::vector<s32> m_stamps;
    std::vector<int>& m_forces;
};

// Reads the merged list in its stored order without sorting, so a comparison also checks the
// order. Each entry is dereferenced, so the list must hold no null.
std::vector<s32> stamps(const QK_NewsFeedManager& news)
{
    std::vector<s32> out;
    for (const NewsMessage* message : news.m_messages)
        out.push_back(message->m_timestamp);
    return out;
}

TEST(QK_NewsFeedManager, MergesNewestFirstKeepsTheLimitAndForcesOneUpdate)
{
    struct Row
    {
        const char* name;
        u32 limit;
        std::vector<std::vector<s32>> notifiers;
        std::vector<s32> expected;
    };
    const Row rows[] = {
        {"no notifier", 5, {}, {}},
        {"seven new, five kept", 5, {{100, 700, 300}, {200, 600, 400, 500}}, {700, 600, 500, 400, 300}},
        {"a null message adds nothing", 5, {{0, 100}}, {100}},
        {"the constructed limit keeps nothing", 0, {{100, 200}}, {}},
    };
    for (const Row& row : rows)
    {
        QK_NewsFeedManager news;
        news.init();
        news.setMessageLimit(row.limit);
        // Requested before any notifier is added, so the flag has to last until the first update.
        news.forceRefresh();
        std::vector<int> forces;
        for (const std::vector<s32>& script : row.notifiers)
            news.addNotifier(new (MemoryId::mId_GameplayMisc) ScriptedNotifier(script, forces));
        news.update(1.0f / 60.0f);
        EXPECT_EQ(stamps(news), row.expected) << row.name;
        EXPECT_EQ(news.m_forceRefresh, 0) << row.name;
        // The scripts are empty by now; this update only shows which flag the notifiers get once
        // the forced one is spent.
        news.update(1.0f / 60.0f);
        std::vector<int> expectedForces;
        // One entry per notifier and update: two notifiers give 1, 1, 0, 0, and none leaves the
        // list empty.
        for (size_t i = 0; i < row.notifiers.size(); ++i)
            expectedForces.push_back(1);
        for (size_t i = 0; i < row.notifiers.size(); ++i)
            expectedForces.push_back(0);
        EXPECT_EQ(forces, expectedForces) << row.name << ": forced once";
    }
}

TEST(QK_NewsFeedManager, InactiveItWaitsAndResetForgetsTheMessages)
{
    QK_NewsFeedManager news;
    news.setMessageLimit(5);
    std::vector<int> forces;
    news.addNotifier(new (MemoryId::mId_GameplayMisc) ScriptedNotifier({100, 200}, forces));
    news.m_isActive = 0;
    // No refresh happens here, so the notifier still holds 100 and 200 for the update after the
    // reset.
    news.update(0.1f);
    EXPECT_TRUE(forces.empty());
    news.reset();
    EXPECT_EQ(news.m_isActive, 1);
    news.update(0.1f);
    // Both stamps arriving shows that the notifier and a sufficient limit outlast the reset.
    EXPECT_EQ(stamps(news), (std::vector<s32>{200, 100}));
    // The list runs newest first, so the last message is the oldest, 100.
    news.removeLastMessage();
    EXPECT_EQ(stamps(news), (std::vector<s32>{200}));
    news.terminate();
    EXPECT_TRUE(news.m_messages.empty());
    EXPECT_TRUE(news.m_notifiers.empty());
}

} // namespace

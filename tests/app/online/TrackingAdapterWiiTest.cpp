/*
 * Checks how the tracking adapter passes tags to the online tracking client, using a fake client
 * that records its calls. A tag is started, given attributes and sent; the client gets it at once
 * when its state is ready or beyond, and otherwise the finished tag waits in a queue at the
 * client. Waiting tags go out on a later update or with the next tag. Other tests cover calls
 * without a started tag, null texts, a missing client, and the adapter's update stepping the
 * network.
 */
#include "adapters/Adapter_Online/TrackingAdapter_Wii.h"
#include "app/online/OnlineFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace QAN;
using Calls = std::vector<std::string>;

// The tracking manager's way of sending one tag; whether the service took it.
bool sendOneTag(TrackingAdapter& tracking)
{
    tracking.startTag("SongStart");
    tracking.appendAttribute("song", "TitleA");
    tracking.appendAttributeInt("players", 3);
    return tracking.sendTag();
}

TEST(TrackingAdapterWii, TagReachesReadyClient)
{
    // Ready is a lower bound and not one exact state, so a state past it has to let tags through
    // as well.
    for (s32 state : {OnlineTrackingClient::TRK_SEND_READY, OnlineTrackingClient::TRK_SEND_READY + 3})
    {
        // The adapter is not given the client; it finds the one that exists. Each round makes both
        // anew, so the recorded calls start empty.
        test::FakeTrackingClient client;
        client.state = state;
        TrackingAdapter_Wii tracking;
        EXPECT_TRUE(sendOneTag(tracking)) << state;
        EXPECT_EQ(client.calls, (Calls{"OpenTag SongStart", "Attr song=TitleA", "AttrInt players=3", "CloseTag"})) << state;
        EXPECT_FALSE(tracking.isTagInProgress());
    }
}

// Tags finished before the client has logged in wait at the client, and
// reach it in their order (ahead of newer tags) once it accepts tags.
TEST(TrackingAdapterWii, TagsBeforeTheLoginWaitAndGoInOrder)
{
    // Both states lie below ready, so in either of them tags have to wait.
    constexpr s32 LOGIN = OnlineTrackingClient::TRK_SEND_READY - 2;
    constexpr s32 OFFLINE = OnlineTrackingClient::TRK_SEND_READY - 3;
    struct Case
    {
        const char* name;
        int tagsBeforeLogin;
        s32 stateAfter;
        bool throughUpdate; // else the next tag hands them over
        int firstSent;      // 0: none of the early tags reaches the client
        u32 stillWaiting;
    };
    // The queue holds 100 tags. With 101 sent, T1 is dropped and delivery starts at T2. In the
    // refused case the three early tags are joined by the one sent afterwards, which makes four.
    const Case cases[] = {
        {"logged in, next frame", 2, OnlineTrackingClient::TRK_SEND_READY, true, 1, 0},
        {"logged in, next tag", 2, OnlineTrackingClient::TRK_SEND_READY + 1, false, 1, 0},
        {"the 101st drops the oldest", 101, OnlineTrackingClient::TRK_SEND_READY, false, 2, 0},
        {"log-in failed, retried", 2, LOGIN, true, 0, 2},
        {"log-in refused", 3, OFFLINE, false, 0, 4},
    };
    for (const Case& c : cases)
    {
        test::GameNetwork network;
        network.setRunning(true);
        test::FakeTrackingClient client;
        client.state = LOGIN;
        TrackingAdapter_Wii tracking;
        for (int i = 1; i <= c.tagsBeforeLogin; ++i)
        {
            const std::string name = "T" + std::to_string(i);
            tracking.startTag(name.c_str());
            tracking.appendAttribute("song", name.c_str());
            tracking.appendAttributeInt("n", i);
            // Being queued counts as success, even for the 101st tag, which pushes out the oldest.
            EXPECT_TRUE(tracking.sendTag()) << c.name << ": kept for later";
        }
        EXPECT_TRUE(client.calls.empty()) << c.name;
        EXPECT_EQ(client.GetWaitingTagCount(), std::min<u32>(c.tagsBeforeLogin, 100)) << c.name;

        // Changing the state sends nothing by itself; the update or the next tag below sets the
        // queue moving.
        client.state = c.stateAfter;
        if (c.throughUpdate)
            tracking.update();
        else
        {
            tracking.startTag("NOW");
            tracking.sendTag();
        }

        Calls expected;
        // On update the client runs its frame first and gets the waiting tags after it, even if it
        // still does not accept any.
        if (c.throughUpdate)
            expected.push_back("RunOneFrame");
        // With firstSent at 0 the loop does not run, because no early tag is expected at the
        // client.
        for (int i = c.firstSent; c.firstSent && i <= c.tagsBeforeLogin; ++i)
        {
            const std::string name = "T" + std::to_string(i);
            for (const std::string& call : {"OpenTag " + name, "Attr song=" + name, "AttrInt n=" + std::to_string(i),
                                            std::string("CloseTag")})
                expected.push_back(call);
        }
        // The new tag comes behind the early ones, and only if the client accepts tags at all.
        // Otherwise it has joined the queue.
        if (!c.throughUpdate && c.firstSent)
            expected.insert(expected.end(), {"OpenTag NOW", "CloseTag"});
        EXPECT_EQ(client.calls, expected) << c.name;
        EXPECT_EQ(client.GetWaitingTagCount(), c.stillWaiting) << c.name;
        // Position 0 is the oldest tag, and it can only be read while something waits.
        if (c.stillWaiting)
        {
            EXPECT_EQ(client.GetWaitingTag(0)->name, "T1") << c.name;
        }
    }
}

// Attributes and send without any start do nothing.
TEST(TrackingAdapterWii, AttributesWithoutAStartAreDropped)
{
    test::FakeTrackingClient client;
    TrackingAdapter_Wii tracking;
    tracking.appendAttribute("a", "b");
    tracking.appendAttributeInt("n", 1);
    EXPECT_FALSE(tracking.sendTag());
    EXPECT_TRUE(client.calls.empty());
    EXPECT_EQ(client.GetWaitingTagCount(), 0u);
    EXPECT_TRUE(sendOneTag(tracking));
    // One open, two attributes and one close. The attributes dropped earlier have not slipped into
    // this tag.
    EXPECT_EQ(client.calls.size(), 4u);
}

TEST(TrackingAdapterWii, NullTextIsDroppedAndNoClientIsHarmless)
{
    {
        test::FakeTrackingClient client;
        TrackingAdapter_Wii tracking;
        // A null name starts no tag, so there is nothing that later attributes could attach to.
        tracking.startTag(nullptr);
        EXPECT_FALSE(tracking.isTagInProgress());
        tracking.startTag("T");
        tracking.appendAttribute(nullptr, "v");
        tracking.appendAttribute("n", nullptr);
        tracking.appendAttributeInt(nullptr, 1);
        tracking.sendTag();
        // Attributes with a null name or value are left out one by one, and the tag itself still
        // goes through without them.
        EXPECT_EQ(client.calls, (Calls{"OpenTag T", "CloseTag"}));
    }
    // The client of the block above is gone by now, so this adapter has none. Starting up,
    // updating and sending must still work, and the tag must not stay open.
    TrackingAdapter_Wii tracking;
    EXPECT_TRUE(tracking.init());
    tracking.update();
    sendOneTag(tracking);
    EXPECT_FALSE(tracking.isTagInProgress());
}

TEST(TrackingAdapterWii, UpdateStepsNetworkAndRunsClientOnlyWhenRunning)
{
    test::GameNetwork network;
    test::FakeTrackingClient client;
    TrackingAdapter_Wii tracking;
    EXPECT_TRUE(tracking.init());
    EXPECT_EQ(client.calls, (Calls{"Init"}));

    // Down, and asked to start over: the adapter's update is a step of it.
    network.setRunning(false);
    // One update takes the network manager just to its init state. The client's frame is not run,
    // as the network is not up.
    network.manager().ForceReinit();
    tracking.update();
    EXPECT_EQ(network.manager().GetState(), WiiNetworkManager::eInit);
    EXPECT_EQ(client.calls, (Calls{"Init"}));

    network.setRunning(true);
    tracking.update();
    EXPECT_EQ(network.manager().GetState(), WiiNetworkManager::eRunning);
    EXPECT_EQ(client.calls, (Calls{"Init", "RunOneFrame"}));
    // Creating the adapter is enough to make it the one that getptr returns.
    EXPECT_EQ(TrackingAdapter::getptr(), &tracking);
}

} // namespace

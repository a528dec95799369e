#include "adapters/Adapter_Online/TrackingAdapter_Wii.h"
#include "app/online/OnlineFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;
using Calls = std::vector<std::string>;

// The tracking manager's way of sending one tag.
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
    for (s32 state : {OnlineTrackingClient::TRK_SEND_READY, OnlineTrackingClient::TRK_SEND_READY + 3})
    {
        test::FakeTrackingClient client;
        client.state = state;
        TrackingAdapter_Wii tracking;
        EXPECT_TRUE(sendOneTag(tracking)) << state;
        EXPECT_EQ(client.calls, (Calls{"OpenTag SongStart", "Attr song=TitleA", "AttrInt players=3", "CloseTag"})) << state;
        EXPECT_FALSE(tracking.isTagInProgress());
    }
}

// A tag started before the client has logged in is dropped whole, and stays
// dropped when the client becomes ready before the attributes arrive.
TEST(TrackingAdapterWii, TagStartedBeforeReadyIsDroppedWhole)
{
    test::FakeTrackingClient client;
    client.state = OnlineTrackingClient::TRK_SEND_READY - 1;
    TrackingAdapter_Wii tracking;
    tracking.startTag("Early");
    EXPECT_FALSE(tracking.isTagInProgress());
    client.state = OnlineTrackingClient::TRK_SEND_READY;
    tracking.appendAttribute("a", "b");
    tracking.appendAttributeInt("n", 1);
    EXPECT_FALSE(tracking.sendTag()) << "the caller learns the tag did not go";
    EXPECT_TRUE(client.calls.empty());

    // Attributes and send without any start do nothing either.
    tracking.appendAttribute("a", "b");
    tracking.sendTag();
    EXPECT_TRUE(client.calls.empty());

    // The next properly started tag goes through.
    EXPECT_TRUE(sendOneTag(tracking));
    EXPECT_EQ(client.calls.size(), 4u);
}

TEST(TrackingAdapterWii, NullTextIsDroppedAndNoClientIsHarmless)
{
    {
        test::FakeTrackingClient client;
        TrackingAdapter_Wii tracking;
        tracking.startTag(nullptr);
        EXPECT_FALSE(tracking.isTagInProgress());
        tracking.startTag("T");
        tracking.appendAttribute(nullptr, "v");
        tracking.appendAttribute("n", nullptr);
        tracking.appendAttributeInt(nullptr, 1);
        tracking.sendTag();
        EXPECT_EQ(client.calls, (Calls{"OpenTag T", "CloseTag"}));
    }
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
    network.manager().ForceReinit();
    tracking.update();
    EXPECT_EQ(network.manager().GetState(), WiiNetworkManager::eInit);
    EXPECT_EQ(client.calls, (Calls{"Init"}));

    network.setRunning(true);
    tracking.update();
    EXPECT_EQ(network.manager().GetState(), WiiNetworkManager::eRunning);
    EXPECT_EQ(client.calls, (Calls{"Init", "RunOneFrame"}));
    EXPECT_EQ(TrackingAdapter::getptr(), &tracking);
}

} // namespace

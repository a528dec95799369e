#include "adapters/Adapter_Online/TrackingAdapter_Wii.h"
#include "engine/singleton/Singletons.h"
#include "online/network/OnlineTestServer.h"
#include "online/tracking/QK_TrackingTagsCollection.h"
#include "online/tracking/TrackingManager.h"
#include "online/tracking/Wii/TRK_Plovera.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

std::string json(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The record the service keeps of a tag: its name, the text as sent and the
// pairs it read back, each value as the attribute wrote it.
std::string expectedRecord(TrackingTag& tag)
{
    std::string text;
    std::string pairs;
    for (TrackingTagAttribAbstract* attrib : tag.getAttribs())
    {
        String8 value;
        attrib->serializeValue(value);
        std::string escaped;
        for (const char* c = value.cStr(); *c; ++c)
        {
            if (*c == '\\' || *c == '&' || *c == '=')
                escaped += '\\';
            escaped += *c;
        }
        text += (text.empty() ? "" : "&") + std::string(attrib->getName()) + "=" + escaped;
        pairs += (pairs.empty() ? "[" : ", [") + json(attrib->getName()) + ", " + json(value.cStr()) + "]";
    }
    return "\"tag\": " + json(tag.getName()) + ", \"attributes\": " + json(text) + ", \"pairs\": [" + pairs + "]}";
}

class TrackingService : public ::testing::Test
{
protected:
    void SetUp() override { m_previousAdapter = Singletons::get()->m_trackingAdapter; }
    void TearDown() override
    {
        Singletons::get()->m_trackingAdapter = m_previousAdapter;
        TRKPLOVERA::GetInstance().Shutdown();
        os::setClockMode(os::ClockMode_RealTime);
        QANTest::goOffline();
    }

    // Four tags of the catalogue go through the tracking manager, the
    // adapter and the client to a fresh server, the first sent before the
    // login; answers what it recorded, and the records the test expects in
    // `expected`.
    std::vector<std::string> run(std::vector<std::string>& expected)
    {
        QANTest::OnlineTestServer server({"--clock", "client"});
        if (!QANTest::goOnline(server))
            return {};
        os::setClockMode(os::ClockMode_FixedStep);
        TRKPLOVERA& client = TRKPLOVERA::GetInstance();
        client.Init();
        TrackingAdapter_Wii adapter;
        Singletons::get()->m_trackingAdapter = &adapter;
        QK_TrackingTagsCollection tags;
        TrackingManager manager;

        // Sent before the login: it waits, and is the client's first tag
        // once the login is done.
        expected.push_back(expectedRecord(tags.tagTest));
        manager.sendTag(tags.tagTest);
        EXPECT_EQ(client.GetTagQueueCount(), 0u);
        for (int i = 0; i < 40 && client.getState() != TRKPLOVERA::TRK_SEND_READY; ++i)
            QANTest::trackingFrame(0.25);
        EXPECT_EQ(client.getState(), TRKPLOVERA::TRK_SEND_READY);
        EXPECT_EQ(client.GetTagQueueCount(), 1u);

        QK_TrackingTag_LEVEL_STOP& level = tags.tagLevelStop;
        level.m_SKU->setValue("QK&EU=\\1");
        level.m_MAPNAME->setValue("Foo");
        level.m_SONGID->setValue("Foo_NORM");
        level.m_TIME->setValue(59.5);
        level.m_NBPLAYER->setValue(2);
        level.m_ADVSCORE->setPlayerValue(1, 3);
        tags.tagDancerCard.m_VORTAID->setValue("card 7");
        for (TrackingTag* tag : std::initializer_list<TrackingTag*>{&level, &tags.tagDancerCard, &tags.tagPlayerRecap})
        {
            expected.push_back(expectedRecord(*tag));
            manager.sendTag(*tag);
        }
        EXPECT_EQ(client.GetTagQueueCount(), 4u);
        EXPECT_EQ(client.GetDroppedAttributeCount(), 0u);
        for (int i = 0; i < 100 && client.GetTagQueueCount() > 0; ++i)
            QANTest::trackingFrame(0.25);
        EXPECT_EQ(client.GetTagQueueCount(), 0u);
        Singletons::get()->m_trackingAdapter = m_previousAdapter;
        client.Shutdown();
        os::setClockMode(os::ClockMode_RealTime);
        std::vector<std::string> records = server.tags();
        QANTest::goOffline();
        return records;
    }

    TrackingAdapter* m_previousAdapter = nullptr;
};

} // namespace

TEST_F(TrackingService, CatalogueTagsReachTheServiceAlikeOnEveryRun)
{
    std::vector<std::string> expected;
    const std::vector<std::string> first = run(expected);
    ASSERT_EQ(first.size(), 4u);
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_NE(first[i].find(expected[i]), std::string::npos) << first[i] << "\n" << expected[i];
        EXPECT_NE(first[i].find("\"sequence\": " + std::to_string(i) + ","), std::string::npos) << first[i];
    }
    EXPECT_NE(first[1].find("[\"SKU\", \"QK&EU=\\\\1\"]"), std::string::npos) << first[1];
    EXPECT_NE(first[1].find("[\"TIME\", \"59\"]"), std::string::npos) << first[1];
    EXPECT_NE(first[1].find("[\"ADVSCORE\", \"-1,3,-1,-1,-1,-1\"]"), std::string::npos) << first[1];

    // Session, sequence, time since the login and every text alike.
    std::vector<std::string> ignored;
    EXPECT_EQ(run(ignored), first);
}

// The longest LEVEL_STOP the catalogue allows, every value at its declared
// length, fits the client's 1000-character tag text whole.
TEST_F(TrackingService, LongestLevelStopFitsTheTagText)
{
    QK_TrackingTagsCollection tags;
    TRKPLOVERA& client = TRKPLOVERA::GetInstance();
    client.Init();
    client.OpenTag(tags.tagLevelStop.getName());
    size_t expected = 0;
    for (TrackingTagAttribAbstract* attrib : tags.tagLevelStop.getAttribs())
    {
        const std::string value(attrib->getSerializedLength(), '9');
        client.AddTagAttribute(attrib->getName(), value.c_str());
        expected += (expected ? 1 : 0) + std::strlen(attrib->getName()) + 1 + value.size();
    }
    EXPECT_EQ(client.GetDroppedAttributeCount(), 0u);
    EXPECT_EQ(std::strlen(client.GetOpenTagAttributes()), expected);
    EXPECT_EQ(expected, 971u);
    // One more attribute of 29 characters (with its "&") passes 1000.
    client.AddTagAttribute("OVER", std::string(24, 'x').c_str());
    EXPECT_EQ(client.GetDroppedAttributeCount(), 1u);
    client.AddTagAttribute("FITS", std::string(23, 'x').c_str());
    EXPECT_EQ(client.GetDroppedAttributeCount(), 1u);
    EXPECT_EQ(std::strlen(client.GetOpenTagAttributes()), 1000u);
}

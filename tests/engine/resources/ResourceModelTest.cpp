/*
 * Checks addresses and the starting state of a resource without a manager or a loader thread. One
 * table runs through what an EmptyResource answers for local paths and addresses, the other
 * through the texts URI::fromNetwork takes or refuses; SCOPED_TRACE names the row that failed.
 */
#include "core/file/FileServer.h"
#include "core/file/URI.h"
#include "core/misc/Platform.h"
#include "core/strings/String8.h"
#include "engine/resources/EmptyResource.h"

#include <gtest/gtest.h>

using namespace QAN;

TEST(ResourceModel, AddressesAndCookedPaths)
{
    FileServer server;
    server.rebuildCookDepot(Platform::current());
    struct Case
    {
        const char* text;
        bool local;
        bool cookAvailable;
    };
    const Case cases[] = {
        {"world/maps/town.png", true, false},
        {"", true, true},
        {"http://example.org/a.png", false, true},
        {"HTTPS://example.org/b.jpg", false, true},
        {"httpx://example.org/c.png", true, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.text);
        // The flag keeps the double slash after the scheme, which the address rows rely on.
        const Path path = test.text[0] ? Path(test.text, Path::FLAG_KEEP_SLASHES) : Path();
        EmptyResource resource{URI(path)};
        EXPECT_EQ(resource.getURI().isLocal(), test.local);
        EXPECT_EQ(resource.fileCookAvailable(), test.cookAvailable);
        if (test.local && !path.isEmpty())
            EXPECT_EQ(resource.getCookedPath(), server.getCookedName(path));
        else
            EXPECT_EQ(resource.getCookedPath(), path) << "an address or an empty path is read as it is";
        EXPECT_EQ(resource.getState(), Resource::State_Idle);
        EXPECT_EQ(resource.getLogicClients() + resource.getPhysicClients(), 0u);
        EXPECT_TRUE(resource.IsClassCRC(Resource::GetClassCRCStatic()));
    }
}

TEST(ResourceModel, OnlyHttpAddressesAreTakenFromTheNetwork)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };
    // An http scheme alone is not enough: the last row has one and is refused for its overlong
    // file name.
    const Case cases[] = {
        {"http://example.org/Songs/Cover.PNG", true},
        {"https://example.org/a/b/c.jpg", true},
        {"data/songs/cover.png", false},
        {"/etc/passwd", false},
        {"file:///etc/passwd", false},
        {"ftp://example.org/a.png", false},
        {"../../secure_fat.gf", false},
        {"http://example.org/a-name-far-longer-than-any-base-name-of-a-data-path-could-ever-be.png", false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.text);
        // Starts out local, so acceptance must turn isLocal to false and refusal must leave it
        // true.
        URI uri(Path("kept/as/it/was.png"));
        EXPECT_EQ(URI::fromNetwork(String8(test.text), uri), test.accepted);
        if (test.accepted)
        {
            EXPECT_FALSE(uri.isLocal());
            EXPECT_EQ(uri.m_value.toString8(), String8(test.text)) << "case and double slash kept";
        }
        else
        {
            EXPECT_TRUE(uri.isLocal()) << "a refused address leaves the URI untouched";
        }
    }
}

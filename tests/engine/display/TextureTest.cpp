/*
 * Tests textures from creation to release: plain, dynamic and downloaded ones, the atlases they
 * hold, the rules on where content may come from, and render targets. A fixture sets up a
 * temporary data root, the file and resource managers and a fake device; a second fixture adds
 * networking and a scripted server on the local machine. Download tests run load() and then look
 * at the texture, the device's records and the requests the server saw. Allowed hosts, timeouts
 * and resource creators are process-wide settings, so they are put back when a test ends.
 */
#include "engine/display/Texture.h"
#include "engine/display/TextureHttp.h"

#include "AtlasPack.h"
#include "TextureGFXAdapter.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "core/Log.h"
#include "core/file/FileServer.h"
#include "core/file/URI.h"
#include "core/misc/Platform.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/RenderTarget.h"
#include "engine/display/UVAtlasManager.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/file/FileTestSupport.h"
#include "engine/file/HttpFile/WII/HTTPFileServiceProvider_Wii.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "platform/http/HttpTestServer.h"
#include "platform/http/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace QAN;
using DisplayTest::TextureGFXAdapter;

namespace TextureTestSupport
{

// The resource manager with the texture classes installed, on a data root.
class TextureFixture : public ::testing::Test
{
protected:
    // The data root is set before the cook depot is rebuilt on it, and the texture creators are
    // registered last. A trailing slash is added because the directory's path is used as a prefix.
    void SetUp() override
    {
        m_server.setDataRoot(String8((m_data.path() + "/").c_str()));
        m_server.rebuildCookDepot(Platform::current());
        Texture::registerResourceClass();
    }
    void TearDown() override
    {
        // Registration is static and would outlive the fixture, so the creators are set back to
        // null for the next test in the process.
        ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
        ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
        ResourceLoader::registerEmptyImageCreator(nullptr);
    }

    // Members are built from top to bottom and destroyed in reverse, so the device goes first and
    // the directory last, after the server and managers that work on it.
    QANTest::TempDirectory m_data;
    FileServer m_server;
    FileManager_QAN_WII m_files;
    ResourceManager m_resources;
    UVAtlasManager m_atlases;
    TextureGFXAdapter m_adapter;
};

// A file that cannot be opened gives an empty vector, not an error. The stream buffer iterators
// copy raw bytes, so whitespace and zero bytes survive.
std::vector<u8> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture made by ImageMagick: `size` of one colour, in the file's format
// (a PNG as 8-bit RGBA, which the decoder takes).
std::vector<u8> makePicture(const std::string& directory, const std::string& name, const char* size)
{
    const std::string path = directory + "/" + name;
    // The extension test is case-sensitive and needs at least one character before ".png".
    const bool png = name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
    // The path goes into the shell command unquoted, so it must hold no spaces or shell
    // characters.
    const std::string command = std::string("convert-im6.q16 -size ") + size + " xc:'#336699' " +
                                (png ? "PNG32:" : "") + path + " 2>/dev/null";
    // Without the convert-im6.q16 program the expectation fails here but the function goes on, and
    // the caller then gets an empty vector.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return readFile(path);
}

} // namespace TextureTestSupport

using namespace TextureTestSupport;

TEST(Texture, NewValuesIdentityAndSize)
{
    Texture t(URI(Path("world/tex.tga")));
    EXPECT_EQ(t.m_texelScaling.m_x, 1.0f);
    EXPECT_EQ(t.m_texelScaling.m_y, 1.0f);
    EXPECT_EQ(t.m_pixFormat, Texture::PF_RGBA);
    EXPECT_EQ(t.m_opaqueRatio, 0.5f);
    EXPECT_EQ(t.m_holeRatio, 0.25f);
    EXPECT_EQ(t.m_ratio, 1.0f);
    EXPECT_EQ(t.m_adapterimplementationData, nullptr);
    EXPECT_EQ(t.m_uvAtlas, nullptr);
    EXPECT_EQ(t.getType(), ResourceType_Texture);
    EXPECT_TRUE(t.IsClassCRC(classCRC("Texture")));
    EXPECT_TRUE(t.IsClassCRC(classCRC("Resource")));
    TextureDyn dyn{URI(Path())};
    // A dynamic texture reports the class CRC of Texture itself. A TextureHttp does not count as a
    // Texture: it owns one, reached through getTexture().
    EXPECT_EQ(dyn.GetObjectClassCRC(), classCRC("Texture"));
    TextureHttp http(URI(Path("pics/a.png")));
    EXPECT_EQ(http.getType(), ResourceType_TextureHttp);
    EXPECT_FALSE(http.IsClassCRC(classCRC("Texture")));

    // Sizes applied one after the other: a zero height keeps the ratio.
    const struct
    {
        u32 width, height;
        f32 ratio;
    } sizes[] = {{0, 0, 1.0f}, {300, 200, 1.5f}, {640, 0, 1.5f}, {0, 480, 1.0f}, {100, 400, 0.25f}};
    // One texture goes through the rows, so their order matters. 300 / 200 gives 1.5, 640 x 0
    // keeps that 1.5, and 0 x 480 goes back to 1 instead of giving a ratio of 0.
    for (const auto& s : sizes)
    {
        t.setSize(s.width, s.height);
        EXPECT_EQ(t.m_ratio, s.ratio) << s.width << "x" << s.height;
        EXPECT_EQ(t.getSizeX(), s.width);
        EXPECT_EQ(t.getSizeY(), s.height);
    }

    TextureCookedHeader header;
    header.wrapModeX = 2;
    header.wrapModeY = 1;
    header.nbOpaquePixels = 10;
    // The dimensions are not filled in yet, so there is no pixel total to divide by: both ratios
    // keep their defaults while the wrap modes are taken over.
    t.setGenericParams(header);
    EXPECT_EQ(t.m_opaqueRatio, 0.5f);
    EXPECT_EQ(t.m_holeRatio, 0.25f);
    EXPECT_EQ(t.m_wrapModeX, 2);
    header.width = 4;
    header.height = 5;
    header.depth = 1;
    header.nbHolePixels = 5;
    // 4 x 5 x 1 makes 20 pixels, so 10 / 20 and 5 / 20 happen to equal the defaults. The next
    // step, 15 / 20 = 0.75, is what proves the ratio is computed.
    t.setGenericParams(header);
    EXPECT_EQ(t.m_opaqueRatio, 0.5f);
    EXPECT_EQ(t.m_holeRatio, 0.25f);
    header.nbOpaquePixels = 15;
    t.setGenericParams(header);
    EXPECT_EQ(t.m_opaqueRatio, 0.75f);
}

TEST_F(TextureFixture, ATextureHoldsItsAtlasForItsLife)
{
    QANTest::TempDirectory work;
    std::vector<u8> container;
    std::string error;
    // The text describes one atlas named after the picture, with a UV entry at index 2, which the
    // isIndexValid(2) checks below look for.
    ASSERT_TRUE(QANTools::packAtlases("container\natlas dlc/0/pic.tga\nuv 2 0 0 1 1\n", container, error));
    // The container is written under its cooked name but loaded by its source path.
    m_data.write(m_server.getCookedName(Path("dlc/0/atlascontainer")).toString8().cStr(), container);
    m_atlases.setContainerAccess(1);
    m_atlases.load(Path("dlc/0/atlascontainer"), 1);

    // Created by the resource manager, the texture is linked at once.
    const ResourceID id = m_resources.newResourceFromURI(ResourceType_Texture, URI(Path("dlc/0/pic.tga")));
    ASSERT_TRUE(id.isValid());
    const auto* made = static_cast<Texture*>(id.getResource());
    ASSERT_NE(made->getUVAtlas(), nullptr);
    EXPECT_TRUE(made->getUVAtlas()->isIndexValid(2));
    m_resources.releaseResource(id);
    m_resources.synchronize(0.0f);
    {
        Texture held(URI(Path("dlc/0/pic.tga")));
        // postCreate makes the link to the atlas. A texture built directly, without the resource
        // manager, has to call it itself.
        held.postCreate();
        ASSERT_NE(held.getUVAtlas(), nullptr);
        Texture none(URI(Path("dlc/0/other.tga")));
        none.postCreate();
        EXPECT_EQ(none.getUVAtlas(), nullptr);

        // The container leaves the active list at once, but held still uses it, so it is kept as
        // retired and its atlas can still be read.
        m_atlases.unload(Path("dlc/0/atlascontainer"));
        EXPECT_EQ(m_atlases.getContainerCount(), 0u);
        EXPECT_GE(m_atlases.getRetiredContainerCount(), 1u);
        EXPECT_TRUE(held.getUVAtlas()->isIndexValid(2));
    }
    // The resource made first may still wait for its deletion.
    m_resources.synchronize(10.0f);
    // The block's end has destroyed held, and these steps let the manager delete the first
    // texture. With no holder left, the retired container is freed.
    m_resources.synchronize(10.0f);
    EXPECT_EQ(m_atlases.getRetiredContainerCount(), 0u);
}

TEST_F(TextureFixture, DynamicTexturesMakeTheirBuffersOnceAndFreeBoth)
{
    TextureDyn::TextureInfo info;
    EXPECT_EQ(info.m_format, Texture::PF_RGBA);
    EXPECT_EQ(info.m_CpuAccess, TextureDyn::CpuAccess_Write);
    info.m_width = 64;
    info.m_heigth = 32;
    TextureDyn* feed = TextureDyn::createLoadedResource(info, Path("video/feed"));
    ASSERT_NE(feed, nullptr);
    // CPU write access asks for a pair of buffers, and the second one starts as the current one.
    ASSERT_EQ(m_adapter.m_created.size(), 2u);
    EXPECT_EQ(feed->m_adapterimplementationDataBuff[0], m_adapter.m_created[0]);
    EXPECT_EQ(feed->m_adapterimplementationDataBuff[1], m_adapter.m_created[1]);
    EXPECT_EQ(feed->m_adapterimplementationData, m_adapter.m_created[1]);
    EXPECT_EQ(feed->getSizeX(), 64u);

    // The shared placeholder again: no new buffers.
    EXPECT_EQ(TextureDyn::createLoadedResource(info, Path("video/feed")), feed);
    EXPECT_EQ(m_adapter.m_created.size(), 2u);

    feed->flushPhysicalData();
    // Equal lists mean that both buffers were cleaned once, in creation order. The current handle
    // is the same as buffer 1 and must not be cleaned a third time.
    EXPECT_EQ(m_adapter.m_cleaned, m_adapter.m_created);
    EXPECT_EQ(feed->m_adapterimplementationDataBuff[0], nullptr);
    EXPECT_EQ(feed->m_adapterimplementationDataBuff[1], nullptr);
    EXPECT_EQ(feed->m_adapterimplementationData, nullptr);
    // The placeholder was requested twice, so it takes two releases before the manager no longer
    // finds it.
    TextureDyn::DestroyLoadedResource(feed);
    TextureDyn::DestroyLoadedResource(feed);
    EXPECT_FALSE(m_resources.findEmptyResource(URI(Path("video/feed")), ResourceType_Texture).isValid());

    // Without CPU writes: one buffer, the pair stays empty.
    info.m_CpuAccess = TextureDyn::CpuAccess_None;
    TextureDyn* still = TextureDyn::createLoadedResource(info, Path("video/still"));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(m_adapter.m_created.size(), 3u);
    EXPECT_EQ(still->m_adapterimplementationDataBuff[0], nullptr);
    EXPECT_EQ(still->m_adapterimplementationData, m_adapter.m_created[2]);
    TextureDyn::DestroyLoadedResource(still);
    // Destroying the resource frees its buffer even without a flush beforehand.
    EXPECT_EQ(m_adapter.m_cleaned.back(), m_adapter.m_created[2]);
}

TEST(ContentAccessPolicy, LocalPathsAndAddresses)
{
    // The policy is static state, so roots left by other tests are removed before the download
    // directory is expected to be refused.
    ContentAccessPolicy::clearDownloadContentRoots();
    const struct
    {
        // What counts is where a path ends up: "menu/../pic.png" stays inside the data root, while
        // a leading ".." climbs out. Drive letters and the empty path are refused, and dlc/0 is
        // refused until it is registered.
        const char* path;
        bool allowed;
    } paths[] = {
        {"menu/pic.png", true}, {"menu/../pic.png", true}, {"../secret.png", false}, {"../../etc/x.png", false},
        {"dlc/0/pic.png", false}, {"c:/pic.png", false}, {"", false},
    };
    for (const auto& row : paths)
        EXPECT_EQ(ContentAccessPolicy::isLocalPathAllowed(Path(row.path)), row.allowed) << row.path;
    // The flag places the path outside the data root, so it is refused although its text contains
    // no "..".
    EXPECT_FALSE(ContentAccessPolicy::isLocalPathAllowed(Path("etc/passwd", Path::FLAG_NO_DATA_ROOT)));

    ContentAccessPolicy::registerDownloadContentRoot(Path("dlc/0"));
    // A root matches whole directory names: dlc/01 starts with the same text as dlc/0 but is
    // another directory.
    EXPECT_TRUE(ContentAccessPolicy::isLocalPathAllowed(Path("dlc/0/pic.png")));
    EXPECT_FALSE(ContentAccessPolicy::isLocalPathAllowed(Path("dlc/01/pic.png")));
    EXPECT_FALSE(ContentAccessPolicy::isLocalPathAllowed(Path("dlc/1/pic.png")));
    ContentAccessPolicy::unregisterDownloadContentRoot(Path("dlc/0"));
    EXPECT_FALSE(ContentAccessPolicy::isLocalPathAllowed(Path("dlc/0/pic.png")));
    EXPECT_EQ(ContentAccessPolicy::getDownloadContentRootCount(), 0u);

    // Commas and spaces both separate entries, and case is ignored. An entry with a port matches
    // that port alone, while one without a port also accepts others, such as 81.
    ContentAccessPolicy::setAllowedHosts("cdn.example.org, 127.0.0.1:8080 Media.Example.org");
    const struct
    {
        // The host is what follows any user info, so a listed name before "@" does not help, nor
        // does one that is just the start of a longer host name. An address without a port means
        // 80 here, not 8080, and 99999 is above the highest port, 65535.
        const char* url;
        bool allowed;
    } urls[] = {
        {"https://cdn.example.org/a.png", true},
        {"HTTP://CDN.example.org:81/a.png", true},
        {"http://media.example.org/x?y", true},
        {"http://127.0.0.1:8080/a.png", true},
        {"http://127.0.0.1:8081/a.png", false},
        {"http://127.0.0.1/a.png", false},
        {"http://evil.org/a.png", false},
        {"http://cdn.example.org@evil.org/a.png", false},
        {"http://cdn.example.org.evil.org/a.png", false},
        {"ftp://cdn.example.org/a.png", false},
        {"file:///etc/passwd", false},
        {"https://cdn.example.org:99999/a.png", false},
    };
    for (const auto& row : urls)
        EXPECT_EQ(ContentAccessPolicy::isUrlAllowed(row.url), row.allowed) << row.url;
    // A redirect lands on an allowed host and never leaves https for http.
    const struct
    {
        // The three refused rows differ in their reason: a step down from https to http, a host
        // not on the list, and a scheme that is not http or https.
        const char* from;
        const char* to;
        bool allowed;
    } hops[] = {
        {"http://cdn.example.org/a", "https://media.example.org/b", true},
        {"http://cdn.example.org/a", "http://cdn.example.org/b", true},
        {"https://cdn.example.org/a", "http://cdn.example.org/b", false},
        {"https://cdn.example.org/a", "https://evil.org/b", false},
        {"http://cdn.example.org/a", "file:///etc/passwd", false},
    };
    {
        LogSilencer quiet;
        for (const auto& row : hops)
            EXPECT_EQ(ContentAccessPolicy::isRedirectAllowed(row.from, row.to), row.allowed) << row.from << row.to;
        // The count equals the number of rows marked false, so a new refused row must raise it.
        EXPECT_EQ(quiet.count(), 3u) << "each refusal is logged";
    }
    // A null list allows no host at all, and it also leaves the policy empty for the tests that
    // follow.
    ContentAccessPolicy::setAllowedHosts(nullptr);
    EXPECT_FALSE(ContentAccessPolicy::isUrlAllowed("https://cdn.example.org/a.png"));
}

// Downloads against servers of the test's own on 127.0.0.1.
class TextureHttpTest : public TextureFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, so files and resources are ready before networking starts.
        // If the assertion below fails, the test body is skipped but TearDown still runs.
        TextureFixture::SetUp();
        NHTTP::Startup();
        ASSERT_TRUE(NHTTP::IsInitialized());
        http::setIdleTimeoutMilliseconds(5000);
        // The entry has no port, so servers on whatever local port they get are accepted.
        ContentAccessPolicy::setAllowedHosts("127.0.0.1");
        ContentAccessPolicy::clearDownloadContentRoots();
        TextureHttp::setFetchTimeoutMs(5000);
    }
    void TearDown() override
    {
        // Undoes the settings made in SetUp and shuts networking down before the base fixture
        // removes the resource creators.
        TextureHttp::setFetchTimeoutMs(TextureHttp::DefaultFetchTimeoutMs);
        ContentAccessPolicy::setAllowedHosts(nullptr);
        NHTTP::Cleanup();
        http::setIdleTimeoutMilliseconds(30000);
        TextureFixture::TearDown();
    }

    // A failed parse is reported as a test failure, but the URI is still returned, so the test
    // runs on with it.
    static URI remote(const std::string& url)
    {
        URI uri;
        EXPECT_TRUE(URI::fromNetwork(String8(url.c_str()), uri)) << url;
        return uri;
    }
    // Loads as the loader thread would, with one physical client.
    static bool load(TextureHttp& texture)
    {
        // The three calls must come in this order. unloadResource runs after a failure too, and it
        // leaves the finished texture in place, so callers can inspect getTexture() after load()
        // returns.
        texture.loadResource();
        const bool loaded = texture.tryLoadFile();
        texture.unloadResource();
        return loaded;
    }

    HTTPFileServiceProvider_Wii m_provider;
    QANTest::ScriptedHttpServer m_scripted;
};

TEST_F(TextureHttpTest, PicturesFromAServerBecomeTextures)
{
    QANTest::TempDirectory site;
    makePicture(site.path(), "pic.png", "300x200");
    makePicture(site.path(), "pic.jpg", "300x200");
    QANTest::PythonHttpServer server(site.path());
    ASSERT_TRUE(server.running());

    const struct
    {
        const char* name;
        Texture::PixFormat format;
        // The PNG was made with an alpha channel and arrives as four bytes per pixel; a JPEG has
        // no alpha and arrives as three.
        u32 pixelBytes;
    } rows[] = {{"/pic.png", Texture::PF_RGBA, 4}, {"/pic.jpg", Texture::PF_RGB, 3}};
    for (const auto& row : rows)
    {
        TextureHttp picture(remote(server.url(row.name)));
        ASSERT_TRUE(load(picture)) << row.name;
        Texture* texture = picture.getTexture();
        ASSERT_NE(texture, nullptr) << row.name;
        EXPECT_EQ(texture->getSizeX(), 300u);
        EXPECT_EQ(texture->getSizeY(), 200u);
        EXPECT_EQ(texture->m_ratio, 1.5f);
        EXPECT_EQ(texture->m_pixFormat, row.format) << row.name;
        // Stops the test here if the pixel is missing, because the lines below index into it.
        ASSERT_EQ(m_adapter.m_firstPixel.size(), row.pixelBytes);
        // #336699, within the JPEG's rounding.
        EXPECT_NEAR(m_adapter.m_firstPixel[0], 0x33, 3);
        EXPECT_NEAR(m_adapter.m_firstPixel[1], 0x66, 3);
        EXPECT_NEAR(m_adapter.m_firstPixel[2], 0x99, 3);
        // Flushing drops the inner texture, so the pointer fetched above must not be used any
        // more.
        picture.flushPhysicalData();
        EXPECT_EQ(picture.getTexture(), nullptr);
    }
    EXPECT_EQ(m_adapter.m_loadsFromMemory, 2u);
}

TEST_F(TextureHttpTest, PicturesFromTheDataRoot)
{
    const std::vector<u8> png = makePicture(m_data.path(), "menu.png", "16x8");
    // The picture's bytes are stored again in a subdirectory of the data root, the place the local
    // path below refers to. No host list is involved for such a path.
    m_data.write("menu/pic.png", png);
    TextureHttp local(URI(Path("menu/pic.png")));
    ASSERT_TRUE(load(local));
    ASSERT_NE(local.getTexture(), nullptr);
    EXPECT_EQ(local.getTexture()->getSizeX(), 16u);

    LogSilencer quiet;
    // The two failures differ: this path climbs out of the data root, while the next one is
    // permitted but names no file.
    TextureHttp escaping(URI(Path("../outside.png")));
    EXPECT_FALSE(load(escaping));
    EXPECT_EQ(escaping.getTexture(), nullptr);
    TextureHttp missing(URI(Path("menu/none.png")));
    EXPECT_FALSE(load(missing));
}

TEST_F(TextureHttpTest, RefusedFetchesAndPictures)
{
    LogSilencer quiet;
    QANTest::TempDirectory site;
    const std::vector<u8> png = makePicture(site.path(), "small.png", "4x4");
    const std::vector<u8> jpeg = makePicture(site.path(), "small.jpg", "4x4");
    // Building the strings from iterators keeps the zero bytes inside the pictures; a C string
    // would end at the first one.
    const std::string pngBody(png.begin(), png.end());
    const std::string jpegBody(jpeg.begin(), jpeg.end());

    // A header claiming 100000 x 100000, and a sound picture within the
    // decoder's limits but over the texture's pixel cap.
    std::string huge = pngBody;
    // In a PNG the width sits at byte 16 and the height at byte 20, after the 8-byte signature and
    // the length and type of the first chunk. Both are big-endian: 100000 is 0x000186A0, written
    // as 00 01 86 A0.
    for (u32 i = 0; i < 4; ++i)
    {
        huge[16 + i] = char((100000u >> (24 - 8 * i)) & 0xFF);
        huge[20 + i] = char((100000u >> (24 - 8 * i)) & 0xFF);
    }
    // 3000 x 3000 is 9 million pixels. This file is complete, so its size is the reason for
    // refusal, not damage.
    const std::vector<u8> big = makePicture(site.path(), "big.png", "3000x3000");
    const std::string tooMany(big.begin(), big.end());
    m_scripted.route("/huge.png", QANTest::ScriptedHttpServer::ok(huge));
    m_scripted.route("/toomany.png", QANTest::ScriptedHttpServer::ok(tooMany));
    m_scripted.route("/small.png", QANTest::ScriptedHttpServer::ok(pngBody));
    m_scripted.route("/small.jpeg", QANTest::ScriptedHttpServer::ok(jpegBody));
    m_scripted.route("/small.PNG", QANTest::ScriptedHttpServer::ok(pngBody));
    m_scripted.route("/broken.png", QANTest::ScriptedHttpServer::ok(pngBody.substr(0, pngBody.size() / 2)));
    QANTest::ScriptedHttpServer::Reply tooLong;
    // The reply declares one byte more than the limit but sends a few bytes, so the test needs no
    // body of that length.
    tooLong.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(TextureHttp::MaxDownloadBytes + 1) +
                    "\r\n\r\nnot all of it";
    m_scripted.route("/long.png", tooLong);
    QANTest::ScriptedHttpServer::Reply stalled;
    // Sends the header and ten bytes of the picture, then holds the connection for 4 seconds.
    stalled.headBytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(png.size()) + "\r\n\r\n";
    stalled.bytes = stalled.headBytes + pngBody.substr(0, 10);
    stalled.holdMs = 4000;
    m_scripted.route("/stalled.png", stalled);

    const struct
    {
        // Both rows marked false have a valid picture waiting on the server, so it is the name
        // that is refused: the extension is checked before fetching, case-sensitively, and ".jpeg"
        // is not accepted.
        const char* path;
        // The server sees a request for it.
        bool requested;
    } rows[] = {
        {"/small.jpeg", false}, {"/small.PNG", false}, {"/huge.png", true},   {"/toomany.png", true},
        {"/long.png", true},    {"/broken.png", true}, {"/stalled.png", true},
    };
    // Shortens the wait for the stalled reply; TearDown sets the default again.
    TextureHttp::setFetchTimeoutMs(500);
    for (const auto& row : rows)
    {
        // The server keeps its requests across rows, so each row compares with the count just
        // before its own load.
        const size_t before = m_scripted.requests().size();
        const auto start = std::chrono::steady_clock::now();
        TextureHttp picture(remote(m_scripted.url(row.path)));
        EXPECT_FALSE(load(picture)) << row.path;
        EXPECT_EQ(picture.getTexture(), nullptr) << row.path;
        EXPECT_EQ(m_scripted.requests().size() > before, row.requested) << row.path;
        // 3 seconds lies between the 500 ms timeout and the 4 seconds the server holds, so a
        // client that waits for the server to let go fails here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000)) << row.path;
    }
    // No refused picture got as far as the device.
    EXPECT_EQ(m_adapter.m_loadsFromMemory, 0u);

    // Hosts off the allow-list are never asked.
    const size_t before = m_scripted.requests().size();
    ContentAccessPolicy::setAllowedHosts("cdn.example.org");
    TextureHttp offList(remote(m_scripted.url("/small.png")));
    EXPECT_FALSE(load(offList));
    EXPECT_EQ(m_scripted.requests().size(), before);

    // A cancelled picture is not fetched until the cancel is lifted.
    ContentAccessPolicy::setAllowedHosts("127.0.0.1");
    TextureHttp cancelled(remote(m_scripted.url("/small.png")));
    cancelled.cancel();
    EXPECT_FALSE(load(cancelled));
    EXPECT_EQ(m_scripted.requests().size(), before);
    // The same object can load after its failed attempt once the cancel is lifted; it need not be
    // made again.
    cancelled.clearCancel();
    EXPECT_TRUE(load(cancelled));
    EXPECT_EQ(cancelled.getTexture()->getSizeX(), 4u);
}

TEST_F(TextureFixture, RenderTargetsAndTheirManager)
{
    EXPECT_EQ(m_adapter.m_RenderTargetManager, nullptr);
    // Deleting null is a no-op and does not create the manager, which first appears when a target
    // is requested.
    m_adapter.deleteRenderTarget(nullptr);
    EXPECT_EQ(m_adapter.m_RenderTargetManager, nullptr);
    EXPECT_TRUE(m_adapter.m_targetLog.empty());

    renderTarget* first = m_adapter.getNewRenderTarget();
    RenderTargetManager* manager = m_adapter.m_RenderTargetManager;
    ASSERT_NE(manager, nullptr);
    renderTarget* second = m_adapter.getNewRenderTarget();
    renderTarget* third = m_adapter.getNewRenderTarget();
    // Later requests reuse the manager made by the first one.
    EXPECT_EQ(m_adapter.m_RenderTargetManager, manager);
    EXPECT_EQ(manager->m_numberTarget, 3u);
    // Each receives a placeholder texture of its own.
    ASSERT_NE(first->m_Texture, nullptr);
    EXPECT_NE(first->m_Texture, second->m_Texture);
    EXPECT_EQ(first->m_surface, 0u);

    // The sizes are cut to whole pixels, not rounded: 64.9 becomes 64. The area holds the origin
    // first, then width and height.
    first->create(64.9f, 32.2f);
    EXPECT_EQ(first->m_area[0], 0);
    EXPECT_EQ(first->m_area[1], 0);
    EXPECT_EQ(first->m_area[2], 64);
    EXPECT_EQ(first->m_area[3], 32);
    EXPECT_EQ(m_adapter.m_targetLog.back(), "init 64x32");

    m_adapter.deleteRenderTarget(second);
    // This target never had create() called, so its width is 0, yet the device is still asked to
    // clean it up.
    EXPECT_EQ(m_adapter.m_targetLog.back(), "cleanup 0");
    ASSERT_EQ(manager->m_numberTarget, 2u);
    ASSERT_EQ(manager->m_targetList.size(), 2u);
    // Removal keeps the order of the rest: third moves from index 2 to index 1.
    EXPECT_EQ(manager->m_targetList[0], first);
    EXPECT_EQ(manager->m_targetList[1], third);

    // What is left goes with the adapter's resources, textures given back.
    m_adapter.destroyResources();
    EXPECT_EQ(m_adapter.m_RenderTargetManager, nullptr);
    // Four entries in total: one init, the cleanup of second, and one cleanup each for first and
    // third when the adapter lets go of its resources.
    EXPECT_EQ(m_adapter.m_targetLog.size(), 4u);
}

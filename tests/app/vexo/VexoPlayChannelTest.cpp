// vexoplay's channel mode: the channel's picture written as PNG, read back by
// ImageMagick, and the same bytes from a second run.

#include "VexoPlayChannel.h"

#include "extern/Vexo/VexoWebmKit.h"
#include "platform/gx/GxTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

std::vector<unsigned char> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(VexoPlayChannel, WritesTheChannelPictureAsPngAndTwoRunsAgree)
{
    if (gxtest::run("convert-im6.q16 -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick is missing (scripts/deps installs it)";
    const std::string dir = gxtest::tempDir();
    vexoplay::ChannelOptions options;
    options.input = vexotest::webmClip("clip");
    options.atSeconds = 0.5;
    options.pngOutput = dir + "/first.png";
    const vexoplay::ChannelResult first = vexoplay::playOnChannel(options);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.width, 160u);
    EXPECT_EQ(first.height, 96u);
    options.pngOutput = dir + "/second.png";
    const vexoplay::ChannelResult second = vexoplay::playOnChannel(options);
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(readBytes(dir + "/first.png"), readBytes(dir + "/second.png"));

    ASSERT_EQ(gxtest::run("convert-im6.q16 " + dir + "/first.png -depth 8 rgba:" + dir + "/first.rgba"), 0);
    const std::vector<unsigned char> decoded = readBytes(dir + "/first.rgba");
    EXPECT_TRUE(decoded == first.rgba) << "the PNG holds the channel's texels";

    options.input = dir + "/missing.webm";
    const vexoplay::ChannelResult missing = vexoplay::playOnChannel(options);
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());
}

} // namespace

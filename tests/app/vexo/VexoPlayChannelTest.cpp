// vexoplay's channel mode: the channel's picture written as PNG, read back by
// ImageMagick, and the same bytes from a second run; the sound the player's
// consumer fed into the video source, written as WAV, against ffmpeg's decode.

#include "VexoPlayChannel.h"
#include "VexoSoundReference.h"

#include "extern/Vexo/VexoWebmKit.h"
#include "platform/gx/GxTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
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

TEST(VexoPlayChannel, WritesTheMixAsWavTwoRunsAgreeAndItIsTheClipsSound)
{
    const std::string dir = gxtest::tempDir();
    vexoplay::ChannelOptions options;
    options.input = vexotest::webmClip("stereo");
    options.atSeconds = 1.0;
    options.pngOutput = dir + "/mix_first.png";
    options.mixWavOutput = dir + "/mix_first.wav";
    const vexoplay::ChannelResult first = vexoplay::playOnChannel(options);
    ASSERT_TRUE(first.ok) << first.error;
    options.pngOutput = dir + "/mix_second.png";
    options.mixWavOutput = dir + "/mix_second.wav";
    const vexoplay::ChannelResult second = vexoplay::playOnChannel(options);
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(readBytes(dir + "/mix_first.png"), readBytes(dir + "/mix_second.png"));
    EXPECT_EQ(readBytes(dir + "/mix_first.wav"), readBytes(dir + "/mix_second.wav"));

    // One second of the mixer's 32 kHz in whole requests of 512, every one served.
    EXPECT_EQ(first.underruns, 0u);
    ASSERT_EQ(first.mix.size(), size_t(32000 / 512 * 512 * 2));
    // The WAV as ffmpeg reads it holds exactly the pulled sound.
    ASSERT_EQ(gxtest::run("ffmpeg -v error -y -i " + dir + "/mix_first.wav -f s16le " + dir + "/mix_first.s16"), 0);
    const std::vector<unsigned char> decoded = readBytes(dir + "/mix_first.s16");
    ASSERT_EQ(decoded.size(), first.mix.size() * 2);
    EXPECT_EQ(std::memcmp(decoded.data(), first.mix.data(), decoded.size()), 0);

    // From the clip's first sample on, as the linear rule makes it of
    // ffmpeg's decode; two Vorbis decoders agree within about 3 steps.
    const std::vector<float> reference = vexotest::ffmpegSound(options.input);
    const std::vector<int> left = vexotest::linearAt32k(reference, 0, 44100);
    const std::vector<int> right = vexotest::linearAt32k(reference, 1, 44100);
    ASSERT_GE(left.size(), first.mix.size() / 2);
    EXPECT_LE(vexotest::worstDifference(first.mix, first.mix.size() / 2, left, right), 4);

    // A clip whose sound the video source does not take has no mix to write.
    options.input = vexotest::webmClip("mono");
    options.atSeconds = 0.1;
    const vexoplay::ChannelResult mono = vexoplay::playOnChannel(options);
    EXPECT_FALSE(mono.ok);
    EXPECT_NE(mono.error.find("stereo"), std::string::npos) << mono.error;
}

} // namespace

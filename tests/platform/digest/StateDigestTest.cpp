#include "platform/digest/StateDigest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

TEST(StateDigestHasher, KnownValuesAndHostIndependentNumbers)
{
    // FNV-1a 64 reference values.
    digest::Hasher empty;
    EXPECT_EQ(empty.value(), 0xCBF29CE484222325ull);
    digest::Hasher a;
    a.bytes("a", 1);
    EXPECT_EQ(a.value(), 0xAF63DC4C8601EC8Cull);
    digest::Hasher foobar;
    foobar.bytes("foobar", 6);
    EXPECT_EQ(foobar.value(), 0x85944171F73967E8ull);
    // Numbers go in as little-endian bytes, floats as their bits.
    digest::Hasher number;
    number.u32v(0x04030201u);
    digest::Hasher bytes;
    const unsigned char le[] = {1, 2, 3, 4};
    bytes.bytes(le, 4);
    EXPECT_EQ(number.value(), bytes.value());
    digest::Hasher one;
    one.f32v(1.0f);
    digest::Hasher bits;
    bits.u32v(0x3F800000u);
    EXPECT_EQ(one.value(), bits.value());
}

// What the system's xxhsum prints as the XXH64 of those bytes.
std::string xxhsumOf(const std::vector<unsigned char>& bytes)
{
    const std::string file = ::testing::TempDir() + "digest_block_" + std::to_string(getpid()) + ".bin";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr)
        return "cannot write " + file;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    FILE* pipe = popen(("xxhsum -H1 '" + file + "'").c_str(), "r");
    char text[17] = {};
    const size_t got = pipe != nullptr ? std::fread(text, 1, 16, pipe) : 0;
    if (pipe != nullptr)
        pclose(pipe);
    std::remove(file.c_str());
    return std::string(text, got);
}

std::string hex(unsigned long long v)
{
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", v);
    return text;
}

TEST(StateDigestBlockHash, AgreesWithTheSystemToolAtEverySizeOfTail)
{
    for (const size_t size : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(7), size_t(8), size_t(13), size_t(31), size_t(32),
                              size_t(33), size_t(63), size_t(100), size_t(1000003)})
    {
        std::vector<unsigned char> bytes(size);
        for (size_t k = 0; k < size; ++k)
            bytes[k] = static_cast<unsigned char>(k * 131 + size + (k >> 8));
        EXPECT_EQ(hex(digest::blockHash(bytes.data(), bytes.size())), xxhsumOf(bytes)) << size;
        // The mask's byte k takes part in byte k of each group of eight.
        const unsigned long long mask = 0x00FFFFFF00F0FF0Full;
        std::vector<unsigned char> masked = bytes;
        for (size_t k = 0; k < size; ++k)
            masked[k] &= static_cast<unsigned char>(mask >> (8 * (k % 8)));
        EXPECT_EQ(hex(digest::blockHash(bytes.data(), bytes.size(), mask)), xxhsumOf(masked)) << size;
    }
}

TEST(StateDigestBlockHash, AByteChangedChangesTheFoldUnlessMaskedOut)
{
    std::vector<unsigned char> pixels(640 * 4 * 3, 200);
    const auto fold = [&](unsigned long long mask) {
        digest::Hasher h;
        h.block(pixels.data(), pixels.size(), mask);
        return h.value();
    };
    const unsigned long long opaque = 0x00FFFFFF00FFFFFFull;
    const unsigned long long before = fold(~0ull), beforeOpaque = fold(opaque);
    pixels[4 * 777 + 3] = 1;  // an alpha byte
    EXPECT_NE(fold(~0ull), before);
    EXPECT_EQ(fold(opaque), beforeOpaque);
    pixels[4 * 777 + 1] = 1;  // a colour byte
    EXPECT_NE(fold(opaque), beforeOpaque);
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer a range is checked once, not byte by byte: a read
// past the end of a block is still reported.
TEST(StateDigestHasherDeathTest, AReadPastABlockIsReported)
{
    std::vector<unsigned char> block(64, 7);
    digest::Hasher whole;
    whole.bytes(block.data(), block.size());
    digest::Hasher byByte;
    for (unsigned char b : block)
        byByte.u8v(b);
    EXPECT_EQ(whole.value(), byByte.value());
    EXPECT_DEATH(whole.bytes(block.data(), block.size() + 1), "heap-buffer-overflow");
    EXPECT_DEATH(whole.block(block.data() + 1, block.size()), "heap-buffer-overflow");
}
#endif

struct Subsystem
{
    std::vector<unsigned char> frameOutput;
    int folds = 0;

    static void fold(digest::Hasher& out, void* context)
    {
        Subsystem* self = static_cast<Subsystem*>(context);
        ++self->folds;
        out.bytes(self->frameOutput.data(), self->frameOutput.size());
    }
};

// The digest lines of a short run: a pulled stream and a pushed one; the
// pushed bytes of frame 2 can be changed.
std::vector<std::string> run(unsigned char frame2Audio)
{
    digest::reset();
    digest::enable(true);
    Subsystem video;
    const digest::StreamId frames = digest::addStream("frames", &Subsystem::fold, &video);
    const digest::StreamId audio = digest::addStream("audio");
    EXPECT_NE(frames, audio);
    std::vector<std::string> lines;
    for (unsigned char f = 1; f <= 3; ++f)
    {
        video.frameOutput = {f, u8(f * 3)};
        const unsigned char mix[] = {u8(f + 10), f == 2 ? frame2Audio : u8(0)};
        digest::feed(audio, mix, sizeof(mix));
        digest::endFrame();
        lines.push_back(digest::line(f));
    }
    digest::removeFold(frames);
    EXPECT_EQ(video.folds, 3);
    return lines;
}

// "name HASH" of a line.
std::string field(const std::string& line, const std::string& name)
{
    const size_t at = line.find(" " + name + " ");
    return at == std::string::npos ? "" : line.substr(at + 1, name.size() + 17);
}

TEST(StateDigest, SameRunsGiveSameLinesAndADifferenceNamesItsStream)
{
    const std::vector<std::string> first = run(7);
    const std::vector<std::string> second = run(7);
    EXPECT_EQ(first, second);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].rfind("digest frame 1 all ", 0), 0u) << first[0];
    EXPECT_LT(first[0].find(" frames "), first[0].find(" audio ")); // the order streams were added

    const std::vector<std::string> changed = run(8);
    EXPECT_EQ(changed[0], first[0]);
    for (size_t i = 1; i < 3; ++i)
    {
        // Cumulative: once different, different in every later line.
        EXPECT_NE(field(changed[i], "all"), field(first[i], "all"));
        EXPECT_NE(field(changed[i], "audio"), field(first[i], "audio"));
        EXPECT_EQ(field(changed[i], "frames"), field(first[i], "frames"));
        EXPECT_FALSE(field(first[i], "frames").empty());
    }
    digest::reset();
}

TEST(StateDigest, OffUntilEnabledAndAStreamWithoutFoldKeepsItsPlace)
{
    digest::reset();
    Subsystem input;
    const digest::StreamId stream = digest::addStream("input", &Subsystem::fold, &input);
    input.frameOutput = {1, 2, 3};
    const unsigned char bytes[] = {9};
    digest::feed(stream, bytes, 1);
    digest::endFrame();
    EXPECT_EQ(input.folds, 0);
    EXPECT_EQ(digest::streamHash(stream), digest::Hasher().value());

    digest::enable(true);
    digest::endFrame();
    EXPECT_EQ(input.folds, 1);
    const u64 afterOne = digest::streamHash(stream);
    EXPECT_NE(afterOne, digest::Hasher().value());
    // Without a fold it is no longer pulled; its name then gives the same
    // stream again.
    digest::removeFold(stream);
    EXPECT_EQ(digest::addStream("input"), stream);
    digest::endFrame();
    EXPECT_EQ(input.folds, 1);
    EXPECT_EQ(digest::streamHash(stream), afterOne);
    EXPECT_NE(digest::line(1).find(" input "), std::string::npos);
    digest::reset();
}

// Two live owners of one name would leave one of them out of the line: the
// second is refused, and the name appears once.
TEST(StateDigest, ANameStillFoldedIntoIsRefusedToASecondOwner)
{
    digest::reset();
    digest::enable(true);
    Subsystem picture;
    Subsystem channels;
    picture.frameOutput = {1};
    channels.frameOutput = {2};
    const digest::StreamId first = digest::addStream("video", &Subsystem::fold, &picture);
    ASSERT_NE(first, digest::INVALID_STREAM);
    EXPECT_EQ(digest::addStream("video", &Subsystem::fold, &channels), digest::INVALID_STREAM);
    EXPECT_EQ(digest::addStream("video"), digest::INVALID_STREAM) << "nor may a push-only owner take it";
    EXPECT_EQ(digest::addStream("video", &Subsystem::fold, &picture), first) << "the same owner again";
    EXPECT_EQ(digest::findStream("video"), first);
    EXPECT_EQ(digest::findStream("none"), digest::INVALID_STREAM);
    const unsigned char bytes[] = {7};
    digest::feed(digest::INVALID_STREAM, bytes, 1);
    digest::endFrame();
    EXPECT_EQ(picture.folds, 1);
    EXPECT_EQ(channels.folds, 0);
    const std::string line = digest::line(1);
    EXPECT_EQ(line.find(" video "), line.rfind(" video ")) << line;

    // Once its owner lets go, the name is free for the next one.
    digest::removeFold(first);
    EXPECT_EQ(digest::addStream("video", &Subsystem::fold, &channels), first);
    digest::endFrame();
    EXPECT_EQ(channels.folds, 1);
    digest::reset();
}

} // namespace

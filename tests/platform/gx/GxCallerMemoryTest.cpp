// Caller memory the stand-in's pixel work reads and writes: texels freed
// before the draw that samples them is drawn, and copies into buffers too
// small for them, are reported by the address sanitizer, whether the pixel
// work checks each access itself or checks each range it takes whole (the
// same source runs in both builds of the stand-in).

#include "platform/gx/GxTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
namespace
{

void drawFreedTexture()
{
    gxtest::setup2D();
    gxtest::textureOnlyStage();
    const u32 bytes = gx::getTexBufferSize(16, 16, gx::TexFmt_RGBA8, false, 0);
    u8* texels = new u8[bytes];
    std::fill(texels, texels + bytes, u8(0x7F));
    gx::TexObject tex;
    gx::initTexObject(tex, texels, bytes, 16, 16, gx::TexFmt_RGBA8, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
    gx::initTexObjectLod(tex, gx::Filter_Near, gx::Filter_Near, 0, 0, 0);
    gx::loadTexObject(tex, 0);
    delete[] texels;
    gxtest::quadTextured(0, 0, 16, 16, 0.5f, 0xFFFFFFFF);
    gx::drawDone();
}

// The buffer is `missing` bytes shorter than the size the caller claims.
void copyDisplayShort(u32 missing)
{
    gxtest::setup2D();
    gx::setDispCopySrc(0, 0, 640, 456);
    gx::setDispCopyDst(640, gx::setDispCopyYScale(1.0f));
    const u32 size = gx::getDispCopySize();
    std::unique_ptr<u8[]> xfb(new u8[size - missing]);
    gx::copyDisp(xfb.get(), size, false);
    gx::drawDone();
}

void copyTextureShort(u32 missing)
{
    gxtest::setup2D();
    gx::setTexCopySrc(0, 0, 64, 64);
    gx::setTexCopyDst(64, 64, gx::CopyFmt_RGBA8, false);
    const u32 size = gx::getTexCopySize();
    std::unique_ptr<u8[]> texels(new u8[size - missing]);
    gx::copyTex(texels.get(), size, false);
    gx::drawDone();
}

TEST(GxCallerMemoryDeathTest, FreedTexelsAndShortCopyDestinationsAreReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const u32 threads : {1u, 4u})
    {
        gx::setDrawThreads(threads);
        EXPECT_DEATH(drawFreedTexture(), "heap-use-after-free") << threads;
        // A vector store across the buffer's end is an "unknown-crash".
        EXPECT_DEATH(copyDisplayShort(2), "AddressSanitizer: (heap-buffer-overflow|unknown-crash)") << threads;
        EXPECT_DEATH(copyTextureShort(64), "AddressSanitizer: (heap-buffer-overflow|unknown-crash)") << threads;
    }
    gx::setDrawThreads(1);
    // Whole buffers pass.
    copyDisplayShort(0);
    copyTextureShort(0);
}

} // namespace
#endif

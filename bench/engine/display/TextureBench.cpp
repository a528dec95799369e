// The console's texture paths measured against the copy they cannot beat: a
// 512 x 512 cooked RGBA8 texture loaded from its file (read, checks, copy into
// texel memory, texture objects) against a memcpy of the file's bytes, and
// the tiling of a decoded 640 x 480 picture against a memcpy of its pixels.
// Both ratios print.

#include "TexCook.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "core/file/FileServer.h"
#include "core/file/URI.h"
#include "core/misc/Platform.h"
#include "core/strings/String8.h"
#include "engine/display/Texture.h"
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/GFXAdapter_WII/TileForWii.h"
#include "platform/gx/gx.h"
#include "common/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{
using namespace QAN;

// Written by BM_MemcpyCookedFile and read by BM_LoadCooked512. Zero means the copy has not run,
// for instance when a filter left it out, and the ratio is then skipped instead of dividing by
// zero.
double s_cookedCopySeconds = 0.0;
double s_pictureCopySeconds = 0.0;
size_t s_cookedBytes = 0;

// Builds the picture from a fixed formula and cooks it with default options, so the copy and the
// load work on the same bytes without passing a buffer between them.
std::vector<u8> cooked512()
{
    QANTools::TexCookPicture picture;
    picture.width = picture.height = 512;
    picture.rgba.resize(512u * 512u * 4u);
    // A row is 2048 bytes, so i >> 11 is the row number. 2048 * 31 is a multiple of 256, so
    // without that term all rows would be alike; with it byte 0 of row 1 is 1 where byte 0 of row
    // 0 is 0.
    for (size_t i = 0; i < picture.rgba.size(); ++i)
        picture.rgba[i] = u8(i * 31 + (i >> 11));
    std::vector<u8> out;
    std::string error;
    QANTools::cookTexture(picture, QANTools::TexCookOptions{}, out, error);
    return out;
}

void BM_MemcpyCookedFile(benchmark::State& state)
{
    const std::vector<u8> file = cooked512();
    s_cookedBytes = file.size();
    std::vector<u8> copy(file.size());
    s_cookedCopySeconds = qkbench::timed(state, [&] {
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::DoNotOptimize(copy.data());
    });
}
// Registered ahead of the load because benchmarks run in registration order by default, and the
// load needs this one's time for its ratio.
BENCHMARK(BM_MemcpyCookedFile);

void BM_LoadCooked512(benchmark::State& state)
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "qk_texture_bench";
    std::filesystem::create_directories(root);
    FileServer server;
    server.setDataRoot(String8((root.string() + "/").c_str()));
    server.rebuildCookDepot(Platform::current());
    FileManager_QAN_WII files;
    // The server is asked where the cooked form of bench.tga belongs, after its root and depot are
    // set. The texture below is made with the same path and flag, so the load looks for the file
    // written here.
    const std::filesystem::path cooked = root / server.getCookedName(Path("bench.tga"), 1).toString8().cStr();
    std::filesystem::create_directories(cooked.parent_path());
    {
        const std::vector<u8> file = cooked512();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the load opens the file.
        std::ofstream(cooked, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));
    }
    gx::init();
    GFXAdapter_WII adapter;
    Texture texture(URI(Path("bench.tga"), 1));
    // Each round also cleans the texture up, so releasing it is part of the measured time and the
    // next round starts from an unloaded texture.
    const double seconds = qkbench::timed(state, [&] {
        adapter.loadTexture(&texture, texture.getPath());
        adapter.cleanupTexture(&texture);
    });
    std::filesystem::remove_all(root);
    if (s_cookedCopySeconds > 0.0)
    {
        state.counters["ratio"] = seconds / s_cookedCopySeconds;
        std::printf("cooked 512 x 512 load (%zu bytes) / memcpy: %.2f\n", s_cookedBytes, seconds / s_cookedCopySeconds);
    }
}
BENCHMARK(BM_LoadCooked512);

void BM_MemcpyPicture640x480(benchmark::State& state)
{
    std::vector<u8> picture(640u * 480u * 4u, 7), copy(picture.size());
    s_pictureCopySeconds = qkbench::timed(state, [&] {
        std::memcpy(copy.data(), picture.data(), picture.size());
        benchmark::DoNotOptimize(copy.data());
    });
}
BENCHMARK(BM_MemcpyPicture640x480);

void BM_TilePicture640x480(benchmark::State& state)
{
    std::vector<u8> picture(640u * 480u * 4u);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = u8(i);
    // Sized by the tiling library for 32 bits a texel, and allocated outside the timed body so
    // that only the tiling is measured.
    std::vector<u8> tiled(GDK_buffer_TiledSize(640, 480, 32));
    const double seconds = qkbench::timed(state, [&] {
        GDK_buffer_TileForWii(tiled.data(), u32(tiled.size()), picture.data(), u32(picture.size()), 640, 480, 32,
                              true);
        benchmark::DoNotOptimize(tiled.data());
    });
    if (s_pictureCopySeconds > 0.0)
    {
        state.counters["ratio"] = seconds / s_pictureCopySeconds;
        std::printf("tiling 640 x 480 RGBA / memcpy: %.2f\n", seconds / s_pictureCopySeconds);
    }
}
BENCHMARK(BM_TilePicture640x480);
} // namespace

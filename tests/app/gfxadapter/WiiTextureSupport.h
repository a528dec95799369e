#pragma once

// Shared set-up of the console back end's texture, material and quad tests:
// a data root with the resource classes, the back end over the graphics
// stand-in, and cooked texture files written by the texture cooker.

#include "TexCook.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "core/file/FileServer.h"
#include "core/file/URI.h"
#include "core/misc/Platform.h"
#include "core/strings/String8.h"
#include "engine/display/Texture.h"
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "platform/gx/GxTestSupport.h"
#include "platform/gx/gx.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace WiiTextureTest
{

// A fresh directory under the system's temporary one, removed with the object.
class DataDirectory
{
public:
    DataDirectory()
    {
        char pattern[] = "/tmp/qk_wii_texture_XXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made ? made : "/tmp";
    }
    ~DataDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    DataDirectory(const DataDirectory&) = delete;
    DataDirectory& operator=(const DataDirectory&) = delete;
    const std::string& path() const { return m_path; }
    void write(const std::string& relative, const std::vector<u8>& bytes) const
    {
        const std::filesystem::path file = std::filesystem::path(m_path) / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }

private:
    std::string m_path;
};

class WiiFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server.setDataRoot(QAN::String8((m_data.path() + "/").c_str()));
        m_server.rebuildCookDepot(QAN::Platform::current());
        gx::init();
        m_adapter = std::make_unique<QAN::GFXAdapter_WII>();
        m_adapter->setResolution(640, 456);
    }
    void TearDown() override
    {
        for (auto& texture : m_textures)
            m_adapter->cleanupTexture(texture.get());
        m_textures.clear();
        m_adapter.reset();
    }

    // Writes `bytes` as the cooked file of the data path `name`.
    void writeCooked(const char* name, const std::vector<u8>& bytes)
    {
        const QAN::Path cooked = m_server.getCookedName(QAN::Path(name), 1);
        m_data.write(cooked.toString8().cStr(), bytes);
    }
    // A texture of the data path, freed with the fixture.
    QAN::Texture* newTexture(const char* name)
    {
        m_textures.push_back(std::make_unique<QAN::Texture>(QAN::URI(QAN::Path(name), 1)));
        return m_textures.back().get();
    }
    QAN::Texture* load(const char* name, const std::vector<u8>& cooked)
    {
        writeCooked(name, cooked);
        QAN::Texture* texture = newTexture(name);
        EXPECT_EQ(m_adapter->loadTexture(texture, texture->getPath()), 1) << name;
        return texture;
    }

    DataDirectory m_data;
    QAN::FileServer m_server;
    QAN::FileManager_QAN_WII m_files;
    std::unique_ptr<QAN::GFXAdapter_WII> m_adapter;
    std::vector<std::unique_ptr<QAN::Texture>> m_textures;
};

// A w x h picture with smooth colour and alpha ramps.
inline QANTools::TexCookPicture rampPicture(u32 w, u32 h)
{
    QANTools::TexCookPicture p;
    p.width = w;
    p.height = h;
    p.rgba.resize(size_t(w) * h * 4);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
        {
            u8* px = &p.rgba[(size_t(y) * w + x) * 4];
            px[0] = u8(x * 255 / (w > 1 ? w - 1 : 1));
            px[1] = u8(y * 255 / (h > 1 ? h - 1 : 1));
            px[2] = u8(255 - px[0] / 2);
            px[3] = u8((x + y) * 255 / (w + h > 2 ? w + h - 2 : 1));
        }
    return p;
}

inline std::vector<u8> cooked(const QANTools::TexCookPicture& picture, const QANTools::TexCookOptions& options)
{
    std::vector<u8> out;
    std::string error;
    EXPECT_TRUE(QANTools::cookTexture(picture, options, out, error)) << error;
    return out;
}

// Writes the EFB as `workDir`/`name` and compares it byte for byte with
// `goldenDir`/`name`; with QK_WII_UPDATE_GOLDEN=1 it becomes the reference.
inline void expectEfbMatchesGolden(const std::string& goldenDir, const std::string& workDir, const char* name)
{
    const std::string drawn = workDir + "/" + name;
    ASSERT_TRUE(gx::writeEfbPng(drawn.c_str()));
    gxtest::expectPngMatchesGolden(goldenDir + "/" + name, drawn);
}

} // namespace WiiTextureTest

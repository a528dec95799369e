/*
 * Plays the device for texture and render-target tests by giving out made-up handles and noting
 * what is asked of it. Loading a picture from memory goes through createTexture, so it shows up in
 * m_created as well. Since cleanup notes the same handles, comparing m_cleaned with m_created
 * shows what was given back and in which order.
 */
#pragma once

#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/RenderTarget.h"
#include "engine/display/Texture.h"

#include <string>
#include <vector>

namespace DisplayTest
{

// A device that hands out fake texel memory and records what the texture and
// render-target code asks of it.
class TextureGFXAdapter : public QAN::GFXAdapter
{
public:
    const char* getRenderName() override { return "textures"; }

    void createTexture(QAN::Texture* texture, u32 width, u32 height, u32, QAN::TexturePixFormat format, u32,
                       int) override
    {
        // The handle is an address inside m_memory, never read as texels. The first 16 are
        // distinct; the 17th repeats the first.
        m_created.push_back(&m_memory[m_created.size() % 16]);
        texture->m_adapterimplementationData = m_created.back();
        texture->m_pixFormat = format;
        texture->setSize(width, height);
    }
    // Records the handle but leaves it in the texture; clearing it is up to the caller.
    void cleanupTexture(QAN::Texture* texture) override { m_cleaned.push_back(texture->m_adapterimplementationData); }
    void setTextureSize(QAN::Texture* texture, const QAN::Size& size) override
    {
        texture->setSize(size.d_width, size.d_height);
    }
    void loadFromMemory(const void* pixels, const QAN::Size& size, QAN::Texture* texture, QAN::TexturePixFormat format,
                        u32, int, u32) override
    {
        createTexture(texture, size.d_width, size.d_height, 1, format, 0, 0);
        // Formats other than PF_RGB count as four bytes per pixel.
        const u32 bytes = format == QAN::TexturePixFormat::PF_RGB ? 3 : 4;
        const auto* first = static_cast<const u8*>(pixels);
        // Copies one pixel, so a test can check the colour after the source memory is gone.
        m_firstPixel.assign(first, first + bytes);
        ++m_loadsFromMemory;
    }
    void initialiseRenderTarget(QAN::renderTarget* target) override
    {
        m_targetLog.push_back("init " + std::to_string(target->getWidth()) + "x" + std::to_string(target->getHeight()));
    }
    void cleanupRenderTarget(QAN::renderTarget* target) override
    {
        m_targetLog.push_back("cleanup " + std::to_string(target->getWidth()));
    }

    char m_memory[16] = {};
    std::vector<void*> m_created;
    std::vector<void*> m_cleaned;
    std::vector<u8> m_firstPixel;
    u32 m_loadsFromMemory = 0;
    std::vector<std::string> m_targetLog;
};

} // namespace DisplayTest

// A 200-glyph text run rebuilt from its font, plain and through a chain of
// two animated effects, reported against a memcpy of the same vertex bytes
// ("x_memcpy": how many copies of its output one rebuild costs).

#include "common/BenchTiming.h"

#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/FontEffect.h"
#include "engine/display/FontEffectList_Template.h"
#include "engine/display/FontTemplate.h"
#include "engine/display/FontText.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// A device whose static buffers are host memory, given back on release.
class FontBenchAdapter : public GFXAdapter
{
public:
    const char* getRenderName() override { return "bench"; }
    void createVertexBuffer(QAN_VertexBuffer* vb) override
    {
        u8* block = new u8[vb->m_size ? vb->m_size : 1];
        m_blocks[block].reset(block);
        vb->mp_VertexBuffer = block;
    }
    void releaseVertexBuffer(QAN_VertexBuffer* vb) override
    {
        m_blocks.erase(static_cast<u8*>(vb->mp_VertexBuffer));
        vb->mp_VertexBuffer = nullptr;
    }
    void LockVertexBuffer(QAN_VertexBuffer* vb, void** data, u32 offset, u32, u32) override
    {
        *data = static_cast<u8*>(vb->mp_VertexBuffer) + offset;
    }
    std::map<u8*, std::unique_ptr<u8[]>> m_blocks;
};

// The printable ASCII range on one 256 x 256 page, 12 x 20 cells.
FontTemplate makeFont()
{
    FontTemplate font;
    font.m_common.m_lineHeight = 24;
    font.m_common.m_base = 19;
    font.m_common.m_scaleW = font.m_common.m_scaleH = 256;
    font.m_pages.resize(1);
    for (int c = 32; c < 127; ++c)
    {
        FontTemplate::Char glyph;
        glyph.m_id = c;
        glyph.m_x = ((c - 32) % 20) * 12;
        glyph.m_y = ((c - 32) / 20) * 22;
        glyph.m_width = 10;
        glyph.m_height = 20;
        glyph.m_offsetY = 2;
        glyph.m_advanceX = 11;
        font.m_chars.push_back(glyph);
    }
    font.buildCharsDesc();
    return font;
}

void rebuild(benchmark::State& state, bool withEffects)
{
    FontBenchAdapter gfx;
    const FontTemplate font = makeFont();
    std::string text;
    for (int i = 0; text.size() < 200; ++i)
        text += char(33 + (i * 7) % 94);
    FontEffect_Template bounce, wobble;
    bounce.m_type = FontEffect_Template::shiftY;
    bounce.m_max = 3.0f;
    wobble.m_type = FontEffect_Template::rotate;
    wobble.m_value = 0.2f;
    FontEffect effects[2];
    effects[0].m_params = &bounce;
    effects[1].m_params = &wobble;
    FontEffectChain chain[2];
    chain[0] = {&effects[0], &chain[1]};
    chain[1] = {&effects[1], nullptr};
    for (FontEffect& e : effects)
    {
        e.m_active = true;
        e.update(0.0f);
    }

    FontText run;
    run.setFontTemplate(font);
    run.setText(String8(text.c_str()));
    const double seconds = qkbench::timed(state, [&]() {
        run.m_bIsDirty = 1;
        if (withEffects)
        {
            for (FontEffect& e : effects)
                e.update(1.0f / 60.0f);
            run.setEffectChain(&chain[0]);
        }
        run.computeMeshByPage();
        benchmark::DoNotOptimize(run.m_meshByPage[0].m_vtxBuffer);
        // Buffers freed by the rebuild go back at the end of a frame.
        gfx.cleanBufferEndOfFrame();
    });
    const std::vector<unsigned char> bytes(200 * 6 * 24, 0x5A);
    const double copy = qkbench::memcpyNanoseconds(bytes) * 1e-9;
    state.counters["x_memcpy"] = copy > 0.0 ? seconds / copy : 0.0;
    state.counters["glyphs"] = double(run.getGlyphCount(0));
}

void BM_FontTextRebuild200(benchmark::State& state)
{
    rebuild(state, false);
}
void BM_FontTextRebuild200TwoEffects(benchmark::State& state)
{
    rebuild(state, true);
}

} // namespace

BENCHMARK(BM_FontTextRebuild200);
BENCHMARK(BM_FontTextRebuild200TwoEffects);

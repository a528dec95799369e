// A 1.5 KB paragraph with markup laid out by a text area from scratch
// (parse, block sizes, lines, alignment, runs and their placement), reported
// against a greedy word wrap over the same glyph widths ("x_greedy": how
// many such wraps one layout costs) and as a share of a 16.67 ms frame.

#include "common/BenchTiming.h"

#include "core/strings/String8.h"
#include "engine/display/FontTemplate.h"
#include "engine/display/FontTextArea.h"

#include <string>
#include <vector>

namespace
{

using namespace QAN;

FontTemplate makeAreaBenchFont()
{
    FontTemplate font;
    font.m_common.m_lineHeight = 24;
    font.m_common.m_scaleW = font.m_common.m_scaleH = 256;
    font.m_pages.resize(1);
    for (int c = 32; c < 127; ++c)
    {
        FontTemplate::Char glyph;
        glyph.m_id = c;
        glyph.m_width = 10;
        glyph.m_height = 20;
        glyph.m_advanceX = 8 + c % 5;
        font.m_chars.push_back(glyph);
    }
    font.buildCharsDesc();
    return font;
}

std::string paragraph()
{
    static const char* const pieces[] = {
        "Dance ",         "with ",       "[C:FFFF4040]all[C:] ", "your ",   "friends, ", "[s:1.5]move[S:] ",
        "to ",            "the ",        "beat ",              "and ",    "score ",    "[m:2]points ",
        "when ",          "you ",        "hit ",               "every ",  "step ! ",   "Ready ? ",
        "[C:FF40C0FF]Go[C:]\n",
    };
    std::string text;
    for (int i = 0; text.size() < 1500; ++i)
        text += pieces[i % (sizeof pieces / sizeof pieces[0])];
    return text;
}

// The plain reference: words split at spaces, wrapped greedily at the
// width by their summed glyph advances.
int greedyWrap(const FontTemplate& font, const std::string& text, f32 width, f32 scale)
{
    int lines = 1;
    f32 x = 0.0f;
    f32 word = 0.0f;
    for (char c : text)
    {
        if (const FontTemplate::Char* glyph = font.getCharDesc(int(u8(c))))
            word += scale * f32(glyph->m_advanceX);
        if (c == ' ' || c == '\n')
        {
            if (x > 0.0f && x + word > width)
                ++lines, x = 0.0f;
            x += word;
            word = 0.0f;
            if (c == '\n')
                ++lines, x = 0.0f;
        }
    }
    return lines;
}

void BM_FontTextAreaLayout1500(benchmark::State& state)
{
    const FontTemplate font = makeAreaBenchFont();
    const std::string text = paragraph();
    const String8 text8(text.c_str());
    FontTextArea area;
    area.setFont(&font);
    area.setSize(24.0f);
    area.setArea(Vec2d(600.0f, -1.0f));
    area.setHAlignment(FONT_ALIGN_CENTER);
    area.setIs2D(true);
    const double seconds = qkbench::timed(state, [&]() {
        // From scratch: a new parse of the whole text every time.
        area.setText(String8(), false);
        area.setText(text8, false);
        area.Update(0.0f);
        benchmark::DoNotOptimize(area.getFontTextCount());
    });
    int lines = 0;
    const double greedy = qkbench::secondsOf([&]() {
                              for (int i = 0; i < 1000; ++i)
                              {
                                  lines = greedyWrap(font, text, 600.0f, 1.0f);
                                  benchmark::DoNotOptimize(lines);
                              }
                          }) /
                          1000.0;
    state.counters["x_greedy"] = greedy > 0.0 ? seconds / greedy : 0.0;
    state.counters["frame_share"] = seconds / (1.0 / 60.0);
    state.counters["bytes"] = double(text.size());
    state.counters["lines"] = double(area.m_linesCount);
    state.counters["runs"] = double(area.getFontTextCount());
}

} // namespace

BENCHMARK(BM_FontTextAreaLayout1500);

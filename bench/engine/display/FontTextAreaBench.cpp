// A 1.5 KB paragraph with markup laid out by a text area from scratch
// (parse, block sizes, lines, alignment, runs and their placement), reported
// against a greedy word wrap over the same glyph widths ("x_greedy": how
// many such wraps one layout costs) and as a share of a 16.67 ms frame; and
// one frame of 100 text boxes, clean or all changing their text, as a share
// of the frame.

#include "common/BenchFont.h"
#include "common/BenchTiming.h"

#include "core/object/ObjectRef.h"
#include "core/strings/String8.h"
#include "engine/display/FontTemplate.h"
#include "engine/display/FontTextArea.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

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
    const FontTemplate font = qkbench::makeBenchFont();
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

// One frame of 100 text boxes, each a short line in its own area: the
// per-frame update (effects, scroll, staged layout) and the drawing hand-off,
// with every text unchanged (arg 0: only the clean path runs) or every text
// changed since the last frame (arg 1: each box parses and lays out again).
void BM_TextBoxesFrame100(benchmark::State& state)
{
    const FontTemplate font = qkbench::makeBenchFont();
    const bool changing = state.range(0) != 0;
    std::vector<FontTextArea> boxes(100);
    for (u32 i = 0; i < boxes.size(); ++i)
    {
        FontTextArea& box = boxes[i];
        box.setFont(&font);
        box.setSize(24.0f);
        box.setPosition(Vec3d(f32(i % 10) * 64.0f, f32(i / 10) * 48.0f, 0.0f));
        box.setText(String8("Score [C:FFFFC040]00000[C:]"), false);
        box.Update(0.0f);
    }
    const vector<View*> views;
    u32 frame = 0;
    char text[64];
    const double seconds = qkbench::timed(state, [&]() {
        ++frame;
        for (u32 i = 0; i < boxes.size(); ++i)
        {
            FontTextArea& box = boxes[i];
            if (changing)
            {
                std::snprintf(text, sizeof text, "Score [C:FFFFC040]%05u[C:]", (frame * 7 + i) % 100000u);
                box.setText(String8(text), false);
            }
            box.Update(1.0f / 60.0f);
            box.Draw(views, ObjectRef());
        }
        benchmark::DoNotOptimize(boxes.back().getFontTextCount());
    });
    state.counters["frame_share"] = seconds / (1.0 / 60.0);
}

} // namespace

BENCHMARK(BM_FontTextAreaLayout1500);
BENCHMARK(BM_TextBoxesFrame100)->Arg(0)->Arg(1);

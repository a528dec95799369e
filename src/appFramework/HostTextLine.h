#pragma once

#include "core/Types.h"
#include "core/file/Path.h"
#include "engine/display/FontEffect.h"
#include "engine/display/FontTextArea.h"

#include <string>

namespace QAN
{

class FontTemplate;

// The host's text demo (--text): a text in the default font, shadowed,
// laid out by a text area (markup, wrapping to the screen's width) and
// drawn over every frame, its last line near the bottom of the screen;
// optionally playing a font-effect preset of the text manager on all of it
// (--text-effect), or shown as typed with its markup (--text-plain).
class HostTextLine
{
public:
    static constexpr const char* FONT_PATH = "enginedata/fonts/default.fnt";

    HostTextLine() = default;
    ~HostTextLine();
    HostTextLine(const HostTextLine&) = delete;
    HostTextLine& operator=(const HostTextLine&) = delete;

    // Asks for the font; false (logged) when it cannot be had or the preset
    // is unknown.
    bool start(const std::string& text, const std::string& effect, bool plain = false);
    // Adds the line to the main views' 2D layers for this frame.
    void draw();

private:
    const FontTemplate* m_font = nullptr;
    Path m_fontPath;
    FontTextArea m_text;
    FontEffect m_effect;
    FontEffectChain m_chain;
};

} // namespace QAN

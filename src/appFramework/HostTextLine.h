#pragma once

#include "core/Types.h"
#include "core/file/Path.h"
#include "engine/display/FontEffect.h"
#include "engine/display/FontText.h"

#include <string>

namespace QAN
{

class FontTemplate;

// The host's text demo (--text): one line in the default font, shadowed,
// drawn over every frame near the bottom of the screen, optionally playing
// a font-effect preset of the text manager (--text-effect).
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
    bool start(const std::string& text, const std::string& effect);
    // Adds the line to the main views' 2D layers for this frame.
    void draw();

private:
    const FontTemplate* m_font = nullptr;
    Path m_fontPath;
    FontText m_text;
    FontEffect m_effect;
    FontEffectChain m_chain;
};

} // namespace QAN

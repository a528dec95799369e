#pragma once

// Cooked bitmap fonts and font-effect preset lists: glyphs of a font file
// rendered by FreeType into pages cooked as IA8 textures (coverage in
// alpha), hand-written font descriptions and preset lists, and the
// templates written with the engine's serializer in the binary or the
// load-in-place form.

#include "core/Types.h"

#include <string>
#include <vector>

namespace QAN
{
class FontTemplate;
class FontEffectList_Template;
class TemplateObj;
} // namespace QAN

namespace QANTools
{

struct FontRenderOptions
{
    std::string fontFile;
    u32 pixelSize = 24;
    // Side of a square page, in texels.
    u32 pageSize = 256;
    // Code points to render, in order; those the face lacks are skipped.
    std::vector<u32> codes;
    // Page textures are named <pageName>_<n>.tga, without a directory, so
    // they are found beside the font.
    std::string pageName = "font";
    u32 outline = 0;
};

// Latin-1: 0x20..0x7E and 0xA0..0xFF.
std::vector<u32> latin1Codes();

// Renders the glyphs into the template and one IA8 page texture each
// (cooked bytes); false with a reason when the face cannot be read or a
// glyph does not fit a page.
bool renderFont(const FontRenderOptions& options, QAN::FontTemplate& font, std::vector<std::vector<u8>>& pages,
                std::string& error);

// A hand-written font description, one block a line ('#' starts a comment):
//   info face=<name> size=<n> outline=<n>
//   common lineHeight=<n> base=<n> scaleW=<n> scaleH=<n>
//   page id=<n> file=<path>
//   char id=<n> x= y= width= height= xoffset= yoffset= xadvance= page= [chnl=]
// Nothing is checked: test fixtures describe broken fonts too.
bool parseFontDescription(const std::string& text, QAN::FontTemplate& font, std::string& error);

// A preset list, one preset a line:
//   effect <name> type=<shiftY|scale|rotate|zoomAlpha|clampY|fade|n> [field=value ...]
// with the fields fadeInStart fadeInEnd fadeOutStart fadeOutEnd speedMin
// speedMax static staticSeed min max limit value alphaLeft alphaMidLeft
// lengthLeft alphaRight alphaMidRight lengthRight.
bool parseEffectList(const std::string& text, QAN::FontEffectList_Template& list, std::string& error);

// The whole cooked file of a template (binary or load-in-place form).
bool writeCookedTemplate(QAN::TemplateObj& t, bool loadInPlace, std::vector<u8>& out);

// A solid white square of IA8 texels, cooked.
bool cookWhiteTexture(u32 side, std::vector<u8>& out, std::string& error);

// Readable lines of a cooked font or preset list in the form given; false
// when it does not read.
bool dumpFont(const std::vector<u8>& cooked, bool loadInPlace, std::string& out);
bool dumpEffectList(const std::vector<u8>& cooked, bool loadInPlace, std::string& out);

} // namespace QANTools

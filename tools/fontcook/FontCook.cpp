/*
 * Builds font templates and effect lists from three sources: a font file rendered glyph by glyph,
 * hand-written text, or cooked bytes read back for a dump. Rendering packs glyphs left to right in
 * rows on a working page, and cooks that page when the next glyph no longer fits or the glyphs run
 * out. Both parsers go line by line through the same key=value splitter and stop at the first bad
 * line with its number. Both dumps read through one checked loader and release the template
 * themselves. The parsers append to what they are given, while rendering first empties the font's
 * pages and characters.
 */
#include "FontCook.h"

#include "TexCook.h"
#include "core/strings/StringID.h"
#include "engine/display/FontEffectList_Template.h"
#include "engine/display/FontTemplate.h"
#include "engine/resources/TemplateDatabase.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

namespace QANTools
{

namespace
{
// "key=value" words of one line after its first word.
std::map<std::string, std::string> keyValues(std::istringstream& words, std::vector<std::string>* bare = nullptr)
{
    // A map keeps one value per key, so the last of two equal keys on a line wins, and the order
    // in which keys were written is lost.
    std::map<std::string, std::string> values;
    std::string word;
    while (words >> word)
    {
        const size_t eq = word.find('=');
        if (eq == std::string::npos)
        {
            // A word without '=' is kept only when the caller passes a list for it; otherwise it
            // is dropped without an error.
            if (bare)
                bare->push_back(word);
            continue;
        }
        // Only the first '=' splits the word, so "file=a=b" gives the key "file" and the value
        // "a=b".
        std::string value = word.substr(eq + 1);
        // The size test keeps a lone quote character from counting as both the opening and the
        // closing one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        values[word.substr(0, eq)] = value;
    }
    return values;
}

// An absent key counts as success and leaves `out` as it was, so callers get the template's
// present value as the default. False means the value has characters after the number, as in
// "12px".
bool intOf(const std::map<std::string, std::string>& values, const char* key, int& out)
{
    auto found = values.find(key);
    if (found == values.end())
        return true;
    char* end = nullptr;
    // Base 0 takes the base from the prefix: "0x20" reads as 32, and a leading zero means octal,
    // so "010" reads as 8.
    const long v = std::strtol(found->second.c_str(), &end, 0);
    if (!end || *end)
        return false;
    out = int(v);
    return true;
}

// Owns the FreeType handles, so that every early return of the renderer releases them. It must not
// be copied, since two copies would release the same handles.
struct FreeTypeLibrary
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeLibrary()
    {
        // The face goes first because it belongs to the library, and FT_Done_FreeType would
        // already destroy it. Null handles are skipped, which covers a start-up that failed
        // halfway.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// Appends a texture picture as one cooked IA8 page.
bool cookPage(const TexCookPicture& picture, std::vector<std::vector<u8>>& pages, std::string& error)
{
    TexCookOptions options;
    options.format = TexCookFormat::IA8;
    std::vector<u8> cooked;
    if (!cookTexture(picture, options, cooked, error))
        return false;
    pages.push_back(std::move(cooked));
    return true;
}

// A transparent white RGBA page, 4 bytes a texel: a side of 256 takes 262144 bytes. Keeping the
// colour white under zero alpha stops filtering at glyph edges from mixing in a dark fringe.
TexCookPicture blankPage(u32 side)
{
    TexCookPicture page;
    page.width = page.height = side;
    // White everywhere; the glyph coverage goes into alpha.
    page.rgba.assign(size_t(side) * side * 4, 0);
    for (size_t i = 0; i < page.rgba.size(); i += 4)
        page.rgba[i] = page.rgba[i + 1] = page.rgba[i + 2] = 255;
    return page;
}
} // namespace

std::vector<u32> latin1Codes()
{
    // The control codes 0x7F to 0x9F between the two ranges are left out, which gives 95 + 96 =
    // 191 codes.
    std::vector<u32> codes;
    for (u32 c = 0x20; c <= 0x7E; ++c)
        codes.push_back(c);
    for (u32 c = 0xA0; c <= 0xFF; ++c)
        codes.push_back(c);
    return codes;
}

// On failure the font and `pages` may already hold part of the result, for instance when an
// oversized glyph turns up after a page was finished, so the caller must discard both.
bool renderFont(const FontRenderOptions& options, QAN::FontTemplate& font, std::vector<std::vector<u8>>& pages,
                std::string& error)
{
    pages.clear();
    FreeTypeLibrary ft;
    // The `||` order matters: a face is opened only once the library exists. The returns below use
    // the comma operator, which stores the message in `error` and then yields false.
    if (FT_Init_FreeType(&ft.library) || FT_New_Face(ft.library, options.fontFile.c_str(), 0, &ft.face))
        return error = "cannot read the font file " + options.fontFile, false;
    // A width of 0 tells FreeType to use the same value as the height.
    if (FT_Set_Pixel_Sizes(ft.face, 0, options.pixelSize))
        return error = "the face has no such size", false;
    const FT_Size_Metrics& metrics = ft.face->size->metrics;
    // FreeType metrics are in 1/64 pixel. Adding 63 before the shift rounds up, so 1100 (17.19
    // pixels) becomes 18 and no part of a pixel row is lost. The line height below is rounded the
    // same way.
    const int ascender = int((metrics.ascender + 63) >> 6);
    font.m_info.m_face = QAN::String8(ft.face->family_name ? ft.face->family_name : "");
    font.m_info.m_size = int(options.pixelSize);
    font.m_info.m_charset = QAN::String8("latin1");
    font.m_info.m_unicode = 1;
    font.m_info.m_smooth = 1;
    font.m_info.m_antiAlias = 1;
    font.m_info.m_paddingLeft = font.m_info.m_paddingRight = font.m_info.m_paddingTop = font.m_info.m_paddingBottom = 0;
    font.m_info.m_spacingLeft = font.m_info.m_spacingTop = 1;
    font.m_info.m_outline = options.outline;
    font.m_common.m_lineHeight = int((metrics.height + 63) >> 6);
    font.m_common.m_base = ascender;
    font.m_common.m_scaleW = font.m_common.m_scaleH = int(options.pageSize);
    font.m_pages.clear();
    font.m_chars.clear();

    const u32 side = options.pageSize;
    TexCookPicture page = blankPage(side);
    // The pen starts at 1 and moves one texel past each glyph, leaving an empty texel around every
    // glyph so that neighbours do not bleed into each other when filtered.
    u32 penX = 1, penY = 1, rowHeight = 0;
    // Closes the working page: records its entry, cooks its pixels, then starts a blank page with
    // the pen back at the corner. Entry n of the font and element n of `pages` describe the same
    // page.
    const auto finishPage = [&]() -> bool {
        QAN::FontTemplate::Page entry;
        // The id and the name both use the page count before the push, so the first page gets 0 in
        // both.
        entry.m_id = int(font.m_pages.size());
        const std::string name = options.pageName + "_" + std::to_string(font.m_pages.size()) + ".tga";
        entry.m_texture = QAN::Path(name.c_str());
        font.m_pages.push_back(entry);
        if (!cookPage(page, pages, error))
            return false;
        page = blankPage(side);
        penX = penY = 1;
        rowHeight = 0;
        return true;
    };
    for (u32 code : options.codes)
    {
        const FT_UInt index = FT_Get_Char_Index(ft.face, code);
        // Index 0 is the face's missing-glyph shape, so such a code is skipped instead of drawn as
        // a box. A glyph that fails to load is skipped too.
        if (index == 0 || FT_Load_Glyph(ft.face, index, FT_LOAD_RENDER))
            continue;
        // The slot belongs to the face and is overwritten by the next load, so everything needed
        // from it is copied within this pass.
        const FT_GlyphSlot slot = ft.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const u32 w = bitmap.width, h = bitmap.rows;
        // The 2 is the empty border on both sides: a 256 page takes glyphs up to 254 texels. This
        // check also guarantees that a glyph fits once a new page has been started.
        if (w + 2 > side || h + 2 > side)
            return error = "a glyph is larger than a page", false;
        // With a side of 256, a pen at 250 and a width of 10, 261 exceeds 256 and the glyph opens
        // a new row, placed below the tallest glyph of the current one.
        if (penX + w + 1 > side)
        {
            penX = 1;
            penY += rowHeight + 1;
            rowHeight = 0;
        }
        // Tested after the row wrap, because the wrap moves penY down and may itself push the
        // glyph off the page.
        if (penY + h + 1 > side)
            if (!finishPage())
                return false;
        // Only the alpha byte is written. On a 256 page with the pen at (1, 1), the first texel
        // lands at (1 * 256 + 1) * 4 + 3 = 1031. Source rows are stepped by the pitch, which may
        // be wider than the glyph. A space has no rows and copies nothing, yet still gets its
        // entry and advance below.
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x)
                page.rgba[(size_t(penY + y) * side + penX + x) * 4 + 3] =
                        bitmap.buffer[size_t(y) * size_t(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch) + x];
        QAN::FontTemplate::Char glyph;
        glyph.m_id = int(code);
        glyph.m_x = int(penX);
        glyph.m_y = int(penY);
        glyph.m_width = int(w);
        glyph.m_height = int(h);
        glyph.m_offsetX = slot->bitmap_left;
        // FreeType measures the top upwards from the baseline, while this offset runs down from
        // the top of the line: an ascender of 18 and a top of 14 give 4.
        glyph.m_offsetY = ascender - slot->bitmap_top;
        // Adding 32 rounds to the nearest pixel: 600 (9.375 pixels) becomes 9.
        glyph.m_advanceX = int((slot->advance.x + 32) >> 6);
        // The working page is not in m_pages yet, so the count equals the id it will receive when
        // finished.
        glyph.m_page = int(font.m_pages.size());
        glyph.m_channel = 15;
        font.m_chars.push_back(glyph);
        penX += w + 1;
        if (h > rowHeight)
            rowHeight = h;
    }
    // Checked before the last flush, so a face without any of the codes gives an error rather than
    // one blank page.
    if (font.m_chars.empty())
        return error = "the face has none of the characters", false;
    // The loop finishes a page only when another glyph is waiting for room, so the last page is
    // still open here.
    return finishPage();
}

bool parseFontDescription(const std::string& text, QAN::FontTemplate& font, std::string& error)
{
    // Nothing is cleared first: pages and characters are added to those already in the font, and
    // keys not given keep their present values. After a failure the lines read so far remain in
    // it.
    std::istringstream lines(text);
    std::string line;
    u32 number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        // The cut applies anywhere on the line, even inside a quoted value, so names and paths
        // cannot contain '#'. A line left empty is skipped but still counted.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string block;
        if (!(words >> block))
            continue;
        const auto values = keyValues(words);
        bool ok = true;
        if (block == "info")
        {
            auto face = values.find("face");
            if (face != values.end())
                font.m_info.m_face = QAN::String8(face->second.c_str());
            // The field is unsigned while intOf writes an int, so the value passes through a
            // local. Starting from the present value keeps it when the key is absent.
            int outline = int(font.m_info.m_outline);
            ok = intOf(values, "size", font.m_info.m_size) && intOf(values, "outline", outline);
            font.m_info.m_outline = u32(outline);
        }
        else if (block == "common")
            ok = intOf(values, "lineHeight", font.m_common.m_lineHeight) && intOf(values, "base", font.m_common.m_base) &&
                 intOf(values, "scaleW", font.m_common.m_scaleW) && intOf(values, "scaleH", font.m_common.m_scaleH);
        else if (block == "page")
        {
            QAN::FontTemplate::Page page;
            ok = intOf(values, "id", page.m_id);
            auto file = values.find("file");
            if (file != values.end())
                page.m_texture = QAN::Path(file->second.c_str());
            font.m_pages.push_back(page);
        }
        else if (block == "char")
        {
            QAN::FontTemplate::Char c;
            ok = intOf(values, "id", c.m_id) && intOf(values, "x", c.m_x) && intOf(values, "y", c.m_y) &&
                 intOf(values, "width", c.m_width) && intOf(values, "height", c.m_height) &&
                 intOf(values, "xoffset", c.m_offsetX) && intOf(values, "yoffset", c.m_offsetY) &&
                 intOf(values, "xadvance", c.m_advanceX) && intOf(values, "page", c.m_page) &&
                 intOf(values, "chnl", c.m_channel);
            font.m_chars.push_back(c);
        }
        else
            ok = false;
        // Reached for an unknown block word or a malformed number. Unknown keys inside a known
        // block are ignored.
        if (!ok)
            return error = "line " + std::to_string(number) + ": cannot read '" + line + "'", false;
    }
    return true;
}

bool parseEffectList(const std::string& text, QAN::FontEffectList_Template& list, std::string& error)
{
    // The position in this table is the stored type value, so the order must match EffectType.
    static const char* const types[] = {"shiftY", "scale", "rotate", "zoomAlpha", "clampY", "fade"};
    std::istringstream lines(text);
    std::string line;
    u32 number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string keyword, name;
        if (!(words >> keyword))
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (keyword != "effect" || !(words >> name))
            return error = where + "expected 'effect <name>'", false;
        QAN::FontEffect_Template e;
        // The name is kept as a StringID, and dumpEffectList prints that id in hex.
        e.m_name = QAN::StringID(name.c_str());
        for (const auto& [key, value] : keyValues(words))
        {
            if (key == "type")
            {
                u32 type = 0;
                // The bound is tested before the table is read, so an unmatched word stops at 6
                // without reading past the end. "clampY" stops at 4.
                while (type < 6 && value != types[type])
                    ++type;
                // A number stands for itself, so fixtures can name unknown types.
                if (type == 6)
                    type = u32(std::strtoul(value.c_str(), nullptr, 10));
                e.m_type = QAN::FontEffect_Template::EffectType(type);
                continue;
            }
            const f32 v = std::strtof(value.c_str(), nullptr);
            f32* field = key == "fadeInStart"     ? &e.m_timeFadeInStart
                         : key == "fadeInEnd"     ? &e.m_timeFadeInEnd
                         : key == "fadeOutStart"  ? &e.m_timeFadeOutStart
                         : key == "fadeOutEnd"    ? &e.m_timeFadeOutEnd
                         : key == "speedMin"      ? &e.m_speedMin
                         : key == "speedMax"      ? &e.m_speedMax
                         : key == "staticSeed"    ? &e.m_staticSeed
                         : key == "min"           ? &e.m_min
                         : key == "max"           ? &e.m_max
                         : key == "limit"         ? &e.m_limit
                         : key == "value"         ? &e.m_value
                         : key == "alphaLeft"     ? &e.m_alphaLeft
                         : key == "alphaMidLeft"  ? &e.m_alphaMidLeft
                         : key == "lengthLeft"    ? &e.m_lengthLeft
                         : key == "alphaRight"    ? &e.m_alphaRight
                         : key == "alphaMidRight" ? &e.m_alphaMidRight
                         : key == "lengthRight"   ? &e.m_lengthRight
                                                  : nullptr;
            // "static" is tested first because it is a flag, not a float, and so has no entry in
            // the chain above. Any other key without a field ends the parse, unlike in font
            // descriptions.
            if (key == "static")
                e.m_static = v != 0.0f ? 1 : 0;
            else if (field)
                *field = v;
            else
                return error = where + "unknown field '" + key + "'", false;
        }
        list.m_effects.push_back(e);
    }
    return true;
}

bool writeCookedTemplate(QAN::TemplateObj& t, bool loadInPlace, std::vector<u8>& out)
{
    // The serializer fills the engine's own vector type, so the bytes are copied over. On failure
    // `out` keeps its old content.
    QAN::vector<u8> bytes;
    if (!QAN::TemplateDatabase::writeTemplate(t, loadInPlace, bytes))
        return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool cookWhiteTexture(u32 side, std::vector<u8>& out, std::string& error)
{
    TexCookPicture white;
    white.width = white.height = side;
    // Alpha is 255 as well, so the square is opaque, unlike a blank glyph page.
    white.rgba.assign(size_t(side) * side * 4, 255);
    TexCookOptions options;
    options.format = TexCookFormat::IA8;
    return cookTexture(white, options, out, error);
}

namespace
{
// Reads a template in the form the caller names and returns it only if it loaded without error and
// is exactly of class T; otherwise null. The caller owns the result and must pass it to
// destroyTemplate.
template <typename T>
T* readEither(const std::vector<u8>& cooked, bool loadInPlace)
{
    const auto& info = QAN::TemplateDatabase::classInfoOf<T>();
    QAN::TemplateObj* t = loadInPlace
                                  ? QAN::TemplateDatabase::readTemplateLoadInPlace(cooked.data(), u32(cooked.size()), info)
                                  : QAN::TemplateDatabase::readTemplateBinary(cooked.data(), u32(cooked.size()), info);
    // The class check is what makes the static_cast below valid. A rejected template is destroyed
    // here, as the caller sees only null.
    if (t && (t->hasError() || !t->IsClassCRC(T::GetClassCRCStatic())))
    {
        QAN::TemplateDatabase::destroyTemplate(t);
        t = nullptr;
    }
    return static_cast<T*>(t);
}
} // namespace

// Writes the same blocks and keys that parseFontDescription reads. `out` is replaced on success
// and left alone when the bytes do not load.
bool dumpFont(const std::vector<u8>& cooked, bool loadInPlace, std::string& out)
{
    QAN::FontTemplate* font = readEither<QAN::FontTemplate>(cooked, loadInPlace);
    if (!font)
        return false;
    char line[256];
    std::snprintf(line, sizeof(line), "info face=\"%s\" size=%d outline=%u\ncommon lineHeight=%d base=%d scaleW=%d scaleH=%d\n",
                  font->m_info.m_face.cStr(), font->m_info.m_size, font->m_info.m_outline, font->m_common.m_lineHeight,
                  font->m_common.m_base, font->m_common.m_scaleW, font->m_common.m_scaleH);
    out = line;
    for (const auto& page : font->m_pages)
    {
        std::snprintf(line, sizeof(line), "page id=%d file=\"%s\"\n", page.m_id, page.m_texture.toString8().cStr());
        out += line;
    }
    for (const auto& c : font->m_chars)
    {
        std::snprintf(line, sizeof(line),
                      "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=%d chnl=%d\n",
                      c.m_id, c.m_x, c.m_y, c.m_width, c.m_height, c.m_offsetX, c.m_offsetY, c.m_advanceX, c.m_page,
                      c.m_channel);
        out += line;
    }
    QAN::TemplateDatabase::destroyTemplate(font);
    return true;
}

bool dumpEffectList(const std::vector<u8>& cooked, bool loadInPlace, std::string& out)
{
    QAN::FontEffectList_Template* list = readEither<QAN::FontEffectList_Template>(cooked, loadInPlace);
    if (!list)
        return false;
    // Cleared first, so an empty list gives empty text and true, while false means the bytes did
    // not load.
    out.clear();
    char line[512];
    for (const auto& e : list->m_effects)
    {
        // The type is printed as a number, which parseEffectList accepts, so a value outside its
        // name table can still be shown.
        std::snprintf(line, sizeof(line),
                      "effect 0x%08X type=%u fadeInStart=%g fadeInEnd=%g fadeOutStart=%g fadeOutEnd=%g speedMin=%g "
                      "speedMax=%g static=%d staticSeed=%g min=%g max=%g limit=%g value=%g alphaLeft=%g "
                      "alphaMidLeft=%g lengthLeft=%g alphaRight=%g alphaMidRight=%g lengthRight=%g\n",
                      e.m_name.getId(), u32(e.m_type), double(e.m_timeFadeInStart), double(e.m_timeFadeInEnd),
                      double(e.m_timeFadeOutStart), double(e.m_timeFadeOutEnd), double(e.m_speedMin),
                      double(e.m_speedMax), int(e.m_static), double(e.m_staticSeed), double(e.m_min), double(e.m_max),
                      double(e.m_limit), double(e.m_value), double(e.m_alphaLeft), double(e.m_alphaMidLeft),
                      double(e.m_lengthLeft), double(e.m_alphaRight), double(e.m_alphaMidRight),
                      double(e.m_lengthRight));
        out += line;
    }
    QAN::TemplateDatabase::destroyTemplate(list);
    return true;
}

} // namespace QANTools

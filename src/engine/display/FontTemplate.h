#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

// A bitmap font as cooked data: its description, the metrics every glyph
// shares, the page textures and the glyph rectangles on them. Shared through
// the template database; text runs mesh their strings with it.
class FontTemplate : public TemplateObj
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(FontTemplate, TemplateObj)
    QAN_DECLARE_CREATION()

public:
    struct Info
    {
        QAN_DECLARE_SERIALIZE()

        String8 m_face;
        int m_size = 0;
        int m_bold = 0;
        int m_italic = 0;
        String8 m_charset;
        int m_unicode = 0;
        int m_stretchH = 0;
        int m_smooth = 0;
        int m_antiAlias = 0;
        u32 m_paddingLeft = 0;
        u32 m_paddingRight = 0;
        u32 m_paddingTop = 0;
        u32 m_paddingBottom = 0;
        u32 m_spacingLeft = 0;
        u32 m_spacingTop = 0;
        u32 m_outline = 0;
    };

    struct Common
    {
        QAN_DECLARE_SERIALIZE()

        int m_lineHeight = 0;
        int m_base = 0;
        int m_scaleW = 0;
        int m_scaleH = 0;
    };

    struct Page
    {
        QAN_DECLARE_SERIALIZE()

        int m_id = 0;
        Path m_texture;
    };

    struct Char
    {
        QAN_DECLARE_SERIALIZE()

        int m_id = 0;
        int m_x = 0;
        int m_y = 0;
        int m_width = 0;
        int m_height = 0;
        int m_offsetX = 0;
        int m_offsetY = 0;
        int m_advanceX = 0;
        int m_page = 0;
        int m_channel = 0;
    };

    FontTemplate() = default;
    ~FontTemplate() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // Builds the glyph lookup and asks for the page textures and the white
    // texture. Always true.
    bool onTemplateLoaded(int keep) override;
    void onTemplateDelete(int keep) override;

    // The glyph of `code`; a printable code the font lacks gets '?', a
    // control code the font lacks gets nothing (null).
    const Char* getCharDesc(int code) const;
    // Width in glyph units; digits between `constMin` and `constMax` (0: no
    // upper bound) take the advance of `constSize` when it has a glyph.
    f32 getTextWidth(const String8& text, char constSize, char constMin, char constMax) const;
    f32 getScaledTextWidth(const String8& text, f32 size, char constSize, char constMin, char constMax) const;
    // Glyph units to `size`; a negative size keeps the font's own.
    f32 getScale(f32 size) const;
    f32 getScaledHeight(f32 size) const { return f32(m_common.m_lineHeight) * getScale(size); }

    // The glyph lookup alone, without the resources (tools and tests read
    // templates with no resource manager).
    void buildCharsDesc();
    // True when `code` (a signed char of a run's settings) takes the fixed
    // advance: code >= min and (max == 0 or code <= max).
    static bool usesFixedAdvance(u32 code, char constMin, char constMax);
    // The next code point of UTF-8 text from byte `pos` (advanced); a
    // rejected or cut sequence gives U+FFFD. False at the end.
    static bool decodeNext(const char* bytes, u32 length, u32& pos, u32& code);

    const Info& getInfo() const { return m_info; }
    const Common& getCommon() const { return m_common; }
    const vector<Page>& getPages() const { return m_pages; }
    const vector<Char>& getChars() const { return m_chars; }
    const vector<ResourceID>& getTextures() const { return m_textures; }
    const ResourceID& getTextureMask() const { return m_TextureMask; }

    Info m_info;
    Common m_common;
    vector<Page> m_pages;
    vector<Char> m_chars;
    vector<ResourceID> m_textures;
    map<int, u32> m_charsDesc;
    ResourceID m_TextureMask;

private:
    const Char* findChar(int code) const;
};

} // namespace QAN

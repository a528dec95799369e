/*
 * Loads a bitmap font and measures text with it. Reading checks the metrics and page indices, and
 * onTemplateLoaded then builds the glyph lookup and requests the textures. Measuring decodes UTF-8
 * one code point at a time, finds each glyph through the lookup and sums the advances in glyph
 * units, which getScale converts to the wanted size. The lookup stores indices into m_chars, so
 * buildCharsDesc has to run before any measuring and again whenever m_chars changes.
 */
#include "engine/display/FontTemplate.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/Utf8Decode.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/scene/AliasManager.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(FontTemplate, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(FontTemplate)
QAN_IMPLEMENT_SERIALIZE(FontTemplate::Info)
QAN_IMPLEMENT_SERIALIZE(FontTemplate::Common)
QAN_IMPLEMENT_SERIALIZE(FontTemplate::Page)
QAN_IMPLEMENT_SERIALIZE(FontTemplate::Char)

void FontTemplate::Info::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_face);
    QAN_SERIALIZE_MEMBER(m_size);
    QAN_SERIALIZE_MEMBER(m_bold);
    QAN_SERIALIZE_MEMBER(m_italic);
    QAN_SERIALIZE_MEMBER(m_charset);
    QAN_SERIALIZE_MEMBER(m_unicode);
    QAN_SERIALIZE_MEMBER(m_stretchH);
    QAN_SERIALIZE_MEMBER(m_smooth);
    QAN_SERIALIZE_MEMBER(m_antiAlias);
    QAN_SERIALIZE_MEMBER(m_paddingLeft);
    QAN_SERIALIZE_MEMBER(m_paddingRight);
    QAN_SERIALIZE_MEMBER(m_paddingTop);
    QAN_SERIALIZE_MEMBER(m_paddingBottom);
    QAN_SERIALIZE_MEMBER(m_spacingLeft);
    QAN_SERIALIZE_MEMBER(m_spacingTop);
    QAN_SERIALIZE_MEMBER(m_outline);
}

void FontTemplate::Common::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_lineHeight);
    QAN_SERIALIZE_MEMBER(m_base);
    QAN_SERIALIZE_MEMBER(m_scaleW);
    QAN_SERIALIZE_MEMBER(m_scaleH);
}

void FontTemplate::Page::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_id);
    QAN_SERIALIZE_MEMBER(m_texture);
}

void FontTemplate::Char::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_id);
    QAN_SERIALIZE_MEMBER(m_x);
    QAN_SERIALIZE_MEMBER(m_y);
    QAN_SERIALIZE_MEMBER(m_width);
    QAN_SERIALIZE_MEMBER(m_height);
    QAN_SERIALIZE_MEMBER(m_offsetX);
    QAN_SERIALIZE_MEMBER(m_offsetY);
    QAN_SERIALIZE_MEMBER(m_advanceX);
    QAN_SERIALIZE_MEMBER(m_page);
    QAN_SERIALIZE_MEMBER(m_channel);
}

void FontTemplate::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(TemplateObj);
    QAN_SERIALIZE_OBJECT(m_info);
    QAN_SERIALIZE_OBJECT(m_common);
    QAN_SERIALIZE_CONTAINER(m_pages);
    QAN_SERIALIZE_CONTAINER(m_chars);
    if (!serializer->isReading() || serializer->hasError())
        return;
    // Scales divide by the line height and texture coordinates by the page
    // size, and a glyph indexes the page textures: such a font is refused.
    const char* fault = nullptr;
    if (m_common.m_lineHeight <= 0)
        fault = "line height is not positive";
    else if (m_common.m_scaleW <= 0 || m_common.m_scaleH <= 0)
        fault = "page size is not positive";
    // Stops at the first fault. The sign is tested before the cast, and with two pages the values
    // 0 and 1 pass while 2 is refused. The value is a position in m_pages, not a page's m_id.
    for (u32 i = 0; !fault && i < m_chars.size(); ++i)
        if (m_chars[i].m_page < 0 || u32(m_chars[i].m_page) >= m_pages.size())
            fault = "a glyph names a page the font does not have";
    if (fault)
    {
        QAN_LOG_ERROR("Font template refused: %s", fault);
        setHasError(true);
    }
}

void FontTemplate::buildCharsDesc()
{
    m_charsDesc.clear();
    // A repeated id keeps the later glyph.
    for (u32 i = 0; i < m_chars.size(); ++i)
        m_charsDesc[m_chars[i].m_id] = i;
}

bool FontTemplate::onTemplateLoaded(int keep)
{
    // The container comes first because the resources added below go into it.
    acquireResourceContainer(keep);
    buildCharsDesc();
    // Cleared so that loading again does not append; entry i has to stay the texture of page i.
    m_textures.clear();
    const String8 directory = m_file.getDirectory().toString8();
    for (Page& page : m_pages)
    {
        // A page texture without a directory entry is looked for beside the font file, by its base
        // name. An empty path stays empty but is still added below, which keeps the two lists in
        // step.
        if (!page.m_texture.getDirEntry() && !page.m_texture.isEmpty())
            page.m_texture = Path(directory + String8(page.m_texture.getBasename()));
        m_textures.push_back(addResource(ResourceType_Texture, page.m_texture));
    }
    // Without the alias manager or the alias, the mask is left as it was and the font still loads.
    if (const AliasManager* aliases = AliasManager::getptr())
    {
        const Path& white = aliases->getPath("whitetexture");
        if (!white.isEmpty())
            m_TextureMask = addResource(ResourceType_Texture, white);
    }
    // Asked once everything is in the container, so one request covers it.
    if (ResourceContainer* container = getResourceContainer())
        container->loadResources();
    return true;
}

void FontTemplate::onTemplateDelete(int keep)
{
    // Undoes the load in reverse: resources are unloaded while the container is still held, and
    // the ids are dropped before it is released.
    if (ResourceContainer* container = getResourceContainer())
        container->unloadResources();
    m_textures.clear();
    m_TextureMask = ResourceID();
    releaseResourceContainer(keep);
}

const FontTemplate::Char* FontTemplate::findChar(int code) const
{
    auto found = m_charsDesc.find(code);
    return found == m_charsDesc.end() ? nullptr : &m_chars[found->second];
}

const FontTemplate::Char* FontTemplate::getCharDesc(int code) const
{
    if (const Char* glyph = findChar(code))
        return glyph;
    // The result can be null even for a printable code, when the font has no '?' either, so
    // callers have to test it.
    return code >= 32 ? findChar('?') : nullptr;
}

bool FontTemplate::usesFixedAdvance(u32 code, char constMin, char constMax)
{
    // The settings are signed chars: a value above 127 reads as negative.
    const int lo = int(static_cast<int8_t>(constMin));
    const int hi = int(static_cast<int8_t>(constMax));
    // With '0' and '9' the range is 48 to 57, so '5' (53) takes the fixed advance and 'A' (65)
    // does not. A negative minimum admits every code point, while a negative maximum admits none.
    return int(code) >= lo && (hi == 0 || int(code) <= hi);
}

bool FontTemplate::decodeNext(const char* bytes, u32 length, u32& pos, u32& code)
{
    // Starts fresh on each call, so pos has to stand at the start of a character. Every true
    // result moves pos by at least one byte, which lets a caller loop until false.
    u32 state = Utf8Accept;
    while (pos < length)
    {
        // Kept because the decoder updates state. For the bytes E2 41, E2 opens a sequence and 41
        // breaks it: the call gives U+FFFD with pos left on 41, and the next call returns 'A'.
        const u32 before = state;
        const u32 after = utf8Decode(state, code, bytes[pos]);
        if (after == Utf8Reject)
        {
            // A byte that breaks a sequence is read again as the start of
            // the next character; a byte bad on its own is passed.
            if (before == Utf8Accept)
                ++pos;
            code = 0xFFFD;
            return true;
        }
        ++pos;
        if (after == Utf8Accept)
            return true;
    }
    // The bytes E2 82 at the end of the text give one U+FFFD here, and the next call returns
    // false. An empty rest leaves the state at accept and falls through.
    if (state != Utf8Accept)
    {
        // A sequence cut by the end of the text.
        code = 0xFFFD;
        return true;
    }
    return false;
}

f32 FontTemplate::getTextWidth(const String8& text, char constSize, char constMin, char constMax) const
{
    // Zero means no fixed advance. The lookup goes through getCharDesc, so a printable constSize
    // the font lacks uses the advance of '?'.
    f32 fixed = 0.0f;
    if (constSize != 0)
        if (const Char* glyph = getCharDesc(int(static_cast<int8_t>(constSize))))
            fixed = f32(glyph->m_advanceX);
    // Added once per glyph: advances of 10 and 12 with an outline of 1 give 24.
    const f32 outline = f32(m_info.m_outline);
    f32 width = 0.0f;
    u32 pos = 0;
    u32 code = 0;
    while (decodeNext(text.cStr(), text.getLen(), pos, code))
    {
        // A code without a glyph adds nothing, not even the outline. Line breaks get no special
        // treatment, so the text is measured as a single line.
        const Char* glyph = getCharDesc(int(code));
        if (!glyph)
            continue;
        if (fixed != 0.0f && usesFixedAdvance(code, constMin, constMax))
            width += fixed + outline;
        else
            width += f32(glyph->m_advanceX) + outline;
    }
    return width;
}

f32 FontTemplate::getScaledTextWidth(const String8& text, f32 size, char constSize, char constMin,
                                     char constMax) const
{
    return getTextWidth(text, constSize, constMin, constMax) * getScale(size);
}

f32 FontTemplate::getScale(f32 size) const
{
    // The line height is tested here too, which prevents a division by zero on a font that was
    // never filled in. A line height of 32 and a size of 16 give 0.5.
    if (size < 0.0f || m_common.m_lineHeight <= 0)
        return 1.0f;
    return size / f32(m_common.m_lineHeight);
}

} // namespace QAN

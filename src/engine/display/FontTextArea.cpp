/*
 * Lays out a text with inline markup in an area and draws it as a set of runs and inline actors.
 * The text is cut into blocks, which are measured, put on lines, aligned and joined into runs
 * where their style agrees. Setters only raise one of four flags, for parsing, measuring, aligning
 * and transforming; Update works them off in that order, each stage raising the next, so a change
 * redoes just the later stages. Layout waits until the inline actors can be measured. Draw expects
 * Update to have run and pushes colours, depth, scroll offset and clipping into the runs each
 * time.
 */
#include "engine/display/FontTextArea.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/strings/StringID.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/scene/WorldUpdate.h"
#include "gameplay/Events/GameplayEvents.h"
#include "gameplay/Tools/ActorSpawner.h"
#include "platform/digest/StateDigest.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/FontEffectList_Template.h"
#include "engine/display/FontTemplate.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/picking/Pickable.h"
#include "engine/singleton/Singletons.h"
#include "engine/actors/managers/UITextManager.h"

#include <cmath>
#include <cstring>

namespace QAN
{

// The parser looks at the letter after the '[' first and then compares the whole opening, so "[s:"
// and "[sprite:" can share a letter.
const String8 FontTextArea::endTagDelimiter("]");
const String8 FontTextArea::actorTag("[actor:");
const String8 FontTextArea::spriteTag("[sprite:");
const String8 FontTextArea::iconTag("[icon:");
const String8 FontTextArea::colorTag("[C:");
const String8 FontTextArea::sizeAbsoluteTag("[S:");
const String8 FontTextArea::sizeRelativeTag("[s:");
const String8 FontTextArea::effectTag("[fx:");
const String8 FontTextArea::markTag("[m:");
const String8 FontTextArea::rubyTag("[ruby:");
const String8 FontTextArea::keyTag("[key:");
// Shared by all areas: maps the content of a key tag to the text shown in its place.
map<String8, String8> FontTextArea::m_replaceMap;

namespace
{
using SIMDSoftware::simd::loadXYZW;

// Stands for no limit when the displayed character count is negative.
constexpr s32 kAllChars = 999999;

// Code points of UTF-8 text (a malformed sequence counts as one).
u32 countChars(const String8& text)
{
    u32 count = 0;
    u32 code = 0;
    for (u32 pos = 0; FontTemplate::decodeNext(text.cStr(), text.getLen(), pos, code);)
        ++count;
    return count;
}

// Byte length of the first `chars` code points.
u32 bytesOfChars(const String8& text, u32 chars)
{
    // Stops at the end of the text, so asking for more characters than there are gives the whole
    // length.
    u32 pos = 0;
    u32 code = 0;
    for (u32 n = 0; n < chars && FontTemplate::decodeNext(text.cStr(), text.getLen(), pos, code); ++n)
    {
    }
    return pos;
}

// A byte that continues a UTF-8 sequence.
bool isContinuation(char c)
{
    return (u8(c) & 0xC0u) == 0x80u;
}

// The text without its last `chars` code points; never cuts inside a
// multi-byte sequence.
void dropLastChars(String8& text, u32 chars)
{
    // Steps back over continuation bytes to the lead byte: for the bytes 61 C3 A9, dropping one
    // character passes A9 and stops at C3, which leaves 61. Dropping more characters than there
    // are empties the text.
    u32 end = text.getLen();
    for (u32 n = 0; n < chars && end > 0; ++n)
    {
        --end;
        // At most three continuation bytes belong to one character.
        for (u32 k = 0; k < 3 && end > 0 && isContinuation(text[end]); ++k)
            --end;
    }
    text.truncate(end);
}

// Reads hex digits with red in the top byte and alpha in the lowest: "FF8000FF" gives red 1, green
// 128/255, blue 0, alpha 1. Any other character makes it fail and leaves the output colour
// untouched.
bool parseHexColor(const String8& content, Color& out)
{
    u32 value = 0;
    for (u32 i = 0; i < content.getLen(); ++i)
    {
        const char c = content[i];
        u32 digit = 0;
        if (c >= '0' && c <= '9')
            digit = u32(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = u32(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = u32(c - 'A' + 10);
        else
            return false;
        value = (value << 4) | digit;
    }
    out = Color(f32((value >> 24) & 0xFFu) / 255.0f, f32((value >> 16) & 0xFFu) / 255.0f,
                f32((value >> 8) & 0xFFu) / 255.0f, f32(value & 0xFFu) / 255.0f);
    return true;
}

// Treats the point as a row vector: each coordinate scales one matrix row, and the translation row
// is added at the end.
Vec3d transformPoint(const SIMDSoftware::simd::Matrix44& m, const Vec3d& p)
{
    const auto& i = m.I();
    const auto& j = m.J();
    const auto& k = m.K();
    const auto& t = m.T();
    return Vec3d(p.m_x * i.m_x + p.m_y * j.m_x + p.m_z * k.m_x + t.m_x,
                 p.m_x * i.m_y + p.m_y * j.m_y + p.m_z * k.m_y + t.m_y,
                 p.m_x * i.m_z + p.m_y * j.m_z + p.m_z * k.m_z + t.m_z);
}

// Accepts two opposite corners in any order. The order matters to the callers because a box whose
// minimum lies above its maximum means no box, for instance when clipping.
AABB sortedBox(const Vec2d& a, const Vec2d& b)
{
    return AABB(Vec2d(std::fmin(a.m_x, b.m_x), std::fmin(a.m_y, b.m_y)),
                Vec2d(std::fmax(a.m_x, b.m_x), std::fmax(a.m_y, b.m_y)));
}

// Encloses the corners in x and y and ignores their depth. It needs at least one corner, as the
// first one starts the box.
AABB boxOfCorners(const Vec3d* corners, u32 count)
{
    Vec2d lo(corners[0].m_x, corners[0].m_y);
    Vec2d hi = lo;
    for (u32 c = 1; c < count; ++c)
    {
        lo.set(std::fmin(lo.m_x, corners[c].m_x), std::fmin(lo.m_y, corners[c].m_y));
        hi.set(std::fmax(hi.m_x, corners[c].m_x), std::fmax(hi.m_y, corners[c].m_y));
    }
    return AABB(lo, hi);
}
} // namespace

// ---- construction

FontTextArea::FontTextArea() = default;

FontTextArea::FontTextArea(const FontTextArea& other)
{
    copySettings(other);
}

FontTextArea& FontTextArea::operator=(const FontTextArea& other)
{
    if (this != &other)
    {
        // Clears first, so that the old inline actors are destroyed and the runs let go of their
        // effects before the new settings arrive.
        clear();
        copySettings(other);
    }
    return *this;
}

// The inline actors live in the scene and would outlast the area, so their destruction is
// requested here and the spawners are deleted.
FontTextArea::~FontTextArea()
{
    clearActors();
}

// Takes over what callers have set, not what was built from it. Effects added through
// addFontEffect are not carried over either. Raising the parse flag makes the next Update with a
// font build the rest.
void FontTextArea::copySettings(const FontTextArea& o)
{
    m_sizeMin = o.m_sizeMin;
    m_linesMaxCount = o.m_linesMaxCount;
    m_text = o.m_text;
    m_font = o.m_font;
    m_size = o.m_size;
    m_color = o.m_color;
    m_progressiveColor = o.m_progressiveColor;
    m_BlendMode = o.m_BlendMode;
    m_alpha = o.m_alpha;
    m_hAlignment = o.m_hAlignment;
    m_vAlignment = o.m_vAlignment;
    m_constAdvanceChar_Size = o.m_constAdvanceChar_Size;
    m_constAdvanceChar_Min = o.m_constAdvanceChar_Min;
    m_constAdvanceChar_Max = o.m_constAdvanceChar_Max;
    m_shadowOffset = o.m_shadowOffset;
    m_shadowColor = o.m_shadowColor;
    m_lineSpacing = o.m_lineSpacing;
    m_paragraphSpacing = o.m_paragraphSpacing;
    m_gradientSize = o.m_gradientSize;
    m_gradientColor = o.m_gradientColor;
    m_displayedCharCount = o.m_displayedCharCount;
    m_scene = o.m_scene;
    m_parent = o.m_parent;
    m_viewMask = o.m_viewMask;
    m_position = o.m_position;
    m_localPivot = o.m_localPivot;
    m_localScale = o.m_localScale;
    m_localAngle = o.m_localAngle;
    m_area = o.m_area;
    m_anchor = o.m_anchor;
    m_maxWidth = o.m_maxWidth;
    m_scrollXSpeed = o.m_scrollXSpeed;
    m_scrollXWaitTime = o.m_scrollXWaitTime;
    m_scrollType = o.m_scrollType;
    m_scrollFontEffectName = o.m_scrollFontEffectName;
    m_sizeMinReached = o.m_sizeMinReached;
    m_adapteSize = o.m_adapteSize;
    m_addDots = o.m_addDots;
    m_useLinesMaxCount = o.m_useLinesMaxCount;
    m_isPassword = o.m_isPassword;
    m_useGradient = o.m_useGradient;
    m_is2D = o.m_is2D;
    m_isVisible = o.m_isVisible;
    m_isActive = o.m_isActive;
    m_scrollOnce = o.m_scrollOnce;
    m_isPlainText = o.m_isPlainText;
    // The blocks, runs, effects and inline actors stay with the original:
    // this area makes its own from the text.
    m_needParsing = !m_text.isEmpty();
}

// ---- text

void FontTextArea::setText(const String8& text, bool isPlainText)
{
    // insertTextValue edits the same m_text, so setting the raw text again after values were
    // inserted counts as a change.
    if (text == m_text && isPlainText == m_isPlainText)
        return;
    m_text = text;
    m_isPlainText = isPlainText;
    m_needParsing = true;
}

void FontTextArea::insertTextValue(const String8& name, s32 value)
{
    LocalisationManager::insertTextValue(m_text, name, value);
}

void FontTextArea::insertTextValue(const String8& name, const String8& value)
{
    LocalisationManager::insertTextValue(m_text, name, value);
}

// The font is kept as a plain pointer and must outlive its use here. Without one, Update leaves
// the layout flags raised and does no layout.
void FontTextArea::setFont(const FontTemplate* font)
{
    if (font == m_font)
        return;
    m_font = font;
    m_needParsing = true;
}

// Values that affect the layout go through their setters, which raise flags. Colours, shadow,
// gradient and blend mode need none, because Draw copies them into the runs each time.
void FontTextArea::setStyle(const Style& style)
{
    setFont(style.m_fontTemplate);
    setSize(style.m_fontSize);
    setSizeMin(style.m_fontSizeMin);
    setColor(style.m_color);
    m_progressiveColor = style.m_progressiveColor;
    m_BlendMode = style.m_BlendMode;
    setHAlignment(style.m_hAlignment);
    setVAlignment(style.m_vAlignment);
    m_shadowColor = style.m_shadowColor;
    m_shadowOffset = style.m_shadowOffset;
    setAnchor(style.m_anchor);
    setLineSpacing(style.m_lineSpacing);
    m_paragraphSpacing = style.m_paragraphSpacing;
    m_useGradient = style.m_useGradient != 0;
    m_gradientSize = style.m_gradientSize;
    m_gradientColor = style.m_gradientColor;
}

void FontTextArea::clear()
{
    clearActors();
    // The chains go before the effect vectors they point into. Text and settings stay, and no flag
    // is raised, so the area remains empty until something asks for a new parse.
    dropEffectChains();
    m_fontTexts.clear();
    m_textBlocks.clear();
    m_fontEffects.clear();
    m_dynamicFontEffects.clear();
    m_fontEffectChain.clear();
    m_linesBounds.clear();
    m_linesCount = 0;
}

// ---- properties

void FontTextArea::setSize(f32 size)
{
    // Blocks store their size while they are parsed, so a new size needs a new parse and not just
    // a new measurement.
    if (size != m_size)
        m_size = size, m_needParsing = true;
}

void FontTextArea::setArea(const Vec2d& area)
{
    if (area.m_x != m_area.m_x || area.m_y != m_area.m_y)
        m_area = area, m_needParsing = true;
}

void FontTextArea::setHAlignment(FONT_ALIGNMENT alignment)
{
    if (alignment != m_hAlignment)
        m_hAlignment = alignment, m_needUpdate = true;
}

void FontTextArea::setVAlignment(FONT_ALIGNMENT alignment)
{
    if (alignment != m_vAlignment)
        m_vAlignment = alignment, m_needUpdate = true;
}

void FontTextArea::setAnchor(TEXT_AREA_ANCHOR anchor)
{
    if (anchor != m_anchor)
        m_anchor = anchor, m_needUpdate = true;
}

void FontTextArea::setScene(Scene* scene)
{
    if (scene != m_scene)
        m_scene = scene, m_needUpdate = true;
}

void FontTextArea::setParent(Actor* parent)
{
    if (parent != m_parent)
        m_parent = parent, m_needUpdate = true;
}

void FontTextArea::setLinesMaxCount(u32 count)
{
    if (count != m_linesMaxCount)
        m_linesMaxCount = count, m_needUpdate = true;
}

void FontTextArea::setUseLinesMaxCount(bool use)
{
    if (use != m_useLinesMaxCount)
        m_useLinesMaxCount = use, m_needUpdate = true;
}

void FontTextArea::setAddDots(bool addDots)
{
    if (addDots != m_addDots)
        m_addDots = addDots, m_needUpdate = true;
}

void FontTextArea::setSizeMin(f32 size)
{
    if (size != m_sizeMin)
        m_sizeMin = size, m_needUpdate = true;
}

// Together with setAdapteSize this decides whether lines may wrap: an area that adapts its size
// wraps only once the least size is reached.
void FontTextArea::setSizeMinReached(bool reached)
{
    if (reached != m_sizeMinReached)
        m_sizeMinReached = reached, m_needUpdate = true;
}

void FontTextArea::setAdapteSize(bool adapte)
{
    if (adapte != m_adapteSize)
        m_adapteSize = adapte, m_needUpdate = true;
}

void FontTextArea::setLineSpacing(f32 spacing)
{
    if (spacing != m_lineSpacing)
        m_lineSpacing = spacing, m_needUpdate = true;
}

void FontTextArea::setMaxWidth(f32 width)
{
    // The width limits the window the text is shown in, not where lines break, so the block sizes
    // stay valid and aligning again is enough.
    if (width != m_maxWidth)
        m_maxWidth = width, m_needAlign = true;
}

void FontTextArea::setFixedAdvance(char size, char min, char max)
{
    if (size == m_constAdvanceChar_Size && min == m_constAdvanceChar_Min && max == m_constAdvanceChar_Max)
        return;
    m_constAdvanceChar_Size = size;
    m_constAdvanceChar_Min = min;
    m_constAdvanceChar_Max = max;
    // The fixed cell changes the width of words, so the blocks have to be measured again.
    m_needUpdate = true;
}

void FontTextArea::setLocalScale(const Vec2d& scale)
{
    // Scale, angle and position are applied after the layout, so changing them leaves lines and
    // runs as they are.
    if (scale.m_x != m_localScale.m_x || scale.m_y != m_localScale.m_y)
        m_localScale = scale, m_needTransform = true;
}

void FontTextArea::setLocalAngle(f32 angle)
{
    if (angle != m_localAngle)
        m_localAngle = angle, m_needTransform = true;
}

void FontTextArea::setPosition(const Vec3d& position)
{
    if (position.m_x != m_position.m_x || position.m_y != m_position.m_y || position.m_z != m_position.m_z)
        m_position = position, m_needTransform = true;
}

void FontTextArea::setPosition(const Vec2d& position)
{
    // Keeps the depth that was set before.
    setPosition(Vec3d(position.m_x, position.m_y, m_position.m_z));
}

void FontTextArea::setDisplayedCharCount(s32 count)
{
    // The reveal is a run-building matter: the lines stay as they are.
    if (count != m_displayedCharCount)
        m_displayedCharCount = count, m_needAlign = true;
}

// A negative size means the font's own size, which is its line height. Without a font there is
// nothing to look it up in and the stored value comes back as it is.
f32 FontTextArea::getEffectiveSize() const
{
    if (m_size >= 0.0f || !m_font)
        return m_size;
    return f32(m_font->m_common.m_lineHeight);
}

// ---- parsing

void FontTextArea::computeBlockParsing()
{
    // The effects go first because the blocks refer to them by index and the parse below fills
    // both lists anew. Runs must not hold chains into the old effects at this point; Update has
    // dropped them before.
    m_fontEffects.clear();
    m_textBlocks.clear();
    m_linesBounds.clear();
    m_linesCount = 0;
    const s32 length = s32(m_text.getLen());
    s32 pos = 0;
    while (pos < length)
    {
        m_textBlocks.emplace_back();
        const u32 count = m_textBlocks.size();
        // Taken after the list has grown, because growing may move the blocks. The list does not
        // grow again while computeNextBlock reads it.
        const FontTextBlock* previous = count > 1 ? &m_textBlocks[count - 2] : nullptr;
        const s32 next = computeNextBlock(m_textBlocks[count - 1], pos, m_text, previous);
        // Every block takes at least one byte; anything else would never end.
        pos = next > pos ? next : pos + 1;
    }
}

// Looks for a tag exactly at pos and answers the position just behind its end, or -1 when there is
// no such tag or it is not closed. For "[S:30]x" at 0, the end is found at 5, the content is "30"
// and the answer is 6. On failure the content is left untouched.
s32 FontTextArea::computeTag(String8& content, const String8& tag, const String8& endTag, s32 pos,
                             const String8& text)
{
    const u32 length = text.getLen();
    const u32 tagLength = tag.getLen();
    // The length is checked before the comparison so that it cannot read past the end of the text.
    if (pos < 0 || u32(pos) + tagLength > length || std::memcmp(text.cStr() + pos, tag.cStr(), tagLength) != 0)
        return -1;
    // The search answers an offset from where it started.
    const s32 found = text.find(endTag.cStr(), pos);
    if (found < 0)
        return -1;
    const s32 close = pos + found;
    const u32 start = u32(pos) + tagLength;
    content = text.substr(start, u32(close) - start);
    return close + s32(endTag.getLen());
}

// Reads one block at pos and answers where the next one starts. Colour, size and effect carry over
// from the previous block until a tag changes them. A style tag opens the block it applies to:
// "[C:FF0000FF]Hi there" gives a coloured "Hi " and then "there", which inherits the colour.
s32 FontTextArea::computeNextBlock(FontTextBlock& block, s32 pos, const String8& text,
                                   const FontTextBlock* previous)
{
    block = FontTextBlock();
    // All zeros stands for the area's own colour, which Draw fills in, so changing the area's
    // colour needs no new parse.
    block.m_color = previous ? previous->m_color : Color(0.0f, 0.0f, 0.0f, 0.0f);
    block.m_size = previous ? previous->m_size : m_size;
    block.m_effectIndex = previous ? previous->m_effectIndex : -1;

    const char* bytes = text.cStr();
    const s32 length = s32(text.getLen());
    s32 textStart = pos;
    s32 scan = pos;

    if (!m_isPlainText && pos + 1 < length && bytes[pos] == '[')
    {
        const char second = bytes[pos + 1];
        // A member serves as scratch space for the tag content, so it holds whatever the last
        // successful computeTag found.
        String8& content = m_workingTagPath;
        s32 end = -1;
        if (second == actorTag[1] && (end = computeTag(content, actorTag, endTagDelimiter, pos, text)) >= 0)
        {
            block.m_type = TEXT_BLOCK_ACTOR;
            block.m_flags |= BlockFlag_Breakable;
            // When no actor could be made, the -1 becomes the largest u32. The index checks
            // against m_spawnedActors then fail, and the block stays without a picture.
            block.m_actorIndex = u32(createActor(Path(content.cStr()), 0.0f));
            return end;
        }
        if (second == spriteTag[1] && (end = computeTag(content, spriteTag, endTagDelimiter, pos, text)) >= 0)
        {
            // The last comma separates the path from the sprite number, so a path may contain
            // commas itself. Without a comma the tag is shown as ordinary text.
            const s32 comma = content.rfind(',');
            if (comma >= 0)
            {
                const String8 path = content.substr(0, u32(comma));
                const String8 number = content.substr(u32(comma) + 1, content.getLen() - u32(comma) - 1);
                block.m_type = TEXT_BLOCK_ACTOR;
                block.m_flags |= BlockFlag_Breakable;
                block.m_actorIndex = u32(createActor(Path(path.cStr()), 0.0f));
                block.m_spriteIndex = number.atoui32();
                return end;
            }
        }
        if (second == keyTag[1] && (end = computeTag(content, keyTag, endTagDelimiter, pos, text)) >= 0)
        {
            // An unknown key leaves the tag visible as typed. A known one becomes a single word
            // whose text is not searched for tags or spaces, so no line breaks inside it.
            const auto found = m_replaceMap.find(content);
            if (found != m_replaceMap.end())
            {
                block.m_type = TEXT_BLOCK_WORD;
                block.m_flags |= BlockFlag_Breakable;
                block.m_text = found->second;
                return end;
            }
        }
        if (second == iconTag[1] && (end = computeTag(content, iconTag, endTagDelimiter, pos, text)) >= 0)
        {
            block.m_type = TEXT_BLOCK_ACTOR;
            block.m_flags |= BlockFlag_Breakable;
            // Unlike an unknown key, an unknown icon is still consumed and leaves an actor block
            // without actor.
            const UITextManager* manager = Singletons::get()->m_UITextManager;
            const UITextManager_Template::ActorIcon* icon = manager ? manager->getActorIcon(StringID(content)) : nullptr;
            block.m_actorIndex = icon ? u32(createActor(icon->m_iconPath, icon->m_fontSize)) : u32(-1);
            return end;
        }
        bool styled = false;
        if (second == colorTag[1] && (end = computeTag(content, colorTag, endTagDelimiter, pos, text)) >= 0)
        {
            // An empty tag goes back to the area's colour. Content that is not hex keeps the
            // inherited colour, and the tag disappears from the text all the same.
            Color color;
            if (content.isEmpty())
                block.m_color = Color(0.0f, 0.0f, 0.0f, 0.0f);
            else if (parseHexColor(content, color))
                block.m_color = color;
            styled = true;
        }
        else if (second == sizeAbsoluteTag[1] &&
                 (end = computeTag(content, sizeAbsoluteTag, endTagDelimiter, pos, text)) >= 0)
        {
            // Empty content returns to the size of the area, which may be negative for the font's
            // own size.
            block.m_size = content.isEmpty() ? m_size : content.atof32();
            styled = true;
        }
        else if (second == sizeRelativeTag[1] &&
                 (end = computeTag(content, sizeRelativeTag, endTagDelimiter, pos, text)) >= 0)
        {
            // Relative to the size the area draws at, which is the font's own
            // when the area gives none.
            block.m_size = content.isEmpty() ? m_size : content.atof32() * getEffectiveSize();
            styled = true;
        }
        else if (second == effectTag[1] && (end = computeTag(content, effectTag, endTagDelimiter, pos, text)) >= 0)
        {
            const UITextManager* manager = Singletons::get()->m_UITextManager;
            const FontEffect_Template* preset = manager ? manager->getFontEffect(StringID(content)) : nullptr;
            // An empty or unknown name ends the effect for the text that follows. A known one gets
            // its own FontEffect, held by index because adding further effects may move the
            // earlier ones.
            block.m_effectIndex = -1;
            if (preset)
            {
                FontEffect& effect = m_fontEffects.emplace_back();
                effect.m_params = preset;
                effect.m_active = true;
                block.m_effectIndex = s32(m_fontEffects.size()) - 1;
            }
            styled = true;
        }
        else if (second == markTag[1] && (end = computeTag(content, markTag, endTagDelimiter, pos, text)) >= 0)
        {
            // The marker belongs to this block alone and is not passed on to the next one;
            // computeFontEffectChain gathers the markers as it walks the text.
            block.m_marker = content.isEmpty() ? -1 : content.atoi32();
            styled = true;
        }
        if (styled)
            textStart = scan = end;
        else
            // Not a tag: the '[' is an ordinary character.
            scan = pos + 1;
    }

    s32 blockEnd = length;
    for (; scan < length; ++scan)
    {
        const char c = bytes[scan];
        // A '[' that opened no tag at the block's start is an ordinary
        // character; any other one starts the next block.
        if (c == '[' && !m_isPlainText && scan != pos)
        {
            // Such a block does not get the breakable flag, so a word with a tag in its middle is
            // kept on one line. Two tags in a row give an empty word for the first, which hands
            // its style on.
            blockEnd = scan;
            break;
        }
        if (c == ' ')
        {
            // A space before one of these marks does not end the block, so the mark cannot slip to
            // the next line: "Quoi ? Non" is cut into "Quoi ? " and "Non".
            const char next = scan + 1 < length ? bytes[scan + 1] : '\0';
            if (next == ':' || next == ';' || next == '!' || next == '?')
                continue;
            blockEnd = scan + 1;
            block.m_flags |= BlockFlag_Breakable;
            break;
        }
        if (c == '\n')
        {
            // The line feed stays in the block it ends; the flag makes computeBlockLine open a new
            // line at the following block.
            blockEnd = scan + 1;
            block.m_isEOL = 1;
            block.m_flags |= BlockFlag_Breakable;
            break;
        }
    }
    // Reached when nothing ended the block before the text did. The rest becomes the last block,
    // which is empty if a style tag closed the text.
    if (scan >= length)
    {
        blockEnd = length;
        block.m_flags |= BlockFlag_Breakable;
    }

    block.m_type = TEXT_BLOCK_WORD;
    block.m_text.setText(bytes + textStart, u32(blockEnd - textStart));
    if (m_isPassword)
    {
        // Masked after the block has been cut, so lines may break where the real text has its
        // spaces. There is one star for each code point and not for each byte.
        const u32 chars = countChars(block.m_text);
        block.m_text.clear();
        for (u32 i = 0; i < chars; ++i)
            block.m_text += '*';
    }
    return blockEnd;
}

// ---- inline actors

void FontTextArea::onInlineActorPlaced(void* spawner, Actor* actor)
{
    // Copies made from a pool's archive do not know their file once loaded:
    // it is what a later parse finds them by.
    const Path& path = static_cast<ActorSpawner*>(spawner)->getPath();
    if (actor && actor->getTemplatePath() != path && actor->getInstanceDataFile().isEmpty())
        actor->setInstanceDataFile(path);
}

bool FontTextArea::isSpawnablePath(const Path& path)
{
    return TemplateDatabase::hasTemplateFile(path);
}

// Gives the index of an actor for the path in m_spawnedActors, or -1. An actor left from an
// earlier parse is used again if no block of this parse has taken it yet, so changing the text
// around a picture does not load it anew, while the same path used twice gets two actors.
s32 FontTextArea::createActor(const Path& path, f32 fontSizeBase)
{
    // Markup in trusted text only, and only actors found in the data roots:
    // any other path gives an actor block without actor.
    if (m_isPlainText || !isSpawnablePath(path))
        return -1;
    s32 index = -1;
    for (u32 i = 0; i < m_spawnedActors.size() && index < 0; ++i)
    {
        Actor* actor = m_spawnedActors[i].m_ref.getActor();
        if (!actor || (actor->getTemplatePath() != path && actor->getInstanceDataFile() != path))
            continue;
        bool used = false;
        // m_parsedActors lists the actors already taken during this parse; Update empties it
        // before parsing starts.
        for (const ActorRef& parsed : m_parsedActors)
            used = used || parsed == m_spawnedActors[i].m_ref;
        if (!used)
        {
            // The same file may have been used before with another base size, so the value of the
            // current tag replaces it.
            m_spawnedActors[i].m_fontSizeBase = fontSizeBase;
            index = s32(i);
        }
    }
    Actor* actor = nullptr;
    if (index >= 0)
        actor = m_spawnedActors[u32(index)].m_ref.getActor();
    else
    {
        ActorSpawner* spawner = new (MemoryId::mId_Gameplay) ActorSpawner();
        spawner->registerInPool(ObjectRef(), nullptr, path, 1, 1);
        spawner->setSpawnReadyCallback(&onInlineActorPlaced, spawner);
        ActorSpawner::Spawn& spawn = spawner->spawnActor();
        actor = spawn.m_actor;
        if (!actor)
        {
            // The spawner is not in m_actorsSpawner yet, so nobody else would delete it.
            spawner->clear();
            deleteCategory(spawner);
            return -1;
        }
        spawn.m_initialPos = m_position;
        spawn.m_spawnSceneRef = m_scene ? m_scene->getRef() : ObjectRef();
        m_actorsSpawner.push_back(spawner);
        BlockActorData& data = m_spawnedActors.emplace_back();
        data.m_ref = ActorRef(actor->getRef());
        // The box stays empty until areActorsReady measures the loaded actor.
        data.m_aabb = AABB(Vec2d(0.0f, 0.0f), Vec2d(0.0f, 0.0f));
        data.m_fontSizeBase = fontSizeBase;
        index = s32(m_spawnedActors.size()) - 1;
    }
    // Marks the actor as taken, both for the search above and for clearSpawnedActors, which
    // destroys those without a mark.
    m_parsedActors.push_back(ActorRef(actor->getRef()));
    actor->setPos(m_position);
    if (actor->getScene())
        actor->setWorldInitialPos(m_position, 1, m_scene, 1);
    return index;
}

// Answers true once the inline actors that still exist can be measured. The first pass goes
// through the whole list even after one was found not ready, so that each waiting actor is hidden.
// The second pass measures and shows them together, which keeps pictures from appearing one by
// one.
bool FontTextArea::areActorsReady()
{
    bool ready = true;
    for (BlockActorData& data : m_spawnedActors)
    {
        Actor* actor = data.m_ref.getActor();
        // A destroyed actor leaves an empty block; nothing to wait for.
        if (!actor)
            continue;
        if (actor->isAsyncLoading())
        {
            ready = false;
            continue;
        }
        if (actor->isActive() && actor->getAABB().isValid())
            continue;
        // Held where the text is and invisible until it can be measured.
        actor->setPos(m_position);
        actor->enable();
        EventShow hide(0.0f, 0.0f);
        actor->broadcastEvent(&hide);
        ready = false;
    }
    if (!ready)
        return false;
    const f32 toReference = Pickable::currentResolutionToReferenceFactor();
    const Vec2d boxFactor = Pickable::currentResolution2dPosToReference(Vec2d(1.0f, 1.0f));
    for (BlockActorData& data : m_spawnedActors)
    {
        Actor* actor = data.m_ref.getActor();
        if (!actor)
            continue;
        if (!data.m_ready)
        {
            // Scale and box are taken once, before computeTransformActors changes the actor's
            // scale. Measuring again later would take in the scale set by the layout.
            data.m_scale = actor->getWorldInitialScale() * toReference;
            const Vec2d origin = actor->get2DPos();
            const AABB& box = actor->getAABB();
            // The box is made relative to the actor's own position and converted to the reference
            // resolution in which the text is laid out. Sorting keeps it valid should the factor
            // flip an axis.
            data.m_aabb = sortedBox((box.getMin() - origin) * boxFactor, (box.getMax() - origin) * boxFactor);
            data.m_ready = 1;
        }
        // Undoes the hiding of the first pass. An area that is not visible disables its actors
        // only now, as they had to be enabled to load.
        EventShow show(1.0f, 0.0f);
        actor->broadcastEvent(&show);
        if (!m_isVisible)
            actor->disable();
    }
    return true;
}

// Runs on each Update, because the scroll offset moves the actors even when the layout stands
// still. While the alignment is pending the block positions are out of date, so the actors are
// left where they are.
void FontTextArea::computeTransformActors()
{
    if (m_needAlign)
        return;
    Matrix44 withRotation;
    computePivotMulMatrixOffset(withRotation, true);
    Matrix44 plain;
    computePivotMulMatrixOffset(plain, false);
    // Subtracting the transformed origin cancels the translation, and leaving the rotation out
    // gives the plain scale on each axis. The angle is handed to the actor separately.
    const Vec3d unit = transformPoint(plain, Vec3d(1.0f, 1.0f, 0.0f)) - transformPoint(plain, Vec3d(0, 0, 0));
    for (const FontTextBlock& block : m_textBlocks)
    {
        if (block.m_type != TEXT_BLOCK_ACTOR || block.m_actorIndex >= m_spawnedActors.size())
            continue;
        const BlockActorData& data = m_spawnedActors[block.m_actorIndex];
        Actor* actor = data.m_ref.getActor();
        if (!actor)
            continue;
        actor->setScale(Vec2d(data.m_scale.m_x * block.m_scale.m_x * std::fabs(unit.m_x),
                              data.m_scale.m_y * block.m_scale.m_y * std::fabs(unit.m_y)));
        const Vec2d local = block.m_position + block.m_offset - m_localPivot;
        Vec3d pos = transformPoint(withRotation, Vec3d(local.m_x, local.m_y, 0.0f));
        // The runs get the same shift through their offset in Draw, so text and pictures scroll
        // together. The depth is kept, as Draw decides it.
        pos.m_x -= m_scrollXOffset;
        pos.m_z = actor->getDepth();
        actor->setPos(pos);
        actor->setAngle(m_localAngle);
    }
}

// An actor may already be gone, in which case its reference yields null and there is nothing to
// destroy.
void FontTextArea::clearActors()
{
    for (BlockActorData& data : m_spawnedActors)
        if (Actor* actor = data.m_ref.getActor())
            actor->requestDestruction();
    m_spawnedActors.clear();
    m_parsedActors.clear();
    clearParsedActors();
}

// Deletes the spawners and forgets which actors were taken, but keeps m_spawnedActors, from which
// the next parse picks actors to use again.
void FontTextArea::clearParsedActors()
{
    for (ActorSpawner* spawner : m_actorsSpawner)
    {
        spawner->clear();
        deleteCategory(spawner);
    }
    m_actorsSpawner.clear();
    m_parsedActors.clear();
}

// Has to run after parsing: it destroys the actors that no block has taken. Removing one moves the
// later ones down, so larger block indices drop by one: if the second of three goes, index 2
// becomes 1. The loop does not step on after a removal, because the next actor has moved into the
// same place.
void FontTextArea::clearSpawnedActors()
{
    u32 i = 0;
    while (i < m_spawnedActors.size())
    {
        bool used = false;
        for (const ActorRef& parsed : m_parsedActors)
            used = used || parsed == m_spawnedActors[i].m_ref;
        if (used)
        {
            ++i;
            continue;
        }
        if (Actor* actor = m_spawnedActors[i].m_ref.getActor())
            actor->requestDestruction();
        m_spawnedActors.removeAt(i);
        for (FontTextBlock& block : m_textBlocks)
            if (block.m_actorIndex != u32(-1) && block.m_actorIndex > i)
                --block.m_actorIndex;
    }
}

void FontTextArea::enableActors(bool enable)
{
    for (BlockActorData& data : m_spawnedActors)
        if (Actor* actor = data.m_ref.getActor())
            enable ? actor->enable() : actor->disable();
}

void FontTextArea::setIsVisible(bool visible)
{
    // While the alignment is pending the actors must stay enabled to finish loading;
    // areActorsReady disables them afterwards if the area is not visible.
    if (visible != m_isVisible && !m_needAlign)
        enableActors(visible && m_isActive);
    m_isVisible = visible;
}

void FontTextArea::setIsActive(bool active)
{
    // An actor comes back only if the area is visible as well, just as setIsVisible asks for an
    // active area.
    if (active != m_isActive)
        enableActors(active && m_isVisible);
    m_isActive = active;
}

// ---- layout

void FontTextArea::computeBlockSize()
{
    if (!m_font)
        return;
    for (FontTextBlock& block : m_textBlocks)
    {
        // Actor blocks have no width yet, as their actors may still be loading; computeBlockActor
        // fills it in. The height of one text line serves until then, and stays for a block
        // without actor.
        const f32 width = block.m_type == TEXT_BLOCK_WORD
                                  ? m_font->getScaledTextWidth(block.m_text, block.m_size, m_constAdvanceChar_Size,
                                                               m_constAdvanceChar_Min, m_constAdvanceChar_Max)
                                  : 0.0f;
        block.m_bound = Vec2d(width, m_font->getScaledHeight(block.m_size));
    }
}

void FontTextArea::computeBlockActor()
{
    for (FontTextBlock& block : m_textBlocks)
    {
        if (block.m_type != TEXT_BLOCK_ACTOR || block.m_actorIndex >= m_spawnedActors.size())
            continue;
        const BlockActorData& data = m_spawnedActors[block.m_actorIndex];
        const Vec2d& lo = data.m_aabb.getMin();
        const Vec2d& hi = data.m_aabb.getMax();
        if (lo.m_x != hi.m_x || lo.m_y != hi.m_y)
        {
            block.m_bound = hi - lo;
            // Moves the actor so that its box stands on the block's position, which is the bottom
            // of the line. In 2D y counts down and the bottom is the box's maximum: a box from
            // (-5,-5) to (15,5) is 20 by 10 with an offset of (5,-5).
            block.m_offset = m_is2D ? Vec2d(-lo.m_x, -hi.m_y) : Vec2d(-lo.m_x, -lo.m_y);
        }
        if (data.m_fontSizeBase > 0.0f)
        {
            // An icon drawn for one font size follows the text's size.
            const f32 k = getEffectiveSize() / data.m_fontSizeBase;
            block.m_offset = block.m_offset * k;
            block.m_bound = block.m_bound * k;
            block.m_scale = Vec2d(k, k);
        }
    }
}

// Distributes the blocks over lines and records the width and height of each line. It needs final
// block sizes, so computeBlockSize and computeBlockActor come first.
void FontTextArea::computeBlockLine()
{
    m_scrollStartLine = -1;
    m_linesBounds.clear();
    m_linesCount = 0;
    const u32 count = m_textBlocks.size();
    if (count == 0 || !m_font)
        return;
    // Width of the run that cannot break, from each block to the next one
    // after which a line may break.
    vector<f32> unbreakable;
    unbreakable.resize(count);
    f32 following = 0.0f;
    // Goes backwards so that the width of what follows is already known. For "un" of width 20 that
    // cannot break and "do " of width 30 that can, the values are 50 and 30.
    for (u32 i = count; i-- > 0;)
    {
        const FontTextBlock& block = m_textBlocks[i];
        unbreakable[i] = block.m_bound.m_x + ((block.m_flags & BlockFlag_Breakable) ? 0.0f : following);
        following = unbreakable[i];
    }

    const f32 baseHeight = m_font->getScaledHeight(m_size);
    // While the size may still shrink to fit, wrapping is held back; line feeds start a new line
    // in any case.
    const bool mayWrap = !m_adapteSize || m_sizeMinReached;
    f32 x = 0.0f;
    f32 lineHeight = baseHeight;
    s32 line = 0;
    // Closes the current line and resets the pen and the height for the next. The line spacing
    // counts as part of the line's height.
    const auto newLine = [&]() {
        m_linesBounds.push_back(Vec2d(x, lineHeight + m_lineSpacing));
        ++m_linesCount;
        ++line;
        x = 0.0f;
        lineHeight = baseHeight;
    };
    for (u32 i = 0; i < count; ++i)
    {
        FontTextBlock& block = m_textBlocks[i];
        const bool afterLineFeed = i > 0 && m_textBlocks[i - 1].m_isEOL;
        // With the pen at 100 and an area 140 wide, a group of 50 wraps because 140 < 149; the one
        // unit of slack absorbs rounding. A group at the start of a line stays there even if it is
        // too wide, which avoids empty lines. An area width of zero or less means no wrapping.
        const bool overflows = m_area.m_x > 0.0f && m_area.m_x < x + unbreakable[i] - 1.0f && x != 0.0f && mayWrap;
        if (afterLineFeed || overflows)
            newLine();
        block.m_line = line;
        // The tallest block sets the line's height, but it does not fall below that of the area's
        // own text size.
        lineHeight = std::fmax(lineHeight, block.m_bound.m_y);
        x += block.m_bound.m_x;
    }
    // Closes the last line. A line feed at the very end adds no empty line, as it takes effect
    // only when another block follows.
    newLine();
    // A start line of 0 turns vertical scrolling on, and -1 means the text fits. The height needs
    // the finished line list, hence the place at the end.
    if (m_area.m_y > 0.0f && getTextHeight(0, -1) > m_area.m_y)
        m_scrollStartLine = 0;
}

// Answers the line behind the last one to count; a negative count means up to the end. With 5
// lines, first 1 and count 2 give 3, or 2 when the line limit is in use and set to 2.
s32 FontTextArea::getLinesEnd(s32 first, s32 count) const
{
    s32 end = first + count;
    if (count < 0 || end > m_linesCount)
        end = m_linesCount;
    if (m_useLinesMaxCount && end > s32(m_linesMaxCount))
        end = s32(m_linesMaxCount);
    return end < s32(m_linesBounds.size()) ? end : s32(m_linesBounds.size());
}

// Adds up the lines from first up to the end given by getLinesEnd; an empty range gives zero, as
// in getTextWidth.
f32 FontTextArea::getTextHeight(s32 first, s32 count) const
{
    const s32 end = getLinesEnd(first, count);
    f32 height = 0.0f;
    for (s32 l = first < 0 ? 0 : first; l < end; ++l)
        height += m_linesBounds[u32(l)].m_y;
    return height;
}

f32 FontTextArea::getTextWidth(s32 first, s32 count) const
{
    const s32 end = getLinesEnd(first, count);
    f32 width = 0.0f;
    for (s32 l = first < 0 ? 0 : first; l < end; ++l)
        width = std::fmax(width, m_linesBounds[u32(l)].m_x);
    return width;
}

// A negative area size means as large as the text. With a width of -1, a longest line of 300 and a
// greatest width of 200, the answer is 200. For a text that loops all the time the greatest width
// applies even if the text is shorter, since the text crosses the whole window.
Vec2d FontTextArea::getTextAreaBound(s32 lineCount) const
{
    Vec2d bound = m_area;
    if (bound.m_x < 0.0f)
        bound.m_x = getTextWidth(0, lineCount);
    if (m_maxWidth > 0.0f && (m_maxWidth < bound.m_x || m_scrollType == TEXT_AUTOSCROLL_LOOPING_ALWAYS))
        bound.m_x = m_maxWidth;
    if (bound.m_y < 0.0f)
        bound.m_y = getTextHeight(0, lineCount);
    return bound;
}

void FontTextArea::computeBlockAlignment()
{
    // In a width of 200, a line of 120 starts at 40 when centred and at 80 when aligned right. In
    // a height of 100, text 60 high starts at 20 in the middle and at 40 at the bottom.
    const f32 width = getTextAreaBound().m_x;
    const f32 textHeight = getTextHeight(0, -1);
    const f32 height = m_area.m_y < 0.0f ? textHeight : m_area.m_y;
    f32 top = 0.0f;
    if (m_vAlignment == FONT_ALIGN_MIDDLE)
        top = 0.5f * (height - textHeight);
    else if (m_vAlignment == FONT_ALIGN_BOTTOM)
        top = height - textHeight;

    s32 currentLine = -1;
    f32 x0 = 0.0f;
    f32 pen = 0.0f;
    f32 lineY = 0.0f;
    for (FontTextBlock& block : m_textBlocks)
    {
        if (block.m_line < 0 || block.m_line >= s32(m_linesBounds.size()))
            continue;
        if (block.m_line != currentLine)
        {
            currentLine = block.m_line;
            const f32 lineWidth = m_linesBounds[u32(currentLine)].m_x;
            x0 = 0.0f;
            if (m_hAlignment == FONT_ALIGN_CENTER)
                x0 = 0.5f * (width - lineWidth);
            else if (m_hAlignment == FONT_ALIGN_RIGHT)
                x0 = width - lineWidth;
            pen = 0.0f;
            f32 above = 0.0f;
            for (s32 l = 0; l < currentLine; ++l)
                above += m_linesBounds[u32(l)].m_y;
            // 2D: the line's bottom, y down. Otherwise y up, the text
            // hanging below the area's top.
            lineY = m_is2D ? top + above + m_linesBounds[u32(currentLine)].m_y
                           : -(top + m_linesBounds[0].m_y + above);
        }
        // The block's width moves the pen on, so the blocks of a line must come in text order, as
        // the parser stores them.
        block.m_position = Vec2d(x0 + pen, lineY);
        pen += block.m_bound.m_x;
    }
}

// Joins neighbouring words of the same line and style into one run, which saves meshes and draws,
// and cuts the text off at the displayed character count. The lines were computed from the full
// text, so a text revealed bit by bit does not move its words.
void FontTextArea::computeBlockText()
{
    m_fontTexts.clear();
    if (!m_font)
        return;
    // Carries the settings shared by the runs; copying it brings no meshes along.
    FontText model;
    model.setFontTemplate(*m_font);
    model.m_is2D = m_is2D;
    model.m_size = m_size;
    model.m_color = m_color;
    model.m_ProgressiveColor = m_progressiveColor;
    model.m_BlendMode = m_BlendMode;
    model.m_shadowOffset = m_shadowOffset;
    model.m_shadowColor = m_shadowColor;
    model.setAdvanceCharSize(m_constAdvanceChar_Size);
    model.setAdvanceCharMin(m_constAdvanceChar_Min);
    model.setAdvanceCharMax(m_constAdvanceChar_Max);
    model.m_useGradient = m_useGradient;
    model.m_gradientScale = m_gradientSize;
    model.m_gradientColor = m_gradientColor;

    s32 remaining = m_displayedCharCount >= 0 ? m_displayedCharCount : kAllChars;
    // The block that began the run words may still join, or null.
    const FontTextBlock* runStart = nullptr;
    for (FontTextBlock& block : m_textBlocks)
    {
        if (block.m_type == TEXT_BLOCK_ACTOR)
        {
            // A picture uses up one character of the count. It also ends the run, because the
            // words behind it start further right than the run's own text would.
            if (remaining > 0)
                --remaining;
            runStart = nullptr;
            continue;
        }
        if (block.m_type != TEXT_BLOCK_WORD)
            continue;
        if (remaining <= 0)
        {
            // A word not reached yet has no run, and the later stages skip it because of the -1.
            block.m_index = -1;
            continue;
        }
        String8 shown = block.m_text;
        const u32 chars = countChars(shown);
        if (chars > u32(remaining))
        {
            // With 2 characters left, "hello" is shown as "he", and the words after it find
            // nothing left.
            shown.truncate(bytesOfChars(shown, u32(remaining)));
            remaining = 0;
        }
        else
            remaining -= s32(chars);

        // Compares with the block that opened the run. A marker starts a new run, because effects
        // are chosen per run and can change at a marker.
        if (runStart && block.m_marker == -1 && block.m_line == runStart->m_line && block.m_color == runStart->m_color &&
            block.m_size == runStart->m_size && block.m_effectIndex == runStart->m_effectIndex &&
            block.m_spriteIndex == runStart->m_spriteIndex)
        {
            block.m_index = runStart->m_index;
            m_fontTexts[u32(block.m_index)].appendText(shown);
            continue;
        }
        block.m_index = s32(m_fontTexts.size());
        // The limit is compared with the number of runs, as in Draw. Equality makes this happen
        // once, when the first run past the limit is about to be added: with a limit of 2, "Hello
        // world" as second run becomes "Hello wo...".
        if (m_useLinesMaxCount && m_addDots && m_linesMaxCount > 0 && m_fontTexts.size() == m_linesMaxCount)
        {
            // The last shown run ends in "..." in place of its last three
            // characters (whole characters, never bytes of one).
            FontText& last = m_fontTexts[m_linesMaxCount - 1];
            String8 cut = last.m_text;
            dropLastChars(cut, 3);
            cut += "...";
            last.setText(cut);
        }
        m_fontTexts.push_back(model);
        // The reference is used just until the next run is added, which may move the runs. Blocks
        // refer to their run by index for the same reason.
        FontText& run = m_fontTexts.back();
        run.setText(shown);
        run.m_size = block.m_size;
        runStart = &block;
    }
}

// Gives the way from the anchor point to the area's top left corner. A box of 200 by 50 anchored
// at its centre gives (-100, -25), or (-100, 25) where y points up. An anchor not listed, such as
// the top left one, gives zero.
Vec2d FontTextArea::getLocalTopLeftOffset(const Vec2d& bound, const Vec2d& offset, bool invertY) const
{
    const f32 w = bound.m_x;
    const f32 h = bound.m_y;
    Vec2d anchor(0.0f, 0.0f);
    switch (m_anchor)
    {
    case AREA_ANCHOR_MIDDLE_CENTER: anchor = Vec2d(-w * 0.5f, -h * 0.5f); break;
    case AREA_ANCHOR_MIDDLE_LEFT: anchor = Vec2d(0.0f, -h * 0.5f); break;
    case AREA_ANCHOR_MIDDLE_RIGHT: anchor = Vec2d(-w, -h * 0.5f); break;
    case AREA_ANCHOR_TOP_CENTER: anchor = Vec2d(-w * 0.5f, 0.0f); break;
    case AREA_ANCHOR_TOP_RIGHT: anchor = Vec2d(-w, 0.0f); break;
    case AREA_ANCHOR_BOTTOM_CENTER: anchor = Vec2d(-w * 0.5f, -h); break;
    case AREA_ANCHOR_BOTTOM_LEFT: anchor = Vec2d(0.0f, -h); break;
    case AREA_ANCHOR_BOTTOM_RIGHT: anchor = Vec2d(-w, -h); break;
    default: break;
    }
    Vec2d result = anchor + offset;
    if (invertY)
        result.m_y = -result.m_y;
    return result;
}

// Combines, in this order, the shift to the top left corner, scale and rotation, the pivot, and
// the position. Callers take the pivot off their points beforehand, so the scale and the rotation
// act about it and it is added back after them.
void FontTextArea::computePivotMulMatrixOffset(Matrix44& out, bool withRotation) const
{
    const Vec2d topLeft = getLocalTopLeftOffset(getTextAreaBound(), Vec2d(0.0f, 0.0f), !m_is2D);
    Matrix44 toTopLeft;
    toTopLeft.setIdentity();
    toTopLeft.setTranslation(Vec3d(topLeft.m_x, topLeft.m_y, 0.0f));

    Matrix44 scaleRotate;
    // In 2D y counts down, so the sign of the angle is turned to match the runs, whose matrix
    // works with y up.
    if (withRotation)
        scaleRotate.setRotationZ(m_is2D ? -m_localAngle : m_localAngle);
    else
        scaleRotate.setIdentity();
    scaleRotate.mulScale(Vec3d(m_localScale.m_x, m_localScale.m_y, 1.0f));
    scaleRotate.setTranslation(Vec3d(m_localPivot.m_x, m_localPivot.m_y, 0.0f));

    Matrix44 toPosition;
    toPosition.setIdentity();
    toPosition.setTranslation(m_position);

    Matrix44 partial;
    partial.mul(toTopLeft, scaleRotate);
    out.mul(partial, toPosition);
}

void FontTextArea::computeTransform()
{
    Matrix44 withRotation;
    computePivotMulMatrixOffset(withRotation, true);
    Vec2d runScale = m_localScale;
    if (m_is2D)
    {
        Matrix44 plain;
        computePivotMulMatrixOffset(plain, false);
        // The difference to the transformed origin leaves just the scale on each axis, without the
        // translation.
        const Vec3d one = transformPoint(plain, Vec3d(1.0f, 1.0f, 1.0f)) - transformPoint(plain, Vec3d(0, 0, 0));
        runScale = Vec2d(one.m_x, one.m_y);
    }
    s32 lastRun = -1;
    for (const FontTextBlock& block : m_textBlocks)
    {
        if (block.m_type != TEXT_BLOCK_WORD || block.m_index < 0 || block.m_index == lastRun ||
            u32(block.m_index) >= m_fontTexts.size())
            continue;
        // Blocks of one run follow each other, and the first of them gives the run its position.
        // The others are skipped, or they would drag the run to the place of its last word.
        lastRun = block.m_index;
        FontText& run = m_fontTexts[u32(block.m_index)];
        run.m_localAngle = m_localAngle;
        run.setLocalPivot(m_localPivot);
        run.m_localScale = runScale;
        const Vec2d local = block.m_position + block.m_offset - m_localPivot;
        // The depth set here is replaced in Draw, which knows the owner.
        run.m_position = transformPoint(withRotation, Vec3d(local.m_x, local.m_y, 0.0f));
    }
}

// Transforms the corners as computeTransform does its blocks, so the box fits the drawn text; for
// a turned area it is the upright box around it. Draw uses it as the clipping rectangle.
AABB FontTextArea::getAABB() const
{
    const Vec2d bound = getTextAreaBound();
    const f32 h = m_is2D ? bound.m_y : -bound.m_y;
    Matrix44 m;
    computePivotMulMatrixOffset(m, true);
    const Vec2d p = m_localPivot;
    Vec3d corners[4] = {Vec3d(-p.m_x, -p.m_y, 0.0f), Vec3d(bound.m_x - p.m_x, -p.m_y, 0.0f),
                        Vec3d(bound.m_x - p.m_x, h - p.m_y, 0.0f), Vec3d(-p.m_x, h - p.m_y, 0.0f)};
    for (Vec3d& c : corners)
        c = transformPoint(m, c);
    return boxOfCorners(corners, 4);
}

// Leaves out position, anchor, scale and rotation and just takes off the pivot. In 2D the result
// is converted from the reference to the current resolution.
AABB FontTextArea::getLocalAABB() const
{
    const Vec2d bound = getTextAreaBound();
    const f32 h = m_is2D ? bound.m_y : -bound.m_y;
    const Vec2d p = m_localPivot;
    AABB box = sortedBox(Vec2d(-p.m_x, -p.m_y), Vec2d(bound.m_x - p.m_x, h - p.m_y));
    if (m_is2D)
    {
        const Vec2d factor = Pickable::referencePos2dToCurrentResolution(Vec2d(1.0f, 1.0f));
        box = sortedBox(box.getMin() * factor, box.getMax() * factor);
    }
    return box;
}

// The pointer is valid until the runs are built again, which a later Update may do.
FontText* FontTextArea::getFontTextAt(u32 index)
{
    return index < m_fontTexts.size() ? &m_fontTexts[index] : nullptr;
}

// ---- effects and scrolling

void FontTextArea::dropEffectChains()
{
    // The links point into the effect vectors: drop them before those move.
    for (FontText& run : m_fontTexts)
        run.setEffectChain(nullptr);
    m_fontEffectChain.clear();
}

void FontTextArea::addFontEffect(const FontEffect_Template* preset, u32 requiredMarker, u32 excludedMarker)
{
    if (!preset)
        return;
    // Adding an effect may move the others in the vector, and the links point at them. The chains
    // are built again with the next alignment.
    dropEffectChains();
    FontEffect& effect = m_dynamicFontEffects.emplace_back();
    effect.m_params = preset;
    effect.m_active = true;
    // Both markers share one field, the required one in the upper 16 bits. A required marker of 3
    // with no excluded one gives 0x0003FFFF, as 0xFFFF stands for no condition.
    effect.m_user = (requiredMarker << 16) | (excludedMarker & 0xFFFFu);
    m_needAlign = true;
}

namespace
{
// Markers live in a 32-bit set: marker m is bit (m mod 64) when that is
// below 32; other markers are not in any set.
u32 markerBit(s64 marker)
{
    // The second modulo brings a negative remainder into 0 to 63. Marker 3 sets bit 3, marker 64
    // shares bit 0 with marker 0, and marker 35 gives no bit.
    const s64 bit = ((marker % 64) + 64) % 64;
    return bit < 32 ? (1u << u32(bit)) : 0u;
}
} // namespace

// Gives each run the chain of effects that apply to it: first the one from its own tag, then the
// added ones whose marker conditions hold. It must follow computeBlockText, which creates the
// runs.
void FontTextArea::computeFontEffectChain()
{
    dropEffectChains();
    if (m_fontTexts.size() == 0)
        return;
    // Reserved once so the links never move while runs point at them.
    m_fontEffectChain.reserve(m_fontTexts.size() * (m_dynamicFontEffects.size() + 1));
    u32 markers = 0;
    s32 lastRun = -1;
    for (const FontTextBlock& block : m_textBlocks)
    {
        // Markers add up along the text, and those of blocks without a run count too. In "a [m:1]b
        // [m:2]c" an effect that requires 1 and excludes 2 applies to "b " alone.
        if (block.m_marker >= 0)
            markers |= markerBit(block.m_marker);
        if (block.m_type != TEXT_BLOCK_WORD || block.m_index < 0 || block.m_index == lastRun ||
            u32(block.m_index) >= m_fontTexts.size())
            continue;
        lastRun = block.m_index;
        FontEffectChain* head = nullptr;
        FontEffectChain* tail = nullptr;
        const auto link = [&](FontEffect* effect) {
            FontEffectChain& added = m_fontEffectChain.emplace_back();
            added.m_fontEffect = effect;
            if (tail)
                tail->m_next = &added;
            else
                head = &added;
            tail = &added;
        };
        if (block.m_effectIndex >= 0 && u32(block.m_effectIndex) < m_fontEffects.size())
            link(&m_fontEffects[u32(block.m_effectIndex)]);
        for (FontEffect& effect : m_dynamicFontEffects)
        {
            const u32 required = effect.m_user >> 16;
            const u32 excluded = effect.m_user & 0xFFFFu;
            const bool hasRequired = required == 0xFFFFu || (markers & markerBit(required)) != 0;
            const bool lacksExcluded = excluded == 0xFFFFu || (markers & markerBit(excluded)) == 0;
            if (hasRequired && lacksExcluded)
                link(&effect);
        }
        // Without any matching effect the head is null, and the run is not meshed again on each
        // frame.
        m_fontTexts[u32(block.m_index)].setEffectChain(head);
    }
}

// Works out how far the text reaches beyond the window; a size above zero is what lets
// updateScroll move it. A text of 300 in a window of 200 at scale 1 gives 100.
void FontTextArea::computeScroll()
{
    if (m_maxWidth > 0.0f && m_scrollType == TEXT_AUTOSCROLL_LOOPING_ALWAYS)
    {
        // Enters from the right even when it fits.
        m_scrollXSize = 1.0f;
        // The offset is subtracted when drawing, so minus the window's width places the text just
        // outside its right edge.
        m_scrollXOffset = -m_maxWidth * m_localScale.m_x;
        return;
    }
    m_scrollXSize = m_maxWidth > 0.0f ? (getTextWidth(0, -1) - m_maxWidth) * m_localScale.m_x : 0.0f;
    if (m_scrollType == TEXT_AUTOSCROLL_LOOPING && m_scrollXSize > 0.0f)
        m_scrollXOffset = -m_maxWidth * m_localScale.m_x;
}

void FontTextArea::updateScroll(f32 dt)
{
    const f32 previous = m_scrollXOffset;
    // Reset first, so an area that no longer scrolls draws at its normal place. The branches below
    // that still scroll work from the saved value.
    m_scrollXOffset = 0.0f;
    if (m_scrollXSize <= 0.0f)
    {
        if (m_hasScrollFontEffect)
        {
            dropEffectChains();
            m_dynamicFontEffects.clear();
            m_needAlign = true;
            m_hasScrollFontEffect = false;
        }
        return;
    }
    // Caps the step so that the text does not jump after a long frame.
    if (dt > 0.1f)
        dt = 0.1f;
    if (!m_hasScrollFontEffect && !m_scrollFontEffectName.isEmpty())
    {
        // Set before the lookup, so a name that is not found is not looked up again on each frame.
        m_hasScrollFontEffect = true;
        const UITextManager* manager = Singletons::get()->m_UITextManager;
        const FontEffect_Template* preset =
                manager ? manager->getFontEffect(StringID(m_scrollFontEffectName)) : nullptr;
        addFontEffect(preset, 0xFFFFu, 0xFFFFu);
        if (preset && preset->m_type == FontEffect_Template::fade && m_hAlignment != FONT_ALIGN_LEFT)
        {
            m_hAlignment = FONT_ALIGN_LEFT;
            m_needUpdate = true;
        }
    }
    f32 speed = m_scrollXSpeed;
    if (speed == 0.0f)
    {
        // With no speed the text stands still where it is instead of going back to zero.
        m_scrollXOffset = previous;
        return;
    }
    if (m_is2D)
        speed *= Pickable::referenceToCurrentResolutionFactor();
    f32 c = previous;
    if (m_scrollType == TEXT_AUTOSCROLL_LOOPING || m_scrollType == TEXT_AUTOSCROLL_LOOPING_ALWAYS)
    {
        const f32 W = getTextWidth(0, -1) * m_localScale.m_x;
        const f32 E = m_maxWidth * m_localScale.m_x;
        // Half the sum of text and window is the distance a centred text travels from the middle
        // until it is out of sight.
        const f32 U = 0.5f * (W + E);
        c = previous + speed * dt;
        bool wrapped = false;
        const auto wrap = [&](f32 to) {
            c = to;
            wrapped = true;
        };
        // The text wraps when it has left the window and comes in again from the other side.
        // Aligned left with a text of 300 and a window of 200, the offset runs from -200 to 300;
        // centred, from -250 to 250; aligned right, from -300 to 200. Negative speeds run the same
        // ranges backwards.
        if (speed > 0.0f)
        {
            if (m_hAlignment == FONT_ALIGN_LEFT)
            {
                if (c >= W)
                    wrap(-E);
            }
            else if (m_hAlignment == FONT_ALIGN_RIGHT)
            {
                if (c >= E)
                    wrap(-W);
            }
            else if (c >= U)
                wrap(-U);
        }
        else
        {
            if (m_hAlignment == FONT_ALIGN_LEFT)
            {
                if (c <= -E)
                    wrap(W);
            }
            else if (m_hAlignment == FONT_ALIGN_RIGHT)
            {
                if (c <= -W)
                    wrap(E);
            }
            else if (c <= -U)
                wrap(U);
        }
        if (wrapped && m_scrollOnce)
            m_scrollType = TEXT_AUTOSCROLL_NONE;
    }
    else if (m_scrollType == TEXT_AUTOSCROLL_ROUND_TRIP)
    {
        const f32 extent = m_scrollXSize;
        m_scrollXTime += dt;
        // The place follows from the time since the last turn. With an extent of 100, a speed of
        // 50 and a wait of 1, the end is reached after 2 seconds and the turn comes after 3. The
        // speed then changes sign and the text starts back from the full extent.
        c = speed > 0.0f ? std::fmin(speed * m_scrollXTime, extent) : std::fmax(extent + speed * m_scrollXTime, 0.0f);
        if (extent <= std::fabs(speed) * (m_scrollXTime - m_scrollXWaitTime))
        {
            // Pauses m_scrollXWaitTime at each end, then turns.
            m_scrollXTime = 0.0f;
            m_scrollXSpeed = -m_scrollXSpeed;
        }
        // The range is shifted to suit the alignment: 0 to 100 becomes -100 to 0 when aligned
        // right and -50 to 50 when centred.
        if (m_hAlignment == FONT_ALIGN_RIGHT)
            c = -c;
        else if (m_hAlignment == FONT_ALIGN_CENTER)
            c -= 0.5f * extent;
    }
    m_scrollXOffset = c;
}

// Scrolls a text that is taller than its area: a positive amount moves on to later lines, a
// negative one back. The pixels gather in m_scrollDelta, and the first shown line changes once
// they exceed a line: with lines of 30 and steps of 10, the fourth step gives -40, moves on by one
// line and leaves -10. Without vertical scrolling nothing happens.
void FontTextArea::setScrollPx(f32 px)
{
    if (m_scrollStartLine == -1 || px == 0.0f)
        return;
    const f32 h = getTextHeight(m_scrollStartLine, 1);
    if (px < 0.0f)
    {
        if (m_scrollDrawOffset - px <= 0.0f && m_scrollStartLine >= 0)
        {
            m_scrollDrawOffset -= px;
            m_scrollDelta -= px;
            if (m_scrollDelta >= 0.0f && h != 0.0f)
            {
                m_scrollStartLine -= 1;
                m_scrollDelta -= h;
            }
        }
        return;
    }
    // The number of lines that do not fit, which bounds how far the first line can move on.
    const s32 n = m_linesCount - m_scrollLineCount;
    if (m_scrollDrawOffset <= getTextHeight(0, n) + h && m_scrollStartLine <= n)
    {
        m_scrollDrawOffset -= px;
        m_scrollDelta -= px;
        if (m_scrollDelta < -h)
        {
            m_scrollStartLine += 1;
            m_scrollDelta += h;
        }
    }
}

// Counts the whole lines that fit from the top, so a line that would be cut off is not shown: an
// area 100 high holds three lines of 30. Without vertical scrolling it is the full line count. It
// depends on the start line set by computeBlockLine.
void FontTextArea::computeDisplayAreaLines()
{
    if (m_scrollStartLine == -1)
    {
        m_scrollLineCount = m_linesCount;
        return;
    }
    m_scrollLineCount = 0;
    f32 height = 0.0f;
    for (s32 l = 0; l < m_linesCount && l < s32(m_linesBounds.size()); ++l)
    {
        height += m_linesBounds[u32(l)].m_y;
        if (height > m_area.m_y)
            break;
        ++m_scrollLineCount;
    }
}

// ---- per frame

void FontTextArea::Update(f32 dt)
{
    for (FontEffect& effect : m_fontEffects)
        effect.update(dt);
    for (FontEffect& effect : m_dynamicFontEffects)
        effect.update(dt);
    // Comes before the flags are looked at, because it may raise them itself and the change then
    // takes effect in the same frame.
    updateScroll(dt);
    if (m_scene)
        for (ActorSpawner* spawner : m_actorsSpawner)
            spawner->update(m_scene);
    if (!m_font)
        return;
    const f32 now = Singletons::get()->m_elapsedTime;
    if (m_needParsing)
    {
        // The taken marks must be gone before the parse and the unused actors are removed after
        // it; between the two, createActor finds the actors it can use again.
        clearParsedActors();
        // The runs lose their chains before computeBlockParsing empties the effects these point
        // to.
        dropEffectChains();
        m_fontTexts.clear();
        m_textBlocks.clear();
        m_linesBounds.clear();
        m_linesCount = 0;
        computeBlockParsing();
        clearSpawnedActors();
        m_parsingDate = now;
        m_needParsing = false;
        m_needUpdate = true;
    }
    if (m_needUpdate)
    {
        computeBlockSize();
        m_needUpdate = false;
        m_needAlign = true;
    }
    // While inline actors load the layout waits here, frame after frame.
    if (m_needAlign && areActorsReady())
    {
        // The order matters: picture sizes feed the line breaks, lines feed the alignment, line
        // numbers decide which words share a run, and the effect chains need the finished runs.
        computeBlockActor();
        computeBlockLine();
        computeBlockAlignment();
        computeBlockText();
        computeFontEffectChain();
        computeDisplayAreaLines();
        m_needAlign = false;
        m_needTransform = true;
    }
    if (m_needTransform)
    {
        computeTransform();
        computeScroll();
        m_needTransform = false;
        m_updateDate = now;
    }
    // Called on each frame, as scrolling moves the actors without raising a flag.
    computeTransformActors();
}

namespace
{
// The "text" stream of the run digest: each drawn run's text, position and
// colour, so two runs that show different words differ there.
void foldDrawnRun(const FontText& run)
{
    if (!digest::isEnabled())
        return;
    // The stream is added when the first run is drawn and found by its name from then on.
    digest::StreamId stream = digest::findStream("text");
    if (stream == digest::INVALID_STREAM)
        stream = digest::addStream("text");
    digest::Hasher h;
    h.bytes(run.m_text.cStr(), run.m_text.getLen());
    h.f32v(run.m_position.m_x - run.m_offset.m_x);
    h.f32v(run.m_position.m_y);
    h.f32v(run.m_position.m_z);
    h.u32v(run.m_color.getAsU32());
    const u64 value = h.value();
    u8 bytes[8];
    // The bytes are taken by shifting, lowest first, so the digest does not depend on the byte
    // order of the machine.
    for (u32 i = 0; i < 8; ++i)
        bytes[i] = u8(value >> (8 * i));
    digest::feed(stream, bytes, sizeof(bytes));
}
} // namespace

// The id is computed at the first call and then kept, since the depth search asks for it at each
// step.
u32 FontTextArea::widgetGroupClassCRC()
{
    static const u32 crc = StringID("QK_UIWidgetGroup").getId();
    return crc;
}

// Looks for a widget group on the owner and then up its bind parents. If there is one, its depth
// counts, with a hundredth of the owner's own added to keep the order inside the group: a group at
// 5 and an owner at 3 give 5.03. Otherwise the owner's own depth is used.
f32 FontTextArea::computeDrawDepth(const Actor* owner)
{
    if (!owner)
        return 0.0f;
    const f32 z = owner->getDepth();
    // Bind parents are followed a bounded number of times: a bind cycle in
    // data must not hang the drawing.
    const Actor* current = owner;
    for (u32 hops = 0; current && hops < 64; ++hops)
    {
        if (current->getComponentFromStaticClassCRC(widgetGroupClassCRC()))
            return current->getDepth() + 0.01f * z;
        current = current->getParentBind() ? current->getParent().getActor() : nullptr;
    }
    return z;
}

// Hands the runs to the adapter and sets up the inline actors, which are drawn by the scene.
// Without an adapter the actors and run settings are still brought up to date and the digest is
// still fed.
void FontTextArea::Draw(const vector<View*>& views, const ObjectRef& owner)
{
    GFXAdapter* gfx = GFXAdapter::getptr();
    if (!m_isVisible || !m_isActive)
        return;
    const Actor* ownerActor = ActorRef(owner).getActor();
    const f32 depth = ownerActor ? computeDrawDepth(ownerActor) : m_position.m_z;
    const Vec2d bound = getTextAreaBound();
    // The width is capped by getTextAreaBound, so it equals the greatest width exactly when the
    // text reaches or passes it.
    const bool clipped = m_maxWidth > 0.0f && bound.m_x >= m_maxWidth;
    const AABB box = getAABB();
    AABB noClip;
    noClip.invalidate();
    u32 drawn = 0;
    s32 lastRun = -1;
    for (const FontTextBlock& block : m_textBlocks)
    {
        // Counts runs, as computeBlockText does for its dots. The loop ends here, so pictures
        // after the last shown run are not set up either.
        if (m_useLinesMaxCount && drawn >= m_linesMaxCount)
            break;
        if (block.m_line < 0)
            continue;
        // With vertical scrolling, lines outside the shown window are passed over.
        if (m_scrollStartLine != -1 &&
            (block.m_line < m_scrollStartLine || block.m_line >= m_scrollStartLine + m_scrollLineCount))
            continue;
        if (block.m_type == TEXT_BLOCK_ACTOR)
        {
            if (block.m_actorIndex >= m_spawnedActors.size())
                continue;
            Actor* actor = m_spawnedActors[block.m_actorIndex].m_ref.getActor();
            if (!actor || actor->isAsyncLoading())
                continue;
            actor->setDepth(depth);
            actor->enable();
            // The actor may have no world element yet, or no graphic component below, so each of
            // them is checked.
            if (WorldUpdateElement* element = actor->getWorldUpdateElement())
                element->setViewMask(m_viewMask);
            if (GraphicComponent* graphic = actor->GetComponent<GraphicComponent>())
                graphic->m_alpha = m_alpha;
            // A picture riding a scrolling line leaves the window with it; a
            // picture reused in a line that no longer scrolls is whole again.
            if (MaterialGraphicComponent* material = actor->GetComponent<MaterialGraphicComponent>())
                material->setClipping(m_scrollXSize > 0.0f ? box : noClip, depth);
            continue;
        }
        if (block.m_type != TEXT_BLOCK_WORD || block.m_index < 0 || block.m_index == lastRun ||
            u32(block.m_index) >= m_fontTexts.size())
            continue;
        lastRun = block.m_index;
        ++drawn;
        FontText& run = m_fontTexts[u32(block.m_index)];
        // All zeros is the parser's sign for text without a colour tag.
        const bool areaColor = block.m_color == Color(0.0f, 0.0f, 0.0f, 0.0f);
        run.m_color = areaColor ? m_color : block.m_color;
        // Computed anew from the source colour in each frame, so the area's alpha does not pile up
        // on the run from frame to frame.
        run.m_color.setAlpha(run.m_color.getAlpha() * m_alpha);
        run.m_shadowColor = m_shadowColor;
        run.m_shadowColor.setAlpha(m_shadowColor.getAlpha() * m_alpha);
        run.m_size = block.m_size;
        run.m_shadowOffset = m_shadowOffset;
        run.m_useGradient = m_useGradient;
        run.m_gradientScale = m_gradientSize;
        run.m_gradientColor = m_gradientColor;
        run.m_ProgressiveColor = m_progressiveColor;
        run.m_BlendMode = m_BlendMode;
        // Passed on to the effects when the run is meshed.
        run.m_area = bound;
        // Scrolling goes into the offset and leaves the position alone, so computeTransform need
        // not run for it.
        run.m_offset = Vec3d(-m_scrollXOffset, 0.0f, 0.0f);
        // The scrolling line is clipped to the area.
        run.m_clippingRect = clipped ? box : noClip;
        // Replaces the depth from computeTransform, so text and pictures of the area share one
        // depth.
        run.m_position.m_z = depth;
        if (gfx)
            gfx->drawFontText(views, &run, owner);
        foldDrawnRun(run);
    }
}

} // namespace QAN

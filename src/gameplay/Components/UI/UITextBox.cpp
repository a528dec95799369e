/*
 * Shows a text as a UI component: the component keeps the loaded text, look and placement and
 * copies them into m_textArea, which does the measuring, scrolling and drawing. refreshText
 * chooses between the localised and the raw text, while setArgs writes a formatted text straight
 * to the area. setStyle lays the box's own values over a template style, so it must run again
 * after one of them changes. Each Update hands over the actor's transform first, then updates the
 * area and adds its bounds to the actor's.
 */
#include "gameplay/Components/UI/UITextBox.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/scene/WorldUpdate.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Components/UI/UITextBox_Template.h"
#include "gameplay/Events/GameplayEvents.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UITextBox)
QAN_IMPLEMENT_CREATION(UITextBox, mId_Serialization)

UITextBox::UITextBox()
{
    // The area stays inactive until onBecomeActive switches it on.
    m_textArea.setIsActive(false);
}

UITextBox::~UITextBox() = default;

void UITextBox::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_defaultStyle);
        QAN_SERIALIZE_MEMBER(m_fontSize);
        QAN_SERIALIZE_MEMBER(m_offset);
        QAN_SERIALIZE_MEMBER(m_scale);
        QAN_SERIALIZE_MEMBER(m_maxWidth);
        QAN_SERIALIZE_MEMBER(m_area);
        QAN_SERIALIZE_MEMBER(m_rawText);
        QAN_SERIALIZE_MEMBER(m_useLinesMaxCount);
        QAN_SERIALIZE_MEMBER(m_linesMaxCount);
        QAN_SERIALIZE_MEMBER(m_locId);
        QAN_SERIALIZE_MEMBER(m_autoScrollSpeed);
        QAN_SERIALIZE_MEMBER(m_autoScrollWaitTime);
        QAN_SERIALIZE_MEMBER(m_scrollFontEffectName);
        QAN_SERIALIZE_MEMBER(m_scrollOnce);
        FontTextArea::serializeEnumInRange(serializer, m_scrollType, TEXT_AUTOSCROLL_NONE, TEXT_AUTOSCROLL_ROUND_TRIP,
                                           "scroll type");
        QAN_SERIALIZE_MEMBER(m_color);
        QAN_SERIALIZE_MEMBER(m_shadowColor);
        QAN_SERIALIZE_MEMBER(m_shadowOffset);
        QAN_SERIALIZE_MEMBER(m_lineSpacing);
        QAN_SERIALIZE_MEMBER(m_adapteSize);
        QAN_SERIALIZE_MEMBER(m_fontSizeMin);
        QAN_SERIALIZE_MEMBER(m_addDots);
        FontTextArea::serializeEnumInRange(serializer, m_hAlignment, FONT_ALIGN_NONE, FONT_ALIGN_RIGHT,
                                           "horizontal alignment");
        FontTextArea::serializeEnumInRange(serializer, m_vAlignment, FONT_ALIGN_NONE, FONT_ALIGN_BOTTOM,
                                           "vertical alignment");
        FontTextArea::serializeEnumInRange(serializer, m_anchor, AREA_ANCHOR_NONE, AREA_ANCHOR_BOTTOM_RIGHT, "anchor");
    }
    serializer->closeCondition();
    // Pushes the values just read into the text area. After a read error this is skipped, so a
    // half-read set is not applied from here.
    if ((flags & 1u) && !(serializer->m_properties & CSerializerObject::Property_NoPostLoad) && !serializer->hasError())
        onPropertyChanged();
}

const UITextBox_Template* UITextBox::getTextBoxTemplate() const
{
    return DynamicCast<UITextBox_Template>(m_template);
}

// ---------------------------------------------------------------- text

void UITextBox::setText(const String8& text, int clearLoc)
{
    // Only the value 1 drops the localisation id. Otherwise a valid id stays in charge, and the
    // new raw text is stored without being shown.
    if (clearLoc == 1)
        m_locId = LocalisationId();
    m_rawText = text;
    m_rawIsPlain = false;
    refreshText();
}

// Leaves the localisation id alone, so a valid one still wins. The plain flag lasts until the next
// setText.
void UITextBox::setPlainText(const String8& text)
{
    m_rawText = text;
    m_rawIsPlain = true;
    refreshText();
}

void UITextBox::setLoc(const LocalisationId& id)
{
    m_locId = id;
    refreshText();
}

void UITextBox::refreshText()
{
    if (m_locId.isValid())
    {
        // A valid id without a localisation manager gives an empty text; it does not fall back to
        // the raw one.
        const LocalisationManager* localisation = Singletons::get() ? Singletons::get()->m_LocalisationManager : nullptr;
        m_textArea.setText(localisation ? localisation->getText(m_locId, nullptr) : String8());
    }
    else
        m_textArea.setText(m_rawText, m_rawIsPlain);
}

void UITextBox::setArgs(u32 count, ...)
{
    va_list args;
    va_start(args, count);
    setArgs(count, args);
    va_end(args);
}

// Formats m_rawText even when a localisation id is set. The result is not stored, so the pattern
// can be filled again with new values, but a later refreshText puts the unformatted text back.
void UITextBox::setArgs(u32 count, va_list& args)
{
    // The caller's list stays unread: a list is consumed by reading it.
    va_list copy;
    va_copy(copy, args);
    String8 formatted;
    formatString(formatted, m_rawText.cStr(), count, copy);
    va_end(copy);
    m_textArea.setText(formatted);
}

// A small printf that reads at most `count` arguments. Unknown conversions, and those left once
// the arguments run out, are copied as written: "%d/%d" with a count of 1 and the value 3 gives
// "3/%d". The caller's argument types must match the conversions. Output stops at 1023 bytes.
void UITextBox::formatString(String8& out, const char* format, u32 count, va_list args)
{
    constexpr size_t kCapacity = 1024;
    char buffer[kCapacity];
    size_t used = 0;
    const auto append = [&](const char* text, size_t length) {
        // One byte is held back for the closing zero, so `used` never passes 1023 and the final
        // write stays inside the buffer.
        const size_t room = kCapacity - 1 - used;
        const size_t n = length < room ? length : room;
        std::memcpy(buffer + used, text, n);
        used += n;
    };
    u32 left = count;
    const char* p = format ? format : "";
    while (*p && used < kCapacity - 1)
    {
        if (*p != '%')
        {
            append(p++, 1);
            continue;
        }
        if (p[1] == '%')
        {
            append("%", 1);
            p += 2;
            continue;
        }
        // The conversions the game's texts use; each reads one argument.
        static const char* const kConversions[] = {"%d", "%u", "%02d", "%.2f", "%s"};
        const char* matched = nullptr;
        // No entry is a prefix of another, so at most one can match and their order does not
        // matter.
        for (const char* conversion : kConversions)
            if (std::strncmp(p, conversion, std::strlen(conversion)) == 0)
                matched = conversion;
        if (!matched || left == 0)
        {
            append(p++, 1);
            continue;
        }
        --left;
        char piece[64];
        int length = 0;
        if (std::strcmp(matched, "%s") == 0)
        {
            // A null string prints nothing but still uses up its argument, which keeps the
            // following ones in line.
            const char* text = va_arg(args, const char*);
            if (text)
                append(text, std::strlen(text));
        }
        else
        {
            if (std::strcmp(matched, "%d") == 0)
                length = std::snprintf(piece, sizeof piece, "%d", va_arg(args, int));
            else if (std::strcmp(matched, "%u") == 0)
                length = std::snprintf(piece, sizeof piece, "%u", va_arg(args, unsigned int));
            else if (std::strcmp(matched, "%02d") == 0)
                length = std::snprintf(piece, sizeof piece, "%02d", va_arg(args, int));
            else
                length = std::snprintf(piece, sizeof piece, "%.2f", va_arg(args, double));
            // snprintf returns the length it wanted, not what it wrote. 1e100 with two decimals
            // wants 104 characters, of which the 63 that fit in `piece` are copied.
            if (length > 0)
                append(piece, size_t(length) < sizeof piece ? size_t(length) : sizeof piece - 1);
        }
        p += std::strlen(matched);
    }
    buffer[used] = 0;
    out = String8(buffer);
}

// ---------------------------------------------------------------- looks

void UITextBox::setStyle(u32 index)
{
    // All bits set asks for the default style. An index the template does not have keeps the
    // current style, yet the box's own values below are applied either way.
    if (index == 0xFFFFFFFFu)
        index = m_defaultStyle;
    const UITextBox_Template* t = getTextBoxTemplate();
    if (t && index < t->m_styles.size())
    {
        m_textArea.setStyle(t->m_styles[index]);
        m_currentStyleIndex = index;
    }
    m_textArea.setUseLinesMaxCount(m_useLinesMaxCount != 0);
    // A negative count becomes 0 before the cast, which would otherwise turn -1 into 4294967295.
    m_textArea.setLinesMaxCount(u32(m_linesMaxCount < 0 ? 0 : m_linesMaxCount));
    m_textArea.setAdapteSize(m_adapteSize != 0);
    m_textArea.setAddDots(m_addDots != 0);
    // From here on, only values that differ from their "not set" mark replace the style's: -1 for
    // area and sizes, 0 for spacing, colours and shadow offset, NONE for alignments and anchor.
    // One area component other than -1 is enough to pass both.
    if (m_area.m_x != -1.0f || m_area.m_y != -1.0f)
        m_textArea.setArea(m_area);
    if (m_fontSize != -1.0f)
        m_textArea.setSize(m_fontSize);
    if (m_fontSizeMin != -1.0f)
        m_textArea.setSizeMin(m_fontSizeMin);
    if (m_lineSpacing != 0.0f)
        m_textArea.setLineSpacing(m_lineSpacing);
    if (m_shadowColor.getAsU32() != 0)
        m_textArea.setShadowColor(m_shadowColor);
    if (m_shadowOffset.m_x != 0.0f || m_shadowOffset.m_y != 0.0f)
        m_textArea.setShadowOffset(m_shadowOffset);
    if (m_color.getAsU32() != 0)
        m_textArea.setColor(m_color);
    if (m_hAlignment != FONT_ALIGN_NONE)
        m_textArea.setHAlignment(m_hAlignment);
    if (m_vAlignment != FONT_ALIGN_NONE)
        m_textArea.setVAlignment(m_vAlignment);
    if (m_anchor != AREA_ANCHOR_NONE)
        m_textArea.setAnchor(m_anchor);
}

void UITextBox::setColor(const Color& color)
{
    // A cooked colour wins over code.
    if (m_color.getAsU32() == 0)
        m_textArea.setColor(color);
}

void UITextBox::setAlpha(f32 alpha)
{
    // The shown alpha is the product of this value and the last EventShow's: 0.5 during a fade at
    // 0.4 gives 0.2. Both factors are kept apart, so either can change without losing the other.
    m_textArea.setAlpha(alpha * m_showAlpha);
    m_mainAlpha = alpha;
}

void UITextBox::setSize(f32 size)
{
    if (size != 0.0f)
        m_textArea.setSize(size);
}

void UITextBox::setFont(const Color& color, f32 size, FONT_ALIGNMENT hAlignment, FONT_ALIGNMENT vAlignment)
{
    setColor(color);
    setSize(size);
    if (hAlignment != FONT_ALIGN_NONE && m_hAlignment != FONT_ALIGN_NONE)
        m_textArea.setHAlignment(hAlignment);
    if (vAlignment != FONT_ALIGN_NONE && m_vAlignment != FONT_ALIGN_NONE)
        m_textArea.setVAlignment(vAlignment);
}

void UITextBox::setBox(const Vec2d& area, TEXT_AREA_ANCHOR anchor)
{
    if (area.m_x != 0.0f || area.m_y != 0.0f)
        m_textArea.setArea(area);
    if (anchor != AREA_ANCHOR_NONE && m_anchor != AREA_ANCHOR_NONE)
        m_textArea.setAnchor(anchor);
}

// ---------------------------------------------------------------- life cycle

void UITextBox::applyScrollSettings()
{
    m_textArea.setMaxWidth(m_maxWidth);
    m_textArea.setAutoScrollXSpeed(m_autoScrollSpeed);
    m_textArea.setAutoScrollXWaitTime(m_autoScrollWaitTime);
    m_textArea.setScrollFontEffectName(m_scrollFontEffectName);
    m_textArea.setScrollType(m_scrollType);
    m_textArea.setScrollOnce(m_scrollOnce != 0);
}

void UITextBox::onActorLoaded(HotReloadType hotReload)
{
    UIComponent::onActorLoaded(hotReload);
    if (!m_actor)
        return;
    m_textArea.setIs2D(true);
    // Works on a copy, because the transform writes its result into its argument and m_offset has
    // to stay in the actor's local space.
    Vec2d offset = m_offset;
    m_actor->transformLocalVectorToWorld(offset);
    m_textArea.setPosition(m_actor->get2DPos() + offset);
    m_textArea.setScene(m_actor->getScene());
    m_textArea.setParent(m_actor);
    applyScrollSettings();
    // Without this registration the fades handled in onEvent would not be asked for.
    m_actor->registerEvent(EventShow::GetClassCRCStatic(), this);
    refreshText();
}

void UITextBox::onFinalizeLoad()
{
    UIComponent::onFinalizeLoad();
    setStyle(m_defaultStyle);
    // Kept as the upper limit for adaptSize, which changes the area's size; -1 means the box has
    // no size of its own.
    m_initialSize = m_fontSize;
}

void UITextBox::onPropertyChanged()
{
    setStyle(m_defaultStyle);
    applyScrollSettings();
    m_initialSize = m_fontSize;
    refreshText();
}

void UITextBox::onBecomeActive()
{
    UIComponent::onBecomeActive();
    m_textArea.setIsActive(true);
    if (m_actor)
        m_textArea.setScene(m_actor->getScene());
}

void UITextBox::onBecomeInactive()
{
    UIComponent::onBecomeInactive();
    m_textArea.setIsActive(false);
}

void UITextBox::onStartDestroy()
{
    m_textArea.clear();
}

void UITextBox::onEvent(Event* event)
{
    UIComponent::onEvent(event);
    if (const auto* show = DynamicCast<EventShow>(event))
    {
        // At once: the fade's own timing is the transition's business.
        m_textArea.setAlpha(m_mainAlpha * show->m_alpha);
        m_showAlpha = show->m_alpha;
    }
}

// Picks the font size at which the text fills the area's width, between the smallest size and a
// cap. updateText calls it each frame, so it follows text changes.
void UITextBox::adaptSize()
{
    const f32 width = m_textArea.getTextWidth(0, -1);
    const f32 size = m_textArea.getSize();
    // Without a size of its own the box never grows past its style's.
    f32 cap = m_initialSize;
    if (cap < 0.0f)
    {
        const UITextBox_Template* t = getTextBoxTemplate();
        cap = (t && m_currentStyleIndex < t->m_styles.size()) ? t->m_styles[m_currentStyleIndex].m_fontSize : size;
    }
    // Takes width as proportional to font size: at size 40, a text 400 wide in an area of 300
    // gives 30. In an area of 600 it gives 60, which a cap of 50 cuts to 50. An empty text has no
    // width to divide by and takes the cap.
    const f32 candidate = width > 0.0f ? size * m_area.m_x / width : cap;
    const f32 smallest = m_textArea.m_sizeMin;
    // An area left without a width never fits: the smallest size.
    if (m_area.m_x < 0.0f || candidate <= smallest || m_textArea.m_linesCount > 1)
    {
        m_textArea.setSize(smallest);
        m_textArea.setSizeMinReached(true);
    }
    else
    {
        m_textArea.setSize(candidate < cap ? candidate : cap);
        m_textArea.setSizeMinReached(false);
    }
}

void UITextBox::updateText(f32 dt)
{
    if (!m_actor)
        return;
    // Has to come before the area's own Update below, so that this frame already uses the fitted
    // size.
    if (m_adapteSize)
        adaptSize();
    Vec2d offset = m_offset * m_mainScale;
    m_actor->transformLocalVectorToWorld(offset);
    const Vec3d pos = m_actor->getPos();
    // The small z step keeps the text off the exact depth of its actor.
    m_textArea.setPosition(Vec3d(pos.m_x + offset.m_x, pos.m_y + offset.m_y, pos.m_z + 0.001f));
    m_textArea.setLocalScale(m_actor->getScale() * m_scale * m_mainScale);
    m_textArea.setLocalAngle(m_actor->getAngle());
    if (const WorldUpdateElement* element = m_actor->getWorldUpdateElement())
        m_textArea.setViewMask(element->m_viewMask);
    m_textArea.Update(dt);
    // Comes after the area's Update, so the actor grows by this frame's bounds and not the last
    // one's.
    updateAABB();
}

void UITextBox::Update(f32 dt)
{
    UIComponent::Update(dt);
    updateText(dt);
}

void UITextBox::updateAABB()
{
    if (m_actor)
        m_actor->growAABB(m_textArea.getAABB());
}

void UITextBox::batchPrimitives2D(const vector<View*>& views)
{
    if (m_actor)
        m_textArea.Draw(views, m_actor->getRef());
}

} // namespace QAN

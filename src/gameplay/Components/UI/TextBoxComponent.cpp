/*
 * Keeps a text area in step with its actor and with the instance's settings. Loading or a property
 * change pushes style, overrides, area, scroll settings and text into m_textArea; after that each
 * update hands over position, scale, angle and view mask, advances the text area and adds its box
 * to the actor's. The style has to go in before the overrides, and the text area has to be updated
 * before its box is read. Styles live in the template, which loads and unloads them through the
 * owning actor template's resource container.
 */
#include "gameplay/Components/UI/TextBoxComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/scene/WorldUpdate.h"
#include "engine/singleton/Singletons.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(TextBoxComponent)
QAN_IMPLEMENT_CREATION(TextBoxComponent, mId_Serialization)

TextBoxComponent::TextBoxComponent()
{
    // The text area stays inactive until onBecomeActive switches it on.
    m_textArea.setIsActive(false);
}

TextBoxComponent::~TextBoxComponent() = default;

void TextBoxComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_defaultStyle);
        QAN_SERIALIZE_MEMBER(m_offset);
        QAN_SERIALIZE_MEMBER(m_scale);
        QAN_SERIALIZE_MEMBER(m_area);
        QAN_SERIALIZE_MEMBER(m_maxWidth);
        QAN_SERIALIZE_MEMBER(m_rawText);
        QAN_SERIALIZE_MEMBER(m_locId);
        QAN_SERIALIZE_MEMBER(m_scaleToMatchWithArea);
        QAN_SERIALIZE_MEMBER(m_autoScrollSpeed);
        QAN_SERIALIZE_MEMBER(m_autoScrollWaitTime);
        QAN_SERIALIZE_MEMBER(m_scrollFontEffectName);
        FontTextArea::serializeEnumInRange(serializer, m_scrollType, TEXT_AUTOSCROLL_NONE,
                                           TEXT_AUTOSCROLL_ROUND_TRIP, "scroll type");
        QAN_SERIALIZE_MEMBER(m_color);
        FontTextArea::serializeEnumInRange(serializer, m_hAlignment, FONT_ALIGN_NONE, FONT_ALIGN_RIGHT,
                                           "horizontal alignment");
        FontTextArea::serializeEnumInRange(serializer, m_vAlignment, FONT_ALIGN_NONE, FONT_ALIGN_BOTTOM,
                                           "vertical alignment");
    }
    // Called whether or not the condition was met, so it stays outside the block.
    serializer->closeCondition();
    // The fields read above reach the text area only through onPropertyChanged, which is skipped
    // after an error so that a half-read instance is not applied.
    if ((flags & 1u) && !(serializer->m_properties & CSerializerObject::Property_NoPostLoad) && !serializer->hasError())
        onPropertyChanged();
}

const TextBoxComponent_Template* TextBoxComponent::getTextBoxTemplate() const
{
    return DynamicCast<TextBoxComponent_Template>(m_template);
}

// Updates do not call this, so a later change to these fields needs onPropertyChanged to be handed
// over. With m_scaleToMatchWithArea set, m_area acts through computeScale instead.
void TextBoxComponent::applyAreaAndScroll()
{
    // A text shrunk to fit lays out at its own size first.
    m_textArea.setArea(m_scaleToMatchWithArea ? Vec2d(-1.0f, -1.0f) : m_area);
    m_textArea.setMaxWidth(m_maxWidth);
    m_textArea.setAutoScrollXSpeed(m_autoScrollSpeed);
    m_textArea.setAutoScrollXWaitTime(m_autoScrollWaitTime);
    m_textArea.setScrollFontEffectName(m_scrollFontEffectName);
    m_textArea.setScrollType(m_scrollType);
}

void TextBoxComponent::onActorLoaded(HotReloadType)
{
    if (!m_actor)
        return;
    // This first position leaves out m_mainScale and m_mainOffset; the updateText call at the end
    // replaces it with the full one.
    Vec2d offset = m_offset;
    m_actor->transformLocalVectorToWorld(offset);
    m_textArea.setIs2D(false);
    m_textArea.setPosition(m_actor->get2DPos() + offset);
    m_textArea.setScene(m_actor->getScene());
    applyAreaAndScroll();
    refreshText();
    updateText(0.0f);
}

void TextBoxComponent::onFinalizeLoad()
{
    setStyle(m_defaultStyle);
}

void TextBoxComponent::onPropertyChanged()
{
    setStyle(m_defaultStyle);
    // The overrides apply whether or not the style index was in range.
    applyOverrides();
    applyAreaAndScroll();
    refreshText();
}

void TextBoxComponent::setStyle(u32 styleIndex)
{
    // The default is resolved before the range check, so an m_defaultStyle beyond the list is
    // refused as well. With three styles, index 3 returns and leaves the text area as it was.
    if (styleIndex == 0xFFFFFFFFu)
        styleIndex = m_defaultStyle;
    const TextBoxComponent_Template* t = getTextBoxTemplate();
    if (!t || styleIndex >= t->m_styles.size())
        return;
    m_textArea.setStyle(t->m_styles[styleIndex]);
    applyOverrides();
}

void TextBoxComponent::applyOverrides()
{
    // A colour whose packed value is 0 counts as not set, so fully transparent black cannot be
    // used as an override. Unset fields are skipped, not reset: going back to the style's own
    // value takes another setStyle.
    if (m_color.getAsU32() != 0)
        m_textArea.setColor(m_color);
    if (m_hAlignment != FONT_ALIGN_NONE)
        m_textArea.setHAlignment(m_hAlignment);
    if (m_vAlignment != FONT_ALIGN_NONE)
        m_textArea.setVAlignment(m_vAlignment);
}

void TextBoxComponent::setLoc(const LocalisationId& id)
{
    m_locId = id;
    refreshText();
}

void TextBoxComponent::refreshText()
{
    // A valid m_locId wins over m_rawText, so writing m_rawText shows nothing new while the id is
    // valid. Without a localisation manager the text becomes empty.
    if (m_locId.isValid())
    {
        const LocalisationManager* localisation = Singletons::get()->m_LocalisationManager;
        m_textArea.setText(localisation ? localisation->getText(m_locId, nullptr) : String8());
    }
    else
        m_textArea.setText(m_rawText);
}

// Both axes share the smaller ratio, which keeps the text's proportions. A 200 by 50 box in a 100
// by 40 area gives 0.5 and 0.8, so the result is 0.5; with an area of -1 by 40 only the height
// counts and the result is 0.8. A box that already fits keeps 1, as text is never enlarged.
f32 TextBoxComponent::computeFitFactor(const FontTextArea& textArea, const Vec2d& area)
{
    const AABB box = textArea.getLocalAABB();
    const f32 width = box.getMax().m_x - box.getMin().m_x;
    const f32 height = box.getMax().m_y - box.getMin().m_y;
    f32 factor = 1.0f;
    if (width > area.m_x && area.m_x >= 0.0f && width > 0.0f)
        factor = std::min(factor, area.m_x / width);
    if (height > area.m_y && area.m_y >= 0.0f && height > 0.0f)
        factor = std::min(factor, area.m_y / height);
    return factor;
}

// Reads m_actor unchecked, so callers test it first. The fit factor multiplies the other scales:
// an actor scale of 2 with a factor of 0.5 ends at 1.
Vec2d TextBoxComponent::computeScale() const
{
    Vec2d scale = m_actor->getScale() * m_scale * m_mainScale;
    if (m_scaleToMatchWithArea)
        scale = scale * computeFitFactor(m_textArea, m_area);
    return scale;
}

void TextBoxComponent::updateText(f32 dt)
{
    if (!m_actor)
        return;
    // m_mainScale stretches m_offset but not m_mainOffset: an offset of 10, a main scale of 2 and
    // a main offset of 3 give 23. The sum is then turned into world space as one vector.
    Vec2d offset = m_offset * m_mainScale + m_mainOffset;
    m_actor->transformLocalVectorToWorld(offset);
    const Vec3d pos = m_actor->getPos();
    // The text sits just in front of its actor.
    m_textArea.setPosition(Vec3d(pos.m_x + offset.m_x, pos.m_y + offset.m_y, pos.m_z + 0.001f));
    m_textArea.setLocalScale(computeScale());
    m_textArea.setLocalAngle(m_actor->getAngle() + m_mainAngle);
    // An actor with no world update element leaves the last view mask in place.
    if (const WorldUpdateElement* element = m_actor->getWorldUpdateElement())
        m_textArea.setViewMask(element->m_viewMask);
    m_textArea.Update(dt);
    updateAABB();
}

void TextBoxComponent::updateAABB()
{
    if (m_actor)
        m_actor->growAABB(m_textArea.getAABB());
}

void TextBoxComponent::Update(f32 dt)
{
    updateText(dt);
}

void TextBoxComponent::batchPrimitives(const vector<View*>& views)
{
    if (m_actor)
        m_textArea.Draw(views, m_actor->getRef());
}

void TextBoxComponent::onStartDestroy()
{
    m_textArea.clear();
}

void TextBoxComponent::onBecomeActive()
{
    m_textArea.setIsActive(true);
    if (m_actor)
        m_textArea.setScene(m_actor->getScene());
}

void TextBoxComponent::onBecomeInactive()
{
    m_textArea.setIsActive(false);
}

// The arguments are ignored because computeScale reads the actor's current scale. The zero step
// refreshes the text area without moving its scrolling time on; position and angle wait for the
// next updateText.
void TextBoxComponent::onScaleChanged(const Vec2d&, const Vec2d&)
{
    if (!m_actor)
        return;
    m_textArea.setLocalScale(computeScale());
    m_textArea.Update(0.0f);
    updateAABB();
}

void TextBoxComponent::onResourceLoaded()
{
    // Runs the whole update with no time passing, so text and box take the new resource into
    // account at once.
    updateText(0.0f);
}

// ---- template

QAN_IMPLEMENT_SERIALIZE(TextBoxComponent_Template)
QAN_IMPLEMENT_CREATION(TextBoxComponent_Template, mId_Serialization)

TextBoxComponent_Template::TextBoxComponent_Template()
{
    // One style exists from the start, so the default index 0 is in range even when no list has
    // been read.
    m_styles.emplace_back();
}

TextBoxComponent_Template::~TextBoxComponent_Template() = default;

void TextBoxComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_CONTAINER(m_styles);
}

ActorComponent* TextBoxComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) TextBoxComponent();
}

namespace
{
// Null when the template has no owner; the styles are then handed that null.
ResourceContainer* stylesContainer(const ActorComponent_Template& t)
{
    const Actor_Template* owner = t.getActorTemplate();
    return owner ? owner->getResourceContainer() : nullptr;
}
} // namespace

bool TextBoxComponent_Template::onTemplateLoaded(int)
{
    for (FontTextArea::Style& style : m_styles)
        style.onLoaded(stylesContainer(*this));
    return true;
}

void TextBoxComponent_Template::onTemplateDelete(int)
{
    // Mirrors onTemplateLoaded: each style is released through the same container lookup that
    // loaded it.
    for (FontTextArea::Style& style : m_styles)
        style.onUnLoaded(stylesContainer(*this));
}

} // namespace QAN

/*
 * Keeps a list of texts on one actor and pushes their settings into the font areas that draw them.
 * setUpEntry copies an entry's serialized values into its area and ends in setStyle, which lays
 * down the template's style and then the entry's own overrides; it runs at load and after a
 * property change. updateText places the areas from the actor's transform, the shared scale and
 * the shared alpha, then reports their bounds to the actor. Drawing uses what the last updateText
 * left, so load, scale and resource changes call it with a time step of 0.
 */
#include "gameplay/Components/UI/MultiTextBoxComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/scene/WorldUpdate.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(MultiTextBoxComponent::TextBox)
QAN_IMPLEMENT_SERIALIZE(MultiTextBoxComponent)
QAN_IMPLEMENT_CREATION(MultiTextBoxComponent, mId_Serialization)

void MultiTextBoxComponent::TextBox::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_OBJECT(m_text);
        QAN_SERIALIZE_MEMBER(m_area);
        QAN_SERIALIZE_MEMBER(m_offset);
        QAN_SERIALIZE_MEMBER(m_scale);
        QAN_SERIALIZE_MEMBER(m_defaultStyle);
        QAN_SERIALIZE_MEMBER(m_scaleToMatchWithArea);
        QAN_SERIALIZE_MEMBER(m_maxWidth);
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
        FontTextArea::serializeEnumInRange(serializer, m_anchor, AREA_ANCHOR_NONE, AREA_ANCHOR_BOTTOM_RIGHT,
                                           "anchor");
    }
    // Called whether or not the condition held, so it pairs with the meetsConditionFlags call
    // above on both paths.
    serializer->closeCondition();
}

MultiTextBoxComponent::MultiTextBoxComponent()
{
    // A component that reads no list still has one default entry; onActorLoaded restores it if
    // reading left the list empty.
    m_textBoxList.emplace_back();
}

MultiTextBoxComponent::~MultiTextBoxComponent() = default;

void MultiTextBoxComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, 0xC3))
        QAN_SERIALIZE_CONTAINER(m_textBoxList);
    serializer->closeCondition();
    // The areas are refreshed from the new values only when post-load work is allowed and reading
    // had no error. The actor may still be unset here; setUpEntry and onPropertyChanged both cope
    // with that.
    if ((flags & 1u) && !(serializer->m_properties & CSerializerObject::Property_NoPostLoad) && !serializer->hasError())
        onPropertyChanged();
}

bool MultiTextBoxComponent::isActor2D() const
{
    // With no actor the answer is false, so needsDraw reports true and needsDraw2D false until one
    // is attached.
    return m_actor && m_actor->getIs2D();
}

void MultiTextBoxComponent::setUpEntry(u32 entry)
{
    TextBox& box = m_textBoxList[entry];
    FontTextArea& area = box.m_textArea;
    area.setIs2D(isActor2D());
    area.setText(box.m_text.getText());
    area.setScene(m_actor ? m_actor->getScene() : nullptr);
    // An entry scaled to match its area gives the font area (-1, -1), the same value as the
    // default of m_area. The real area is used in updateText instead, as the target of the fit
    // factor.
    area.setArea(box.m_scaleToMatchWithArea ? Vec2d(-1.0f, -1.0f) : box.m_area);
    area.setMaxWidth(box.m_maxWidth);
    area.setAutoScrollXSpeed(box.m_autoScrollSpeed);
    area.setAutoScrollXWaitTime(box.m_autoScrollWaitTime);
    area.setScrollFontEffectName(box.m_scrollFontEffectName);
    area.setScrollType(box.m_scrollType);
    // Must come last: the style and the entry's overrides go on top of the settings above.
    setStyle(entry, box.m_defaultStyle);
}

void MultiTextBoxComponent::onActorLoaded(HotReloadType)
{
    // An empty cooked list still shows one default text.
    if (m_textBoxList.empty())
        m_textBoxList.emplace_back();
    for (u32 i = 0; i < m_textBoxList.size(); ++i)
    {
        // Areas start inactive at load and are switched on by onBecomeActive.
        m_textBoxList[i].m_textArea.setIsActive(false);
        setUpEntry(i);
    }
    updateText(0.0f);
}

void MultiTextBoxComponent::onPropertyChanged()
{
    for (u32 i = 0; i < m_textBoxList.size(); ++i)
    {
        // Unlike at load, the actor may already be running, so the active state is taken from it
        // instead of being cleared.
        m_textBoxList[i].m_textArea.setIsActive(m_actor && m_actor->isActive());
        setUpEntry(i);
    }
}

void MultiTextBoxComponent::setStyle(u32 entry, u32 styleIndex)
{
    TextBox& box = m_textBoxList[entry];
    if (styleIndex == 0xFFFFFFFFu)
        styleIndex = box.m_defaultStyle;
    const auto* t = DynamicCast<TextBoxComponent_Template>(m_template);
    // Without a text box template, or with an index past its styles, the area keeps the look it
    // had and the overrides below are skipped too.
    if (!t || styleIndex >= t->m_styles.size())
        return;
    FontTextArea& area = box.m_textArea;
    area.setStyle(t->m_styles[styleIndex]);
    // A packed colour of 0 means "no override", so an entry cannot ask for fully transparent black
    // this way. The NONE values below work alike: they keep what the style set.
    if (box.m_color.getAsU32() != 0)
        area.setColor(box.m_color);
    if (box.m_hAlignment != FONT_ALIGN_NONE)
        area.setHAlignment(box.m_hAlignment);
    if (box.m_vAlignment != FONT_ALIGN_NONE)
        area.setVAlignment(box.m_vAlignment);
    if (box.m_anchor != AREA_ANCHOR_NONE)
        area.setAnchor(box.m_anchor);
}

void MultiTextBoxComponent::updateText(f32 dt)
{
    if (!m_actor)
        return;
    const f32 depth = m_actor->getDepth();
    // An actor without a world update element gets all mask bits set.
    const u32 viewMask = m_actor->getWorldUpdateElement() ? m_actor->getWorldUpdateElement()->m_viewMask : 0xFFFFFFFFu;
    for (TextBox& box : m_textBoxList)
    {
        // The shared scale also shrinks or spreads the offsets, so the texts keep their
        // arrangement: an offset of 2 with a shared scale of 0.5 becomes 1 before the actor's own
        // transform.
        Vec2d position(box.m_offset.m_x * m_mainScale, box.m_offset.m_y * m_mainScale);
        m_actor->transformLocalPosToWorld(position);
        Vec2d scale = m_actor->getScale() * box.m_scale * m_mainScale;
        if (box.m_scaleToMatchWithArea)
            scale = scale * TextBoxComponent::computeFitFactor(box.m_textArea, box.m_area);
        FontTextArea& area = box.m_textArea;
        area.setAlpha(m_mainAlpha);
        // The extra 0.001 keeps a text with no z offset off the exact depth of its actor.
        area.setPosition(Vec3d(position.m_x, position.m_y, depth + box.m_offset.m_z + 0.001f));
        area.setLocalScale(scale);
        area.setLocalAngle(m_actor->getAngle());
        area.setViewMask(viewMask);
        // Runs after the setters so that the area works with this frame's placement.
        area.Update(dt);
    }
    updateAABB();
}

void MultiTextBoxComponent::updateAABB()
{
    if (!m_actor)
        return;
    for (const TextBox& box : m_textBoxList)
        m_actor->growAABB(box.m_textArea.getAABB());
}

void MultiTextBoxComponent::Update(f32 dt)
{
    updateText(dt);
}

void MultiTextBoxComponent::batchPrimitives(const vector<View*>& views)
{
    if (!m_actor)
        return;
    for (TextBox& box : m_textBoxList)
        box.m_textArea.Draw(views, m_actor->getRef());
}

void MultiTextBoxComponent::onStartDestroy()
{
    for (TextBox& box : m_textBoxList)
        box.m_textArea.clear();
}

void MultiTextBoxComponent::onBecomeActive()
{
    for (TextBox& box : m_textBoxList)
    {
        box.m_textArea.setIsActive(true);
        // The scene is handed over again on activation, as setUpEntry may have run before the
        // actor had one.
        box.m_textArea.setScene(m_actor ? m_actor->getScene() : nullptr);
    }
}

void MultiTextBoxComponent::onBecomeInactive()
{
    for (TextBox& box : m_textBoxList)
        box.m_textArea.setIsActive(false);
}

void MultiTextBoxComponent::onScaleChanged(const Vec2d&, const Vec2d&)
{
    // Repositions at once rather than at the next Update; the step of 0 adds no time to the
    // scrolling.
    if (m_actor)
        updateText(0.0f);
}

void MultiTextBoxComponent::onResourceLoaded()
{
    updateText(0.0f);
}

// ---- template

QAN_IMPLEMENT_SERIALIZE(MultiTextBoxComponent_Template)
QAN_IMPLEMENT_CREATION(MultiTextBoxComponent_Template, mId_Serialization)

MultiTextBoxComponent_Template::~MultiTextBoxComponent_Template() = default;

ActorComponent* MultiTextBoxComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) MultiTextBoxComponent();
}

} // namespace QAN

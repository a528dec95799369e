/*
 * Adds an on/off value to a visible item and shows it in one of two ways, chosen by m_hasCheckBox.
 * With a check box, Update keeps the right tag in the text area; without one, onChecked and
 * onSelected pick the animation's colour factor from the selected and checked states together.
 * Validation flips the value through onChecked.
 */
#include "gameplay/Components/UI/UIItemCheck.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/managers/UIMenuManager.h"
#include "gameplay/Components/UI/UIMenu.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <cstring>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(UIItemCheck)
QAN_IMPLEMENT_CREATION(UIItemCheck, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(UIItemCheck_Template)
QAN_IMPLEMENT_CREATION(UIItemCheck_Template, mId_Serialization)

namespace
{
constexpr const char* kCheckedTag = "[X] ";
constexpr const char* kUncheckedTag = "[_] ";
// Must equal the length of both tags, trailing space included, because withCheckTag skips this
// many characters to drop the old tag.
constexpr u32 kTagLength = 4;
} // namespace

UIItemCheck_Template::UIItemCheck_Template() = default;
UIItemCheck_Template::~UIItemCheck_Template() = default;

void UIItemCheck_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIItemBasic_Template);
    QAN_SERIALIZE_MEMBER(m_colorFactorSelectedChecked);
    QAN_SERIALIZE_MEMBER(m_colorFactorUnselectedChecked);
}

ActorComponent* UIItemCheck_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) UIItemCheck();
}

UIItemCheck::UIItemCheck()
{
    addUIState(UI_State_SmartItem);
}

UIItemCheck::~UIItemCheck() = default;

void UIItemCheck::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(UIItemBasic);
    QAN_SERIALIZE_MEMBER(m_isChecked);
    QAN_SERIALIZE_MEMBER(m_hasCheckBox);
}

bool UIItemCheck::onChecked(int checked)
{
    if ((m_isChecked != 0) == (checked != 0))
        return false;
    const UIItemCheck_Template* t = DynamicCast<UIItemCheck_Template>(m_template);
    if (!m_hasCheckBox && m_animComponent && t)
    {
        const bool selected = hasUIState(UI_STATE_IsSelected);
        // m_isChecked still holds the old value here, so the colour is chosen from the argument.
        setColorFactor(checked ? (selected ? t->m_colorFactorSelectedChecked : t->m_colorFactorUnselectedChecked)
                               : (selected ? t->m_colorFactorSelected : t->m_colorFactorUnselected));
    }
    m_isChecked = checked ? 1 : 0;
    return true;
}

bool UIItemCheck::onValidate(int validate, int controllerId)
{
    const bool changed = UIItem::onValidate(validate, controllerId);
    // The flip depends on validate, not on changed: a second validate of 1 while the flag is still
    // set flips the value again, although false is returned. A validate of 0 leaves the value
    // alone.
    if (validate && onChecked(!m_isChecked))
        if (UIMenuManager* menus = UIMenuManager::getptr())
            menus->playSound(StringID(MenuSound::CheckBox));
    return changed;
}

bool UIItemCheck::onSelected(int selected)
{
    if (!UIItemBasic::onSelected(selected))
        return false;
    const UIItemCheck_Template* t = DynamicCast<UIItemCheck_Template>(m_template);
    // The base has just set the unchecked factor, so a checked item has to replace it afterwards.
    // UIItemBasic::onFinalizeLoad also arrives here, which gives an item loaded as checked its
    // colour.
    if (!m_hasCheckBox && m_isChecked && t)
        setColorFactor(selected ? t->m_colorFactorSelectedChecked : t->m_colorFactorUnselectedChecked);
    return true;
}

String8 UIItemCheck::withCheckTag(const String8& text, bool checked)
{
    const char* right = checked ? kCheckedTag : kUncheckedTag;
    const char* other = checked ? kUncheckedTag : kCheckedTag;
    const char* t = text.cStr();
    if (std::strstr(t, right))
        return text;
    String8 out(right);
    // With checked true, "[_] Music" has its first four characters skipped and becomes "[X]
    // Music"; a bare "Music" ends up the same.
    if (const char* at = std::strstr(t, other))
        out += String8(at + kTagLength);
    else
        out += text;
    return out;
}

void UIItemCheck::Update(f32 dt)
{
    UIItemBasic::Update(dt);
    if (!m_hasCheckBox)
        return;
    UITextBox* box = getTextBox();
    if (!box)
        return;
    const String8& shown = box->m_textArea.getText();
    // Checked every frame, so a text that was replaced gets its tag back.
    const String8 tagged = withCheckTag(shown, m_isChecked != 0);
    // The text area alone: the text box keeps its own text and localisation.
    if (!(tagged == shown))
        box->m_textArea.setText(tagged, box->m_textArea.getIsPlainText());
}

} // namespace QAN

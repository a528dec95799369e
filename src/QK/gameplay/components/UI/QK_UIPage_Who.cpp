/*
 * Keeps a dancer card's gender and age bracket as two strings and mirrors them in eight
 * checkboxes. A click copies the box's user data into one of the strings, chosen by the box's tag;
 * becoming active goes the other way, from the strings or the edited card to the ticks. One table
 * pairs each box's friendly name with its answer and serves both ticking and clearing. The
 * continue button is driven by the strings, not by the ticks, and resetData does not touch it, so
 * it keeps its state until the page next becomes active.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Who.h"

#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/components/UI/QK_UIProfilePage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

#include <iterator>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Who, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Who_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Who)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Who_Template)

const char* const QK_UIPage_Who::FLAG_GENDER = "Gender";
const char* const QK_UIPage_Who::FLAG_AGE_BRACKET = "Age_Bracket";
const char* const QK_UIPage_Who::FRIENDLY_MAN = "ui_wdg_Gender@1";
const char* const QK_UIPage_Who::FRIENDLY_GIRL = "ui_wdg_Gender";
const char* const QK_UIPage_Who::FRIENDLY_0_9 = "ui_wdg_age";
const char* const QK_UIPage_Who::FRIENDLY_10_14 = "ui_wdg_age@1";
const char* const QK_UIPage_Who::FRIENDLY_15_19 = "ui_wdg_age@2";
const char* const QK_UIPage_Who::FRIENDLY_20_29 = "ui_wdg_age@3";
const char* const QK_UIPage_Who::FRIENDLY_30_39 = "ui_wdg_age@4";
const char* const QK_UIPage_Who::FRIENDLY_40_PLUS = "ui_wdg_age@5";

ActorComponent* QK_UIPage_Who_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Who();
}

namespace QK_UIPage_WhoImpl
{

// Both fields point at constants instead of copying them, so building the table does not depend on
// the card's String8 constants being constructed first.
struct Box
{
    const char* const* friendly;
    const String8* value;
};

// Every box with the answer it stands for, in the page's order.
const Box s_boxes[] = {
    {&QK_UIPage_Who::FRIENDLY_MAN, &QK_Dancercard::GENDER_BOY},
    {&QK_UIPage_Who::FRIENDLY_GIRL, &QK_Dancercard::GENDER_GIRL},
    {&QK_UIPage_Who::FRIENDLY_0_9, &QK_Dancercard::AGE_BRACKET_0_9},
    {&QK_UIPage_Who::FRIENDLY_10_14, &QK_Dancercard::AGE_BRACKET_10_14},
    {&QK_UIPage_Who::FRIENDLY_15_19, &QK_Dancercard::AGE_BRACKET_15_19},
    {&QK_UIPage_Who::FRIENDLY_20_29, &QK_Dancercard::AGE_BRACKET_20_29},
    {&QK_UIPage_Who::FRIENDLY_30_39, &QK_Dancercard::AGE_BRACKET_30_39},
    {&QK_UIPage_Who::FRIENDLY_40_PLUS, &QK_Dancercard::AGE_BRACKET_40_PLUS},
};
// The genders must stay in the leading rows: selectSex scans rows 0 and 1, selectAge scans rows 2
// to 7. Another gender row would have to go in that block and raise this count.
constexpr u32 s_genderBoxes = 2;

} // namespace QK_UIPage_WhoImpl

using namespace QK_UIPage_WhoImpl;

void QK_UIPage_Who::resetData()
{
    m_gender.clear();
    m_ageBracket.clear();
    unselectAllCheckbox();
}

QK_UIWidgetGroupMenu_Checkbox* QK_UIPage_Who::getCheckBox(const char* friendly) const
{
    Actor* actor = getActorFromFriendly(String8(friendly));
    return actor ? actor->GetComponent<QK_UIWidgetGroupMenu_Checkbox>() : nullptr;
}

void QK_UIPage_Who::selectCheckbox(const char* friendly) const
{
    if (QK_UIWidgetGroupMenu_Checkbox* box = getCheckBox(friendly))
        box->setChecked(1);
}

void QK_UIPage_Who::unselectCheckbox(const char* friendly) const
{
    if (QK_UIWidgetGroupMenu_Checkbox* box = getCheckBox(friendly))
        box->setChecked(0);
}

void QK_UIPage_Who::unselectAllCheckbox() const
{
    for (const Box& box : s_boxes)
        unselectCheckbox(*box.friendly);
}

void QK_UIPage_Who::selectSex(const String8& gender) const
{
    for (u32 i = 0; i < s_genderBoxes; ++i)
        if (gender == *s_boxes[i].value)
            selectCheckbox(*s_boxes[i].friendly);
}

// A bracket that matches no row ticks nothing, and boxes ticked earlier are not cleared here.
void QK_UIPage_Who::selectAge(const String8& bracket) const
{
    for (u32 i = s_genderBoxes; i < std::size(s_boxes); ++i)
        if (bracket == *s_boxes[i].value)
            selectCheckbox(*s_boxes[i].friendly);
}

void QK_UIPage_Who::enableContinue(bool enable) { enableProfileContinue(*this, enable); }

void QK_UIPage_Who::onBecomeActive()
{
    // One answer is enough to make this false: a gender without a bracket already counts as
    // answered.
    const bool noAnswer = m_gender.isEmpty() && m_ageBracket.isEmpty();
    if (isEditingDancercard())
    {
        if (!noAnswer)
        {
            // Back on the page within the edit: the boxes stay as left.
            enableContinue(true);
            return;
        }
        // First time on the page in this edit: the answers are seeded from the card. When the card
        // is gone, the boxes and the button are left as they are.
        const QK_Dancercard* card = editedDancercard();
        if (!card)
            return;
        m_gender = card->m_gender;
        m_ageBracket = card->m_ageBracket;
        selectSex(m_gender);
        selectAge(m_ageBracket);
        enableContinue(true);
        return;
    }
    if (noAnswer)
    {
        enableContinue(false);
        return;
    }
    selectSex(m_gender);
    selectAge(m_ageBracket);
    // Making a card takes both answers: with a gender but no bracket, one box is ticked again and
    // continue is disabled.
    enableContinue(!m_gender.isEmpty() && !m_ageBracket.isEmpty());
}

void QK_UIPage_Who::OnButtonClick(const Actor* button, u32 /*player*/)
{
    const QK_UIWidgetGroupMenu_Checkbox* box = button ? button->GetComponent<QK_UIWidgetGroupMenu_Checkbox>() : nullptr;
    if (!box)
        return;
    // The tag picks the string to replace; a checkbox with any other tag changes neither.
    if (box->m_tag == StringID(FLAG_GENDER))
        m_gender = box->m_userData;
    else if (box->m_tag == StringID(FLAG_AGE_BRACKET))
        m_ageBracket = box->m_userData;
    // Nothing here disables continue: a tick never clears an answer.
    if (!m_gender.isEmpty() && !m_ageBracket.isEmpty())
        enableContinue(true);
}

} // namespace QAN

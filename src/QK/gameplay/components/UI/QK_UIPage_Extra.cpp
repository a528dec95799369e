/*
 * Keeps four option flags as a working copy between the game manager and the checkboxes bound
 * under the page's actor. InitOptions pulls the values from the manager and sets the boxes from
 * them, a click changes the page's copy alone, and UpdateOptions compares that copy with the
 * manager as the exit begins and hands back all four values if one differs. Box and flag are
 * matched by tag through optionOfTag. The button class at the end shares none of this state; it
 * reacts to its own highlight by switching the menu music.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Extra.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

#include <new>

namespace QAN
{

const StringID QK_UIPage_Extra::s_pictosTag("PICTOS");
const StringID QK_UIPage_Extra::s_feedbacksTag("FEEDBACKS");
const StringID QK_UIPage_Extra::s_helpScreensTag("HELPSCREENS");
const StringID QK_UIPage_Extra::s_autodanceTag("AUTODANCE");

QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Extra)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Extra_Template)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Button_Extras)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Button_Extras_Template)
QAN_IMPLEMENT_CREATION(QK_UIPage_Extra, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Extra_Template, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Button_Extras, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Button_Extras_Template, mId_Serialization)

namespace
{
// The game manager's option ids, in the page's order.
constexpr int kOptionCount = 4;
} // namespace

QK_UIPage_Extra::~QK_UIPage_Extra() = default;

void QK_UIPage_Extra::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
}

// Returns a pointer into the page itself, so one lookup serves both directions: InitOptions reads
// through it and OnButtonClick writes through it. Both take null as a child that is no option box.
int* QK_UIPage_Extra::optionOfTag(const StringID& tag)
{
    if (tag == s_pictosTag)
        return &m_pictos;
    if (tag == s_feedbacksTag)
        return &m_lyricsKaraokeFeedbacks;
    if (tag == s_helpScreensTag)
        return &m_HelpsScreens;
    if (tag == s_autodanceTag)
        return &m_Autodance;
    return nullptr;
}

void QK_UIPage_Extra::onEnterBegin()
{
    onEnterBeginCommon();
    playPageAnim(String8("ENTER_FORWARD_WII"), Transition_Enter, true);
}

void QK_UIPage_Extra::onEnterEnd()
{
    QK_UIPage::onEnterEnd();
    InitOptions();
    // The timer runs from the end of the entry to the start of the exit, so neither transition is
    // counted.
    if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
        tags->tagPlayerRecap.m_TOPT->startTimer();
}

void QK_UIPage_Extra::InitOptions()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    // The position in this array is the manager's option id: id 2 fills m_HelpsScreens.
    // UpdateOptions lists the flags in the same order, and the two must stay in step.
    int* options[kOptionCount] = {&m_pictos, &m_lyricsKaraokeFeedbacks, &m_HelpsScreens, &m_Autodance};
    // Without a manager the flags keep the values they had, and the boxes below are still set from
    // them.
    if (game)
        for (int id = 0; id < kOptionCount; ++id)
            *options[id] = game->getOption(id);
    const Actor* actor = GetActor();
    if (!actor)
        return;
    for (const ObjectRef& ref : actor->getChildrenBindHandler().getChildren())
    {
        Actor* child = DynamicCast<Actor>(ref.getObject());
        auto* box = child ? child->GetComponent<QK_UIWidgetGroupMenu_Checkbox>() : nullptr;
        if (const int* option = box ? optionOfTag(box->m_tag) : nullptr)
            box->setChecked(*option);
    }
}

void QK_UIPage_Extra::OnButtonClick(const Actor* button, u32 /*player*/)
{
    // The flag takes the state the box reports instead of being flipped, so it follows the box
    // whatever it held before. The manager hears of it when the page is left.
    const auto* box = button ? button->GetComponent<QK_UIWidgetGroupMenu_Checkbox>() : nullptr;
    if (int* option = box ? optionOfTag(box->m_tag) : nullptr)
        *option = box->isChecked();
}

bool QK_UIPage_Extra::UpdateOptions()
{
    QK_GameManager* game = QK_GameManager::getptr();
    if (!game)
        return false;
    const int page[kOptionCount] = {m_pictos, m_lyricsKaraokeFeedbacks, m_HelpsScreens, m_Autodance};
    bool changed = false;
    // One difference is enough: with 1 1 1 1 in the manager and 1 0 1 1 on the page, id 1 sets the
    // flag and ids 2 and 3 are no longer read.
    for (int id = 0; id < kOptionCount; ++id)
        changed = changed || game->getOption(id) != page[id];
    if (!changed)
        return false;
    game->setOptions(m_pictos, m_lyricsKaraokeFeedbacks, m_HelpsScreens, m_Autodance);
    QK_SaveManager* saves = QK_SaveManager::getptr();
    // The result goes to the log alone, with -1 standing for no save manager; the return value
    // tells that the options changed.
    const int result = saves ? saves->save() : -1;
    QAN_LOG_INFO("extras: options %d %d %d %d saved, result %d", m_pictos, m_lyricsKaraokeFeedbacks, m_HelpsScreens,
                 m_Autodance, result);
    return true;
}

void QK_UIPage_Extra::onExitBegin()
{
    UpdateOptions();
    onExitBeginCommon();
    playPageAnim(String8("EXIT_FORWARD"), Transition_Exit, true);
    if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
        tags->tagPlayerRecap.m_TOPT->stopTimer();
}

ActorComponent* QK_UIPage_Extra_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Extra();
}

void QK_UIWidgetGroupMenu_Button_Extras::triggerTransition(EWidgetStateID source, EWidgetStateID target)
{
    QK_UIWidgetGroupMenu_Button_Home::triggerTransition(source, target);
    // The base has handled the transition by now. Reaching the highlight from a state other than
    // these two leaves the music as it is.
    if ((source == ST_Enabled || source == ST_Focused) && target == ST_Highlighted)
        if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
            music->enterExtra();
}

ActorComponent* QK_UIWidgetGroupMenu_Button_Extras_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_Button_Extras();
}

} // namespace QAN

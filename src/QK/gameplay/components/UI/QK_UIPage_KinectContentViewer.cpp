/*
 * Runs the clip review by looking up its widgets on entry, turning their clicks into broadcast
 * events and disabling them when told to. onEnterBegin and onEnterEnd share the lookups and arm
 * the state of the visit, which Update then advances: two click timers and the single clearing of
 * the thumbnail. The click handlers read those timers, so they depend on Update running. The page
 * neither changes an effect nor saves a clip itself; it sends tagged events to the game modules
 * and reacts to those that reach onEvent.
 */
#include "QK/gameplay/components/UI/QK_UIPage_KinectContentViewer.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_UGC_SaveManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_ThumbnailContainer.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <new>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIPage_KinectContentViewer)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_KinectContentViewer_Template)
QAN_IMPLEMENT_CREATION(QK_UIPage_KinectContentViewer, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_KinectContentViewer_Template, mId_Serialization)

namespace QK_ContentViewerImpl
{

// This tag serves twice: the shuffle button is recognised by carrying it, and the event sent for
// an accepted click bears it too.
const StringID s_shuffleTag("ShuffleAutodance");
const StringID s_toggleTag("ToggleADEffects");
const StringID s_showPopupTag("ShowPopup");
const StringID s_disableButtonTag("DisableButton");
const StringID s_saveVideoTag("SaveVideo");
const char* const s_continueLabel = "UI_TXT_BOTTOM_RIGHT_BIG_LABEL";

bool saveSystemUsable()
{
    const Singletons* singletons = Singletons::get();
    const Adapter_Savegame* saves = singletons ? singletons->m_Adapter_Savegame : nullptr;
    return saves && saves->canUseSaveSystem();
}

bool roomForAClip()
{
    const QK_UGC_SaveManager* clips = QK_UGC_SaveManager::getptr();
    return clips && clips->hasSpaceToSave(0);
}

void broadcastTag(const StringID& tag, const char* userData, ObjectRef sender)
{
    QK_UIEventBase event(tag, String8(userData), sender);
    QK_GameModulesManager::broadcastToModules(event);
}

// Null widgets are accepted, since a lookup may fail, and setEnable is reached only on a change,
// so repeated calls do not replay it.
void enable(QK_UIWidgetGroupMenu* widget, bool on)
{
    if (widget && widget->isEnabled() != on)
        widget->setEnable(on);
}

} // namespace QK_ContentViewerImpl

using namespace QK_ContentViewerImpl;

QK_UIPage_KinectContentViewer::~QK_UIPage_KinectContentViewer() = default;

void QK_UIPage_KinectContentViewer::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
    QAN_SERIALIZE_CONTAINER(m_shuffleData);
}

// An exact entry wins wherever it stands in the list; the second pass runs only when the first
// found nothing. The result points into m_shuffleData, so it must not be kept across a change of
// that vector.
const vector<QK_ADEditFX_EffectData>* QK_UIPage_KinectContentViewer::getEffectList(AutodanceFXPlatforms platform) const
{
    // Asked for the default platform, the default entry answers: without it
    // the review would never have an effect to show.
    for (const QK_ADEditFX_PlatformData& entry : m_shuffleData)
        if (entry.m_platform == platform)
            return &entry.m_effects;
    for (const QK_ADEditFX_PlatformData& entry : m_shuffleData)
        if (entry.m_platform == AFXP_DEFAULT)
            return &entry.m_effects;
    return nullptr;
}

void QK_UIPage_KinectContentViewer::setContinueButtonText(int saved)
{
    UITextBox* box = m_continueButton ? m_continueButton->GetUITextBox(String8(s_continueLabel)) : nullptr;
    if (box)
        box->setLoc(LocalisationId(saved ? TEXT_CONTINUE_SAVED : TEXT_CONTINUE));
}

QK_UIWidgetGroupMenu* QK_UIPage_KinectContentViewer::findMenuWidget(const char* name) const
{
    Actor* actor = getActorFromFriendly(String8(name));
    return actor ? actor->GetComponent<QK_UIWidgetGroupMenu>() : nullptr;
}

void QK_UIPage_KinectContentViewer::onResourceReady()
{
    QK_UIPage::onResourceReady();
    const Actor* page = GetActor();
    if (!page)
        return;
    // The scan does not stop at a match, so with several containers among the children the last
    // one is kept.
    for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
        if (Actor* child = DynamicCast<Actor>(ref.getObject()))
            if (auto* container = child->GetComponent<QK_UIWidgetGroup_ThumbnailContainer>())
                m_oThumbnailContainer = container;
}

void QK_UIPage_KinectContentViewer::onEnterBegin()
{
    QK_UIPage::onEnterBegin();
    // The continue and save widgets are looked up once and kept, but their state is set anew on
    // each visit: save is on only if the save system works and has room, and the continue text
    // returns to the unsaved one.
    if (!m_continueButton)
        m_continueButton = findMenuWidget("ui_wdg_continue");
    if (!m_saveButton)
        m_saveButton = findMenuWidget("ui_wdg_save");
    enable(m_saveButton, saveSystemUsable() && roomForAClip());
    setContinueButtonText(0);
    m_thumbnailCleared = false;
}

void QK_UIPage_KinectContentViewer::onEnterEnd()
{
    QK_UIPage::onEnterEnd();
    m_firstUpdate = true;
    m_ShareButton = findMenuWidget("sharebutton");
    m_shuffleButton = findMenuWidget("ui_wdg_shuffle");
    Actor* toggle = getActorFromFriendly(String8("ui_wdg_left_toggle"));
    m_effectsButton = toggle ? toggle->GetComponent<QK_UIWidgetGroupMenu_Checkbox>() : nullptr;
    enable(m_ShareButton, true);
    enable(m_shuffleButton, true);
    enable(m_effectsButton, true);
    // Only a lack of room is reported; with an unusable save system the save button is off without
    // a message.
    if (saveSystemUsable() && !roomForAClip())
        if (TRCManagerAdapter* messages = TRCManagerAdapter::getptr())
            messages->addGameplayMessage(ErrorContext(Gam_Autodance_NoMoreSpace), 0);
    // Both timers start full, so the first click of a visit is accepted at once.
    m_shuffleCooldownTimer = COOLDOWN;
    m_effectToggleCooldownTimer = COOLDOWN;
}

void QK_UIPage_KinectContentViewer::Update(f32 dt)
{
    QK_UIPage::Update(dt);
    if (m_firstUpdate && m_ShareButton && !m_ShareButton->isPlayingUITapeLabel(String8("INIT")))
        m_firstUpdate = false;
    // Cleared once as the page enters, so a thumbnail given afterwards shows.
    if (m_oThumbnailContainer && !m_thumbnailCleared)
    {
        m_oThumbnailContainer->setTexture(nullptr, 0);
        m_thumbnailCleared = true;
    }
    // A timer stops growing once it reaches COOLDOWN. At 30 frames a second that takes 8 frames
    // after a click, as 7 make only about 0.233 s.
    if (m_shuffleButton && m_shuffleCooldownTimer < COOLDOWN)
        m_shuffleCooldownTimer += dt;
    if (m_effectsButton && m_effectToggleCooldownTimer < COOLDOWN)
        m_effectToggleCooldownTimer += dt;
}

void QK_UIPage_KinectContentViewer::OnButtonClick(const Actor* button, u32 /*player*/)
{
    if (!button)
        return;
    // Share is known by its actor's name and has no cooldown, so it is settled before the tag and
    // timer tests.
    if (button->getUserFriendly() == String8("sharebutton"))
    {
        broadcastTag(s_showPopupTag, "onlineupsell", GetActor() ? GetActor()->getRef() : ObjectRef());
        return;
    }
    const QK_UIWidgetGroupMenu* widget = button->GetComponent<QK_UIWidgetGroupMenu>();
    if (!widget || widget->m_tag != s_shuffleTag || m_shuffleCooldownTimer < COOLDOWN)
        return;
    // Only an accepted click restarts the wait; refused ones do not prolong it.
    m_shuffleCooldownTimer = 0.0f;
    broadcastTag(s_shuffleTag, "s", GetActor() ? GetActor()->getRef() : ObjectRef());
}

void QK_UIPage_KinectContentViewer::onCheckBoxClick(int checked, const Actor* /*box*/, u32 /*player*/)
{
    if (m_effectToggleCooldownTimer < COOLDOWN)
    {
        // Too soon after the last toggle: the box goes back to what it showed.
        if (m_effectsButton)
            m_effectsButton->setChecked(checked ? 0 : 1);
        return;
    }
    m_effectToggleCooldownTimer = 0.0f;
    broadcastTag(s_toggleTag, checked ? "c" : "", GetActor() ? GetActor()->getRef() : ObjectRef());
}

void QK_UIPage_KinectContentViewer::onEvent(Event* event)
{
    QK_UIPage::onEvent(event);
    const auto* ui = DynamicCast<QK_UIEventBase>(event);
    if (!ui)
        return;
    // Both tags only disable. The next visit brings share back in onEnterEnd, and save in
    // onEnterBegin if there is room.
    if (ui->m_Tag == s_disableButtonTag)
        enable(m_ShareButton, false);
    else if (ui->m_Tag == s_saveVideoTag)
        enable(m_saveButton, false);
}

void QK_UIPage_KinectContentViewer::onExitEnd()
{
    QK_UIPage::onExitEnd();
    // The box is left checked, whatever the player chose, so the next visit begins from that
    // state.
    if (m_effectsButton)
        m_effectsButton->setChecked(1);
}

ActorComponent* QK_UIPage_KinectContentViewer_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_KinectContentViewer();
}

} // namespace QAN

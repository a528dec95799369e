/*
 * Sets up the clip's effect page, its chooser, the upsell page and the save page, and runs the
 * effect page's choice. A popup tag makes the state fill a payload and open the chooser, and
 * process() broadcasts that payload while input is disabled. The chooser's answer comes back as a
 * generic data event and becomes the selection. Going back raises m_gotoPreviousPage, after a
 * question if the selection differs from the one on entry, and process() then takes the
 * connection.
 */
#include "QK/gameplay/GameModes/GameMode_Autodance/QK_AutodanceScreens.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventGenericData.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeMusic.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeRichPresence.h"
#include "QK/gameplay/GameModes/GameMode_Autodance/QK_AutoDanceFxDesc.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/trc/TRCMessage_Base.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_AutodanceFX, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_AutodanceFX_Edit, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_Autodance_Upsell, mId_GameplayMisc)
QAN_IMPLEMENT_CREATION(QK_GS_Autodance_Save, mId_GameplayMisc)

namespace QK_AutodanceScreensImpl
{

// The null ends the list. "fxPopUp" is the name the page's state gives its base for the popup, and
// "editFXPrevious" the one process() takes to leave.
const char* const s_fxConnections[] = {"fxPopUp", "editFXPrevious", nullptr};
const StringID s_fxShowFrames("SHOW_EDIT_FRAMES_POPUP");
const StringID s_fxShowEffects("SHOW_EDIT_EFFECTS_POPUP");
const StringID s_fxHideEffects("HIDE_EDIT_EFFECTS_POPUP");
const StringID s_fxPrevPage("PrevPage");
const StringID s_fxNextPage("NextPage");

// Rich presence and no music as the page comes, as every clip screen does.
void addPresenceAndSilence(QK_GameScreen& screen, ERichPresence presence)
{
    screen.addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeRichPresence(presence));
    screen.addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeMusic(QK_GSS_ChangeMusic::MenuMusic_NoMusic));
}

} // namespace QK_AutodanceScreensImpl

using namespace QK_AutodanceScreensImpl;

// ---------------------------------------------------------------- screens

QK_GS_AutodanceFX::QK_GS_AutodanceFX() : QK_GS_MenuPage("AutodanceFX", "autodance_fx", "UI_Page_AutodanceFX", s_fxConnections, 0)
{
}

QK_GSState* QK_GS_AutodanceFX::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_AutodanceFX();
}

void QK_GS_AutodanceFX::addEnterStates()
{
    addPresenceAndSilence(*this, ERichPresence_EditingTheir);
}

QK_GS_AutodanceFX_Edit::QK_GS_AutodanceFX_Edit()
    : QK_GS_MenuPage("AutodanceFX_Edit", "autodance_fx_popup", "UI_Page_AutodanceFX_Edit", nullptr, 0)
{
}

QK_GSState* QK_GS_AutodanceFX_Edit::makePageState()
{
    return new (MemoryId::mId_GameplayMisc) QK_GSS_AutodanceFX_Edit();
}

void QK_GS_AutodanceFX_Edit::addPrepareStates()
{
    addStateToChain("Prepare", new (MemoryId::mId_GameplayMisc) QK_GSS_Prepare_AutodanceFX());
}

void QK_GS_AutodanceFX_Edit::addEnterStates()
{
    addPresenceAndSilence(*this, ERichPresence_EditingTheir);
}

// Added right after the leave's own states: the presence goes back to the
// clip's review as the chooser leaves.
void QK_GS_AutodanceFX_Edit::addUnprepareStates()
{
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeRichPresence(ERichPresence_RecapAutodance));
}

QK_GS_Autodance_Upsell::QK_GS_Autodance_Upsell()
    : QK_GS_MenuPage("AutodanceUpsell", "autodance_upsell", "QK_GS_Autodance_Upsell", nullptr, 0)
{
}

// Unlike the effect and save pages, this one leaves the rich presence as it was.
void QK_GS_Autodance_Upsell::addEnterStates()
{
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeMusic(QK_GSS_ChangeMusic::MenuMusic_NoMusic));
}

QK_GS_Autodance_Save::QK_GS_Autodance_Save()
    : QK_GS_MenuPage("Autodance_Save", "autodance_save", "UI_MENU_PAG_Autodance_Save", nullptr, 0)
{
}

void QK_GS_Autodance_Save::addEnterStates()
{
    addPresenceAndSilence(*this, ERichPresence_SavingAutodance);
}

void QK_GS_Autodance_Save::addUnprepareStates()
{
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ChangeRichPresence(ERichPresence_RecapAutodance));
}

// ---------------------------------------------------------------- states

// The clip's data are not loaded while the chooser prepares: it goes on at once.
EGSState_ReturnValue QK_GSS_Prepare_AutodanceFX::init()
{
    return EGSState_ReturnSuccess;
}

// The question box holds a raw pointer to this state as its callback parameter and may still be
// up, so the callback is taken off before the pointer goes stale.
QK_GSS_AutodanceFX::~QK_GSS_AutodanceFX()
{
    deleteCategory(m_eventData);
    if (m_revertBox)
        m_revertBox->setOnCloseCallback(nullptr, nullptr);
}

EGSState_ReturnValue QK_GSS_AutodanceFX::init()
{
    m_gotoPreviousPage = 0;
    m_currentState = State_Idle;
    m_selectedFrame.clear();
    m_prevFrame.clear();
    m_selectedFXMap.clear();
    m_prevFXMap.clear();
    m_selectedFX = 0;
    m_prevFX = 0;
    deleteCategory(m_eventData);
    m_eventData = nullptr;
    // The selection was just cleared, so the values to go back to are empty too and
    // choiceChanged() stays false until something is picked.
    m_prevFrame = m_selectedFrame;
    m_prevFXMap = m_selectedFXMap;
    m_prevFX = m_selectedFX;
    // The base loads the song's audio and resets its playback, so this page has the clip's song
    // just as the recap does.
    return QK_GSS_RecapAutodance::init();
}

EGSState_ReturnValue QK_GSS_AutodanceFX::process(f32 dt)
{
    if (m_currentState == State_DisableInput)
    {
        // The chooser reads the current choice every frame it is up.
        QK_UIEventGenericData data(m_eventData);
        QK_GameModulesManager::broadcastToModules(data);
    }
    // The request stays raised until the connection is ready, so a press that comes too early is
    // tried again each frame while the base goes on updating.
    if (m_gotoPreviousPage && m_gameScreen && m_gameScreen->isConnectionReady("editFXPrevious", 0))
    {
        m_gameScreen->activateConnection("editFXPrevious", 1, nullptr);
        return EGSState_ReturnSuccess;
    }
    return QK_GSS_RecapAutodance::process(dt);
}

// Map and type are stored as given, even "NO_EFFECT". Going from an empty map to "NO_EFFECT"
// therefore counts as a change in choiceChanged(), though both stand for no effect.
void QK_GSS_AutodanceFX::changeEffects(const String8& map, s32 type)
{
    m_selectedFXMap = map;
    m_selectedFX = type;
    // No effect chosen: the default description stands for none.
    if (map.isEmpty() || map == String8("NO_EFFECT"))
        m_effectDesc = AutoDanceFxDesc::Build();
}

// Puts frame and effect back separately, each only if it differs. Using the change methods keeps
// the description in step: the empty map from init() makes changeEffects() reset it to the
// default.
void QK_GSS_AutodanceFX::revertChoice()
{
    if (m_selectedFrame != m_prevFrame)
        changeFrame(m_prevFrame);
    if (m_selectedFXMap != m_prevFXMap || m_selectedFX != m_prevFX)
        changeEffects(m_prevFXMap, m_prevFX);
}

// Static, so the state travels as the callback's parameter. The answer is read before the message
// is removed, since the box may not be used after that. The left button reverts and leaves; any
// other answer keeps the choice and stays on the page.
void QK_GSS_AutodanceFX::onRevertClosed(const StringID&, TRCMessage_Base* box, void* parameter)
{
    auto* state = static_cast<QK_GSS_AutodanceFX*>(parameter);
    const Trc_Answer answer = box ? box->getAnswer() : Answer_None;
    if (TRCManagerAdapter* messages = TRCManagerAdapter::getptr())
        messages->removeGameplayMessage(box, 1);
    if (!state)
        return;
    // Cleared whatever the answer, or the destructor would reach for a box that is already
    // removed.
    state->m_revertBox = nullptr;
    if (answer == Answer_LeftButton)
    {
        state->revertChoice();
        state->m_gotoPreviousPage = 1;
    }
}

// Of the events seen here only the thumbnail one goes on to the recap's handler. The recap has its
// own meaning for some tags: "NextPage" would move on to the next song there, while here it closes
// the page.
void QK_GSS_AutodanceFX::processEvent(Event* event)
{
    if (const auto* ui = DynamicCast<QK_UIEventBase>(event))
    {
        if (ui->m_Tag == s_fxShowFrames || ui->m_Tag == s_fxShowEffects)
        {
            // The old payload is freed first, so the state owns one at most.
            deleteCategory(m_eventData);
            m_eventData = new (MemoryId::mId_GameplayMisc) QK_AutodanceFX_Edit_EventData();
            if (ui->m_Tag == s_fxShowFrames)
            {
                // For frames the name travels in m_selectedEffect; the effect type and map keep
                // their defaults.
                m_eventData->m_type = EAD_FXT_FRAMES;
                m_eventData->m_selectedEffect = m_selectedFrame;
            }
            else
            {
                m_eventData->m_type = EAD_FXT_EFFECTS;
                m_eventData->m_fxType = m_selectedFX;
                // Type 0 means no effect, so the chooser gets an empty entry, while the map goes
                // out as stored. Type 2 with map "A" sends "A" in both fields; type 0 with map "A"
                // sends it in m_selectedMap alone.
                m_eventData->m_selectedEffect = m_selectedFX ? m_selectedFXMap : String8();
                m_eventData->m_selectedMap = m_selectedFXMap;
            }
            showPopupPage();
            return;
        }
        if (ui->m_Tag == s_fxHideEffects)
        {
            hidePopupPage();
            return;
        }
        if (ui->m_Tag == s_fxPrevPage)
        {
            // The manager is fetched only if there is something to lose. With no change, no
            // manager or no box, m_revertBox ends up null and the page leaves without asking.
            TRCManagerAdapter* messages = choiceChanged() ? TRCManagerAdapter::getptr() : nullptr;
            m_revertBox = messages ? messages->addGameplayMessage(ErrorContext(Gam_AutoDance_RevertFX), 1) : nullptr;
            if (m_revertBox)
                m_revertBox->setOnCloseCallback(&QK_GSS_AutodanceFX::onRevertClosed, this);
            else
                m_gotoPreviousPage = 1;
            return;
        }
        if (ui->m_Tag == s_fxNextPage)
        {
            // Keeps the choice, so nothing is asked; the way out is the same "editFXPrevious"
            // connection.
            m_gotoPreviousPage = 1;
            return;
        }
    }
    if (DynamicCast<QK_UIEventThumbnailSelected>(event))
    {
        QK_GSS_RecapAutodance::processEvent(event);
        return;
    }
    if (const auto* data = DynamicCast<QK_UIEventGenericData>(event))
    {
        // Its own broadcast comes back with the state's own payload.
        const auto* choice = static_cast<const QK_AutodanceFX_Edit_EventData*>(data->m_data);
        // The cast above checks nothing at run time: a generic event that reaches this page with a
        // valid sender must carry this payload type.
        if (!data->getSender().isValid() || !choice || choice == m_eventData)
            return;
        // An answer equal to the selection changes nothing but still closes the popup. For effects
        // a different type is enough: the same map with type 1 instead of 2 is a new choice.
        if (choice->m_type == EAD_FXT_FRAMES && choice->m_selectedEffect != m_selectedFrame)
            changeFrame(choice->m_selectedEffect);
        else if (choice->m_type == EAD_FXT_EFFECTS &&
                 (choice->m_selectedMap != m_selectedFXMap || choice->m_fxType != m_selectedFX))
            changeEffects(choice->m_selectedMap, choice->m_fxType);
        hidePopupPage();
    }
}

EGSState_ReturnValue QK_GSS_AutodanceFX::terminate()
{
    deleteCategory(m_eventData);
    // The destructor deletes the payload as well, so the pointer must not keep the freed address.
    m_eventData = nullptr;
    return QK_GSS_RecapAutodance::terminate();
}

} // namespace QAN

/*
 * Queues message requests and shows them one at a time on one of three page layouts. openPopup
 * only adds to the queue; update, finding the screen at rest in status Specific, copies the first
 * entry into m_currentParams and starts Enter. The layout, the page lookup and the pictures all
 * follow from that copy. A pressed button or a pending close makes update start Leave, whose chain
 * ends in Specific again, ready for the next entry. m_shownId and m_answeredId tie the page and
 * the kept answer to one popup id, since the queue may already have moved on.
 */
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Popups.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_EnterPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ExitPage.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ForceElementsReady.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoScreenStatus.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_LoadScenes.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_Popups.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSS_ScreenAction.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "gameplay/Managers/GameManager.h"

#include <cmath>
#include <cstring>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_Popups, mId_GameplayMisc)

bool operator==(const QK_TRCMessageParams& a, const QK_TRCMessageParams& b)
{
    // The sizes are compared first, so the loop below can index both lists with the same counter.
    if (a.m_songID != b.m_songID || a.m_avatarID != b.m_avatarID || a.m_assetPathes.size() != b.m_assetPathes.size())
        return false;
    for (u32 i = 0; i < a.m_assetPathes.size(); ++i)
        if (!(a.m_assetPathes[i] == b.m_assetPathes[i]))
            return false;
    return true;
}

bool operator==(const QK_PopupParams& a, const QK_PopupParams& b)
{
    return a.m_type == b.m_type && a.m_title == b.m_title && a.m_message == b.m_message &&
           a.m_buttons[0] == b.m_buttons[0] && a.m_buttons[1] == b.m_buttons[1] && a.m_params == b.m_params;
}

namespace QK_GS_PopupsImpl
{

struct LayoutDesc
{
    const char* batch;
    const char* scene;
    const char* page;
};
// The rows follow the Layout enum, and createSceneBatches creates the batches in the same order,
// so one index serves the row, the layout and the scene batch.
constexpr LayoutDesc LAYOUTS[QK_GS_Popups::Layout_Count] = {
    {"UI_Popup_Generic", "popups_generic", "UI_PAG_Popups"},
    {"UI_Popup_Journey", "popups_journey", "UI_PAG_Popups_Journey"},
    {"UI_Popup_Howto", "popups_howto", "UI_Page_Howto"},
};

Path uiScene(const char* name)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    return config ? config->getUiScene(name) : Path();
}

} // namespace QK_GS_PopupsImpl

// QK_GameScreen::updatePauseStatus pauses a screen only while the current pause level is above the
// one set here.
QK_GS_Popups::QK_GS_Popups()
{
    // Messages show over any pause, the system-error one included.
    m_updateGamePauseLevel = GamePauseLevel_MAX;
}

// By the time the base destructor calls destroy(), this class's override is no longer reached, so
// a listener still registered has to be removed here.
QK_GS_Popups::~QK_GS_Popups()
{
    if (m_listening)
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
            modules->unregisterListener(this);
}

s64 QK_GS_Popups::currentSecond()
{
    SystemAdapter* system = SystemAdapter::getptr();
    const f64 seconds = system ? system->getTime() : 0.0;
    // Converting an infinite or NaN time to an integer is undefined, hence the test. Times 12.1
    // and 12.9 both give 12 and count as the same second; 13.0 does not.
    return std::isfinite(seconds) ? s64(std::floor(seconds)) : 0;
}

s64 QK_GS_Popups::openPopup(const QK_PopupParams& params)
{
    const s64 second = currentSecond();
    // Only entries still queued are compared, so a request repeated after its popup was answered
    // or closed is queued anew, even within the same second.
    for (const PopupEntry& entry : m_popupEntries)
        if (entry.m_second == second && entry.m_params == params)
            return entry.m_id;
    PopupEntry entry;
    // Incremented before use: the first id is 1, and -1 stays free to mean no popup.
    entry.m_id = ++m_lastId;
    entry.m_params = params;
    entry.m_second = second;
    m_popupEntries.push_back(entry);
    QAN_LOG_INFO("popups: \"%s\" queued as popup %lld", params.m_title.cStr(), static_cast<long long>(entry.m_id));
    return entry.m_id;
}

bool QK_GS_Popups::closePopup(s64 id)
{
    u32 index = 0;
    while (index < m_popupEntries.size() && m_popupEntries[index].m_id != id)
        ++index;
    if (index == m_popupEntries.size())
        return false;
    // Being first in the queue is not enough. After an answer, entry 0 is the next request while
    // the old page still leaves, and then m_shownId is -1 and the entry is simply dropped.
    if (index == 0 && id == m_shownId && isDisplayingPopup())
    {
        // A page still entering finishes first; update then sends it away.
        if (m_status == EGSStatus_Enter)
            m_pendingClose = 1;
        else if (!(m_status >= EGSStatus_Leave && m_status <= EGSStatus_CustomLeave_End))
            changeStatus(EGSStatus_Leave);
        // A press not yet handled goes with the popup. m_answeredId was set to -1 on entering, so
        // getAnswerOf gives the invalid id for a popup closed this way.
        m_lastButtonClicked.clear();
        m_shownId = -1;
    }
    // The entry can go while the page is still up, because the page works from the copy in
    // m_currentParams.
    m_popupEntries.erase(m_popupEntries.begin() + index);
    QAN_LOG_INFO("popups: popup %lld closed", static_cast<long long>(id));
    return true;
}

bool QK_GS_Popups::isDisplayingPopup(s64 id) const
{
    return !m_popupEntries.empty() && isDisplayingPopup() && m_popupEntries[0].m_id == id && id == m_shownId &&
           !m_pendingClose;
}

StringID QK_GS_Popups::getLastButtonClicked() const
{
    const char* name = m_lastButtonClicked.cStr();
    // The generic and the journey layouts name their buttons apart.
    if (!std::strcmp(name, "ui_menu_popup_button_1") || !std::strcmp(name, "ui_wdg_popup_button_1"))
        return StringID(s_button1Id);
    if (!std::strcmp(name, "ui_menu_popup_button_2") || !std::strcmp(name, "ui_wdg_popup_button_2"))
        return StringID(s_button2Id);
    return StringID::Invalid;
}

QK_GS_Popups::Layout QK_GS_Popups::getLayout(PopupType type)
{
    // The Start and End values are markers outside the range, so both comparisons are strict. A
    // kind in neither range falls back to the generic layout.
    if (type > Popup_Journey_Start && type < Popup_Journey_End)
        return Layout_Journey;
    if (type > Popup_Howto_Start && type < Popup_Howto_End)
        return Layout_Howto;
    return Layout_Generic;
}

const char* QK_GS_Popups::getPageName(PopupType type)
{
    if (type > Popup_Generic_Start && type < Popup_Generic_End)
        return QK_GS_PopupsImpl::LAYOUTS[Layout_Generic].page;
    // This range begins with Popup_Journey_PressA itself, not after Popup_Journey_Start as in
    // getLayout. A kind lying between the two would have the journey layout but no page name.
    if (type >= Popup_Journey_PressA && type < Popup_Journey_End)
        return QK_GS_PopupsImpl::LAYOUTS[Layout_Journey].page;
    if (type > Popup_Howto_Start && type < Popup_Howto_End)
        return QK_GS_PopupsImpl::LAYOUTS[Layout_Howto].page;
    return "";
}

bool QK_GS_Popups::hasPageFor(PopupType type) const
{
    const char* name = getPageName(type);
    return *name && m_relatedPages.find(StringID(name)) != m_relatedPages.end();
}

Actor* QK_GS_Popups::getRelatedPage() const
{
    const char* name = getPageName(m_currentParams.m_type);
    if (!*name)
        return nullptr;
    // Pages are registered under the id of their friendly name, so the layout's page name finds
    // the actor. The result is null until that page has registered.
    auto found = m_relatedPages.find(StringID(name));
    return found != m_relatedPages.end() ? found->second : nullptr;
}

void QK_GS_Popups::update(f32 dt)
{
    // The chains run first. If they bring the status back to Specific during this call, the next
    // queued popup enters in the same update.
    QK_GS_Page::update(dt);
    if (m_status == EGSStatus_Specific && !m_popupEntries.empty())
    {
        // Everything about the new popup is set before changeStatus, which may initialise the
        // first Enter state at once. Clearing the button here is also what ends the life of the
        // previous answer.
        m_currentParams = m_popupEntries[0].m_params;
        m_shownId = m_popupEntries[0].m_id;
        m_answeredId = -1;
        m_lastButtonClicked.clear();
        m_pendingClose = 0;
        QAN_LOG_INFO("popups: popup %lld enters: \"%s\"", static_cast<long long>(m_shownId),
                     m_currentParams.m_title.cStr());
        changeStatus(EGSStatus_Enter);
        return;
    }
    // A press or a pending close waits until the screen is active, so a page is not sent away
    // halfway through its entrance.
    if (!isActive() || (m_lastButtonClicked.isEmpty() && !m_pendingClose))
        return;
    changeStatus(EGSStatus_Leave);
    if (m_pendingClose)
        m_lastButtonClicked.clear();
    else
    {
        QAN_LOG_INFO("popups: popup %lld answered by '%s'", static_cast<long long>(m_shownId),
                     m_lastButtonClicked.cStr());
        // The id is checked so that only the popup that was answered is removed, not a request
        // that has since become the first.
        if (!m_popupEntries.empty() && m_popupEntries[0].m_id == m_shownId)
            m_popupEntries.erase(m_popupEntries.begin());
        // The button name is kept along with the id. After popup 7 is answered, getAnswerOf(7)
        // gives its button while getAnswerOf(8) gives the invalid id, until the next popup enters.
        m_answeredId = m_shownId;
    }
    m_shownId = -1;
    m_pendingClose = 0;
}

void QK_GS_Popups::init()
{
    QK_GS_Page::init();
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr(); modules && !m_listening)
    {
        modules->registerEvent(QK_UIEventBase::GetClassCRCStatic(), this);
        m_listening = true;
    }
}

void QK_GS_Popups::destroy()
{
    if (m_listening)
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
            modules->unregisterListener(this);
    // Lowered even when the manager is already gone, so the destructor does not unregister a
    // second time and a later init can register again.
    m_listening = false;
    releaseAssets();
    QK_GS_Page::destroy();
}

void QK_GS_Popups::onEvent(Event* event)
{
    if (DynamicCast<QK_UIEventBase>(event))
        QK_GS_Page::processEvent(event);
}

void QK_GS_Popups::createSceneBatches()
{
    for (const QK_GS_PopupsImpl::LayoutDesc& layout : QK_GS_PopupsImpl::LAYOUTS)
        createSceneBatch<QK_ScenesBatch>(layout.batch, View::MASKID_ALL, 0);
}

void QK_GS_Popups::setupStateChains()
{
    // Must come first: it clears the old chains and creates the named ones, and addStateToChain
    // fails for a name it cannot find.
    QK_GameScreen::setupStateChains();
    for (u32 i = 0; i < Layout_Count; ++i)
    {
        auto* load = new (MemoryId::mId_GameplayMisc) QK_GSS_LoadScenes(getSceneBatchAt(i));
        load->addScenePath(QK_GS_PopupsImpl::uiScene(QK_GS_PopupsImpl::LAYOUTS[i].scene));
        addStateToChain("Init", load);
    }
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_ForceElementsReady(WaitElementsInWholePage));
    // Init ends in Specific, not InitReady, because Specific is where update looks for queued
    // requests.
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoScreenStatus(EGSStatus_Specific));
    // The wait for the pictures stands before EnterPage, so the page does not come in ahead of
    // them.
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_WaitPopupAssets());
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_ForceElementsReady());
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_EnterPage(1));
    addStateToChain("Enter", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
    addStateToChain("ActiveMainLoop", new (MemoryId::mId_GameplayMisc) QK_GSS_Popups());
    addStateToChain("ActiveMainLoop",
                    new (MemoryId::mId_GameplayMisc) QK_GSS_ScreenAction(EGSS_ScreenAction_Deactivate));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ExitPage(0.0f));
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_ReleasePopupAssets());
    addStateToChain("Leave", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoScreenStatus(EGSStatus_Specific));
}

void QK_GS_Popups::activateScenesBatches(int activate, int all)
{
    if (!activate)
    {
        QK_GameScreen::activateScenesBatches(activate, all);
        return;
    }
    // Activation ignores `all` and the batches' own flags: the batch of the current layout is
    // switched on and the other layouts are switched off, so two popup pages do not show together.
    const u32 shown = getLayout(m_currentParams.m_type);
    for (u32 i = 0; i < getSceneBatchCount() && i < Layout_Count; ++i)
        getSceneBatchAt(i)->activate(i == shown ? 1 : 0);
}

void QK_GS_Popups::requestAssets()
{
    // Starting from an empty list keeps slot n of m_assets matched to picture path n, which
    // patchAssets relies on.
    releaseAssets();
    QK_MenuAssetsManager* manager = QK_MenuAssetsManager::s_instance;
    if (!manager)
        return;
    // A picture the manager cannot give now stays an empty slot (counted as
    // settled): the popup shows without it rather than never.
    for (const Path& path : m_currentParams.m_params.m_assetPathes)
        m_assets.push_back(manager->requestMenuAsset(path, MenuAssetType_Popup, this));
}

void QK_GS_Popups::assetNotify(const QK_MenuAsset* asset)
{
    if (!asset)
        return;
    const MenuAssetStatus status = asset->getStatus();
    // A broken picture settles too, so it cannot hold the popup back for good.
    if (status != MenuAssetStatus_Ready && status != MenuAssetStatus_Broken)
        return;
    for (const QK_MenuAsset* settled : m_settled)
        if (settled == asset)
            return;
    // Recorded without looking in m_assets, so a notice that arrives before requestMenuAsset has
    // returned still counts.
    m_settled.push_back(asset);
    ++m_assetsReady;
}

bool QK_GS_Popups::areAssetsReady() const
{
    // Counted per slot, not per notice: a picture used in two slots settles both with one notice.
    // With an empty slot, a settled picture and one still loading, the count is 2 of 3 and the
    // answer is false.
    u32 settled = 0;
    for (const QK_MenuAsset* asset : m_assets)
    {
        if (!asset)
        {
            ++settled;
            continue;
        }
        for (const QK_MenuAsset* known : m_settled)
            if (known == asset)
            {
                ++settled;
                break;
            }
    }
    return settled == m_assets.size();
}

void QK_GS_Popups::releaseAssets()
{
    QK_MenuAssetsManager* manager = QK_MenuAssetsManager::s_instance;
    if (manager)
        for (QK_MenuAsset* asset : m_assets)
            if (asset)
                manager->releaseMenuAsset(asset, this);
    m_assets.clear();
    m_assetsReady = 0;
    // A pointer left in the list would make the same asset look settled on its next request,
    // before any notice.
    forgetSettledAssets();
    if (manager)
        manager->clearCache(MenuAssetType_Popup);
}

void QK_GS_Popups::patchAssets()
{
    QK_UIPage* page = getPageComponent();
    if (!page || !areAssetsReady())
        return;
    if (m_currentParams.m_type == Popup_Howto_Simple)
    {
        Actor* image = page->getActorFromFriendly(String8("ui_popups_howto_image"));
        if (image && !m_assets.empty() && m_assets[0])
            m_assets[0]->patchActor(image, MenuAssetLayer_None);
    }
    else if (m_currentParams.m_type == Popup_Howto_Triptic)
    {
        // Picture actors are numbered from 1 and slots from 0, so image_small_1 takes m_assets[0].
        // With two pictures the loop stops after actor 2. The digit arithmetic holds because n
        // stays below 10.
        for (u32 n = 1; n <= 3 && n <= m_assets.size(); ++n)
        {
            String8 name("ui_popups_howto_image_small_");
            name += char('0' + n);
            Actor* image = page->getActorFromFriendly(name);
            if (image && m_assets[n - 1])
                m_assets[n - 1]->patchActor(image, MenuAssetLayer_None);
        }
    }
}

} // namespace QAN

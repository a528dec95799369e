/*
 * Turns the engine's frame-by-frame tasks into one simple state for the shop front. A start call
 * goes through started(), which sets busy or error; Update() then polls the engine, lets it finish
 * each ended task and settles on idle, busy or error. The task that ended the chain decides which
 * progress flags rise. Failure reasons stay in the engine's error manager, so a chain can end idle
 * and still leave a reason for HasError() to report.
 */
#include "online/shop/Wii/WiiShopInterface.h"

#include <cstdio>

namespace QAN
{

std::unique_ptr<WiiShopInterface> WiiShopInterface::s_instance;

// Builds the new instance before the old one is destroyed, so both exist for a moment, and
// pointers handed out earlier dangle afterwards.
WiiShopInterface* WiiShopInterface::CreateInstance()
{
    s_instance = std::make_unique<WiiShopInterface>();
    return s_instance.get();
}

WiiShopInterface* WiiShopInterface::GetInstance() { return s_instance ? s_instance.get() : CreateInstance(); }

void WiiShopInterface::DestroyInstance() { s_instance.reset(); }

WiiShopInterface::WiiShopInterface()
    : _engine(std::make_unique<WiiShopEngine>())
{
    _error = &_engine->GetErrorManager();
    _catalog = &_engine->GetCatalog();
    _requirement = &_engine->GetRequirementManager();
}

bool WiiShopInterface::started(bool answer)
{
    // A refused start puts the front in the error state at once, and Update() then does nothing
    // until another start is accepted or Reinit() runs.
    _state = answer ? STATE_BUSY : STATE_ERROR;
    return answer;
}

bool WiiShopInterface::Init() { return started(_engine->Init()); }
bool WiiShopInterface::GetContentSets() { return started(_engine->GetContentSets(0)); }
bool WiiShopInterface::GetRequirement(s32 index) { return started(_engine->GetRequirement(index)); }
bool WiiShopInterface::PurchaseContent(s32 index) { return started(_engine->PurchaseContent(index)); }
bool WiiShopInterface::ReDownloadContent(s32 index) { return started(_engine->ReDownloadContent(index)); }

bool WiiShopInterface::Update()
{
    if (_state == STATE_ERROR)
        return false;
    if (!_engine->UpdateTask())
        return false;
    // Read before FinishUpTask(), which may already start the next task of the chain and so change
    // what GetTask() answers.
    const WiiShopTask ended = _engine->GetTask();
    const bool finished = _engine->FinishUpTask();
    // A card removed during a move ends the chain as an error even when the engine reports a good
    // finish. Other recorded reasons do not, so they can stand beside the idle state.
    if (!finished || (HasError() && _error->errorReason().mi_Code == SHO_C_SDCard_RemovedSDDuringMove))
    {
        _state = STATE_ERROR;
        return true;
    }
    // Another task follows, so the chain is not over: after TASK_PURCHASEDATATITLE the engine may
    // be on TASK_DOWNLOADTITLE, and the front sees busy and false until the last task ends.
    if (_engine->GetTask() != TASK_NONE)
    {
        _state = STATE_BUSY;
        return false;
    }
    _state = STATE_IDLE;
    if (ended == TASK_INIT)
        _isInit = true;
    else if (ended == TASK_GETCONTENTSETS)
        _isPopulated = true;
    else if (ended == TASK_DOWNLOADTITLE_IN_CNTSD)
        _isJustTMDUpdated = _isPopulated = true;
    return true;
}

bool WiiShopInterface::Cancel() { return _state == STATE_BUSY && _engine->CancelTask(); }

void WiiShopInterface::Reinit()
{
    _engine->Reinit();
    _state = STATE_OFFLINE;
    _isInit = false;
}

bool WiiShopInterface::HasError() const { return _state == STATE_ERROR || _error->errorReason().mi_Code != 0; }

bool WiiShopInterface::bIsErrorNeedConnectionReset(s32 reason)
{
    switch (reason)
    {
    case SHO_C_RequestTimedOut:
    case SHO_C_UnableConnectWFC:
    case SHO_C_WFCDown:
    case SHO_C_UnableToConnectToInternet:
    case SHO_C_ServiceDiscontinued:
    case SHO_C_WFCErrorOccured:
    case SHO_C_WFCCommunicationError:
        return true;
    default:
        return false;
    }
}

bool WiiShopInterface::bIsErrorPrerequisiteForShop(s32 reason)
{
    switch (reason)
    {
    case SHO_C_StartWiiShopChannel:
    case SHO_C_ECommerceServerSyncNeed:
    case SHO_C_NotAvailableInYourRegion:
    case SHO_C_MustAcceptAgreementNOE:
    case SHO_C_MustAcceptAgreementNOA:
        return true;
    default:
        return false;
    }
}

bool WiiShopInterface::bIsJustTMDUpdated()
{
    const bool was = _isJustTMDUpdated;
    _isJustTMDUpdated = false;
    return was;
}

bool WiiShopInterface::IsConnected() const
{
    // Busy counts as connected only while the engine has no task. A running task makes this false,
    // and GetUserWiiPoints() then reads 0 whatever the balance.
    return _state == STATE_IDLE || (_state == STATE_BUSY && _engine->GetTask() == TASK_NONE);
}

bool WiiShopInterface::IsOnAPurchasingProcedure() const
{
    switch (_engine->GetTask())
    {
    case TASK_PURCHASEDATATITLE:
    case TASK_DOWNLOADTITLE:
    case TASK_DOWNLOADCONTENTS:
    case TASK_DOWNLOADBANNER:
    case TASK_TRANSFERTCONTENT:
    case TASK_TRANSFERTBANNER:
        return true;
    default:
        return false;
    }
}

s32 WiiShopInterface::GetUserWiiPoints() const { return IsConnected() ? g_wiiShopData.WiiPointsBalance : 0; }

u32 WiiShopInterface::GetNeededFSBlockSize(s32 index)
{
    // Asked first because useBlock and SDuseBlock are the requirement manager's own fields, not
    // results kept per index.
    _requirement->GetRequirementDetails(index);
    return g_wiiShopData.storage == NAND ? _requirement->useBlock : _requirement->SDuseBlock;
}

u32 WiiShopInterface::GetNeededUserInodes(s32 index)
{
    _requirement->GetRequirementDetails(index);
    return g_wiiShopData.storage == NAND ? _requirement->useInode : 1u;
}

std::string WiiShopInterface::GetContentIdStr(s32 index) const
{
    // The longest s32, -2147483648, takes 11 characters and a terminator, so 15 bytes hold any id.
    char text[15];
    std::snprintf(text, sizeof(text), "%d", GetContentId(index));
    return text;
}

// Past the catalogue every field reads empty or 0.
#define QK_SHOP_ITEM_FIELD(Type, Name, expression)                                                                     \
    Type WiiShopInterface::Name(s32 index) const                                                                       \
    {                                                                                                                  \
        const CatalogItem* item = _catalog->item(index);                                                               \
        return item ? static_cast<Type>(expression) : Type();                                                          \
    }

// Each expression is pasted where the local named item is in scope, and is evaluated only when
// that pointer is set. A new getter needs its declaration in the class as well, with the same type
// and name.
QK_SHOP_ITEM_FIELD(std::string, GetTitle, item->name)
QK_SHOP_ITEM_FIELD(std::string, GetArtistName, item->artist)
QK_SHOP_ITEM_FIELD(std::string, GetLongDesc, item->desc)
QK_SHOP_ITEM_FIELD(u32, GetPopularity, item->popular)
QK_SHOP_ITEM_FIELD(u32, GetFeatured, item->featured)
QK_SHOP_ITEM_FIELD(u32, GetNews, item->publishnew)
QK_SHOP_ITEM_FIELD(u32, GetDifficulty, item->difficulty)
QK_SHOP_ITEM_FIELD(s32, GetPriceVal, item->price)
QK_SHOP_ITEM_FIELD(std::string, GetReleaseDate, item->newsince)
QK_SHOP_ITEM_FIELD(std::string, GetThumbnail, item->thumbnail)
QK_SHOP_ITEM_FIELD(std::string, GetPreviewURL, item->videopreview)
QK_SHOP_ITEM_FIELD(std::string, GetAvatarPreviewURL, item->avatarpreview)
QK_SHOP_ITEM_FIELD(u32, GetAvatarCount, item->avatarCount)
QK_SHOP_ITEM_FIELD(bool, isOutdated, item->outdated)
QK_SHOP_ITEM_FIELD(u32, GetSongType, item->type)
QK_SHOP_ITEM_FIELD(u32, GetHighlightPosition, item->highlight)
QK_SHOP_ITEM_FIELD(u32, GetSongFlags, item->flags)
QK_SHOP_ITEM_FIELD(u32, GetBadge, item->badge)
QK_SHOP_ITEM_FIELD(std::string, GetMapName, item->mapName)

#undef QK_SHOP_ITEM_FIELD

} // namespace QAN

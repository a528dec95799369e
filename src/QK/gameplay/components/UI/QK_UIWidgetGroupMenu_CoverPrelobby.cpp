#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverPrelobby.h"

#include "QK/gameplay/Events/QK_UIEventShopProductSelected.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetPatch.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/file/URL.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverPrelobby)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverPrelobby_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverPrelobby, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverPrelobby_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_CoverPrelobby_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_CoverPrelobby();
}

QK_UIWidgetGroupMenu_CoverPrelobby::~QK_UIWidgetGroupMenu_CoverPrelobby() = default;

void QK_UIWidgetGroupMenu_CoverPrelobby::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu_Cover);
    s32 specifySong = m_specifySong;
    s32 specifyMode = m_specifyGameMode;
    s32 module = s32(m_gameMode);
    s32 id = m_prelobbyId;
    QAN_SERIALIZE_MEMBER(specifySong);
    QAN_SERIALIZE_MEMBER(m_songName);
    QAN_SERIALIZE_MEMBER(specifyMode);
    QAN_SERIALIZE_MEMBER(module);
    QAN_SERIALIZE_MEMBER(id);
    if (!serializer->isReading())
        return;
    if (module < 0 || module >= s32(EGameModule_Max))
    {
        serializer->rejectValue("pre-lobby cover game module outside the modules");
        module = 0;
    }
    m_specifySong = specifySong;
    m_specifyGameMode = specifyMode;
    m_gameMode = EGameModule(module);
    // Any other id stays out of the page's six slots, which check it.
    m_prelobbyId = id;
}

// ---------------------------------------------------------------- pictures

void QK_UIWidgetGroupMenu_CoverPrelobby::onElementsReady()
{
    QK_UIWidgetGroupMenu_Cover::onElementsReady();
    m_targetCover = QK_MenuAssetPatch::coverTarget(*this);
}

void QK_UIWidgetGroupMenu_CoverPrelobby::setDefaultAsset()
{
    QK_MenuAssetPatch::showDefault(m_targetCover, MenuAssetType_Cover, "default");
}

void QK_UIWidgetGroupMenu_CoverPrelobby::setAssociatedCover(const QK_SongDatabaseEntry* entry, SongGameMode mode)
{
    QK_MenuAssetPatch::requestSongCover(m_menuAssetCover, this, m_targetCover, entry, mode);
}

void QK_UIWidgetGroupMenu_CoverPrelobby::setAssociatedCover(QK_ShopProduct* product)
{
    if (!product)
        return;
    if (product->m_isDlc)
    {
        QK_MenuAssetPatch::release(m_menuAssetCover, this);
        setDefaultAsset();
        if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance; assets && !product->m_coverURL.isEmpty())
            m_menuAssetCover = assets->requestMenuAsset(URL(product->m_coverURL), MenuAssetType_Cover, this);
        return;
    }
    const QK_SongDatabase* database = QK_SongDatabase::getptr();
    const QK_SongDatabaseEntry* entry =
            database ? database->getSongEntry(product->m_mapName, SongGameMode_Max, SongVersion_Any) : nullptr;
    setAssociatedCover(entry, SongGameMode(product->m_songGameMode));
}

void QK_UIWidgetGroupMenu_CoverPrelobby::assetNotify(const QK_MenuAsset* asset)
{
    QK_MenuAssetPatch::showByStatus(asset, m_targetCover, MenuAssetType_Cover);
}

void QK_UIWidgetGroupMenu_CoverPrelobby::onBecomeInactive()
{
    QK_MenuAssetPatch::release(m_menuAssetCover, this);
    QK_UIWidgetGroupMenu_Cover::onBecomeInactive();
}

void QK_UIWidgetGroupMenu_CoverPrelobby::onStartDestroy()
{
    QK_MenuAssetPatch::release(m_menuAssetCover, this);
    QK_UIWidgetGroupMenu_Cover::onStartDestroy();
}

// ---------------------------------------------------------------- state tapes

u32 QK_UIWidgetGroupMenu_CoverPrelobby::releaseMonthLocId(const String8& month)
{
    // By month "01".."12".
    static const u32 s_months[12] = {9559, 9560, 9563, 9564, 9561, 9562, 9565, 9566, 9567, 9568, 9569, 9570};
    const char* text = month.cStr();
    if (month.getLen() != 2 || text[0] < '0' || text[0] > '1' || text[1] < '0' || text[1] > '9')
        return LocalisationId::InvalidValue;
    const int n = (text[0] - '0') * 10 + (text[1] - '0');
    return n >= 1 && n <= 12 ? s_months[n - 1] : LocalisationId::InvalidValue;
}

void QK_UIWidgetGroupMenu_CoverPrelobby::updateTapes(const QK_PrelobbyVersion& version)
{
    if (QK_ShopProduct* product = m_shopProduct)
    {
        if (UITextBox* lock = GetUITextBox(String8("UI_TXT_LOCK_INFO")))
        {
            if (product->isFreeMashup())
                lock->setLoc(LocalisationId(releaseMonthLocId(product->getReleaseMonth())));
            else
            {
                lock->setLoc(LocalisationId::Invalid);
                lock->setText(product->m_priceStr, 0);
            }
        }
        const QK_ShopManager* shop = QK_ShopManager::get();
        const QK_MojoManager* mojo = QK_MojoManager::getptr();
        if (product->m_isDlc)
            playUITapeLabel(String8("IS_DLC"), false);
        else if (product->isFreeMashup())
            playUITapeLabel(String8(shop && shop->isProductAtReleaseDate(product) ? "IS_CALENDAR_OPEN"
                                                                                   : "IS_CALENDAR_CLOSED"),
                            false);
        else
            playUITapeLabel(String8(mojo && mojo->isThereEnoughMojoToPay(product->m_price) ? "IS_ULC_OK" : "IS_ULC_NOTOK"),
                            false);
        playUITapeLabel(String8("IS_NEW_OFF"), false);
        playUITapeLabel(String8("IS_FREE_OFF"), false);
        playUITapeLabel(String8("IS_SALE_OFF"), false);
        const s32 state = product->m_productState;
        if (state == 1 || state == 5)
            playUITapeLabel(String8("IS_SALE_ON"), false);
        if (state == 2 || state == 4)
            playUITapeLabel(String8("IS_FREE_ON"), false);
        if (state >= 3 && state <= 5)
            playUITapeLabel(String8("IS_NEW_ON"), false);
        updateBonusMojoState();
        return;
    }
    playUITapeLabel(String8("INIT"), false);
    if (const QK_SongDatabaseEntry* entry = version.m_songEntry)
    {
        const QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
        const QK_SongDescTemplate* desc = entry->getDescriptor();
        if (stats && stats->isNewSong(entry, version.m_gameMode))
            playUITapeLabel(String8("IS_MAP_NEW"), false);
        else if (stats && desc)
        {
            const u32 stars = stats->getSongMaxStars(desc->getUniqueSongID(), version.m_gameMode);
            if (stars <= 5)
            {
                String8 label;
                label.setTextFormat("STARS_%u", stars);
                playUITapeLabel(label, false);
            }
        }
        updateBonusMojoState();
    }
    if (UITextBox* lock = GetUITextBox(String8("UI_TXT_LOCK_INFO")))
    {
        lock->setLoc(LocalisationId::Invalid);
        lock->setText(String8(""), 0);
    }
}

// ---------------------------------------------------------------- validation

void QK_UIWidgetGroupMenu_CoverPrelobby::triggerValidate(unsigned int player)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (QK_ShopProduct* product = m_shopProduct)
    {
        if (QK_ShopManager* shop = QK_ShopManager::get())
            shop->m_currentSelectedProduct = product;
        QK_UIEventShopProductSelected event;
        event.m_isDlc = product->m_isDlc;
        event.m_validatedCover = this;
        if (modules)
            modules->broadcastEvent(&event);
        if (!product->m_isDlc)
            return;
        if (QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr())
            connection->GetPackDetails(product->m_index);
        QK_UIWidgetGroupMenu_Cover::triggerValidate(player);
        return;
    }
    QK_UIEventCoverSelected event;
    event.m_songName = m_songName;
    event.m_specificSong = m_specifySong;
    event.m_gameModule = m_gameMode;
    event.m_specificMode = m_specifyGameMode;
    event.m_bonusMojo = m_isBonusMojo;
    if (modules)
        modules->broadcastEvent(&event);
    QK_UIWidgetGroupMenu_Cover::triggerValidate(player);
}

} // namespace QAN

/*
 * Fills one cover of the dancer-card list with values passed in by its owner, and holds the
 * pictures and the avatar shown on it. The setters look up their element or text box by name and
 * change nothing when it is missing. Song and flag pictures go through small client objects: each
 * remembers its target element, asks the menu-asset manager for a picture and patches the element
 * when the manager notifies it. The avatar lives in a container tied to an anchor on the cover's
 * "Avatar" element, so it has a teardown order of its own. Pressing the cover either records the
 * chosen card or starts a new one.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Cover_Dancercard.h"

#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_GameModule_Dancercard.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/Scoring/QK_Horoscope.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "QK/gameplay/components/Avatar/QK_AvatarContainer.h"
#include "QK/gameplay/components/UI/QK_UIPage_Country_Choice.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/String8Patcher.h"
#include "engine/actors/Actor.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/scene/Scene.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Cover_Dancercard, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Cover_Dancercard_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Cover_Dancercard)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Cover_Dancercard_Template)

ActorComponent* QK_UIWidgetGroupMenu_Cover_Dancercard_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_Cover_Dancercard();
}

namespace
{
QK_MenuAssetsManager* coverMenuAssets()
{
    return QK_MenuAssetsManager::s_instance;
}

// Takes the pointer by reference and clears it even when the manager is already gone, so a second
// release of the same handle does nothing.
void releaseAsset(QK_MenuAsset*& asset, IMenuAssetsClient* client)
{
    if (asset)
        if (QK_MenuAssetsManager* assets = coverMenuAssets())
            assets->releaseMenuAsset(asset, client);
    asset = nullptr;
}

// A mask of 0 hides the actor from every view. An actor without a world update element is left as
// it is.
void setViewMask(Actor* actor, u32 mask)
{
    if (actor && actor->getWorldUpdateElement())
        actor->getWorldUpdateElement()->setViewMask(mask);
}

// Gives an empty string while there is no localisation manager.
String8 coverText(u32 id)
{
    const LocalisationManager* texts = LocalisationManager::getptr();
    return texts ? texts->getText(LocalisationId(id), nullptr) : String8();
}
} // namespace

// ---------------------------------------------------------------- favourite song

QK_UIWidgetGroupMenu_Cover_Dancercard_FavoriteMap::~QK_UIWidgetGroupMenu_Cover_Dancercard_FavoriteMap()
{
    release();
}

void QK_UIWidgetGroupMenu_Cover_Dancercard_FavoriteMap::load(u64 songId, Actor* target)
{
    // The former request must go first: its handle is about to be overwritten and could not be
    // given back later. release() also clears m_target, so the new target can only be set after
    // it.
    release();
    m_target = target;
    if (QK_MenuAssetsManager* assets = coverMenuAssets())
        m_menuAsset = assets->requestMenuAsset(songId, MenuAssetType_Cover, this, StringID("default"));
}

void QK_UIWidgetGroupMenu_Cover_Dancercard_FavoriteMap::assetNotify(const QK_MenuAsset* asset)
{
    // Notifications for other states or types are ignored, so the element keeps its present
    // picture until the cover is ready.
    if (asset && asset->getType() == MenuAssetType_Cover && asset->getStatus() == MenuAssetStatus_Ready && m_target)
        asset->patchActor(m_target, MenuAssetLayer_None);
}

void QK_UIWidgetGroupMenu_Cover_Dancercard_FavoriteMap::loadDefault(Actor* target)
{
    // Ends the slot's song request before the default picture goes on, and does so even without a
    // target. The default asset is not stored in m_menuAsset, so release() has nothing to give
    // back for it.
    releaseAsset(m_menuAsset, this);
    if (!target)
        return;
    if (const QK_MenuAssetsManager* assets = coverMenuAssets())
        if (const QK_MenuAsset* fallback = assets->getDefaultAsset(MenuAssetType_Cover, "dancercard"))
            fallback->patchActor(target, MenuAssetLayer_None);
}

void QK_UIWidgetGroupMenu_Cover_Dancercard_FavoriteMap::release()
{
    // With the target cleared first, a notification arriving during the release finds no element
    // to patch.
    m_target = nullptr;
    releaseAsset(m_menuAsset, this);
}

// ---------------------------------------------------------------- flag

QK_UIWidgetGroupMenu_Cover_Dancercard_Flag::~QK_UIWidgetGroupMenu_Cover_Dancercard_Flag()
{
    release();
}

void QK_UIWidgetGroupMenu_Cover_Dancercard_Flag::load(const String8& countryCode, Actor* target)
{
    release();
    m_target = target;
    QK_MenuAssetsManager* assets = coverMenuAssets();
    // By now the former flag is released, so a code that is refused leaves the slot with no
    // request at all.
    if (!assets || !QK_UIPage_Country_Choice::isFlagCode(countryCode))
        return;
    // The country code replaces the placeholder in the path pattern registered under "flag", so
    // one pattern serves all countries.
    String8Patcher patcher;
    patcher.addPatch(String8("<country_code>"), countryCode);
    const Path path = assets->getAssetPath(MenuAssetType_Flag, "flag", patcher);
    m_menuAsset = assets->requestMenuAsset(path, MenuAssetType_Flag, this);
}

void QK_UIWidgetGroupMenu_Cover_Dancercard_Flag::assetNotify(const QK_MenuAsset* asset)
{
    if (!asset || asset->getType() != MenuAssetType_Flag || !m_target)
        return;
    if (asset->getStatus() == MenuAssetStatus_Preparing)
        setViewMask(m_target, 0);
    else if (asset->getStatus() == MenuAssetStatus_Ready)
    {
        // Undoes the mask of 0 set while the picture was preparing; without this the patched flag
        // would stay invisible.
        setViewMask(m_target, u32(View::MASKID_ALL));
        asset->patchActor(m_target, MenuAssetLayer_None);
    }
}

void QK_UIWidgetGroupMenu_Cover_Dancercard_Flag::release()
{
    m_target = nullptr;
    releaseAsset(m_menuAsset, this);
}

// ---------------------------------------------------------------- cover

QK_UIWidgetGroupMenu_Cover_Dancercard::QK_UIWidgetGroupMenu_Cover_Dancercard()
    : m_avatarContainer(std::make_unique<QK_AvatarContainer>())
{
}

// The picture clients release themselves again in their own destructors, which then find null
// handles and do nothing.
QK_UIWidgetGroupMenu_Cover_Dancercard::~QK_UIWidgetGroupMenu_Cover_Dancercard()
{
    releaseFlag();
    releaseFavoriteMap();
    releaseAvatar();
}

void QK_UIWidgetGroupMenu_Cover_Dancercard::onStartDestroy()
{
    // The avatar goes before the base class starts its own teardown. The destructor calls
    // releaseAvatar() again, so that method has to bear being run twice.
    releaseAvatar();
    QK_UIWidgetGroupMenu_Cover::onStartDestroy();
}

void QK_UIWidgetGroupMenu_Cover_Dancercard::releaseAvatar()
{
    // The reference tells whether the anchor's element still exists. If it does not, the container
    // must drop its anchor before the two calls below, or they would work with a destroyed
    // component.
    if (!m_avatarAnchorRef.getActor())
        m_avatarContainer->forgetAnchor();
    m_avatarContainer->unspawnAvatar();
    m_avatarContainer->unregisterAnchor();
    m_avatarAnchorRef = ActorRef();
}

void QK_UIWidgetGroupMenu_Cover_Dancercard::Update(f32 dt)
{
    QK_UIWidgetGroupMenu_Cover::Update(dt);
    // The container is a plain member and not a component of the actor, so its update is passed on
    // from here.
    m_avatarContainer->Update(dt);
}

void QK_UIWidgetGroupMenu_Cover_Dancercard::onElementsReady()
{
    playUITapeLabel(String8("STAR_GAUGE"), false);
    QK_UIWidgetGroupMenu_Cover::onElementsReady();
}

void QK_UIWidgetGroupMenu_Cover_Dancercard::triggerValidate(unsigned int player)
{
    // A "next" cover stands for an existing card: its id goes into the static that the option
    // buttons read to link or delete a card. Any other connection starts a new card, with the
    // pages reset and the destination set before the base class handles the press.
    if (m_connectionID == String8("next"))
        QK_GameModule_Dancercard::s_dancercardSelected = m_dancercardID;
    else
    {
        QK_GameModule_Dancercard::resetAllPages();
        setDestination(String8("createDancercard"));
    }
    QK_UIWidgetGroupMenu_Cover::triggerValidate(player);
}

void QK_UIWidgetGroupMenu_Cover_Dancercard::assetNotify(const QK_MenuAsset* asset)
{
    // Serves only flag pictures requested with the cover itself as client. Those asked for through
    // m_flag are notified to m_flag instead.
    if (!asset || asset->getType() != MenuAssetType_Flag || asset->getStatus() != MenuAssetStatus_Ready)
        return;
    if (Actor* flag = getElementByFlag(String8("UI_FLAG")))
        asset->patchActor(flag, MenuAssetLayer_None);
}

f32 QK_UIWidgetGroupMenu_Cover_Dancercard::starGaugeRatio(f32 averageScore)
{
    // Clamps the score to 0..1, then scales it so that 0.75 fills the gauge: 0.3 gives 0.4, while
    // 0.9 gives 1.2 and is cut to 1.
    const f32 x = averageScore < 0.0f ? 0.0f : (averageScore > 1.0f ? 1.0f : averageScore);
    const f32 ratio = x / STAR_GAUGE_FULL_SCORE;
    return ratio > 1.0f ? 1.0f : ratio;
}

void QK_UIWidgetGroupMenu_Cover_Dancercard::setStarPercent(f32 averageScore)
{
    if (m_tapeCase)
        m_tapeCase->setCustomProgressionRatioByFilename(starGaugeRatio(averageScore), STAR_GAUGE_TAPE);
}

String8 QK_UIWidgetGroupMenu_Cover_Dancercard::onlineRankText(int score)
{
    String8 text;
    // 7 gives "007" and 999 gives "999"; from 1000 on the number is no longer shown.
    // setOnlineRank() tests the same limit, so both must change together.
    if (score < 1000)
        text.setTextFormat("%03d", score);
    else
        text = coverText(LOCID_ONLINESCORE_MAX);
    return text;
}

void QK_UIWidgetGroupMenu_Cover_Dancercard::setOnlineRank(int score)
{
    UITextBox* box = GetUITextBox(String8("TXT_ONLINE_RANK"));
    if (!box)
        return;
    // The long text follows the language: the box keeps its id.
    if (score < 1000)
        box->setText(onlineRankText(score), 1);
    else
        box->setLoc(LocalisationId(LOCID_ONLINESCORE_MAX));
}

String8 QK_UIWidgetGroupMenu_Cover_Dancercard::calorieText(f32 calories)
{
    String8 text("-");
    // Anything below 0.0001, negative values included, keeps the dash. 12.5 gives "12.50" and the
    // unit, and 0.001 still prints as "0.00" with the unit. The temporary unit string lives until
    // the call ends, so its character pointer stays valid while formatting.
    if (!(calories < 0.0001f))
        text.setTextFormat("%.2f %s", double(calories), coverText(LOCID_CALORIE_UNIT).cStr());
    return text;
}

void QK_UIWidgetGroupMenu_Cover_Dancercard::setCalorieBurned(f32 calories)
{
    if (UITextBox* box = GetUITextBox(String8("UI_TXT_CAL_COUNT")))
        box->setText(calorieText(calories), 1);
}

void QK_UIWidgetGroupMenu_Cover_Dancercard::setDancercardStyle(u32 horoscope)
{
    UITextBox* box = GetUITextBox(String8("UI_TXT_STYLE"));
    if (!box)
        return;
    box->setText(String8(QK_Horoscope::s_textNoHoroscope), 0);
    // Values from EHoroscope_Max up become -1, including a -1 that was stored as unsigned, so the
    // lookup gets either -1 or an index below the maximum.
    box->setLoc(QK_Horoscope::getLocalisationId(EHoroscope(horoscope < u32(EHoroscope_Max) ? s32(horoscope) : -1)));
}

void QK_UIWidgetGroupMenu_Cover_Dancercard::setAvatar(u64 avatarId)
{
    const Actor* element = getElementByFlag(String8("Avatar"));
    const QK_AvatarAnchor* anchor = element ? element->GetComponent<QK_AvatarAnchor>() : nullptr;
    // Without an anchor nothing changes, and an avatar set earlier stays.
    if (!anchor)
        return;
    const Scene* scene = GetActor() ? GetActor()->getScene() : nullptr;
    m_avatarContainer->init(avatarId, scene ? scene->getRef() : ObjectRef(), PLAYER_NONE);
    m_avatarContainer->registerAnchor(anchor);
    // Kept as a reference and not as a pointer, so that releaseAvatar() can find out whether the
    // element has been destroyed meanwhile.
    m_avatarAnchorRef = ActorRef(element->getRef());
}

void QK_UIWidgetGroupMenu_Cover_Dancercard::setDancercardCount()
{
    UITextBox* box = GetUITextBox(String8("UI_TXT_DC_COUNT"));
    const QK_GameManager* game = QK_GameManager::getptr();
    if (!box || !game)
        return;
    String8 text;
    // The casts make both arguments match %u, as variadic arguments are not converted to the
    // format's type.
    text.setTextFormat("%u/%u", unsigned(game->getUserDancerCardsNumbers()), unsigned(QK_GameManager::USER_DANCERCARD_COUNT));
    box->setText(text, 1);
}

void QK_UIWidgetGroupMenu_Cover_Dancercard::setupFavoriteMap(u32 slot, const String8& flag, u64 songId)
{
    Actor* element = getElementByFlag(flag);
    // Valid slots are 0 to 2; a larger one is ignored. The caller pairs slot and element name, and
    // nothing here checks that they belong together.
    if (element && slot < FAVORITE_MAP_COUNT)
        m_favoriteMap[slot].load(songId, element);
}

void QK_UIWidgetGroupMenu_Cover_Dancercard::resetDefaultFavoriteMap(u32 slot, const String8& flag)
{
    Actor* element = getElementByFlag(flag);
    if (element && slot < FAVORITE_MAP_COUNT)
        m_favoriteMap[slot].loadDefault(element);
}

void QK_UIWidgetGroupMenu_Cover_Dancercard::setupFlag(const String8& countryCode)
{
    // When the element exists, load() drops the former flag even if the new code turns out not to
    // be a flag code.
    if (Actor* element = getElementByFlag(String8("UI_FLAG")))
        m_flag.load(countryCode, element);
}

void QK_UIWidgetGroupMenu_Cover_Dancercard::releaseFavoriteMap()
{
    // The slots stay usable afterwards: load() can fill them again.
    for (QK_UIWidgetGroupMenu_Cover_Dancercard_FavoriteMap& favorite : m_favoriteMap)
        favorite.release();
}

void QK_UIWidgetGroupMenu_Cover_Dancercard::releaseFlag()
{
    m_flag.release();
}

} // namespace QAN

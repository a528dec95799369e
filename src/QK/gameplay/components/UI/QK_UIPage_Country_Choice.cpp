/*
 * Lets the player choose a country from a table of 135 flags, shown a page at a time, and answers
 * lookups of a country's code, name and text id from that table. The table is static:
 * createFlagDesc fills it on demand, and the page empties it on becoming inactive. Entering or
 * turning a page sets m_currentPage first, then ties that page's entries to the flag widgets, then
 * loads or patches pictures for it and its two neighbours. A turn blocks further paging until its
 * tape stops, and the pictures change at a cue in that tape.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Country_Choice.h"

#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_GameModule_Dancercard.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/components/UI/QK_UIProfilePage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Flag.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/String8Patcher.h"
#include "engine/actors/Actor.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "engine/tapes/clips/GameplayEventClip.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Country_Choice, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Country_Choice_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Country_Choice)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Country_Choice_Template)

vector<FlagDesc> QK_UIPage_Country_Choice::m_FlagDesc;
const char* const QK_UIPage_Country_Choice::COUNTRY_NAME_FRIENDLY = "CountryName";
const char* const QK_UIPage_Country_Choice::FLAG_TAG = "FLAG";

namespace QK_UIPage_Country_ChoiceImpl
{

// The code names the flag's picture. The id is the text id of the country's name and also the key
// by which a country is looked up and remembered, so it has to be unique across the three tables.
struct Country
{
    const char* code;
    u32 id;
};

// The countries offered first, in this order.
constexpr Country s_firstCountries[] = {
    {"US", 8521}, {"FR", 8399}, {"IT", 8459}, {"UK", 8758}, {"CA", 8422}, {"ES", 8438}, {"DE", 8429}, {"NL", 8490},
    {"MX", 8483}, {"BE", 8413}, {"BR", 8418}, {"CL", 8424}, {"AU", 8408}, {"CH", 8829}, {"DK", 8431},
};

// The others, sorted by their name in the language in force.
constexpr Country s_otherCountries[] = {
    {"EC", 8434}, {"JM", 8461}, {"BZ", 8421}, {"JO", 8462}, {"EE", 8435}, {"JP", 8463}, {"BA", 8411}, {"KN", 8464},
    {"EG", 8436}, {"KR", 8465}, {"AT", 8402}, {"KW", 8466}, {"ER", 8437}, {"KY", 8467}, {"BH", 8415}, {"LC", 8468},
    {"AW", 8409}, {"LI", 8469}, {"CN", 8423}, {"LS", 8470}, {"FI", 8439}, {"LT", 8471}, {"AD", 8401}, {"LU", 8472},
    {"GF", 8440}, {"LV", 8473}, {"DO", 8433}, {"MC", 8474}, {"GD", 8441}, {"ME", 8475}, {"BM", 8416}, {"MK", 8476},
    {"GG", 8442}, {"ML", 8477}, {"CO", 8425}, {"MO", 8478}, {"GH", 8443}, {"MQ", 8479}, {"BB", 8412}, {"MR", 8480},
    {"SM", 8510}, {"MS", 8481}, {"CR", 8426}, {"MT", 8482}, {"GP", 8445}, {"IN", 8457}, {"BO", 8417}, {"MY", 8484},
    {"GR", 8446}, {"MZ", 8485}, {"CY", 8427}, {"NA", 8486}, {"GT", 8447}, {"NE", 8487}, {"AZ", 8410}, {"NG", 8488},
    {"GY", 8448}, {"NI", 8489}, {"CZ", 8428}, {"DM", 8432}, {"HK", 8449}, {"NO", 8491}, {"IS", 8458}, {"NZ", 8492},
    {"HN", 8450}, {"OM", 8493}, {"AN", 8831}, {"PA", 8494}, {"HR", 8451}, {"PE", 8495}, {"BW", 8420}, {"PH", 8496},
    {"HT", 8452}, {"PL", 8497}, {"SO", 8511}, {"SA", 8504}, {"SR", 8512}, {"DJ", 8430}, {"PT", 8498}, {"SV", 8513},
    {"SD", 8505}, {"SY", 8514}, {"HU", 8453}, {"PY", 8499}, {"JE", 8460}, {"SE", 8506}, {"BS", 8419}, {"QA", 8500},
    {"TW", 8516}, {"TT", 8520}, {"VC", 8524}, {"UY", 8522}, {"VE", 8525}, {"VI", 8528}, {"ZA", 8529}, {"ZM", 8530},
    {"ZW", 8531}, {"AR", 8404}, {"TC", 8526}, {"VA", 8523}, {"AI", 8405}, {"SG", 8507}, {"ID", 8454}, {"RO", 8501},
    {"TD", 8517}, {"SI", 8508}, {"BG", 8414}, {"CS", 8502}, {"TH", 8518}, {"SK", 8509}, {"IE", 8455}, {"RU", 8503},
    {"TR", 8519}, {"AO", 8407}, {"AG", 8403}, {"AL", 8406}, {"AE", 8830}, {"VG", 8833}, {"SZ", 8515},
};

// The maker's own flag, always last.
constexpr Country s_lastCountry = {"WOX", 9627};

// The sum is 15 + 119 + 1 = 135. createFlagDesc sizes the table to FLAG_COUNT and then writes
// without a bounds check, so a country added to a list needs FLAG_COUNT raised with it.
static_assert(std::size(s_firstCountries) + std::size(s_otherCountries) + 1 == QK_UIPage_Country_Choice::FLAG_COUNT,
              "the table holds every flag");

// The order here is the position on the page. A click takes the position from the widget's user
// data instead, so the widget named at position n has to carry n there, or the click would choose
// another country than the one pictured.
const char* const s_flagsFriendly[QK_UIPage_Country_Choice::FLAGS_PER_PAGE] = {
    "ui_wdg_flag",    "ui_wdg_flag@1",  "ui_wdg_flag@2",  "ui_wdg_flag@3", "ui_wdg_flag@4",
    "ui_wdg_flag@5",  "ui_wdg_flag@6",  "ui_wdg_flag@7",  "ui_wdg_flag@8", "ui_wdg_flag@9",
    "ui_wdg_flag@10", "ui_wdg_flag@11", "ui_wdg_flag@12", "ui_wdg_flag@13", "ui_wdg_flag@14",
};

QK_MenuAssetsManager* menuAssets() { return QK_MenuAssetsManager::s_instance; }

// The end is exclusive, as in the brackets the page methods compute.
bool inRange(u32 index, u32 first, u32 end) { return index >= first && index < end; }


} // namespace QK_UIPage_Country_ChoiceImpl

using namespace QK_UIPage_Country_ChoiceImpl;

// ---------------------------------------------------------------- one country

void FlagDesc::setLanguage(u32 id, const char* code)
{
    m_countryCode = String8(code);
    m_locID = LocalisationId(id);
    const LocalisationManager* texts = LocalisationManager::getptr();
    // The name is fetched once and kept, so it stays in the language of that moment until the
    // table is built again. Without a localisation manager it is empty.
    m_language = texts ? texts->getText(m_locID, nullptr) : String8();
}

void FlagDesc::assetNotify(const QK_MenuAsset* asset)
{
    // This is the late path for a picture: loadFlagAsset hands the entry over with its request,
    // and the texture is put on the widget here once the asset is ready. An entry without a widget
    // skips it and is served by patchActor when its page is shown.
    if (!asset || asset->getStatus() != MenuAssetStatus_Ready || !m_target)
        return;
    if (Actor* element = m_target->getElementByFlag(String8("flag")))
        asset->patchActorTexture(element, TEXSET_ID_DIFFUSE, TEXSET_ID_DIFFUSE);
}

void FlagDesc::patchActor() const
{
    // This is the path for a picture that is already loaded. One still loading is left alone here,
    // since assetNotify patches it later.
    if (!m_menuAsset || m_menuAsset->getStatus() != MenuAssetStatus_Ready || !m_target)
        return;
    if (Actor* element = m_target->getElementByFlag(String8("flag")))
        m_menuAsset->patchActor(element, MenuAssetLayer_None);
}

void FlagDesc::check()
{
    if (m_target)
        m_target->playUITapeLabel(String8("CHECKED"), false);
    // The mark is kept even when no widget is tied to the entry and no tape could play.
    m_isCheck = 1;
}

void FlagDesc::uncheck()
{
    if (m_target)
        m_target->playUITapeLabel(String8("UNCHECKED"), false);
    m_isCheck = 0;
}

// ---------------------------------------------------------------- the table

void QK_UIPage_Country_Choice::createFlagDesc()
{
    // A full table is kept as it is, so the lookups can call this each time at little cost.
    if (m_FlagDesc.size() == FLAG_COUNT)
        return;
    m_FlagDesc.clear();
    m_FlagDesc.resize(FLAG_COUNT);
    u32 index = 0;
    for (const Country& country : s_firstCountries)
        m_FlagDesc[index++].setLanguage(country.id, country.code);
    // The first 15 entries keep their given order. The sort below runs over indexes 15 to 133 and
    // leaves index 134, the last flag, in its place.
    const u32 firstSorted = index;
    for (const Country& country : s_otherCountries)
        m_FlagDesc[index++].setLanguage(country.id, country.code);
    m_FlagDesc[index].setLanguage(s_lastCountry.id, s_lastCountry.code);
    // Names compare byte by byte, bytes as signed values (String8's order),
    // so that a name starting with an accented letter comes first on every
    // host.
    std::sort(m_FlagDesc.begin() + firstSorted, m_FlagDesc.begin() + (FLAG_COUNT - 1),
              [](const FlagDesc& a, const FlagDesc& b) { return a.m_language < b.m_language; });
}

s32 QK_UIPage_Country_Choice::findFlagDesc(u32 countryId, FlagDesc** out)
{
    // The caller has to pass a pointer that is still null. One that already points to an entry is
    // refused with -1 and not overwritten.
    if (!out || *out)
        return -1;
    for (u32 i = 0; i < m_FlagDesc.size(); ++i)
        if (m_FlagDesc[i].m_locID.value == countryId)
        {
            *out = &m_FlagDesc[i];
            return s32(i);
        }
    return -1;
}

s32 QK_UIPage_Country_Choice::findFlagDesc(u32 countryId)
{
    FlagDesc* found = nullptr;
    return findFlagDesc(countryId, &found);
}

const String8& QK_UIPage_Country_Choice::getCountryCode(u32 countryId)
{
    createFlagDesc();
    const s32 index = findFlagDesc(countryId);
    // An unknown id falls back to index 0, which is "US". The reference points into the table, so
    // it must not be kept past the page becoming inactive, when the table is cleared.
    return m_FlagDesc[index < 0 ? 0 : u32(index)].m_countryCode;
}

const String8& QK_UIPage_Country_Choice::getLocalizedCountry(u32 countryId)
{
    createFlagDesc();
    const s32 index = findFlagDesc(countryId);
    // An unknown id gives the first country's name here too, and the reference lives only as long
    // as the table.
    return m_FlagDesc[index < 0 ? 0 : u32(index)].m_language;
}

const LocalisationId& QK_UIPage_Country_Choice::getCountryLocalisationId(u32 index)
{
    createFlagDesc();
    // Unlike the two lookups above, this takes a table index and not a country id. An index of 135
    // or more gives the first entry.
    return m_FlagDesc[index < FLAG_COUNT ? index : 0].m_locID;
}

bool QK_UIPage_Country_Choice::isFlagCode(const String8& code)
{
    // Two or three capital ASCII letters pass, so "US" and "WOX" do while "us" and "U1" do not.
    // This keeps separators and other path characters out of the picture's path.
    const u32 length = code.getLen();
    if (length < 2 || length > 3)
        return false;
    for (u32 i = 0; i < length; ++i)
        if (code.cStr()[i] < 'A' || code.cStr()[i] > 'Z')
            return false;
    return true;
}

// ---------------------------------------------------------------- pictures

void QK_UIPage_Country_Choice::currentBracket(u32 page, u32& first, u32& end)
{
    // With fifteen flags to a page, page 2 covers 30 up to but not including 45. A page past the
    // end gives an empty range, since both limits are cut to FLAG_COUNT.
    first = std::min(page * FLAGS_PER_PAGE, FLAG_COUNT);
    end = std::min(page * FLAGS_PER_PAGE + FLAGS_PER_PAGE, FLAG_COUNT);
}

void QK_UIPage_Country_Choice::leftBracket(u32 page, u32& first, u32& end)
{
    // Paging is a ring, so the left neighbour of page 0 is the last page. For page 2 the result is
    // 15 to 30.
    if (page == 0)
    {
        first = LAST_PAGE_FIRST;
        end = FLAG_COUNT;
        return;
    }
    first = page * FLAGS_PER_PAGE - FLAGS_PER_PAGE;
    end = page * FLAGS_PER_PAGE;
}

void QK_UIPage_Country_Choice::rightBracket(u32 page, u32& first, u32& end)
{
    // The last page's right neighbour is page 0. Elsewhere no cut to FLAG_COUNT is needed, because
    // 135 flags fill nine pages of fifteen exactly.
    if (page * FLAGS_PER_PAGE == LAST_PAGE_FIRST)
    {
        first = 0;
        end = FLAGS_PER_PAGE;
        return;
    }
    first = page * FLAGS_PER_PAGE + FLAGS_PER_PAGE;
    end = page * FLAGS_PER_PAGE + 2 * FLAGS_PER_PAGE;
}

void QK_UIPage_Country_Choice::loadFlagAsset(u32 index)
{
    QK_MenuAssetsManager* assets = menuAssets();
    if (!assets || index >= m_FlagDesc.size())
        return;
    FlagDesc& entry = m_FlagDesc[index];
    // Only the table's own codes ever name a picture.
    if (!isFlagCode(entry.m_countryCode))
        return;
    String8Patcher patcher;
    patcher.addPatch(String8("<country_code>"), entry.m_countryCode);
    const Path path = assets->getAssetPath(MenuAssetType_Flag, "flag", patcher);
    // The request is given the address of the table entry. The table must therefore not be resized
    // or cleared while an asset is held, and unloadFlagAsset has to pass the same address back.
    entry.m_menuAsset = assets->requestMenuAsset(path, MenuAssetType_Flag, &entry);
}

void QK_UIPage_Country_Choice::unloadFlagAsset(u32 index)
{
    if (index >= m_FlagDesc.size())
        return;
    FlagDesc& entry = m_FlagDesc[index];
    if (QK_MenuAssetsManager* assets = menuAssets(); assets && entry.m_menuAsset)
        assets->releaseMenuAsset(entry.m_menuAsset, &entry);
    // Both pointers are reset even when there is no assets manager. A null m_menuAsset is what
    // makes the loaders request the picture again.
    entry.m_target = nullptr;
    entry.m_menuAsset = nullptr;
}

void QK_UIPage_Country_Choice::unloadFlags()
{
    // Each entry gives its asset back before the cache of flag pictures is cleared.
    for (u32 i = 0; i < m_FlagDesc.size(); ++i)
        unloadFlagAsset(i);
    if (QK_MenuAssetsManager* assets = menuAssets())
        assets->clearCache(MenuAssetType_Flag);
}

void QK_UIPage_Country_Choice::unloadFlagDescription()
{
    unloadFlags();
    if (QK_MenuAssetsManager* assets = menuAssets())
        assets->clearCache(MenuAssetType_Flag);
}

void QK_UIPage_Country_Choice::preloadPageWithFlag(u32 countryId)
{
    // This does not build the table, so before createFlagDesc has run no id is found and nothing
    // is loaded.
    const s32 index = findFlagDesc(countryId);
    if (index >= 0)
        preloadPageWithFlagIndex(u32(index));
}

void QK_UIPage_Country_Choice::preloadPageWithFlagIndex(u32 index)
{
    if (m_FlagDesc.empty())
        return;
    u32 first = 0;
    u32 end = 0;
    // The whole page around the flag is loaded: index 37 lies on page 37 / 15 = 2, so entries 30
    // to 44 are requested unless they already hold an asset.
    currentBracket(index / FLAGS_PER_PAGE, first, end);
    for (u32 i = first; i < end; ++i)
        if (!m_FlagDesc[i].m_menuAsset)
            loadFlagAsset(i);
}

void QK_UIPage_Country_Choice::preloadFlagTexture(Country_Page_Way way)
{
    // Pictures are kept for three pages: the current one and its neighbours on either side.
    // m_currentPage must already be the new page, and setupFlags must have tied its widgets, or
    // the pictures would go to the wrong place.
    const u32 page = u32(m_currentPage);
    u32 curFirst, curEnd, leftFirst, leftEnd, rightFirst, rightEnd;
    currentBracket(page, curFirst, curEnd);
    leftBracket(page, leftFirst, leftEnd);
    rightBracket(page, rightFirst, rightEnd);
    // Going right from page 2 to page 3 moves the window from pages 1 to 3 to pages 2 to 4.
    // Entries 15 to 29 are released here, 60 to 74 are requested below, and 45 to 59 are patched
    // onto the widgets.
    for (u32 i = 0; i < m_FlagDesc.size(); ++i)
        if (m_FlagDesc[i].m_menuAsset && !inRange(i, curFirst, curEnd) && !inRange(i, leftFirst, leftEnd) &&
            !inRange(i, rightFirst, rightEnd))
            unloadFlagAsset(i);
    auto loadOrPatch = [](u32 i) {
        if (!m_FlagDesc[i].m_menuAsset)
            loadFlagAsset(i);
        else
            m_FlagDesc[i].patchActor();
    };
    // A jump can land anywhere, so nothing is assumed to be loaded and the three pages are gone
    // through in full.
    if (way == Country_Page_Way_Jump)
    {
        for (u32 i = 0; i < m_FlagDesc.size(); ++i)
            if (inRange(i, curFirst, curEnd) || inRange(i, leftFirst, leftEnd) || inRange(i, rightFirst, rightEnd))
                loadOrPatch(i);
        return;
    }
    // After a single step the current page was a neighbour before, so its pictures have already
    // been requested. Only the page ahead in the direction of travel is new.
    const u32 aheadFirst = way == Country_Page_Way_Left ? leftFirst : rightFirst;
    const u32 aheadEnd = way == Country_Page_Way_Left ? leftEnd : rightEnd;
    for (u32 i = aheadFirst; i < aheadEnd && i < m_FlagDesc.size(); ++i)
        if (!m_FlagDesc[i].m_menuAsset)
            loadFlagAsset(i);
    for (u32 i = curFirst; i < curEnd; ++i)
        if (!inRange(i, aheadFirst, aheadEnd))
            m_FlagDesc[i].patchActor();
}

// ---------------------------------------------------------------- page

QK_UIPage_Country_Choice::QK_UIPage_Country_Choice() = default;

QK_UIPage_Country_Choice::~QK_UIPage_Country_Choice()
{
    // The relay is a member of this page, so the tape case must drop its pointer before the page
    // is gone.
    if (m_tapeCase && m_observingCues)
        m_tapeCase->unregisterObserver(&m_cueRelay);
}

QK_UIWidgetGroupMenu_Flag* QK_UIPage_Country_Choice::getFlagWidget(u32 position) const
{
    if (position >= FLAGS_PER_PAGE)
        return nullptr;
    Actor* actor = getActorFromFriendly(String8(s_flagsFriendly[position]));
    return actor ? actor->GetComponent<QK_UIWidgetGroupMenu_Flag>() : nullptr;
}

void QK_UIPage_Country_Choice::resetData()
{
    // This reads m_currentCountry, so it has to come before the reset to -1.
    uncheckCurrentCountrySelected();
    // The chosen id stays: the module reads it for the card being made.
    m_currentCountry = -1;
    m_currentCheck = -1;
    m_currentPage = 0;
}

void QK_UIPage_Country_Choice::enableContinue(bool enable) { enableProfileContinue(*this, enable); }

void QK_UIPage_Country_Choice::onEnterBegin()
{
    QK_UIPage::onEnterBegin();
    // The flag keeps the relay from being registered a second time when the page is entered again.
    if (m_tapeCase && !m_observingCues)
    {
        m_tapeCase->registerObserver(&m_cueRelay);
        m_observingCues = true;
    }
    // A page left in the middle of a turn would otherwise come back with paging still blocked.
    m_blockInputs = 0;
    createFlagDesc();
    if (isEditingDancercard())
    {
        enableContinue(true);
        // When a card is edited, its country is taken only if none has been picked on this page
        // yet, so coming back does not undo a new choice.
        if (m_currentCountry == -1)
        {
            if (const QK_Dancercard* card = editedDancercard())
                gotoFlag(card->m_countryId);
        }
        else
            gotoFlag(m_FlagDesc[u32(m_currentCountry)].m_locID.value);
    }
    else if (m_currentCountry != -1)
    {
        enableContinue(true);
        gotoFlag(m_FlagDesc[u32(m_currentCountry)].m_locID.value);
    }
    else
    {
        m_currentPage = 0;
        m_currentCountry = -1;
        m_countryID = NO_COUNTRY;
        enableContinue(false);
        if (Actor* actor = getActorFromFriendly(String8(COUNTRY_NAME_FRIENDLY)))
            if (UITextBox* box = actor->GetComponent<UITextBox>())
            {
                // The text id is cleared before the blank is set, so that the box no longer
                // carries the name of a country chosen earlier.
                box->setLoc(LocalisationId::Invalid);
                box->setText(String8(" "), 0);
            }
    }
    // setupFlags ties the entries to the widgets, and preloadFlagTexture then patches through
    // those ties, so this order matters.
    setupFlags(Country_Page_Way_Jump);
    preloadFlagTexture(Country_Page_Way_Jump);
    // The check is forced because the chosen country may equal m_currentCheck from an earlier
    // visit, although onBecomeInactive has since played its mark off.
    checkCurrentCountrySelected(1);
}

void QK_UIPage_Country_Choice::onBecomeInactive()
{
    QK_UIPage::onBecomeInactive();
    // Unchecking plays tapes through the entries' widgets, so it has to run before the unload
    // resets those pointers. The unload in turn must come before the table is cleared, since the
    // assets were requested with the addresses of its entries.
    uncheckCurrentPage(1);
    unloadFlagDescription();
    // Built again on next use, with the names of the language then in force.
    m_FlagDesc.clear();
}

void QK_UIPage_Country_Choice::gotoFlag(u32 countryId)
{
    const s32 index = findFlagDesc(countryId);
    if (index < 0)
        return;
    // Index 37 gives page 2. Only the choice, the page number and the name change here, and the
    // caller has to run setupFlags afterwards to show the page. An unknown id changes nothing.
    m_currentCountry = index;
    m_countryID = m_FlagDesc[u32(index)].m_locID.value;
    m_currentPage = index / s32(FLAGS_PER_PAGE);
    setCountryName();
}

void QK_UIPage_Country_Choice::setCountryName()
{
    if (m_currentCountry < 0 || u32(m_currentCountry) >= m_FlagDesc.size())
        return;
    Actor* actor = getActorFromFriendly(String8(COUNTRY_NAME_FRIENDLY));
    if (UITextBox* box = actor ? actor->GetComponent<UITextBox>() : nullptr)
        box->setLoc(m_FlagDesc[u32(m_currentCountry)].m_locID);
}

void QK_UIPage_Country_Choice::OnButtonClick(const Actor* button, u32 /*player*/)
{
    const QK_UIWidgetGroupMenu* widget = button ? button->GetComponent<QK_UIWidgetGroupMenu>() : nullptr;
    if (!widget || widget->m_tag != StringID(FLAG_TAG) || m_FlagDesc.empty())
        return;
    const u32 position = u32(std::strtoul(widget->m_userData.cStr(), nullptr, 10));
    // Position 7 on page 2 is table index 2 * 15 + 7 = 37.
    const u32 index = u32(m_currentPage) * FLAGS_PER_PAGE + position;
    // A position past the table (a widget's data out of place) chooses nothing.
    if (position >= FLAGS_PER_PAGE || index >= m_FlagDesc.size())
        return;
    m_currentCountry = s32(index);
    m_countryID = m_FlagDesc[index].m_locID.value;
    setCountryName();
    checkCurrentCountrySelected(0);
    enableContinue(true);
}

void QK_UIPage_Country_Choice::checkCurrentCountrySelected(int force)
{
    if (m_currentCountry < 0 || u32(m_currentCountry) >= m_FlagDesc.size())
        return;
    // A second click on the checked flag stops here, so its tape is not played again unless the
    // caller forces it.
    if (m_currentCountry == m_currentCheck && !force)
        return;
    u32 first = 0;
    u32 end = 0;
    currentBracket(u32(m_currentPage), first, end);
    // The old mark is played off only when it is on the page in view. On other pages
    // uncheckCurrentPage did so when the page was left, and the widget now shows a different
    // country.
    if (m_currentCheck >= 0 && inRange(u32(m_currentCheck), first, end) && u32(m_currentCheck) < m_FlagDesc.size())
        m_FlagDesc[u32(m_currentCheck)].uncheck();
    m_currentCheck = m_currentCountry;
    m_FlagDesc[u32(m_currentCountry)].check();
}

void QK_UIPage_Country_Choice::uncheckCurrentCountrySelected()
{
    if (m_currentCountry >= 0 && u32(m_currentCountry) < m_FlagDesc.size())
        m_FlagDesc[u32(m_currentCountry)].uncheck();
}

void QK_UIPage_Country_Choice::uncheckCurrentPage(int all)
{
    u32 first = 0;
    u32 end = 0;
    currentBracket(u32(m_currentPage), first, end);
    // With all at zero only the checked flag is cleared, as a page turn needs. m_currentCheck
    // itself is kept, which lets setupSelected show the mark again when the page returns.
    for (u32 i = first; i < end && i < m_FlagDesc.size(); ++i)
        if (all || s32(i) == m_currentCheck)
            m_FlagDesc[i].uncheck();
}

void QK_UIPage_Country_Choice::setupFlags(Country_Page_Way way)
{
    // The direction is stored because the pictures may change later, when the tape's cue arrives
    // in onGameplayEventStart.
    m_way = way;
    QAN_LOG_INFO("country page: page %d of %u", m_currentPage + 1, LAST_PAGE + 1);
    setupFlagsVisibility();
    // The targets have to be set before setupSelected, whose check() plays the mark on the entry's
    // widget.
    setupFlagsTarget();
    setupSelected();
}

void QK_UIPage_Country_Choice::setupFlagsVisibility()
{
    for (u32 position = 0; position < FLAGS_PER_PAGE; ++position)
    {
        QK_UIWidgetGroupMenu_Flag* widget = getFlagWidget(position);
        Actor* actor = widget ? widget->GetActor() : nullptr;
        if (!actor || !actor->getWorldUpdateElement())
            continue;
        // Positions past the table's end are hidden through the view mask. On the last page
        // position 14 is index 134, still below 135, so it shows.
        const bool shown = u32(m_currentPage) * FLAGS_PER_PAGE + position < FLAG_COUNT;
        actor->getWorldUpdateElement()->setViewMask(shown ? u32(View::MASKID_ALL) : 0u);
    }
}

void QK_UIPage_Country_Choice::setupFlagsTarget()
{
    u32 first = 0;
    u32 end = 0;
    currentBracket(u32(m_currentPage), first, end);
    // The same widgets serve each page in turn: on page 2, entry 37 gets the widget at position 37
    // - 30 = 7.
    for (u32 i = first; i < end && i < m_FlagDesc.size(); ++i)
        m_FlagDesc[i].m_target = getFlagWidget(i - first);
}

void QK_UIPage_Country_Choice::setupSelected()
{
    u32 first = 0;
    u32 end = 0;
    currentBracket(u32(m_currentPage), first, end);
    for (u32 i = first; i < end && i < m_FlagDesc.size(); ++i)
        if (s32(i) == m_currentCheck)
            m_FlagDesc[i].check();
}

// ---------------------------------------------------------------- paging

void QK_UIPage_Country_Choice::goToLeftPage()
{
    // The block stays until onStop, so another press cannot turn the page again while the tape
    // runs.
    m_blockInputs = 1;
    // The mark is cleared before the page number changes, since the range to clear is computed
    // from m_currentPage.
    uncheckCurrentPage(0);
    m_currentPage = m_currentPage == 0 ? s32(LAST_PAGE) : m_currentPage - 1;
    const TapePlayer* tape = playPageAnim(String8("PREVIOUS"), Transition_Max, false);
    setupFlags(Country_Page_Way_Left);
    // A page without its paging tape changes its pictures at once.
    if (!tape)
    {
        preloadFlagTexture(m_way);
        setupSelected();
        m_blockInputs = 0;
    }
}

void QK_UIPage_Country_Choice::goToRightPage()
{
    m_blockInputs = 1;
    uncheckCurrentPage(0);
    // Past the last page the ring closes at page 0. The steps follow the same order as in
    // goToLeftPage.
    m_currentPage = m_currentPage == s32(LAST_PAGE) ? 0 : m_currentPage + 1;
    const TapePlayer* tape = playPageAnim(String8("NEXT"), Transition_Max, false);
    setupFlags(Country_Page_Way_Right);
    if (!tape)
    {
        preloadFlagTexture(m_way);
        setupSelected();
        m_blockInputs = 0;
    }
}

void QK_UIPage_Country_Choice::onGameplayEventStart(const TapePlayer*, const GameplayEventClip* clip, Actor*)
{
    if (!clip || clip->m_eventType != GameplayEventType::ChangeTextureNow || m_FlagDesc.empty())
        return;
    // This is the cue inside the paging tape. The widgets were already tied to the new page by
    // setupFlags, so only the pictures and the mark are left to change.
    preloadFlagTexture(m_way);
    setupSelected();
}

void QK_UIPage_Country_Choice::onStop(const void* player)
{
    QK_UIPage::onStop(player);
    // The block is lifted before the tape is looked at, so a stop that comes without a tape also
    // opens paging again.
    m_blockInputs = 0;
    const Tape* tape = player ? static_cast<const TapePlayer*>(player)->getTape() : nullptr;
    if (!tape || !m_DPadNavigationAllow)
        return;
    String8 name = tape->getName();
    // The name is put in capitals so that the search matches however the tape's name is written.
    name.toUpper();
    if (name.find("PREVIOUS") >= 0)
        focusRowEnd(true);
    else if (name.find("NEXT") >= 0)
        focusRowEnd(false);
}

void QK_UIPage_Country_Choice::focusRowEnd(bool last)
{
    const QK_UIWidgetGroupMenu* focused = getCurrentFocusedWidget();
    u32 row = 0;
    u32 column = 0;
    // The empty row is ruled out because size() - 1 would wrap below.
    if (!focused || !getWidgetCoordInNavigationGrid(focused, row, column) || row >= m_navigationGrid.size() ||
        m_navigationGrid[row].empty())
        return;
    changeCurrentFocusedWidget(row, last ? u32(m_navigationGrid[row].size() - 1) : 0u);
}

bool QK_UIPage_Country_Choice::focusedFlagAtRowEnd(bool last) const
{
    const QK_UIWidgetGroupMenu* focused = getCurrentFocusedWidget();
    u32 row = 0;
    u32 column = 0;
    // The focus must be on a flag. At the end of a row on any other widget, the direction keys
    // keep their usual meaning. Comparing column + 1 with the row's size avoids subtracting from
    // an empty row.
    if (!focused || !focused->GetActor() || !focused->GetActor()->GetComponent<QK_UIWidgetGroupMenu_Flag>() ||
        !getWidgetCoordInNavigationGrid(focused, row, column) || row >= m_navigationGrid.size())
        return false;
    return last ? column + 1 == m_navigationGrid[row].size() : column == 0;
}

void QK_UIPage_Country_Choice::DPadGoLeft()
{
    // While a turn is running, or when the focus is not on the row's first flag, the press goes to
    // the base page as an ordinary move.
    if (!m_blockInputs && m_DPadNavigationAllow && focusedFlagAtRowEnd(false))
        goToLeftPage();
    else
        QK_UIPage::DPadGoLeft();
}

void QK_UIPage_Country_Choice::DPadGoRight()
{
    if (!m_blockInputs && m_DPadNavigationAllow && focusedFlagAtRowEnd(true))
        goToRightPage();
    else
        QK_UIPage::DPadGoRight();
}

bool QK_UIPage_Country_Choice::dispatchInput(QK_PlayerId player, const StringID& action, PadType padType)
{
    // A negative result turns left, a positive one right, and 0 means no turn. The base page
    // receives the input in each case, also after a turn.
    const int turn = m_blockInputs ? 0 : shoulderPageTurn(player, action);
    if (turn)
        turn < 0 ? goToLeftPage() : goToRightPage();
    return QK_UIPage::dispatchInput(player, action, padType);
}

void QK_UIPage_Country_Choice::onEvent(Event* event)
{
    QK_UIPage::onEvent(event);
    // The block is read after the base page has handled the event, so one set during that call
    // already counts.
    const int turn = !m_blockInputs ? arrowPageTurn(event) : 0;
    if (turn)
        turn < 0 ? goToLeftPage() : goToRightPage();
}

ActorComponent* QK_UIPage_Country_Choice_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Country_Choice();
}

} // namespace QAN

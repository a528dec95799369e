// The game manager's dancer cards, its options and its record in the save.
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/singleton/Singletons.h"

namespace QAN
{

namespace QK_GameManagerDancercards
{

// The smallest encodings, so a count is checked against the bytes left
// before anything is made: four empty strings, no song counts, no
// horoscopes.
constexpr u32 FULL_CARD_MIN_BYTES = 76;
constexpr u32 USER_CARD_MIN_BYTES = 80;

// Our own game codes of the earlier editions (the title registry's, four
// characters each), by list: the start screen's popups and the start-up
// tracking ask for these.
const char* const s_previousCodes1[] = {"QK1E", "QK1P", "QK1J", "QK1K"};
const char* const s_previousCodes2[] = {"QK2E", "QK2P", "QK2J", "QK2K", "QK2D"};
const char* const s_previousCodes3[] = {"QK3E", "QK3P", "QK3J", "QK3K", "QK3D", "QK3S", "QK3X", "QK3Y"};

// Each slot card's name (localisation id) and avatar.
const u32 s_defaultNames[PLAYER_MAX] = {8617, 8618, 8619, 8616};
const u64 s_defaultAvatars[PLAYER_MAX] = {45, 21, 8, 22};

QK_Dancercard defaultCard(int id, u32 slot)
{
    const LocalisationManager* texts = LocalisationManager::getptr();
    const String8 name = texts ? texts->getText(LocalisationId(s_defaultNames[slot]), nullptr) : String8();
    return QK_Dancercard(id, 0xFFFFFFFFu, String8(), name, QK_Dancercard::AGE_BRACKET_NONE, QK_Dancercard::GENDER_NONE,
                         s_defaultAvatars[slot], true);
}

// What a record replaces, read aside and committed only when the whole
// record held together.
struct Scratch
{
    vector<QK_Dancercard> cards;
    int defaults[PLAYER_MAX];
    int users[QK_GameManager::USER_DANCERCARD_COUNT];
    QK_GameManager::OptionSettings options;
    int titleScreen = 0;
    int firstPlayerCard = -1;
};

bool idTaken(const vector<QK_Dancercard>& cards, int id)
{
    for (const QK_Dancercard& card : cards)
        if (card.m_uniqueID == id)
            return true;
    return false;
}

// A card id the record cannot hold: the ids are counted up from 0, -1 is
// "no card", and the next id after a card must still be an int.
bool badId(const vector<QK_Dancercard>& cards, int id)
{
    return id < 0 || id == 0x7FFFFFFF || idTaken(cards, id);
}

bool isDefault(const Scratch& scratch, int id)
{
    for (int slot : scratch.defaults)
        if (slot == id)
            return true;
    return false;
}

// Step 6 of the record: autodance comes before the help screens.
void serializeOptions(ArchiveMemory& archive, QK_GameManager::OptionSettings& options)
{
    archive.serialize(options.m_pictoOption);
    archive.serialize(options.m_feedbackOption);
    archive.serialize(options.m_autoDanceOption);
    archive.serialize(options.m_helpScreensOption);
}

// The old layout: the whole card list in full records. Its cards replace
// every card; a slot whose default card is gone gets a new one so the slot
// ids keep naming cards, and the user slots name the other cards in order.
bool readOldLayout(ArchiveMemory& archive, u32 version, Scratch& scratch)
{
    u32 unused = 0;
    archive.serialize(unused);
    u32 count = 0;
    if (!archive.serializeCount(count, FULL_CARD_MIN_BYTES))
        return false;
    vector<QK_Dancercard> cards;
    for (u32 i = 0; i < count; ++i)
    {
        QK_Dancercard card;
        if (!card.serialize(archive, version) || badId(cards, card.m_uniqueID))
            return false;
        cards.push_back(card);
    }
    archive.serialize(scratch.firstPlayerCard);
    scratch.firstPlayerCard = -1;
    serializeOptions(archive, scratch.options);
    if (archive.hasError())
        return false;
    scratch.cards = cards;
    for (u32 slot = 0; slot < PLAYER_MAX; ++slot)
    {
        if (idTaken(scratch.cards, scratch.defaults[slot]))
            continue;
        // Past every id of the list, which need not be in order.
        int id = 0;
        for (const QK_Dancercard& card : scratch.cards)
            if (card.m_uniqueID >= id)
                id = card.m_uniqueID + 1;
        scratch.cards.push_back(defaultCard(id, slot));
        scratch.defaults[slot] = id;
    }
    u32 user = 0;
    for (const QK_Dancercard& card : scratch.cards)
    {
        if (isDefault(scratch, card.m_uniqueID))
            continue;
        if (user >= QK_GameManager::USER_DANCERCARD_COUNT)
            return false;
        scratch.users[user++] = card.m_uniqueID;
    }
    for (; user < QK_GameManager::USER_DANCERCARD_COUNT; ++user)
        scratch.users[user] = -1;
    return true;
}

// Versions 13 on: the slot cards' statistics, then the player-made cards,
// which replace the ones held.
bool readCurrentLayout(ArchiveMemory& archive, u32 version, Scratch& scratch)
{
    for (u32 slot = 0; slot < PLAYER_MAX; ++slot)
    {
        QK_Dancercard* card = nullptr;
        for (QK_Dancercard& candidate : scratch.cards)
            if (candidate.m_uniqueID == scratch.defaults[slot])
                card = &candidate;
        // Without its slot card (no start-up yet) the part is read and dropped.
        QK_Dancercard dropped;
        if (!(card ? card : &dropped)->serializeDefaultdancercard(archive, version))
            return false;
    }
    vector<QK_Dancercard> kept;
    for (const QK_Dancercard& card : scratch.cards)
        if (isDefault(scratch, card.m_uniqueID))
            kept.push_back(card);
    scratch.cards = kept;
    u32 count = 0;
    if (!archive.serializeCount(count, USER_CARD_MIN_BYTES))
        return false;
    if (count > QK_GameManager::USER_DANCERCARD_COUNT)
    {
        QAN_LOG_WARNING("save: the game record holds %u user dancer cards, at most %u fit", count,
                        QK_GameManager::USER_DANCERCARD_COUNT);
        return false;
    }
    for (u32 i = 0; i < QK_GameManager::USER_DANCERCARD_COUNT; ++i)
        scratch.users[i] = -1;
    for (u32 i = 0; i < count; ++i)
    {
        QK_Dancercard card;
        if (!card.serializeUserdancercard(archive, version) || badId(scratch.cards, card.m_uniqueID))
            return false;
        scratch.cards.push_back(card);
        scratch.users[i] = card.m_uniqueID;
    }
    archive.serialize(scratch.firstPlayerCard);
    serializeOptions(archive, scratch.options);
    if (version >= 14)
        archive.serialize(scratch.titleScreen);
    return !archive.hasError();
}

} // namespace QK_GameManagerDancercards

void QK_GameManager::createDefaultDancercard()
{
    for (u32 slot = 0; slot < PLAYER_MAX; ++slot)
    {
        const int id = m_dancercards.empty() ? 0 : m_dancercards.back().m_uniqueID + 1;
        m_dancercards.push_back(QK_GameManagerDancercards::defaultCard(id, slot));
        m_defaultDancerCard[slot] = id;
    }
    QAN_LOG_INFO("game manager: dancer cards %d to %d for the four slots", m_defaultDancerCard[0],
                 m_defaultDancerCard[PLAYER_MAX - 1]);
}

QK_Dancercard* QK_GameManager::addNewUserDancerCard(const String8& _name, u32 _country, const String8& _countryCode,
                                                    const String8& _ageBracket, const String8& _gender, u64 _avatarId,
                                                    bool _autoGenerated)
{
    for (int& slot : m_userDancerCards)
    {
        if (slot != -1)
            continue;
        slot = createNewDancercard(_name, _country, _countryCode, _ageBracket, _gender, _avatarId, _autoGenerated);
        return getDancercard(slot);
    }
    return nullptr;
}

void QK_GameManager::deleteDancercard(int id)
{
    for (u32 i = m_dancercards.size(); i-- > 0;)
    {
        if (m_dancercards[i].m_uniqueID != id)
            continue;
        for (int& slot : m_userDancerCards)
            if (slot == id)
                slot = -1;
        const QK_PlayerId linked = m_dancercards[i].getLinkedPlayerId();
        // The player goes back to his slot card first: that unlinks him
        // from this one.
        linkPlayerToDefaultDancercard(linked);
        m_dancercards.erase(m_dancercards.begin() + i);
        return;
    }
}

bool QK_GameManager::isDancercardDefault(int id) const
{
    for (int slot : m_defaultDancerCard)
        if (slot == id)
            return true;
    return false;
}

bool QK_GameManager::isDancercardAvailableForPlayer(const QK_Dancercard& card, QK_PlayerId player) const
{
    if (player < PLAYER_0 || player >= PLAYER_MAX)
        return false;
    const bool ownDefault = card.m_uniqueID == m_defaultDancerCard[player];
    return (!isDancercardDefault(card.m_uniqueID) || ownDefault) && (card.getLinkedPlayerId() == PLAYER_NONE || ownDefault);
}

QK_Dancercard* QK_GameManager::getAvailableDancercard(int id, int _findNext)
{
    QK_Dancercard* current = getDancercard(id);
    if (m_dancercards.empty() || !current || !current->getLinkedPlayer() || current->getLinkedPlayerId() == PLAYER_NONE)
        return current;
    const QK_PlayerId player = current->getLinkedPlayerId();
    const u32 count = m_dancercards.size();
    u32 start = 0;
    for (u32 i = 0; i < count; ++i)
        if (m_dancercards[i].m_uniqueID == id)
            start = i;
    const u32 step = _findNext ? 1u : count - 1u;
    u32 candidate = (start + step) % count;
    u32 tried = 1;
    while (!isDancercardAvailableForPlayer(m_dancercards[candidate], player))
    {
        if (tried >= count)
        {
            candidate = start;
            break;
        }
        candidate = (candidate + step) % count;
        ++tried;
    }
    return &m_dancercards[candidate];
}

u32 QK_GameManager::getDancercardCreatedNumbers() const
{
    u32 count = 0;
    for (const QK_Dancercard& card : m_dancercards)
        count += isDancercardDefault(card.m_uniqueID) ? 0 : 1;
    return count;
}

u32 QK_GameManager::getUserDancerCardsNumbers() const
{
    u32 count = 0;
    for (int slot : m_userDancerCards)
        count += slot != -1 ? 1 : 0;
    return count;
}

void QK_GameManager::setOptions(int picto, int feedback, int helpScreens, int autoDance)
{
    m_optionSettings.m_pictoOption = picto;
    m_optionSettings.m_feedbackOption = feedback;
    m_optionSettings.m_helpScreensOption = helpScreens;
    m_optionSettings.m_autoDanceOption = autoDance;
}

int QK_GameManager::getOption(int id) const
{
    switch (id)
    {
    case PictoOption: return m_optionSettings.m_pictoOption;
    case FeedbackOption: return m_optionSettings.m_feedbackOption;
    case HelpScreensOption: return m_optionSettings.m_helpScreensOption;
    case AutoDanceOption: return m_optionSettings.m_autoDanceOption;
    default: return 0;
    }
}

const char* const* QK_GameManager::getPreviousQKGameCodes(u32 list, u32& count)
{
    using namespace QK_GameManagerDancercards;
    switch (list)
    {
    case 0: count = 4; return s_previousCodes1;
    case 1: count = 5; return s_previousCodes2;
    case 2: count = 8; return s_previousCodes3;
    default: count = 0; return nullptr;
    }
}

bool QK_GameManager::isPreviousQKSavegameDetected(const char* const* ids, u32 count) const
{
    Adapter_Savegame* saves = Singletons::get()->m_Adapter_Savegame;
    if (!saves || !ids)
        return false;
    for (u32 i = 0; i < count; ++i)
        if (saves->checkOtherTitleSavePresence(String8(ids[i])))
            return true;
    return false;
}

int QK_GameManager::onSaving(ArchiveMemory* archive)
{
    m_saveVersion = SAVE_VERSION;
    u32 version = SAVE_VERSION;
    archive->serialize(version);
    // Slot by slot, as the reader takes them (the slot cards are made in
    // slot order, but an old record's list need not hold them so), and all
    // four even before the slot cards exist.
    for (u32 slot = 0; slot < PLAYER_MAX; ++slot)
    {
        QK_Dancercard empty;
        QK_Dancercard* card = getDancercard(m_defaultDancerCard[slot]);
        (card ? card : &empty)->serializeDefaultdancercard(*archive, SAVE_VERSION);
    }
    // The cards written next, counted rather than "all but four", so the
    // count matches them even before the slot cards exist.
    u32 userCards = getDancercardCreatedNumbers();
    archive->serialize(userCards);
    int firstPlayerCard = -1;
    for (QK_Dancercard& card : m_dancercards)
    {
        if (isDancercardDefault(card.m_uniqueID))
            continue;
        card.serializeUserdancercard(*archive, SAVE_VERSION);
        if (card.getLinkedPlayerId() == PLAYER_0)
            firstPlayerCard = card.m_uniqueID;
    }
    archive->serialize(firstPlayerCard);
    QK_GameManagerDancercards::serializeOptions(*archive, m_optionSettings);
    archive->serialize(m_bVortaTitleScreenActivated);
    return archive->hasError() ? 0 : 1;
}

int QK_GameManager::onLoading(ArchiveMemory* archive)
{
    using namespace QK_GameManagerDancercards;
    u32 version = 0;
    archive->serialize(version);
    if (archive->hasError() || version == 0 || version > SAVE_VERSION)
    {
        QAN_LOG_WARNING("save: game record of version %u refused", version);
        return 0;
    }
    Scratch scratch;
    scratch.cards = m_dancercards;
    for (u32 slot = 0; slot < PLAYER_MAX; ++slot)
        scratch.defaults[slot] = m_defaultDancerCard[slot];
    for (u32 slot = 0; slot < USER_DANCERCARD_COUNT; ++slot)
        scratch.users[slot] = m_userDancerCards[slot];
    scratch.options = m_optionSettings;
    scratch.titleScreen = m_bVortaTitleScreenActivated;
    const bool read = version <= 12 ? readOldLayout(*archive, version, scratch) : readCurrentLayout(*archive, version, scratch);
    if (!read || archive->hasError())
    {
        QAN_LOG_WARNING("save: game record of version %u is damaged, cards and options kept", version);
        return 0;
    }
    m_saveVersion = version;
    m_dancercards = scratch.cards;
    for (u32 slot = 0; slot < PLAYER_MAX; ++slot)
        m_defaultDancerCard[slot] = scratch.defaults[slot];
    for (u32 slot = 0; slot < USER_DANCERCARD_COUNT; ++slot)
        m_userDancerCards[slot] = scratch.users[slot];
    m_optionSettings = scratch.options;
    m_bVortaTitleScreenActivated = scratch.titleScreen;
    if (scratch.firstPlayerCard != -1)
        if (QK_Dancercard* card = getDancercard(scratch.firstPlayerCard))
            card->linkWithPlayer(PLAYER_0);
    QAN_LOG_INFO("save: game record of version %u, %u cards, %u user cards", version, u32(m_dancercards.size()),
                 getUserDancerCardsNumbers());
    return 1;
}

} // namespace QAN

/*
 * Holds the mojo wallet and the list of gains since the last song start, and saves the wallet as a
 * record registered with the save manager. Gains go through addMojo, which raises the wallet,
 * informs the statistics and tracking if they exist, and appends to the list. addMojoSpecialBonus
 * draws a random amount from the configuration and then passes it to addMojo. notifySongStart
 * empties the list, so what the browsing methods walk afterwards belongs to the new song.
 */
#include "QK/gameplay/Managers/QK_MojoManager.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/components/UI/QK_NumStars.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/strings/StringID.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

namespace QAN
{

QK_MojoManager* QK_MojoManager::s_instance = nullptr;

void QK_MojoManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_MojoManager();
}

void QK_MojoManager::destroy()
{
    // The pointer is cleared before the delete, so getptr() already answers null while the
    // destructor runs.
    QK_MojoManager* mojo = s_instance;
    s_instance = nullptr;
    if (mojo)
        deleteCategory(mojo);
}

QK_MojoManager::QK_MojoManager()
{
    // The fallback keeps m_mojoParams non-null, which lets addMojoSpecialBonus dereference it
    // unchecked. The choice is made once, here: a manager built before the game has its
    // configuration stays on the fallback.
    static const MojoParams s_noParams;
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    m_mojoParams = config ? &config->m_mojoParams : &s_noParams;
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
        saves->registerSavableObject(StringID("QK_MojoManager").getId(), this);
    resetMojo();
}

QK_MojoManager::~QK_MojoManager()
{
    // Covers an instance deleted without going through destroy(), which would otherwise leave
    // s_instance dangling.
    if (s_instance == this)
        s_instance = nullptr;
}

int QK_MojoManager::onSaving(ArchiveMemory* archive)
{
    // Three 4-byte fields make up RECORD_BYTES (12). onLoading reads them in this same order, so a
    // change to the layout needs a new RECORD_VERSION and a matching RECORD_BYTES.
    u32 version = RECORD_VERSION;
    archive->serialize(version);
    archive->serialize(m_currentMojoAmount);
    archive->serialize(m_reserved);
    return archive->hasError() ? 0 : 1;
}

int QK_MojoManager::onLoading(ArchiveMemory* archive)
{
    // The fields are read into locals first and copied to the members after the last error check,
    // so a refused record cannot leave the wallet half loaded.
    s32 version = 0;
    u32 amount = 0;
    s32 reserved = 0;
    archive->serialize(version);
    if (archive->hasError() || version != s32(RECORD_VERSION))
    {
        QAN_LOG_WARNING("mojo: record of version %d refused", version);
        return 0;
    }
    archive->serialize(amount);
    archive->serialize(reserved);
    if (archive->hasError())
    {
        QAN_LOG_WARNING("mojo: short record refused");
        return 0;
    }
    m_currentMojoAmount = amount;
    m_reserved = reserved;
    QAN_LOG_INFO("mojo: wallet of %u loaded", m_currentMojoAmount);
    return 1;
}

void QK_MojoManager::resetMojo()
{
    m_currentMojoAmount = 0;
    m_lastSongStartMojoAmount = 0;
    m_reserved = 0;
    m_previousMojoGainType = eMojoGainType_NonSpecified;
    mojoGainsSinceLastSongStart.clear();
    m_iter_MojoGains = -1;
}

void QK_MojoManager::notifySongStart()
{
    // Unlike resetMojo, this keeps m_previousMojoGainType, so a bonus can still count as a repeat
    // of one granted before the song.
    m_lastSongStartMojoAmount = m_currentMojoAmount;
    mojoGainsSinceLastSongStart.clear();
    m_iter_MojoGains = -1;
}

bool QK_MojoManager::addMojo(u32 amount, EMojoGainType type, QK_PlayerId player)
{
    m_currentMojoAmount += amount;
    if (QK_GameStatsManager* stats = QK_GameStatsManager::getptr())
        stats->addMojo(amount, u32(type));
    if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
        *tags->tagPlayerRecap.m_MOJOEARN += int(amount);
    // addMojoSpecialBonus compares its type with the previous one before it calls here; setting
    // this any earlier would make each bonus look like a repeat of itself.
    m_previousMojoGainType = type;
    stMojoGain gain;
    gain.m_amount = amount;
    gain.m_type = type;
    gain.m_playerId = player;
    mojoGainsSinceLastSongStart.push_back(gain);
    QAN_LOG_VERBOSE("mojo: %u of type %d for player %d, wallet %u", amount, s32(type), s32(player), m_currentMojoAmount);
    return true;
}

// Starts from the minimum amount, then either adds a random extra while the wallet is under the
// threshold, or subtracts a random part when the same type comes twice in a row. The result is
// held within 0 and the u32 range.
u32 QK_MojoManager::addMojoSpecialBonus(EMojoGainType type)
{
    if (type == eMojoGainType_SongPlayerScore || type == eMojoGainType_KaraokeScore || type == eMojoGainType_FTUECharity)
        return 0;
    const MojoParams& params = *m_mojoParams;
    const s32 threshold = params.m_MojoValueFromWhereMojoBonusIsMinimal;
    // A negative threshold switches special bonuses off, with nothing recorded. A threshold of 0
    // skips the extra for poor wallets but keeps the minimum amount and the repeat deduction.
    if (threshold < 0)
        return 0;
    Seeder& seeder = Seeder::getSharedSeeder();
    // Wide enough that no configuration can wrap it.
    s64 bonus = params.m_MojoBonusMinAmount;
    if (threshold > 0 && m_currentMojoAmount < u32(threshold))
    {
        // The poorer the wallet, the larger the possible extra. A maximum
        // below the minimum gives no extra rather than a negative one.
        const f32 ratio = f32(m_currentMojoAmount) / f32(threshold);
        // With a minimum of 10, a maximum of 50, a threshold of 100 and a wallet of 25, the spread
        // is 40, the extra 30, and the bonus 10 plus a draw between 0 and 30.
        const f32 spread = f32(s64(params.m_MojoBonusMaxAmount) - s64(params.m_MojoBonusMinAmount));
        const f32 extra = spread * (1.0f - ratio);
        // Converting a float outside the u32 range is undefined in C++, so both ends are cut
        // before the cast.
        const u32 top = extra > 0.0f ? (extra >= 4294967295.0f ? 0xFFFFFFFFu : u32(extra)) : 0u;
        bonus += seeder.GetU32(0, top);
    }
    else if (type != eMojoGainType_NonSpecified && type == m_previousMojoGainType)
    {
        const s32 adjustment = params.m_MojoBonusRandomNegativeAdjustment;
        bonus -= seeder.GetU32(0, adjustment > 0 ? u32(adjustment) : 0u);
    }
    if (bonus <= 0)
        bonus = 0;
    else
    {
        if (bonus > s64(0xFFFFFFFFu))
            bonus = s64(0xFFFFFFFFu);
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
            modules->playMojoAnim(QK_UIWidgetGroupMenu_Mojo::MojoAnim_Bonus);
    }
    // A bonus of 0 is still recorded, and so becomes the previous type for the next repeat check.
    addMojo(u32(bonus), type, PLAYER_NONE);
    QAN_LOG_INFO("mojo: special bonus of type %d grants %u", s32(type), u32(bonus));
    return u32(bonus);
}

void QK_MojoManager::removeMojo(u32 price)
{
    // A price of 50 on a wallet of 30 takes 30 and reports no shortfall; a caller that needs the
    // full price paid asks isThereEnoughMojoToPay first.
    const u32 taken = price < m_currentMojoAmount ? price : m_currentMojoAmount;
    m_currentMojoAmount -= taken;
    if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
        *tags->tagPlayerRecap.m_MOJOSPENT += int(taken);
}

u32 QK_MojoManager::getMojoGainFromSongScoreRatio(f32 ratio)
{
    return getNumStars(ratio);
}

bool QK_MojoManager::browseLastSongMojoGainsOfType(EMojoGainType type)
{
    // The search resumes after the cursor, so repeated calls with one type step through its gains.
    // For gains of types 1, 2, 1, asking for type 1 stops at index 0, then 2, then returns false
    // and rewinds. The cursor is shared between types: finish one walk before starting another.
    // Being an index, it survives the list growing.
    const s32 count = s32(mojoGainsSinceLastSongStart.size());
    for (s32 i = m_iter_MojoGains + 1; i < count; ++i)
        if (mojoGainsSinceLastSongStart[u32(i)].m_type == type)
        {
            m_iter_MojoGains = i;
            return true;
        }
    m_iter_MojoGains = -1;
    return false;
}

u32 QK_MojoManager::getBrowsedMojoGainAmount() const
{
    return m_iter_MojoGains >= 0 ? mojoGainsSinceLastSongStart[u32(m_iter_MojoGains)].m_amount : 0;
}

} // namespace QAN

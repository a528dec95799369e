/*
 * Keeps one player record across sessions and measures the days between two session starts. The
 * record goes through a single routine for both saving and loading, behind a version number.
 * Loading turns the saved start date into the previous session's, so the current date has to be
 * set after the load for the day count to mean anything.
 */
#include "QK/gameplay/Misc/QK_PlayerJourney.h"

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/archive/ArchiveMemory.h"
#include "core/strings/StringID.h"

namespace QAN
{

QK_PlayerJourney::QK_PlayerJourney()
{
    // Without a save manager at this point, the journey stays unregistered.
    if (QK_SaveManager* saves = QK_SaveManager::getptr())
        saves->registerSavableObject(StringID("QK_PlayerJourney").getId(), this);
}

void QK_PlayerJourney::setSessionStartDate(const Time& now)
{
    // A later load overwrites this date with the saved one, and the day count would then be 0.
    m_sessionStartDate.m_year = now.m_year;
    m_sessionStartDate.m_month = now.m_month;
    m_sessionStartDate.m_day = now.m_day;
}

u32 QK_PlayerJourney::getElaspedDaysCountSincePreviousSessionStart() const
{
    if (m_previousSessionStartDate.m_year == NO_PREVIOUS_YEAR)
        return 0;
    // Casting before subtracting lets an earlier month or day count as negative instead of
    // wrapping.
    const s32 dy = s32(m_sessionStartDate.m_year) - s32(m_previousSessionStartDate.m_year);
    const s32 dm = s32(m_sessionStartDate.m_month) - s32(m_previousSessionStartDate.m_month);
    const s32 dd = s32(m_sessionStartDate.m_day) - s32(m_previousSessionStartDate.m_day);
    // Single precision, as the stored statistics were computed.
    const f32 days = f32(dd) + 365.25f * f32(dy) + 30.4375f * f32(dm);
    // Truncates toward zero: 31 January to 1 February gives -30 + 30.4375 = 0.4375, so 0 days.
    const s32 whole = s32(days);
    return whole < 0 ? 0u : u32(whole);
}

void QK_PlayerJourney::serializeRecord(ArchiveMemory& archive)
{
    // The order of these calls is the record's layout; changing it calls for a new RECORD_VERSION.
    archive.serialize(m_sessionStartDate.m_year);
    archive.serialize(m_sessionStartDate.m_month);
    archive.serialize(m_sessionStartDate.m_day);
    archive.serialize(m_sessionsCount);
    archive.serialize(m_reachedRecapsCount);
    archive.serialize(m_popupEnabled_FoundKorvelSavegame);
    archive.serialize(m_popupEnabled_WelcomeNewKorvelr);
    archive.serialize(m_popupEnabled_CreateDancerCardDialog);
    archive.serialize(m_popupEnabled_BeCuriousSuggestion);
    archive.serialize(m_popupEnabled_DayOneDLCDownloadReminder);
    archive.serialize(m_popupEnabled_ShareContent);
    archive.serialize(m_popupEnabled_Autodance);
    archive.serialize(m_popupEnabled_Vorta);
    for (s32& action : m_vortaActionsComplete)
        archive.serialize(action);
}

int QK_PlayerJourney::onSaving(ArchiveMemory* archive)
{
    u16 version = RECORD_VERSION;
    archive->serialize(version);
    serializeRecord(*archive);
    return archive->hasError() ? 0 : 1;
}

int QK_PlayerJourney::onLoading(ArchiveMemory* archive)
{
    u16 version = 0;
    archive->serialize(version);
    if (archive->hasError() || version != RECORD_VERSION)
        return 0;
    // Copying keeps the fields the record doesn't hold, and skips the default constructor's
    // registration.
    QK_PlayerJourney loaded(*this);
    loaded.serializeRecord(*archive);
    if (archive->hasError())
        return 0;
    // A save written before its boot's date was known holds year 0: that
    // is no previous session, not one two thousand years ago.
    loaded.m_previousSessionStartDate = loaded.m_sessionStartDate;
    if (loaded.m_previousSessionStartDate.m_year == 0)
        loaded.m_previousSessionStartDate.m_year = NO_PREVIOUS_YEAR;
    *this = loaded;
    return 1;
}

} // namespace QAN

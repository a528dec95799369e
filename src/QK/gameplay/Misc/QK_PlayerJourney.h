#pragma once

#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "core/Types.h"

namespace QAN
{

struct Time;

// How the player uses the game across sessions: when this session and the
// one before it started, how many sessions and results screens were seen,
// and which one-time popups may still show. One record of the save.
class QK_PlayerJourney : public ISavable
{
public:
    static constexpr u16 RECORD_VERSION = 2;
    // The previous start year that means "no previous session".
    static constexpr u32 NO_PREVIOUS_YEAR = 10000;

    struct sessionStartDate
    {
        u32 m_year = 0;
        u32 m_month = 0;
        u32 m_day = 0;
    };

    // Registers the journey in the save.
    QK_PlayerJourney();
    ~QK_PlayerJourney() override = default;

    int onSaving(ArchiveMemory* archive) override;
    // Reads the whole record aside first; another version, or a record cut
    // short, leaves the journey as it was. The loaded start date becomes the
    // previous session's: this boot's date replaces the current one next.
    int onLoading(ArchiveMemory* archive) override;
    // A reservation hint only: the record written is 70 bytes.
    u32 getRequiredSpace() const override { return 50; }

    void setSessionStartDate(const Time& now);
    void increaseSessionsCount() { ++m_sessionsCount; }
    void increaseReachedRecapsCount() { ++m_reachedRecapsCount; }
    // Whole days from the previous session's start to this one's, by the
    // game's own approximation (365.25-day years, 30.4375-day months); 0 when
    // negative or when there was no previous session.
    u32 getElaspedDaysCountSincePreviousSessionStart() const;
    void forceElapsedDaysComputationReturnZero() { m_previousSessionStartDate.m_year = NO_PREVIOUS_YEAR; }
    void disablePopup_CreateDancerCardDialog() { m_popupEnabled_CreateDancerCardDialog = 0; }
    void disablePopup_ShareContent() { m_popupEnabled_ShareContent = 0; }
    void disablePopup_Autodance() { m_popupEnabled_Autodance = 0; }

    s32 m_recapHasBeenReachedDuringCurrentSession = 0;
    sessionStartDate m_previousSessionStartDate{NO_PREVIOUS_YEAR, 0, 0};
    sessionStartDate m_sessionStartDate;
    u32 m_sessionsCount = 0;
    u32 m_reachedRecapsCount = 0;
    s32 m_popupEnabled_FoundKorvelSavegame = 1;
    s32 m_popupEnabled_WelcomeNewKorvelr = 1;
    s32 m_popupEnabled_CreateDancerCardDialog = 1;
    s32 m_popupEnabled_BeCuriousSuggestion = 1;
    s32 m_popupEnabled_DayOneDLCDownloadReminder = 1;
    s32 m_popupEnabled_ShareContent = 1;
    s32 m_popupEnabled_Autodance = 1;
    s32 m_popupEnabled_Vorta = 1;
    s32 m_vortaActionsComplete[4] = {};

private:
    // Both directions of the record after its version.
    void serializeRecord(ArchiveMemory& archive);
};

} // namespace QAN

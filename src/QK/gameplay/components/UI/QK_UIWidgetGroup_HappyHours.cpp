/*
 * Shows the time left until the next happy hour, or that one is running, and plays a tape for
 * changes of look that have one. Update calls displayHappyHour, which picks a look, writes or
 * clears the three labels and compares the look with the stored one. countdown supplies number,
 * unit and look; transitionLabel names the tape.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_HappyHours.h"

#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroup_HappyHours, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroup_HappyHours_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroup_HappyHours_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroup_HappyHours();
}

QK_UIWidgetGroup_HappyHours::Countdown QK_UIWidgetGroup_HappyHours::countdown(f64 secondsToGo)
{
    // Adding 1 after truncation keeps the display from reaching 0 early: 0.4 shows 1 second, and
    // 3599.2 becomes 3600, still 1 hour. Larger units round down, so 7300 shows 2 hours.
    const s32 remaining = s32(secondsToGo) + 1;
    const s32 hours = remaining / 3600;
    if (hours > 0)
        return {hours, hours == 1 ? LOCID_1_HOUR : LOCID_HOURS, eHappyHoursState_Normal};
    const s32 minutes = (remaining - hours * 3600) / 60;
    if (minutes > 0)
        return {minutes, minutes == 1 ? LOCID_1_MINUTE : LOCID_MINUTES, eHappyHoursState_1H};
    const s32 seconds = remaining - hours * 3600 - minutes * 60;
    return {seconds, seconds <= 1 ? LOCID_1_SECOND : LOCID_SECONDS, eHappyHoursState_1H};
}

const char* QK_UIWidgetGroup_HappyHours::transitionLabel(eHappyHoursState from, eHappyHoursState to)
{
    struct Row
    {
        eHappyHoursState m_to;
        eHappyHoursState m_from;
        const char* m_label;
    };
    // Rows list the destination first, the reverse of the parameter order. Pairs without a row,
    // such as Now to 1H, return null and change look without a tape.
    static constexpr Row rows[] = {
        {eHappyHoursState_None, eHappyHoursState_Normal, "EXIT_HAPPY_NORMAL"},
        {eHappyHoursState_None, eHappyHoursState_Now, "EXIT_HAPPY_NOW"},
        {eHappyHoursState_None, eHappyHoursState_1H, "EXIT_HAPPY_1H"},
        {eHappyHoursState_Normal, eHappyHoursState_None, "ENTER_HAPPY_NORMAL"},
        {eHappyHoursState_Normal, eHappyHoursState_Now, "NOW_TO_NORMAL"},
        {eHappyHoursState_Now, eHappyHoursState_None, "ENTER_HAPPY_NOW"},
        {eHappyHoursState_Now, eHappyHoursState_1H, "1H_TO_NOW"},
        {eHappyHoursState_1H, eHappyHoursState_None, "ENTER_HAPPY_1H"},
        {eHappyHoursState_1H, eHappyHoursState_Normal, "NORMAL_TO_1H"},
    };
    for (const Row& row : rows)
        if (row.m_to == to && row.m_from == from)
            return row.m_label;
    return nullptr;
}

void QK_UIWidgetGroup_HappyHours::Update(f32 dt)
{
    QK_UIWidgetGroup::Update(dt);
    displayHappyHour();
}

void QK_UIWidgetGroup_HappyHours::onBecomeInactive()
{
    QK_UIWidgetGroup::onBecomeInactive();
    // Set before the call, as it forces the look to None; the labels keep their text while the
    // exit tape plays.
    m_playExitAnim = 1;
    displayHappyHour();
}

void QK_UIWidgetGroup_HappyHours::displayHappyHour()
{
    const QK_Playlist* playlist = QK_Playlist::getptr();
    // Leaving early keeps the stored look, so the transition is still played once everything is
    // ready.
    if (!playlist || !playlist->hasPlaylist() || !areElementsReady())
        return;
    const String8 text1("HappyHour_Text1"), number("HappyHour_NbHours"), text2("HappyHour_Text2");
    const eHappyHoursState previous = m_currentHappyHoursState;
    eHappyHoursState look = eHappyHoursState_None;
    if (m_playExitAnim)
        look = eHappyHoursState_None;
    else if (playlist->isInHappyHour())
    {
        clearLabel(text1);
        clearLabel(number);
        clearLabel(text2);
        look = eHappyHoursState_Now;
    }
    else
    {
        const Countdown left = countdown(playlist->getHappyHourTime() - QK_Playlist::getLocalTime());
        updateLocalisedLabel(text1, LocalisationId(LOCID_HAPPYHOURNEXTIN));
        updateLabel(number, left.m_number);
        updateLocalisedLabel(text2, LocalisationId(left.m_unit));
        look = left.m_look;
    }
    // Stored on each call, so a tape starts only on the call where the look changes, not on every
    // Update.
    m_currentHappyHoursState = look;
    if (look != previous)
        if (const char* label = transitionLabel(previous, look))
            playUITapeLabel(String8(label), false);
}

} // namespace QAN

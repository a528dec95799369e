/*
 * Turns tracking values into the short texts that are sent. Overload resolution picks the
 * conversion from the value's type: numbers are formatted, while enums go through pickText and a
 * table local to their overload. Each call replaces the content of out. Table order is part of the
 * contract with the enums, because the numeric value selects the text by position.
 */
#include "online/tracking/TrackingSerializer.h"

#include <iterator>

namespace QAN
{

namespace
{
// Texts of an enumeration numbered from 1; 0 and every other value give the fallback.
template <size_t N>
void pickText(String8& out, int value, const char* const (&texts)[N], const char* fallback)
{
    // The lower bound is tested first, so a negative value never reaches the cast to size_t, where
    // it would become huge. N comes from the array itself, so adding a text widens the range. With
    // four texts, 1 reads texts[0], 4 reads texts[3], and 0 or 5 gives the fallback.
    out = (value >= 1 && size_t(value) <= N) ? texts[value - 1] : fallback;
}
} // namespace

// Named constants because the song game mode table below is built from them; changing one changes
// the text sent for that mode.
const char* const QK_TrackingSerializer::SONG_VERSION_CLASSIC = "NORM";
const char* const QK_TrackingSerializer::SONG_VERSION_MASHUP = "MASH";
const char* const QK_TrackingSerializer::SONG_VERSION_MASHUPSWEAT = "MS";
const char* const QK_TrackingSerializer::SONG_VERSION_PARTYMASTER = "PART";
const char* const QK_TrackingSerializer::SONG_VERSION_SWEAT = "SW";
const char* const QK_TrackingSerializer::SONG_VERSION_BATTLE = "BATT";
const char* const QK_TrackingSerializer::SONG_VERSION_ONSTAGECHOREO = "OSC";
const char* const QK_TrackingSerializer::SONG_VERSION_ALTERNATE = "ALT";
const char* const QK_TrackingSerializer::SONG_VERSION_EXTREME = "EXT";
const char* const QK_TrackingSerializer::SONG_VERSION_GVX = "GVX";
const char* const QK_TrackingSerializer::SONG_VERSION_ERR = "ERR";

void QK_TrackingSerializer::serialize(String8& out, char value)
{
    // String assignment needs a terminated text, so the character gets a zero after it. A value of
    // 0 therefore gives an empty string.
    const char text[2] = {value, 0};
    out = text;
}
void QK_TrackingSerializer::serialize(String8& out, bool value) { out = value ? "Y" : "N"; }
void QK_TrackingSerializer::serialize(String8& out, int value) { out.setTextFormat("%d", value); }
void QK_TrackingSerializer::serialize(String8& out, unsigned int value) { out.setTextFormat("%u", value); }
void QK_TrackingSerializer::serialize(String8& out, long long value) { out.setTextFormat("%lld", value); }
void QK_TrackingSerializer::serialize(String8& out, unsigned long long value) { out.setTextFormat("%llu", value); }
// Null becomes an empty text. This overload also keeps string literals away from the bool one: a
// pointer converts to bool in preference to a user-defined conversion to String8, and would be
// written as "Y".
void QK_TrackingSerializer::serialize(String8& out, const char* value) { out = value ? value : ""; }
void QK_TrackingSerializer::serialize(String8& out, const String8& value) { out = value; }
void QK_TrackingSerializer::serialize(String8& out, LocalisationId value) { out.setTextFormat("%u", value.value); }

// An unscoped enum without an overload of its own would be promoted to an integer and written as
// digits, so a new tracking enum needs a method like this one.
void QK_TrackingSerializer::serialize(String8& out, ETrackingShopLaunchMeth value)
{
    static const char* const texts[] = {"COVER", "SHOPCUT", "PRELOBBY", "POPUP"};
    pickText(out, value, texts, "NA");
}
void QK_TrackingSerializer::serialize(String8& out, ETrackingShopActionType value)
{
    static const char* const texts[] = {"PURCHASE", "UNLOCK", "REDOWNLOAD"};
    pickText(out, value, texts, "NA");
}
// Tables are not interchangeable between enums: 2 is "PRELOBBY" here but "SHOPCUT" for the shop.
void QK_TrackingSerializer::serialize(String8& out, ETrackingQKTVLaunchMeth value)
{
    static const char* const texts[] = {"COVER", "PRELOBBY"};
    pickText(out, value, texts, "NA");
}
void QK_TrackingSerializer::serialize(String8& out, ETrackingGVXAccess value)
{
    static const char* const texts[] = {"COV", "MAPCOV"};
    pickText(out, value, texts, "NA");
}
void QK_TrackingSerializer::serialize(String8& out, ETrackingGVXResult value)
{
    static const char* const texts[] = {"JOIN", "FAIL", "DEFAULT", "PROFANITYEDIT", "PROFANITYNICKNAME"};
    pickText(out, value, texts, "NA");
}
void QK_TrackingSerializer::serialize(String8& out, ETrackingGVXSessionAccess value)
{
    static const char* const texts[] = {"WORLDMAP", "DANCENOW", "FRIENDS"};
    pickText(out, value, texts, "NA");
}
// "JOIN" is 2 here, after "CANCEL", while in ETrackingGVXResult it is 1.
void QK_TrackingSerializer::serialize(String8& out, ETrackingGVXSessionResult value)
{
    static const char* const texts[] = {"CANCEL", "JOIN", "FAIL"};
    pickText(out, value, texts, "NA");
}
void QK_TrackingSerializer::serialize(String8& out, ETrackingGVXSessionAbort value)
{
    static const char* const texts[] = {"ENUM", "JOIN", "BACK"};
    pickText(out, value, texts, "NA");
}
void QK_TrackingSerializer::serialize(String8& out, ETrackingGVXDancerCardType value)
{
    static const char* const texts[] = {"USER", "NICK", "DEF"};
    pickText(out, value, texts, "NA");
}
void QK_TrackingSerializer::serialize(String8& out, ETrackingSongGameMode value)
{
    // Ten modes in enum order: 1 gives "NORM", 5 gives "SW", 10 gives "GVX". The fallback is "ERR"
    // and not "NA", so an unset 0 is reported as an error.
    static const char* const texts[] = {SONG_VERSION_CLASSIC, SONG_VERSION_MASHUP,   SONG_VERSION_MASHUPSWEAT,
                                        SONG_VERSION_PARTYMASTER, SONG_VERSION_SWEAT, SONG_VERSION_BATTLE,
                                        SONG_VERSION_ONSTAGECHOREO, SONG_VERSION_ALTERNATE, SONG_VERSION_EXTREME,
                                        SONG_VERSION_GVX};
    pickText(out, value, texts, SONG_VERSION_ERR);
}
void QK_TrackingSerializer::serialize(String8& out, QK_OfflineClustering::Cluster value)
{
    // Handled before the table so that having no cluster reads "NA", while an unknown value falls
    // through to "ERR". Among the table values, 1 gives "CASU" and 5 gives "CTRL".
    if (value == QK_OfflineClustering::Cluster_None)
    {
        out = "NA";
        return;
    }
    static const char* const texts[] = {"CASU", "DANC", "COMP", "SWEA", "CTRL"};
    pickText(out, value, texts, "ERR");
}
// Has a name of its own because the state is a plain int, and serialize(String8&, int) already
// writes the digits.
void QK_TrackingSerializer::serializeProductState(String8& out, int state)
{
    // Several states share a text: 1 and 5 are both "SALE", 2 and 4 both "FREE". State 3 reads
    // "NA", just like a value out of range, so the state cannot be recovered from the text.
    static const char* const texts[] = {"SALE", "FREE", "NA", "FREE", "SALE"};
    pickText(out, state, texts, "NA");
}
void QK_TrackingSerializer::serializeSongDifficulty(String8& out, int difficulty)
{
    // Difficulties count from 1, so 1 is "EASY", 5 is "MAX", and 0 or 6 gives "NA".
    static const char* const texts[] = {"EASY", "MED", "HARD", "EXTR", "MAX"};
    pickText(out, difficulty, texts, "NA");
}

} // namespace QAN

#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"

namespace QAN
{

// The console maker's standard disc messages, one text per language, as the
// disc-error screen paints them. Japanese texts are Shift-JIS bytes, the
// others Latin-1; "%s" stands for the product's title, or the reading dots.
class TRCMessages_WII
{
public:
    enum Language : u32
    {
        Language_Japanese = 0,
        Language_English = 1,
        Language_German = 2,
        Language_French = 3,
        Language_Spanish = 4,
        Language_Italian = 5,
        Language_Dutch = 6,
        LANGUAGE_COUNT = 7,
    };

    static const char* const ms_szDvdWrongDisc[LANGUAGE_COUNT];
    static const char* const ms_szDvdNoDisc[LANGUAGE_COUNT];
    static const char* const ms_szDvdFatal[LANGUAGE_COUNT];
    static const char* const ms_szDvdRetry[LANGUAGE_COUNT];
    static const char* const ms_szDvdMotorOff[LANGUAGE_COUNT];
    static const char* const ms_szDvdReadingDisc[LANGUAGE_COUNT];
    // The reading dots, in the order they cycle.
    static const char* const ms_szReadingDots[4];
    // What "%s" of the disc texts names.
    static const char* const PRODUCT_TITLE;

    // The console's language setting as a row of the tables (English for
    // every language without one).
    static u32 getLanguageIndex();
    static u32 languageIndexOf(u32 consoleLanguage);
    // The text with its "%s" filled by `argument` (none: kept as it is),
    // converted from the table's encoding to UTF-8 for the system font.
    // Bytes the encoding does not know become "?".
    static String8 format(const char* text, const char* argument, u32 languageIndex);
};

} // namespace QAN

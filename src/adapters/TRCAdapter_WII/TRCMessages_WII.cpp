/*
 * Holds the disc messages as raw bytes, one row per language, and turns a chosen one into UTF-8
 * for drawing. A caller gets a row from getLanguageIndex, picks a text by it and passes both to
 * format, which fills the "%s" and then converts the result. The row selects the text and also its
 * encoding, so the same row must be used for both, or accented letters and Japanese come out
 * wrong.
 */
#include "adapters/TRCAdapter_WII/TRCMessages_WII.h"

#include "platform/sysconf/sysconf.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace QAN
{

// No disc.
const char* const TRCMessages_WII::ms_szDvdNoDisc[LANGUAGE_COUNT] = {
    "%s\n\x82""\xCC""\x83""f\x83""B\x83""X\x83""N\x82""\xF0""\x83""Z\x83""b\x83""g\x82""\xB5""\x82""\xC4""\x82""\xAD""\x82""\xBE""\x82""\xB3""\x82""\xA2""\x81""B", // Japanese
    "Please insert the\n%s disc.", // English
    "Bitte schiebe die\n%s-Disc ein.", // German
    "Veuillez ins\xE9""rer le disque\n%s.", // French
    "Inserta el disco de\n%s.", // Spanish
    "Inserisci il disco di\n%s.", // Italian
    "Voer de disk van\n%s in.", // Dutch
};

// A foreign disc is in the drive: the same words as for no disc.
const char* const TRCMessages_WII::ms_szDvdWrongDisc[LANGUAGE_COUNT] = {
    ms_szDvdNoDisc[0], ms_szDvdNoDisc[1], ms_szDvdNoDisc[2], ms_szDvdNoDisc[3],
    ms_szDvdNoDisc[4], ms_szDvdNoDisc[5], ms_szDvdNoDisc[6],
};

// The drive cannot recover.
const char* const TRCMessages_WII::ms_szDvdFatal[LANGUAGE_COUNT] = {
    "\x83""G\x83""\x89""\x81""[\x82""\xAA""\x94""\xAD""\x90""\xB6""\x82""\xB5""\x82""\xDC""\x82""\xB5""\x82""\xBD""\x81""B\n\x83""C\x83""W\x83""F\x83""N\x83""g\x83""{\x83""^\x83""\x93""\x82""\xF0""\x89""\x9F""\x82""\xB5""\x82""\xC4""\x83""f\x83""B\x83""X\x83""N\x82""\xF0""\n\x8E""\xE6""\x82""\xE8""\x8F""o\x82""\xB5""\x82""\xC4""\x82""\xA9""\x82""\xE7""\x81""A\x96""{\x91""\xCC""\x82""\xCC""\x93""d\x8C""\xB9""\x82""\xF0""OFF\x82""\xC9""\x82""\xB5""\x82""\xC4""\x81""A\n\x96""{\x91""\xCC""\x82""\xCC""\x8E""\xE6""\x88""\xB5""\x90""\xE0""\x96""\xBE""\x8F""\x91""\x82""\xCC""\x8E""w\x8E""\xA6""\x82""\xC9""\x8F""]\x82""\xC1""\x82""\xC4""\x82""\xAD""\x82""\xBE""\x82""\xB3""\x82""\xA2""\x81""B", // Japanese
    "An error has occurred.\nPress the EJECT Button, remove the\ndisc, and turn off the power to the console.\nPlease read the Wii Operations Manual\n for further instructions. ", // English
    "Ein Fehler ist aufgetreten.\nDr\xFC""cke den Ausgabeknopf, entnimm die Disc\nund schalte die Wii-Konsole aus. Bitte lies die\nWii-Bedienungsanleitung, um weitere\nInformationen zu erhalten.", // German
    "Une erreur est survenue.\nAppuyez sur le bouton EJECT, retirez\nle disque et \xE9""teignez la console.\nVeuillez vous r\xE9""f\xE9""rer au mode\nd'emploi Wii pour plus de d\xE9""tails.", // French
    "Se ha producido un error.\nPulsa el Bot\xF3""n EJECT, extrae el disco y\napaga la consola. Consulta el manual de\ninstrucciones de la consola Wii para\nobtener m\xE1""s informaci\xF3""n.", // Spanish
    "Si \xE8"" verificato un errore.\nPremi il pulsante EJECT, estrai il\ndisco e spegni la console. Per maggiori informazioni, consulta il\nmanuale di istruzioni della console Wii.", // Italian
    "Er is een fout opgetreden. Druk op de\nEJECT-knop, verwijder de disk en zet\nhet Wii-systeem uit. Lees de\nWii-handleiding voor meer informatie.", // Dutch
};

// The disc is unreadable.
const char* const TRCMessages_WII::ms_szDvdRetry[LANGUAGE_COUNT] = {
    "\x83""f\x83""B\x83""X\x83""N\x82""\xF0""\x93""\xC7""\x82""\xDF""\x82""\xDC""\x82""\xB9""\x82""\xF1""\x82""\xC5""\x82""\xB5""\x82""\xBD""\x81""B\n\x82""\xAD""\x82""\xED""\x82""\xB5""\x82""\xAD""\x82""\xCD""Wii\x96""{\x91""\xCC""\x82""\xCC""\x8E""\xE6""\x88""\xB5""\x90""\xE0""\x96""\xBE""\x8F""\x91""\x82""\xF0""\x82""\xA8""\x93""\xC7""\x82""\xDD""\x82""\xAD""\x82""\xBE""\x82""\xB3""\x82""\xA2""\x81""B", // Japanese
    "The disc could not be read.\nRefer to the Wii Operations Manual \nfor details. ", // English
    "Diese Disc kann nicht gelesen werden.\nBitte lies die Wii-Bedienungsanleitung,\num weitere Informationen zu erhalten.", // German
    "Impossible de lire le disque.\nVeuillez vous r\xE9""f\xE9""rer au mode d'emploi\nWii pour plus de d\xE9""tails.", // French
    "No se puede leer el disco.\nConsulta el manual de instrucciones de\nla consola Wii para obtener m\xE1""s informaci\xF3""n.", // Spanish
    "Impossibile leggere il disco.\nPer maggiori informazioni, consulta il\nmanuale di istruzioni della console Wii.", // Italian
    "De disk kan niet worden gelezen. Lees\nde Wii-handleiding voor meer\ninformatie.", // Dutch
};

// The drive's motor stopped.
const char* const TRCMessages_WII::ms_szDvdMotorOff[LANGUAGE_COUNT] = {
    "\x83""Q\x81""[\x83""\x80""\x82""\xF0""\x91""\xB1""\x82""\xAF""\x82""\xE9""\x8F""\xEA""\x8D""\x87""\x82""\xCD""\x83""R\x83""\x93""\x83""g\x83""\x8D""\x81""[\x83""\x89""\x82""\xCC""\n\x83""{\x83""^\x83""\x93""\x82""\xF0""\x89""\x9F""\x82""\xB5""\x82""\xC4""\x82""\xAD""\x82""\xBE""\x82""\xB3""\x82""\xA2""\x81""B", // Japanese
    "Press any button on the Wii Remote\nto continue.", // English
    "Bet\xE4""tige einen beliebigen Knopf der\nWii-Fernbedienung, um fortzufahren.", // German
    "Appuyez sur n'importe quel bouton\nsur la t\xE9""l\xE9""commande Wii pour continuer.", // French
    "Pulsa cualquier bot\xF3""n del\nmando de Wii para continuar.", // Spanish
    "Premi un pulsante sul\ntelecomando Wii per proseguire.", // Italian
    "Druk op ? om door te gaan", // Dutch
};

// Reading; "%s" takes the dots.
const char* const TRCMessages_WII::ms_szDvdReadingDisc[LANGUAGE_COUNT] = {
    "\x83""\x8D""\x81""[\x83""h\x82""\xB5""\x82""\xC4""\x82""\xA2""\x82""\xDC""\x82""\xB7""", // Japanese
    "Reading disc%s", // English
    "Lese Disc%s", // German
    "Lecture du disque%s", // French
    "Leyendo el disco%s", // Spanish
    "Lettura disco%s", // Italian
    "Disk lezen%s", // Dutch
};

// Each string has five characters, so the line keeps its character count while the gap moves: it
// stands before the dots, after one, after two, then after one again.
const char* const TRCMessages_WII::ms_szReadingDots[4] = {"  ...", " . ..", " .. .", " . .."};

const char* const TRCMessages_WII::PRODUCT_TITLE = "QK 2026";

// The rows use the console's own language numbers, so a known number comes back unchanged: 3 gives
// row 3, French, while 7 gives row 1, English. The result is always below LANGUAGE_COUNT and can
// index the tables without a further check.
u32 TRCMessages_WII::languageIndexOf(u32 consoleLanguage)
{
    switch (consoleLanguage)
    {
    case Language_Japanese:
    case Language_German:
    case Language_French:
    case Language_Spanish:
    case Language_Italian:
    case Language_Dutch:
        return consoleLanguage;
    // English itself, value 1, also arrives here.
    default:
        return Language_English;
    }
}

u32 TRCMessages_WII::getLanguageIndex() { return languageIndexOf(u32(sysconfig::language())); }

namespace
{
// Converts `bytes` to UTF-8; an unknown byte sequence becomes "?" and the
// conversion goes on after it.
std::string trcDiscToUtf8(const std::string& bytes, const char* encoding)
{
    // iconv_open reports failure as iconv_t(-1), not as null. The bytes then go back unconverted,
    // so plain ASCII texts still read right.
    iconv_t converter = iconv_open("UTF-8", encoding);
    if (converter == iconv_t(-1))
        return bytes;
    std::string out;
    char buffer[256];
    // iconv asks for a non-const pointer, though it only reads the input and moves the pointer
    // forward.
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    // iconv moves in and inLeft past what it has converted, so each round resumes where the last
    // one stopped.
    while (inLeft > 0)
    {
        char* dst = buffer;
        size_t dstLeft = sizeof(buffer);
        const size_t done = iconv(converter, &in, &inLeft, &dst, &dstLeft);
        // Appended before the error check, because iconv may have written good characters before
        // it stopped at a bad one.
        out.append(buffer, size_t(dst - buffer));
        // E2BIG only says that the 256-byte buffer is full, and the next round goes on with it
        // emptied. Other errors leave the input pointer at the bad byte, so without the skip below
        // the loop would never end.
        if (done == size_t(-1) && errno != E2BIG)
        {
            // An invalid or cut sequence: one byte is skipped and shown as "?".
            out += '?';
            ++in;
            --inLeft;
        }
    }
    iconv_close(converter);
    return out;
}
} // namespace

// The argument is put in before the conversion, so it must be in the table's encoding too; the
// ASCII title and dots fit both encodings. This is plain text replacement and not printf, so just
// the first "%s" is filled and other percent signs stay.
String8 TRCMessages_WII::format(const char* text, const char* argument, u32 languageIndex)
{
    // A null text gives an empty string.
    if (!text)
        return String8();
    std::string filled(text);
    const size_t marker = filled.find("%s");
    // "Reading disc%s" with the first dots becomes "Reading disc  ...". The Japanese reading text
    // has no marker, so it is shown without dots.
    if (marker != std::string::npos && argument)
        filled.replace(marker, 2, argument);
    // Row 0 alone is Shift-JIS; any other index is read as Latin-1.
    const char* encoding = languageIndex == Language_Japanese ? "SHIFT_JIS" : "ISO-8859-1";
    return String8(trcDiscToUtf8(filled, encoding).c_str());
}

} // namespace QAN

/*
 * Supplies the fallback behaviour of a host that offers no window, dialog or calendar, which
 * platform classes override, together with the language helpers and listener list they share.
 * Constructing an adapter also switches zlib's allocation functions, so it has to happen before
 * opening streams that should use them.
 */
#include "core/AdaptersInterfaces/SystemAdapter.h"

#include "core/file/PersistentFileMemory.h"

#include "core/memory/ZlibAlloc.h"

namespace QAN
{

String8 SystemAdapter::m_szModuleName;

namespace
{
// Indexed by the numeric language value, so the names must keep the enumeration's order.
const char* const s_languageNames[QAN_LANGUAGE_UNKNOWN] = {
    "ENGLISH", "FRENCH", "JAPANESE", "GERMAN", "SPANISH", "ITALIAN", "KOREAN", "TRADITIONALCHINESE", "PORTUGUESE",
    "SIMPLIFIEDCHINESE", "POLISH", "RUSSIAN", "DUTCH", "DANISH", "NORWEGIAN", "SWEDISH", "FINNISH",
};
} // namespace

SystemAdapter::SystemAdapter()
{
    // zlib streams opened from now on allocate in the engine's temporary category.
    zqan_set_alloc_functions(&zqan_temporary_alloc, &zqan_temporary_free);
}

SystemAdapter::~SystemAdapter() { m_pSystemListeners.clear(); }

bool SystemAdapter::openGraphics(int, int, int, int, int, bool, bool, const char*, bool, const char*, bool)
{
    return false;
}

void SystemAdapter::update(int) {}

bool SystemAdapter::getWindowSize(int&, int&) { return false; }

QAN_LANGUAGE SystemAdapter::getSystemLanguage(const QAN_LANGUAGE*, u32, QAN_LANGUAGE) { return QAN_LANGUAGE_ENGLISH; }

void SystemAdapter::getTime(Time& out) { out = Time(); }

const char* SystemAdapter::getTemporaryStoragePath() const
{
    // The returned pointer refers to this member, so it lasts beyond the call but not past the
    // next call, which assigns the member again.
    m_temporaryStoragePath = PersistentFileMemory::getPrivateFolder();
    return m_temporaryStoragePath.cStr();
}

int SystemAdapter::messageBox(const char*, const char*, u32, int, int) { return 2; }

bool SystemAdapter::isParentalCodeValid(const char*) { return false; }

QAN_LANGUAGE SystemAdapter::filterSupportedLanguages(QAN_LANGUAGE language, const QAN_LANGUAGE* supported, u32 count,
                                                     QAN_LANGUAGE fallback)
{
    if (!supported)
        return language;
    // A non-null list with count 0 gives the fallback, which is itself not checked against the
    // list.
    for (u32 i = 0; i < count; ++i)
    {
        if (supported[i] == language)
            return language;
    }
    return fallback;
}

void SystemAdapter::getLanguageToStr(int language, String8& out)
{
    // The range test guards the table: 0 gives QAN_LANGUAGE_ENGLISH, -1 gives
    // QAN_LANGUAGE_UNKNOWN.
    const char* name = (language >= 0 && language < QAN_LANGUAGE_UNKNOWN) ? s_languageNames[language] : "UNKNOWN";
    out.setTextFormat("QAN_LANGUAGE_%s", name);
}

void SystemAdapter::addEventsListener(SystemAdapter_Listener* listener)
{
    if (m_pSystemListeners.find(listener) < 0)
        m_pSystemListeners.push_back(listener);
}

} // namespace QAN

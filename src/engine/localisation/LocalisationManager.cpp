/*
 * Settles the language of the game's text once, looks texts up in it and fills named markers
 * inside them. load reads the whole table file and passes it to loadFromMemory, which parses it
 * into m_template and then has chooseLanguage weigh the requested language, the default and the
 * languages the table offers for the region. getText looks texts up under the resulting
 * m_currentLanguage, so init or load comes before it.
 */
#include "engine/localisation/LocalisationManager.h"

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "engine/file/FileManager.h"
#include "engine/scene/AliasManager.h"

#include <cstring>

namespace QAN
{

namespace
{
bool locReadWholeFile(const Path& path, u8*& buffer, u32& size)
{
    // Both outputs get defined values even when there is no file manager. The caller frees the
    // buffer.
    buffer = nullptr;
    size = 0;
    FileManager* files = FileManager::getptr();
    return files && files->readWholeFile(path, buffer, size);
}
} // namespace

void LocalisationManager::init(QAN_LANGUAGE language, int dropOthers)
{
    load(language);
    m_dropOthers = dropOthers ? 1 : 0;
    // Must follow load, which sets the language that is kept here.
    if (m_dropOthers)
        m_template.clearMapExceptLanguage(m_currentLanguage);
    m_initialised = 1;
}

QAN_LANGUAGE LocalisationManager::getDefaultLanguage()
{
    const Path path(DefaultLanguageFile);
    FileManager* files = FileManager::getptr();
    if (!files || !files->fileExists(path))
        return QAN_LANGUAGE_ENGLISH;
    u8* buffer = nullptr;
    u32 size = 0;
    QAN_LANGUAGE result = QAN_LANGUAGE_ENGLISH;
    if (locReadWholeFile(path, buffer, size))
    {
        ArchiveMemory archive(buffer, size);
        u32 value = 0;
        archive.serialize(value);
        // A number past the known languages would index the region tables.
        if (!archive.hasError() && value < QAN_LANGUAGE_UNKNOWN)
            result = static_cast<QAN_LANGUAGE>(value);
    }
    Memory::free(buffer);
    return result;
}

void LocalisationManager::load(QAN_LANGUAGE language)
{
    // Once only, even when no table was found: the language is fixed for the
    // program's life.
    if (m_loaded || !m_localisationFile.isEmpty())
        return;
    if (const AliasManager* aliases = AliasManager::getptr())
        m_localisationFile = aliases->getPath(String8("localisation"));
    const QAN_LANGUAGE defaultLanguage = getDefaultLanguage();
    SystemAdapter* system = SystemAdapter::getptr();
    const u32 region = system ? u32(system->getSystemRegion()) : 0;

    u8* buffer = nullptr;
    u32 size = 0;
    const bool read = !m_localisationFile.isEmpty() && locReadWholeFile(m_localisationFile, buffer, size);
    // loadFromMemory chooses a language even when the table is damaged, so only a failed read
    // needs the second call, which chooses one without a table.
    if (read && loadFromMemory(buffer, size, language, defaultLanguage, region))
        QAN_LOG_VERBOSE("LocalisationManager: %u languages from '%s'", u32(m_template.m_mapDataTextByLanguages.size()),
                        m_localisationFile.toString8().cStr());
    else if (!read)
        loadFromMemory(nullptr, 0, language, defaultLanguage, region);
    Memory::free(buffer);
}

bool LocalisationManager::loadFromMemory(const u8* data, u32 size, QAN_LANGUAGE requested,
                                         QAN_LANGUAGE defaultLanguage, u32 region)
{
    // Set before parsing, so a damaged or absent table also counts as loaded and load will not try
    // again.
    m_loaded = 1;
    m_template.clear();
    bool ok = true;
    if (data && size)
    {
        ArchiveMemory archive(data, size);
        m_template.serialize(archive);
        if (archive.hasError())
        {
            QAN_LOG_ERROR("LocalisationManager: localisation table is damaged; no text is known");
            // Drops whatever was read before the error, so the language is not chosen from a
            // partial table.
            m_template.clear();
            ok = false;
        }
    }
    if (defaultLanguage < 0 || defaultLanguage >= QAN_LANGUAGE_UNKNOWN)
        defaultLanguage = QAN_LANGUAGE_ENGLISH;
    chooseLanguage(requested, defaultLanguage, region);
    return ok;
}

void LocalisationManager::chooseLanguage(QAN_LANGUAGE requested, QAN_LANGUAGE defaultLanguage, u32 region)
{
    // Region 0 admits every region bit, and region 3 gives 1 << 3 = 8. From 32 up the shift would
    // be undefined, so the mask is 0.
    const u32 mask = region == 0 ? 0xFFFFFFFFu : (region < 32 ? 1u << region : 0u);
    QAN_LANGUAGE candidates[QAN_LANGUAGE_COUNT];
    const u32 count = m_template.getCandidates(mask, candidates);
    // An unknown request leaves the choice to the system's language; a known one is checked
    // against the same candidates.
    if (requested == QAN_LANGUAGE_UNKNOWN)
    {
        SystemAdapter* system = SystemAdapter::getptr();
        m_currentLanguage = system ? system->getSystemLanguage(candidates, count, defaultLanguage) : defaultLanguage;
    }
    else
    {
        m_currentLanguage = SystemAdapter::filterSupportedLanguages(requested, candidates, count, defaultLanguage);
    }
    QAN_LOG_VERBOSE("LocalisationManager: language %d chosen", int(m_currentLanguage));
}

String8 LocalisationManager::getText(const LocalisationId& id, s32* found) const
{
    return m_template.getText(id, m_currentLanguage, found);
}

// Replaces each marker carrying this name and leaves other names in place for later calls. With
// name "n" and value "12", "Got [var:n]!" has start 4 and end 10, and becomes "Got 12!".
void LocalisationManager::insertTextValue(String8& text, const String8& name, const String8& value)
{
    static constexpr char Open[] = "[var:";
    static constexpr u32 OpenLen = sizeof(Open) - 1;
    u32 pos = 0;
    for (;;)
    {
        // Fetched anew on each pass, because the assignment to text below can change its storage
        // and length.
        const char* base = text.cStr();
        const u32 length = text.getLen();
        if (pos > length)
            return;
        const char* open = std::strstr(base + pos, Open);
        if (!open)
            return;
        const u32 start = u32(open - base);
        const char* close = std::strchr(open, ']');
        // With no ']' after this marker, no later one can be closed either, so the search ends.
        if (!close)
            return;
        const u32 end = u32(close - base); // index of ']'
        // The opening holds no ']', so end is at least start + OpenLen and the unsigned difference
        // cannot wrap.
        const u32 nameLen = end - (start + OpenLen);
        const bool same = nameLen == name.getLen() && std::memcmp(base + start + OpenLen, name.cStr(), nameLen) == 0;
        if (!same)
        {
            pos = end + 1;
            continue;
        }
        // start, end and length are offsets into the old text, so text is replaced only after its
        // tail has been copied.
        String8 result = text.substr(0, start);
        result += value;
        result += text.substr(end + 1, length - end - 1);
        text = result;
        // Continues behind the inserted value. A value containing its own marker would otherwise
        // be expanded without end.
        pos = start + value.getLen();
    }
}

void LocalisationManager::insertTextValue(String8& text, const String8& name, s32 value)
{
    String8 number;
    number.i32toa(value);
    insertTextValue(text, name, number);
}

} // namespace QAN

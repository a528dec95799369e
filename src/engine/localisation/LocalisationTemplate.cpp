/*
 * Holds a localisation table and moves it to or from an archive: a block of lines per language,
 * then the audio entries, the audio paths and one region word per language. Both directions live
 * in serialize, so its two halves must keep the same field order. After a read, getCandidates
 * combines the language keys with the region words, and getText looks lines up.
 * clearMapExceptLanguage empties blocks but leaves their keys, so getCandidates gives the same
 * answer before and after it.
 */
#include "engine/localisation/LocalisationTemplate.h"

#include "core/archive/ArchiveMemory.h"

#include <cstdio>

namespace QAN
{

namespace
{
// Smallest encodings, used to refuse counts the data cannot hold.
constexpr u32 kLocBlockMinBytes = 8;  // language, line count
constexpr u32 kLocLineMinBytes = 8;   // id, text length
constexpr u32 kLocAudioMinBytes = 16; // id, path id, name length, volume
constexpr u32 kLocPathMinBytes = 12;  // directory length, base name length, hash
} // namespace

// Starting with all bits set means a table that ends before its flags leaves its languages open to
// any non-zero region mask.
Localisation_Template::Localisation_Template()
{
    for (u32& flags : m_supportedLanguage)
        flags = AllRegions;
}

// The flags go back to all regions too; otherwise a table without flags, read next, would inherit
// those of the previous one.
void Localisation_Template::clear()
{
    m_mapDataTextByLanguages.clear();
    m_mapDataAudio.clear();
    m_vecPathAudio.clear();
    for (u32& flags : m_supportedLanguage)
        flags = AllRegions;
}

// The flags at the end may be cut short when reading: with 10 bytes left after the paths, two
// words are read, the last 2 bytes stay unread and the later languages keep the flags they had.
void Localisation_Template::serialize(ArchiveMemory& archive)
{
    if (!archive.isReading())
    {
        // Counts are copied into u32 locals because the table stores them as 4-byte words,
        // whatever the width of size_t.
        u32 languageCount = static_cast<u32>(m_mapDataTextByLanguages.size());
        archive.serialize(languageCount);
        for (auto& [language, lines] : m_mapDataTextByLanguages)
        {
            u32 number = static_cast<u32>(language);
            u32 lineCount = static_cast<u32>(lines.size());
            archive.serialize(number);
            archive.serialize(lineCount);
            for (auto& [id, line] : lines)
            {
                u32 idValue = id.value;
                archive.serialize(idValue);
                line.m_text.serialize(archive);
            }
        }
        u32 audioCount = static_cast<u32>(m_mapDataAudio.size());
        archive.serialize(audioCount);
        for (auto& [id, audio] : m_mapDataAudio)
        {
            u32 idValue = id.value;
            archive.serialize(idValue);
            archive.serialize(audio.m_pathID);
            audio.m_basename.serialize(archive);
            archive.serialize(audio.m_volume);
        }
        u32 pathCount = static_cast<u32>(m_vecPathAudio.size());
        archive.serialize(pathCount);
        for (Path& path : m_vecPathAudio)
            path.serialize(archive);
        for (u32& flags : m_supportedLanguage)
            archive.serialize(flags);
        return;
    }

    u32 languageCount = 0;
    // The minimum size bounds the count: 100 remaining bytes can hold at most 12 blocks of 8
    // bytes.
    if (!archive.serializeCount(languageCount, kLocBlockMinBytes))
        return;
    for (u32 b = 0; b < languageCount && !archive.hasError(); ++b)
    {
        u32 language = 0;
        u32 lineCount = 0;
        archive.serialize(language);
        if (!archive.serializeCount(lineCount, kLocLineMinBytes))
            return;
        // A language the model has no slot for is read past, never kept: the
        // region flags and candidate lists have one entry per known language.
        const bool keep = language < QAN_LANGUAGE_COUNT;
        // Lines of an unknown language must still be parsed to bring the archive to the next
        // block; this scratch map only gives the reference below something to bind to.
        MapLineIdDataClass skipped;
        MapLineIdDataClass& lines = keep ? m_mapDataTextByLanguages[static_cast<s32>(language)] : skipped;
        // When a language appears twice, the later block replaces the earlier one instead of
        // merging with it.
        lines.clear();
        for (u32 i = 0; i < lineCount && !archive.hasError(); ++i)
        {
            LocalisationId id;
            LocText line;
            archive.serialize(id.value);
            line.m_text.serialize(archive);
            // The error is tested after both fields are read, so a half-read line is never stored.
            // A repeated id keeps its last text.
            if (!archive.hasError() && keep)
                lines[id] = line;
        }
    }

    u32 audioCount = 0;
    if (!archive.serializeCount(audioCount, kLocAudioMinBytes))
        return;
    for (u32 i = 0; i < audioCount && !archive.hasError(); ++i)
    {
        LocalisationId id;
        LocAudio audio;
        archive.serialize(id.value);
        archive.serialize(audio.m_pathID);
        audio.m_basename.serialize(archive);
        archive.serialize(audio.m_volume);
        if (!archive.hasError())
            m_mapDataAudio[id] = audio;
    }

    u32 pathCount = 0;
    if (!archive.serializeCount(pathCount, kLocPathMinBytes))
        return;
    m_vecPathAudio.clear();
    // The count has already passed the check against the remaining bytes, which bounds this
    // allocation.
    m_vecPathAudio.reserve(pathCount);
    for (u32 i = 0; i < pathCount && !archive.hasError(); ++i)
    {
        // Each path is read in place, so after an error the last element may be incomplete.
        m_vecPathAudio.emplace_back();
        m_vecPathAudio.back().serialize(archive);
    }

    // Flags only while a whole word remains: a trailing partial word is
    // ignored rather than read past the end.
    for (u32 i = 0; i < QAN_LANGUAGE_COUNT && !archive.hasError() && archive.getBytesLeft() >= 4; ++i)
        archive.serialize(m_supportedLanguage[i]);
}

String8 Localisation_Template::getText(const LocalisationId& id, QAN_LANGUAGE language, s32* found) const
{
    // The longest marker, "<MISSING:-2147483648>", takes 21 characters and a terminator, so it
    // fits.
    char marker[64];
    auto block = m_mapDataTextByLanguages.find(static_cast<s32>(language));
    if (block != m_mapDataTextByLanguages.end())
    {
        auto line = block->second.find(id);
        if (line != block->second.end())
        {
            // An empty text counts as not found, but gets its own marker to tell it from an id the
            // table lacks.
            if (line->second.m_text.getLen() != 0)
            {
                if (found)
                    *found = 1;
                return line->second.m_text;
            }
            if (found)
                *found = 0;
            std::snprintf(marker, sizeof(marker), "<EMPTY:%d>", static_cast<s32>(id.value));
            return String8(marker);
        }
    }
    if (found)
        *found = 0;
    // This covers both an absent language and an absent id. The signed cast makes id 0xFFFFFFFF
    // show as "<MISSING:-1>".
    std::snprintf(marker, sizeof(marker), "<MISSING:%d>", static_cast<s32>(id.value));
    return String8(marker);
}

void Localisation_Template::clearMapExceptLanguage(QAN_LANGUAGE language)
{
    for (auto& [number, lines] : m_mapDataTextByLanguages)
        if (number != static_cast<s32>(language))
            lines.clear();
}

u32 Localisation_Template::getCandidates(u32 regionMask, QAN_LANGUAGE* out) const
{
    u32 count = 0;
    for (const auto& entry : m_mapDataTextByLanguages)
    {
        const s32 number = entry.first;
        // The number indexes m_supportedLanguage, so keys outside the array are passed over. The
        // count test keeps writes within QAN_LANGUAGE_COUNT entries, the room that `out` must
        // have.
        if (number < 0 || number >= QAN_LANGUAGE_COUNT || count >= QAN_LANGUAGE_COUNT)
            continue;
        // One shared bit is enough: flags 6 match mask 2 but not mask 1, and mask 0 matches
        // nothing.
        if ((m_supportedLanguage[number] & regionMask) != 0)
            out[count++] = static_cast<QAN_LANGUAGE>(number);
    }
    return count;
}

} // namespace QAN

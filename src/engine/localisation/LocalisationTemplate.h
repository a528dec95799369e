#pragma once

#include "core/AdaptersInterfaces/QAN_LANGUAGE.h"
#include "core/Types.h"
#include "core/file/Path.h"
#include "core/strings/LocalisationId.h"
#include "core/strings/String8.h"

#include <map>
#include <vector>

namespace QAN
{

class ArchiveMemory;

struct LocText
{
    String8 m_text;
};

struct LocAudio
{
    u32 m_pathID = 0;
    String8 m_basename;
    f32 m_volume = 0.0f;
};

// The localisation table in memory: the lines of each language, the audio
// entries, and the console regions each language is offered in.
class Localisation_Template
{
public:
    using MapLineIdDataClass = std::map<LocalisationId, LocText>;

    // All regions: what a table says when it stops before its flags.
    static constexpr u32 AllRegions = 0xFFFFFFFFu;

    Localisation_Template();

    // Reads or writes the table (big-endian, no header). The reader checks
    // every count and length against the bytes left before allocating, skips
    // blocks of languages the model has no slot for, and reads the region
    // flags only while whole words remain. A damaged table leaves the
    // archive in error; the caller then discards it.
    void serialize(ArchiveMemory& archive);

    // The line, or "<MISSING:%d>" / "<EMPTY:%d>" with the id as a signed
    // number so that nothing shown is ever blank. `found` may be null.
    String8 getText(const LocalisationId& id, QAN_LANGUAGE language, s32* found) const;

    // Drops the lines of every other language; the language keys stay.
    void clearMapExceptLanguage(QAN_LANGUAGE language);
    void clear();

    // Languages that have lines and are offered in a region of `regionMask`,
    // ascending. Answers how many were written (at most QAN_LANGUAGE_COUNT).
    u32 getCandidates(u32 regionMask, QAN_LANGUAGE* out) const;

    std::map<s32, MapLineIdDataClass> m_mapDataTextByLanguages;
    std::map<LocalisationId, LocAudio> m_mapDataAudio;
    std::vector<Path> m_vecPathAudio;
    u32 m_supportedLanguage[QAN_LANGUAGE_COUNT];
};

} // namespace QAN

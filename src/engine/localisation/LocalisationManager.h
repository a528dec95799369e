#pragma once

#include "core/AdaptersInterfaces/QAN_LANGUAGE.h"
#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/file/Path.h"
#include "engine/localisation/LocalisationTemplate.h"

namespace QAN
{

// Localised text. The table is loaded once at start-up, the language is
// chosen among those the table offers in the console's region, and only that
// language's lines are kept.
class LocalisationManager : public TemplateSingleton<LocalisationManager>
{
public:
    static constexpr const char* DefaultLanguageFile = "EngineData\\localisation\\default.lng";

    LocalisationManager() = default;
    ~LocalisationManager() override = default;

    // load, then (dropOthers non-zero) keeps only the chosen language's lines.
    void init(QAN_LANGUAGE language, int dropOthers);
    // Loads the table named by the "localisation" alias and chooses the
    // language; does nothing once a table has been loaded.
    void load(QAN_LANGUAGE language);
    // The parse and choice of load on bytes already in memory; counts as the
    // one load. A damaged
    // table leaves the manager with no lines. Answers whether it parsed.
    bool loadFromMemory(const u8* data, u32 size, QAN_LANGUAGE requested, QAN_LANGUAGE defaultLanguage,
                        u32 region);
    // The default-language file's language; English when it is absent,
    // unreadable or holds a number outside 0..16.
    static QAN_LANGUAGE getDefaultLanguage();

    String8 getText(const LocalisationId& id, s32* found) const;
    QAN_LANGUAGE getCurrentLanguage() const { return m_currentLanguage; }
    bool othersDropped() const { return m_dropOthers != 0; }
    bool isInitialised() const { return m_initialised != 0; }
    const Localisation_Template& getTemplate() const { return m_template; }

    // Fills every "[var:name]" marker of that exact (case-sensitive) name.
    // Searching resumes after each inserted value, so a value holding its own
    // marker cannot loop. A marker without "]" ends the search.
    static void insertTextValue(String8& text, const String8& name, const String8& value);
    static void insertTextValue(String8& text, const String8& name, s32 value);

private:
    void chooseLanguage(QAN_LANGUAGE requested, QAN_LANGUAGE defaultLanguage, u32 region);

    QAN_LANGUAGE m_currentLanguage = QAN_LANGUAGE_UNKNOWN;
    Localisation_Template m_template;
    Path m_localisationFile;
    int m_loaded = 0;
    int m_dropOthers = 0;
    int m_initialised = 0;
};

} // namespace QAN

#pragma once

#include "core/AdaptersInterfaces/QAN_LANGUAGE.h"
#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

// Localised text. The language is chosen once at start-up; the text tables
// are read by the localisation reader.
class LocalisationManager : public TemplateSingleton<LocalisationManager>
{
public:
    LocalisationManager() = default;
    ~LocalisationManager() override = default;

    // A language outside 0..16 becomes QAN_LANGUAGE_UNKNOWN.
    void init(QAN_LANGUAGE language, int dropOthers);
    QAN_LANGUAGE getCurrentLanguage() const { return m_language; }
    bool othersDropped() const { return m_dropOthers != 0; }
    bool isInitialised() const { return m_initialised != 0; }

private:
    QAN_LANGUAGE m_language = QAN_LANGUAGE_UNKNOWN;
    int m_dropOthers = 0;
    int m_initialised = 0;
};

} // namespace QAN

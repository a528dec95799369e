// The cooked text style and its per-language font set (nested in
// FontTextArea; their own source keeps the area's layout code apart from
// the reading and loading of styles).

#include "engine/display/FontTextArea.h"

#include "core/serializer/CSerializerObject.h"
#include "engine/display/FontTemplate.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/singleton/Singletons.h"

#include <cstdio>

namespace QAN
{

// Reads and writes the look of a text area, and picks and holds the font that goes with it.
// Serialization fills the font paths and the style values, with enumerators passing through a
// range check on reading. Loading then turns the paths and the current language into one requested
// font template, and unloading releases that request. Loading has to come after the paths are
// read, and each successful load needs one unload.
QAN_IMPLEMENT_SERIALIZE(FontTextArea::FontSet)
QAN_IMPLEMENT_SERIALIZE(FontTextArea::Style)

const Path& FontTextArea::FontSet::getFontPath(QAN_LANGUAGE language) const
{
    const Path* own = nullptr;
    switch (language)
    {
    case QAN_LANGUAGE_JAPANESE: own = &m_japanese; break;
    case QAN_LANGUAGE_KOREAN: own = &m_korean; break;
    case QAN_LANGUAGE_TRADITIONALCHINESE: own = &m_tradChinese; break;
    case QAN_LANGUAGE_SIMPLIFIEDCHINESE: own = &m_simpleChinese; break;
    case QAN_LANGUAGE_RUSSIAN: own = &m_russian; break;
    default: break;
    }
    // An empty path counts as no font of its own. The returned reference points into this set, so
    // it must not outlive it.
    return own && !own->isEmpty() ? *own : m_default;
}

void FontTextArea::FontSet::SerializeImpl(CSerializerObject* serializer, u32)
{
    QAN_SERIALIZE_MEMBER(m_default);
    QAN_SERIALIZE_MEMBER(m_japanese);
    QAN_SERIALIZE_MEMBER(m_korean);
    QAN_SERIALIZE_MEMBER(m_tradChinese);
    QAN_SERIALIZE_MEMBER(m_simpleChinese);
    QAN_SERIALIZE_MEMBER(m_russian);
}

void FontTextArea::serializeS32InRange(CSerializerObject* serializer, s32& value, s32 lowest, s32 highest,
                                       const char* what)
{
    serializer->Serialize(nullptr, value);
    // Only a value that was read without error is checked; writing passes it through unchecked.
    if (!serializer->isReading() || serializer->hasError())
        return;
    // Both bounds are accepted. An anchor may be -1 to 8, so a 9 is rejected and becomes 0,
    // AREA_ANCHOR_TOP_LEFT. Zero lies inside every range used for a style.
    if (value < lowest || value > highest)
    {
        char reason[96];
        std::snprintf(reason, sizeof reason, "text data refused: %s %d is outside %d..%d", what, value, lowest,
                      highest);
        serializer->rejectValue(reason);
        value = 0;
    }
}

void FontTextArea::Style::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_TemplateOnly))
        QAN_SERIALIZE_MEMBER(m_fontPath);
    // Runs whether or not the condition was met, so the members below are serialized in both
    // cases.
    serializer->closeCondition();
    QAN_SERIALIZE_OBJECT(m_fontSet);
    QAN_SERIALIZE_MEMBER(m_fontSize);
    QAN_SERIALIZE_MEMBER(m_fontSizeMin);
    QAN_SERIALIZE_MEMBER(m_color);
    QAN_SERIALIZE_MEMBER(m_progressiveColor);
    FontTextArea::serializeEnumInRange(serializer, m_BlendMode, 0, s32(GFX_BLEND_NUMBER) - 1, "blend mode");
    QAN_SERIALIZE_MEMBER(m_shadowOffset);
    QAN_SERIALIZE_MEMBER(m_shadowColor);
    QAN_SERIALIZE_MEMBER(m_lineSpacing);
    QAN_SERIALIZE_MEMBER(m_paragraphSpacing);
    FontTextArea::serializeEnumInRange(serializer, m_anchor, s32(AREA_ANCHOR_NONE), s32(AREA_ANCHOR_BOTTOM_RIGHT), "anchor");
    FontTextArea::serializeEnumInRange(serializer, m_hAlignment, s32(FONT_ALIGN_NONE), s32(FONT_ALIGN_JUSTIFY),
                         "horizontal alignment");
    FontTextArea::serializeEnumInRange(serializer, m_vAlignment, s32(FONT_ALIGN_NONE), s32(FONT_ALIGN_JUSTIFY),
                         "vertical alignment");
    QAN_SERIALIZE_MEMBER(m_useGradient);
    QAN_SERIALIZE_MEMBER(m_gradientSize);
    QAN_SERIALIZE_MEMBER(m_gradientColor);
}

void FontTextArea::Style::onLoaded(ResourceContainer*)
{
    const LocalisationManager* localisation = Singletons::get()->m_LocalisationManager;
    const QAN_LANGUAGE language =
            localisation ? localisation->getCurrentLanguage() : LocalisationManager::getDefaultLanguage();
    Path path = m_fontSet.getFontPath(language);
    // Last fallback: for Korean with both m_korean and m_default empty, the single path is used.
    if (path.isEmpty())
        path = m_fontPath;
    TemplateDatabase* database = TemplateDatabase::getptr();
    if (path.isEmpty() || !database)
        return;
    m_fontTemplate = database->requestTemplate<FontTemplate>(path, ObjectRef());
    // Kept because the current language may differ by unload time, and choosing the path again
    // could then name another font. A null result leaves it empty.
    m_loadedPath = m_fontTemplate ? path : Path();
}

void FontTextArea::Style::onUnLoaded(ResourceContainer*)
{
    if (!m_fontTemplate)
        return;
    if (TemplateDatabase* database = TemplateDatabase::getptr())
        database->releaseTemplate(m_loadedPath, ObjectRef());
    // Cleared even without a database, so a repeated unload stops at the null check and releases
    // nothing twice.
    m_fontTemplate = nullptr;
    m_loadedPath = Path();
}

} // namespace QAN

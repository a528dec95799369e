// Fuzz entry point of the font readers: the first byte picks the class (even:
// a font template, odd: a font-effect preset list), the rest is a whole
// cooked file read in both forms. Whatever the bytes, the readers stay inside
// them and either give a template that the text code can use as it is (a
// positive line height and page size, every glyph on a page it has, every
// preset of a known kind), or nothing; a usable font then measures a text.
//
// Seeds in corpus/font_templates are fontcook's output with the class byte
// in front (0 font, 1 presets), from the fixture font of
// default data's preset list (tools/defaultdata/fonteffectpreset.txt):
//   fontcook font [--lip] fixture.txt out      fontcook effects [--lip] fonteffectpreset.txt out

#include "core/Log.h"
#include "core/strings/String8.h"
#include "engine/display/FontEffectList_Template.h"
#include "engine/display/FontTemplate.h"
#include "engine/resources/TemplateDatabase.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void checkFont(QAN::FontTemplate& font, size_t size)
{
    if (font.m_common.m_lineHeight <= 0 || font.m_common.m_scaleW <= 0 || font.m_common.m_scaleH <= 0)
        abort();
    if ((uint64_t(font.m_pages.size()) + font.m_chars.size()) * 4 > size)
        abort();
    for (const QAN::FontTemplate::Char& c : font.m_chars)
        if (c.m_page < 0 || uint32_t(c.m_page) >= font.m_pages.size())
            abort();
    font.buildCharsDesc();
    (void)font.getTextWidth(QAN::String8("Fuzz \xC3\xA9 0123 \xFF?"), '0', '0', '9');
}

void checkEffects(const QAN::FontEffectList_Template& list, size_t size)
{
    if (uint64_t(list.m_effects.size()) * 80 > size)
        abort();
    for (const QAN::FontEffect_Template& e : list.m_effects)
        if (uint32_t(e.m_type) >= QAN::FontEffect_Template::EffectType_Count)
            abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    QAN::LogSilencer silence;
    using QAN::TemplateDatabase;
    const bool font = (data[0] & 1) == 0;
    const TemplateDatabase::ClassInfo& info = font ? TemplateDatabase::classInfoOf<QAN::FontTemplate>()
                                                   : TemplateDatabase::classInfoOf<QAN::FontEffectList_Template>();
    const uint8_t* file = data + 1;
    const uint32_t fileSize = uint32_t(size - 1);
    for (bool inPlace : {false, true})
    {
        QAN::TemplateObj* t = inPlace ? TemplateDatabase::readTemplateLoadInPlace(file, fileSize, info)
                                      : TemplateDatabase::readTemplateBinary(file, fileSize, info);
        if (!t)
            continue;
        if (!t->hasError())
        {
            if (font)
                checkFont(*static_cast<QAN::FontTemplate*>(t), fileSize);
            else
                checkEffects(*static_cast<QAN::FontEffectList_Template*>(t), fileSize);
        }
        TemplateDatabase::destroyTemplate(t);
    }
    return 0;
}

// Fuzz entry point of the cooked template readers: the input is a whole
// template file, read as a placed-object template in both cooked forms.
// Whatever the bytes, the readers stay inside them and either give a
// template whose fields hold what was read, or nothing.
//
// Seeds in corpus/template_reader are written by the data cooking tool from
// tools/datacook/samples/pickable.tpl.txt:
//   datacook template pickable.tpl.txt pickable.bin
//   datacook template --lip pickable.tpl.txt pickable.lip

#include "engine/TemplateManager/TemplatePickable.h"
#include "engine/resources/TemplateDatabase.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    using QAN::TemplateDatabase;
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<QAN::TemplatePickable>();
    for (bool inPlace : {false, true})
    {
        QAN::TemplateObj* t = inPlace ? TemplateDatabase::readTemplateLoadInPlace(data, uint32_t(size), info)
                                      : TemplateDatabase::readTemplateBinary(data, uint32_t(size), info);
        if (!t)
            continue;
        const auto* pickable = static_cast<const QAN::TemplatePickable*>(t);
        if (t->isLoadedInPlace() != inPlace)
            abort();
        // Every tag took at least its length word from the input.
        if (uint64_t(pickable->m_tags.size()) * 4 > size)
            abort();
        for (const QAN::String8& tag : pickable->m_tags)
            if (tag.getLen() > size)
                abort();
        TemplateDatabase::destroyTemplate(t);
    }
    return 0;
}

// Fuzz entry point of the input templates: the input is a whole template
// file, read as an action map and as an input configuration, in both cooked
// forms. Whatever the bytes, the readers stay inside them and either give a
// template whose containers fit in what was read, or nothing.
//
// Seeds in corpus/zinput_template are written by the data cooking tool from
// the default data's sources in tools/defaultdata:
//   datacook template zinput_menu.tpl.txt menu.bin
//   datacook template --lip zinput_menu.tpl.txt menu.lip
//   datacook template zinput.tpl.txt config.bin
//   datacook template --lip zinput.tpl.txt config.lip

#include "engine/resources/TemplateDatabase.h"
#include "engine/zinput/ZInputConfig_Template.h"
#include "engine/zinput/ZInputManager_Template.h"

#include <cstdint>
#include <cstdlib>

namespace
{

template <typename T>
const T* zinputFuzzRead(const uint8_t* data, size_t size, bool inPlace)
{
    using QAN::TemplateDatabase;
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<T>();
    QAN::TemplateObj* t = inPlace ? TemplateDatabase::readTemplateLoadInPlace(data, uint32_t(size), info)
                                  : TemplateDatabase::readTemplateBinary(data, uint32_t(size), info);
    if (t && t->isLoadedInPlace() != inPlace)
        abort();
    return static_cast<const T*>(t);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    for (bool inPlace : {false, true})
    {
        if (const QAN::ZInputManager_Template* map = zinputFuzzRead<QAN::ZInputManager_Template>(data, size, inPlace))
        {
            // Each action took at least its id, flag, scale and count words.
            if (uint64_t(map->m_actionMap.size()) * 16 > size)
                abort();
            for (const QAN::ZAction& action : map->m_actionMap)
                if (uint64_t(action.m_inputs.size()) * 24 > size)
                    abort();
            QAN::TemplateDatabase::destroyTemplate(const_cast<QAN::ZInputManager_Template*>(map));
        }
        if (const QAN::ZInputConfig_Template* config = zinputFuzzRead<QAN::ZInputConfig_Template>(data, size, inPlace))
        {
            if (uint64_t(config->m_inputConfigFiles.size()) * 4 > size)
                abort();
            QAN::TemplateDatabase::destroyTemplate(const_cast<QAN::ZInputConfig_Template*>(config));
        }
    }
    return 0;
}

// Fuzz entry point of cooked menu widget templates. The first byte picks the
// reader (modulo 2), the rest is its input:
//   0  a whole cooked actor template (its own first byte the form: bit 0
//      load in place, else binary) whose components may be the menu widget,
//      change-page button, checkbox, help bar and news ticker templates, with the UI and
//      tape case templates menu widgets carry;
//   1  the menu widget template's own record.
// Whatever the bytes, each read stays inside them and ends cleanly or in
// the serializer's sticky error; a template read whole has its context in
// range and makes its component.
//
// Seeds: button and checkbox are the menu demo's widget templates cooked by
//   datacook template tools/defaultdata/demo/menu/<name>.tpl.txt OUT
// behind a 0 byte (this reader) and a 0 byte (binary form); <name>_lip the
// same cooked with --lip behind 0 and 1 (load in place); <name>_cut the
// binary seed cut at three fifths of the file; menu_record (reader 1) the
// four bytes of a context of 2; news the song selection's ticker template
// (three common and two progression news) cooked the same way, news_count
// that seed with its common news count set to 0x7FFFFFFF.

#include "FuzzActorTemplate.h"
#include "FuzzSerializable.h"

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox.h"
#include "QK/gameplay/components/UI/QK_NewsFeedComponent.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_Help.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UIComponent_Template.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

QAN::ObjectFactory& menuTemplates()
{
    static QAN::ObjectFactory* s_factory = [] {
        auto* f = new QAN::ObjectFactory("ActorComponent_Template");
        f->RegisterObject<QAN::QK_UIWidgetGroupMenu_Template>();
        f->RegisterObject<QAN::QK_UIWidgetGroupMenu_ChangePage_Template>();
        f->RegisterObject<QAN::QK_UIWidgetGroupMenu_Checkbox_Template>();
        f->RegisterObject<QAN::QK_UIWidgetGroup_Help_Template>();
        f->RegisterObject<QAN::QK_NewsFeedComponent_Template>();
        f->RegisterObject<QAN::UIComponent_Template>();
        f->RegisterObject<QAN::TapeCase_Template>();
        return f;
    }();
    return *s_factory;
}

void checkMenuTemplates(const QAN::Actor_Template& t)
{
    for (const QAN::ActorComponent_Template* component : t.getComponents())
    {
        const auto* widget = component ? QAN::DynamicCast<QAN::QK_UIWidgetGroup_Template>(component) : nullptr;
        if (!widget)
            continue;
        if (widget->m_modeType < QAN::UIWIDGETGROUP_TYPE_NONE || widget->m_modeType > QAN::UIWIDGETGROUP_TYPE_GVX)
            abort();
        if (QAN::ActorComponent* made = widget->createComponent())
            QAN::deleteCategory(made);
        else
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size < 1 || size > QAN::ArchiveMemory::MaxSize)
        return 0;
    const uint8_t* rest = data + 1;
    const u32 n = static_cast<u32>(size - 1);
    if (data[0] % 2 == 0)
    {
        if (QAN::Actor_Template* t = QANFuzz::readActorTemplate(rest, n, menuTemplates()))
        {
            checkMenuTemplates(*t);
            QAN::TemplateDatabase::destroyTemplate(t);
        }
        return 0;
    }
    QAN::QK_UIWidgetGroupMenu_Template record;
    if (QANFuzz::readSerializableInto(record, rest, n) &&
        (record.m_modeType < QAN::UIWIDGETGROUP_TYPE_NONE || record.m_modeType > QAN::UIWIDGETGROUP_TYPE_GVX))
        abort();
    return 0;
}

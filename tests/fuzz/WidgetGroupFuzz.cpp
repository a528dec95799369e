// Fuzz entry point of widget group and button data: the first byte picks
// what the rest is read as (0 widget group, 1 menu widget, 2 change-page
// button, 3 element template, 4 widget group template, 5 pictogram lane, 6
// help bar, whose type must be 0 to 2, 7 buy button with its three
// destinations), in the instance form the actor's scene carries. Whatever the bytes, the read
// stays inside them and either ends in the serializer's sticky error or gives
// an object whose counts and enumerations are in range (a pictogram lane's
// placement finite); a read menu widget then builds its states and answers a
// press and a release without leaving its machine; a validated buy button
// follows its console destination, whatever was read.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_WIDGET_GROUP_FUZZ_SEED_WRITER against the libraries the
// fuzz_widget_group target links and run it with the corpus folder:
//   ./seedwriter tests/fuzz/corpus/widget_group

#include "QK/gameplay/components/UI/QK_UIWidgetElement.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Buy.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_Help.h"
#include "QK/gameplay/components/picto/QK_PictoTimeline.h"
#include "core/Log.h"
#include "engine/picking/Pickable.h"
#include "FuzzSerializable.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace QAN;

namespace
{

using QANFuzz::readInstance;

void checkGroup(const QK_UIWidgetGroup& group)
{
    if (group.m_elementsList.size() > QK_UIWidgetGroup::s_maxElements)
        abort();
    for (const QK_UIWidgetElementDesc& desc : group.m_elementsList)
        if (u32(desc.m_bindMode) > u32(Bind::PropInherit_Combine))
            abort();
}

void checkMenu(QK_UIWidgetGroupMenu& menu)
{
    checkGroup(menu);
    if (u32(menu.m_defaultStateID) > u32(ST_Unchecked) || u32(menu.m_isSensibleToCursor) > u32(CursorIgnore))
        abort();
    menu.onActorLoaded(HotReloadType_None);
    menu.manageCursorIn(0);
    menu.receiveInput(0, StringID(QK_UIWidgetGroupMenu::s_pressActionId), Pad_Invalid);
    menu.receiveInput(0, StringID(QK_UIWidgetGroupMenu::s_releaseActionId), Pad_Invalid);
    menu.returnToEnabled();
    if (menu.getCurrentState() && !menu.validateStateMachine())
        abort();
}

void checkLane(const QK_PictoTimeline& lane)
{
    checkGroup(lane);
    bool finite = std::isfinite(lane.m_pictoScale.m_x) && std::isfinite(lane.m_pictoScale.m_y);
    for (u32 i = 0; i < QK_PictoTimeline::LAYOUT_COUNT; ++i)
        for (const Vec3d* v : {&lane.m_relativeStartingPosition[i], &lane.m_shiftingPosition[i]})
            finite = finite && std::isfinite(v->m_x) && std::isfinite(v->m_y) && std::isfinite(v->m_z);
    if (!finite)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x100000)
        return 0;
    LogSilencer quiet;
    const u32 rest = u32(size - 1);
    switch (data[0] % 8)
    {
    case 0:
    {
        QK_UIWidgetGroup group;
        if (readInstance(group, data + 1, rest))
            checkGroup(group);
        break;
    }
    case 1:
    {
        QK_UIWidgetGroupMenu menu;
        if (readInstance(menu, data + 1, rest))
            checkMenu(menu);
        break;
    }
    case 2:
    {
        QK_UIWidgetGroupMenu_ChangePage button;
        if (readInstance(button, data + 1, rest))
            checkMenu(button);
        break;
    }
    case 3:
    {
        QK_UIWidgetElement_Template element;
        QANFuzz::readSerializableInto(element, data + 1, rest);
        break;
    }
    case 5:
    {
        QK_PictoTimeline lane;
        if (readInstance(lane, data + 1, rest))
            checkLane(lane);
        break;
    }
    case 6:
    {
        QK_UIWidgetGroup_Help help;
        if (readInstance(help, data + 1, rest))
        {
            checkGroup(help);
            if (s32(help.m_type) < s32(HELP_WIDGET_NONE) || s32(help.m_type) > s32(HELP_WIDGET_REMOTE))
                abort();
        }
        break;
    }
    case 7:
    {
        QK_UIWidgetGroupMenu_Buy buy;
        if (readInstance(buy, data + 1, rest))
        {
            checkMenu(buy);
            buy.triggerValidate(0);
            if (buy.m_connectionID != buy.m_destinationOKWii)
                abort();
        }
        break;
    }
    default:
    {
        QK_UIWidgetGroup_Template t;
        if (QANFuzz::readSerializableInto(t, data + 1, rest) &&
            (t.m_modeType < UIWIDGETGROUP_TYPE_NONE || t.m_modeType > UIWIDGETGROUP_TYPE_GVX))
            abort();
        break;
    }
    }
    return 0;
}

#ifdef QK_WIDGET_GROUP_FUZZ_SEED_WRITER
#include <cstdio>
#include <string>

namespace
{

// The kind byte, then the object's stream.
template <typename T>
bool seed(const std::string& dir, const char* name, u8 kind, T& object, u32 flags)
{
    ArchiveMemory archive(false);
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    object.Serialize(&writer, flags);
    FILE* file = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(&kind, 1, 1, file) == 1 &&
                         std::fwrite(archive.getData(), 1, archive.getSize(), file) == archive.getSize();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string dir(argv[1]);
    QK_UIWidgetElementDesc title;
    title.m_elementPath = Path("world/demo/widget_label.tpl");
    title.m_elementName = String8("label");
    title.m_flag = String8("label");
    title.m_parentIndex = 0;
    QK_UIWidgetElementDesc frame;
    frame.m_elementPath = Path("world/demo/widget_frame.tpl");
    frame.m_flag = String8("frame");

    QK_UIWidgetGroup group;
    group.m_text = String8("Start");
    group.m_elementsList.push_back(frame);
    group.m_elementsList.push_back(title);
    QK_UIWidgetGroupMenu menu;
    menu.m_elementsList.push_back(frame);
    menu.m_tag = StringID("Play");
    menu.m_cursorFlowLeft = String8("back");
    QK_UIWidgetGroupMenu_ChangePage button;
    button.m_locId = LocalisationId(12);
    button.m_elementsList.push_back(frame);
    button.m_elementsList.push_back(title);
    button.m_connectionID = String8("shop");
    button.m_isBack = 1;
    QK_UIWidgetElement_Template element;
    element.m_triggerInterface.push_back(UITriggerInterface{StringID("OVER"), StringID("glow")});
    QK_UIWidgetGroup_Template t;
    t.m_modeType = UIWIDGETGROUP_TYPE_BATTLE;
    QK_PictoTimeline lane;
    lane.m_relativeStartingPosition[0] = Vec3d(800.0f, 0.0f, 0.0f);
    lane.m_shiftingPosition[5] = Vec3d(-120.0f, 40.0f, 0.0f);
    lane.m_pictoScale = Vec2d(96.0f, 96.0f);
    QK_UIWidgetGroup_Help help;
    help.m_elementsList.push_back(title);
    help.m_type = HELP_WIDGET_MAIN;
    QK_UIWidgetGroupMenu_Buy buy;
    buy.m_elementsList.push_back(frame);
    buy.m_connectionID = String8("details");
    buy.m_destinationOK = String8("download");
    buy.m_destinationOKWii = String8("confirmation");
    buy.m_destincationFAILED = String8("failed");
    const u32 copy = CSerializerObject::Flags_ArchiveCopy;
    const bool ok = seed(dir, "group", 0, group, copy) && seed(dir, "menu", 1, menu, copy) &&
                    seed(dir, "change_page", 2, button, copy) &&
                    seed(dir, "element_template", 3, element, CSerializerObject::Flags_Template) &&
                    seed(dir, "group_template", 4, t, CSerializerObject::Flags_Template) &&
                    seed(dir, "picto_timeline", 5, lane, copy) && seed(dir, "help_bar", 6, help, copy) &&
                    seed(dir, "buy", 7, buy, copy);
    return ok ? 0 : 1;
}
#endif

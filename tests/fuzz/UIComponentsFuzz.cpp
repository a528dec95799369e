// Fuzz entry point of the UI components' cooked data. The first byte picks
// what the rest is read as, through the binary serializer: 0: a UI
// component's instance data, 1: a UI text box's instance data, 2: a UI text
// box template (the UI component template's fields and the style list), 3: a
// simple text's instance data, 4: the text manager's actor-icon table, 5: its
// font-effect preset list, 6: a render box template, 7: a render box's
// instance data, 8: a text fit's instance data, 9: a text fit template, 10: a
// basic menu's instance data, 11: a check item's, 12: a text field's, 13: a
// check item template, 14: a controllers menu template (layouts and model
// paths). Data
// that reads must hold only display masks, alignments, anchors, effect kinds
// and scale types the code knows, menu types and keyboard styles that are
// offered, lists never longer than the bytes could
// carry, and borders a mesh can be built from; a render box built from what
// was read (no texture: the size rules only) must stay finite.
//
// The seeds in corpus/ui_components are written by the serializer's own
// write direction: build this file with -DQK_UI_COMPONENTS_FUZZ_SEED_WRITER
// against the shared gameplay library and everything it links (as
// PickableFuzz.cpp says) and run it with the corpus directory.

#include "FuzzSerializable.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/managers/UITextManager_Template.h"
#include "engine/display/FontEffectList_Template.h"
#include "gameplay/Components/UI/RenderBoxComponent.h"
#include "gameplay/Components/UI/RenderBoxComponent_Template.h"
#include "gameplay/Components/UI/SimpleTextComponent.h"
#include "gameplay/Components/UI/TextAnimScaleComponent.h"
#include "gameplay/Components/UI/TextAnimScaleComponent_Template.h"
#include "gameplay/Components/UI/UIComponent.h"
#include "gameplay/Components/UI/UIItemCheck.h"
#include "gameplay/Components/UI/UIItemTextField.h"
#include "gameplay/Components/UI/UIMenuBasic.h"
#include "gameplay/Components/UI/UIMenuControllers.h"
#include "gameplay/Components/UI/UIMenuScroll.h"
#include "gameplay/Components/UI/UIScrollbar.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Components/UI/UITextBox_Template.h"

#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>

namespace
{

// Both bounds belong to the range, so an enum whose unset value is -1 is checked by passing -1 as
// the lowest. Callers cast enums to s32 first, which keeps a negative raw value visible.
bool inRange(s32 value, s32 lowest, s32 highest)
{
    return value >= lowest && value <= highest;
}

// Instances are read as cooked data is loaded: the read flag meets both of
// the UI component's condition masks.
void readOne(uint8_t kind, const uint8_t* data, u32 size)
{
    using QANFuzz::readSerializableInto;
    // Each branch declares a fresh object, reads the bytes into it and aborts only on a broken
    // rule; bytes that fail to read are a normal outcome. The numbers must stay equal to the kind
    // bytes main gives writeSeed, or a seed is read as another type. Kind 14 has no test of its
    // own and lands in the final else.
    if (kind == 0)
    {
        QAN::UIComponent ui;
        // The range test runs only after a successful read, because an object left half filled by
        // a failed one promises nothing.
        if (readSerializableInto(ui, data, size) && !inRange(s32(ui.m_displayMaskDefault), 0, 3))
            abort();
    }
    else if (kind == 1)
    {
        QAN::UITextBox box;
        // Alignments of the box stop at 2 while those of a template style below go up to 3, so the
        // two sets of limits are not interchangeable. The -1 is accepted in all four fields tested
        // from there.
        if (readSerializableInto(box, data, size) &&
            (!inRange(s32(box.m_displayMaskDefault), 0, 3) || !inRange(box.m_scrollType, -1, 2) ||
             !inRange(box.m_hAlignment, -1, 2) || !inRange(box.m_vAlignment, -1, 2) || !inRange(box.m_anchor, -1, 8)))
            abort();
    }
    else if (kind == 2)
    {
        QAN::UITextBox_Template t;
        if (!readSerializableInto(t, data, size))
            return;
        // An entry takes at least one byte of input, so a list longer than the input means a count
        // was believed without data behind it. With 4 bytes after the kind byte, a fifth style
        // aborts.
        if (t.m_styles.size() > size)
            abort();
        for (const QAN::FontTextArea::Style& style : t.m_styles)
            if (!inRange(style.m_anchor, -1, 8) || !inRange(style.m_hAlignment, -1, 3) ||
                !inRange(style.m_vAlignment, -1, 3))
                abort();
    }
    else if (kind == 3)
    {
        QAN::SimpleTextComponent simple;
        readSerializableInto(simple, data, size);
    }
    else if (kind == 4)
    {
        QAN::UITextManager_Template icons;
        if (!readSerializableInto(icons, data, size))
            return;
        // Looking up the empty name must find nothing, even when the table holds an entry whose
        // name was never set. The second icon of the ui_text_icons seed is such an entry.
        if (icons.m_actorIcons.size() > size || icons.getActorIcon(QAN::StringID()) != nullptr)
            abort();
    }
    else if (kind == 5)
    {
        // An unknown effect kind marks the list unusable, as the template
        // database sees it.
        QAN::FontEffectList_Template presets;
        if (!readSerializableInto(presets, data, size) || presets.hasError())
            return;
        if (presets.m_effects.size() > size)
            abort();
        // The unsigned cast lets one comparison cover both ends: a raw kind of -1 becomes
        // 4294967295 and fails just as EffectType_Count itself does.
        for (const QAN::FontEffect_Template& effect : presets.m_effects)
            if (u32(effect.m_type) >= QAN::FontEffect_Template::EffectType_Count)
                abort();
    }
    else if (kind == 6)
    {
        QAN::RenderBoxComponent_Template t;
        if (!readSerializableInto(t, data, size))
            return;
        // Writing the test as a negated >= also catches NaN, which a plain < 0 would let through.
        // The right and bottom borders may be negative here and only have to be finite.
        if (t.m_amvList.size() > size || !(t.m_leftWidth >= 0.0f) || !(t.m_topHeight >= 0.0f) ||
            !std::isfinite(t.m_rightWidth) || !std::isfinite(t.m_bottomHeight))
            abort();
        // Rotations are whole degrees within one turn: 359 passes, while 360 or -90 aborts, so a
        // reader has to reject or normalise such values before they get here.
        for (u32 part = 0; part < QAN::RenderBoxComponent_Template::PartCount; ++part)
            if (!inRange(t.getPartRotate(part), 0, 359))
                abort();
        // Every anchored entry's placement code is defined for any depth.
        QAN::RenderBoxComponent box;
        // The template is attached before the size is set, so that the resize runs with the
        // borders and anchored entries just read. The box is declared after the template and
        // therefore destroyed before it, which keeps the pointer valid for the box's whole life.
        box.setTemplate(&t);
        box.setSize(QAN::Vec2d(2.0f, 1.0f));
        if (!std::isfinite(box.getSize().m_x))
            abort();
    }
    else if (kind == 7)
    {
        QAN::RenderBoxComponent box;
        // One component of each vector is sampled, the width of the size and the vertical part of
        // the offset; isfinite turns down NaN and both infinities.
        if (readSerializableInto(box, data, size) && (!std::isfinite(box.getSize().m_x) || !std::isfinite(box.m_offset.m_y)))
            abort();
    }
    else if (kind == 8)
    {
        QAN::TextAnimScaleComponent fit;
        if (!readSerializableInto(fit, data, size))
            return;
        // Each path list is held against the input size on its own, not as a sum, so two lists
        // that are both just within the limit pass.
        if (!inRange(s32(fit.m_scaleType), 0, 3) || fit.m_containedObjectPaths.size() > size ||
            fit.m_repositionedObjectPaths.size() > size)
            abort();
    }
    else if (kind == 9)
    {
        QAN::TextAnimScaleComponent_Template t;
        if (readSerializableInto(t, data, size) && (!std::isfinite(t.m_baseSize.m_x) || !std::isfinite(t.m_margingVertical)))
            abort();
    }
    else if (kind == 10)
    {
        QAN::UIMenuBasic menu;
        if (!readSerializableInto(menu, data, size))
            return;
        // The type must equal one of these values as a whole; it is not tested bit by bit. 0x0A
        // and 0x0E pass, but 0x0B aborts although its bits all occur in the list. A newly offered
        // menu type has to be added here too, or valid data will abort.
        static const u32 offered[] = {0x0, 0x2, 0x1, 0x101, 0x0A, 0x2A, 0x1A, 0x0E, 0x2E, 0x1E, 0x06};
        bool known = false;
        for (u32 type : offered)
            known = known || menu.m_menuType == type;
        if (!known)
            abort();
    }
    else if (kind == 11)
    {
        QAN::UIItemCheck check;
        // Any non-zero value counts as checked. The tagged name is thrown away, since the call is
        // made only to run the code on a flag that came from the input.
        if (readSerializableInto(check, data, size))
            (void)QAN::UIItemCheck::withCheckTag(QAN::String8("Sound"), check.m_isChecked != 0);
    }
    else if (kind == 12)
    {
        QAN::UIItemTextField field;
        if (readSerializableInto(field, data, size) && !inRange(s32(field.m_inputStyle), 0, 2))
            abort();
    }
    else if (kind == 13)
    {
        QAN::UIItemCheck_Template t;
        // No field is tested afterwards, so this kind can only fail inside the read itself, for
        // instance by a crash or a sanitizer report.
        readSerializableInto(t, data, size);
    }
    else if (kind == 15)
    {
        // A scrolling list: a count or step it refused must not remain.
        QAN::UIMenuScroll list;
        // A count of zero is accepted, only a negative one aborts. Both parts of the offset must
        // be finite.
        if (readSerializableInto(list, data, size) &&
            (list.m_itemVisiblesCount < 0 || !std::isfinite(list.m_itemOffset.m_x) || !std::isfinite(list.m_itemOffset.m_y)))
            abort();
    }
    else if (kind == 16)
    {
        QAN::UIScrollbar bar;
        if (readSerializableInto(bar, data, size) && !std::isfinite(bar.m_speed))
            abort();
    }
    else
    {
        QAN::UIMenuControllers_Template t;
        if (!readSerializableInto(t, data, size))
            return;
        // Positions and scales are bounded separately and need not match in length; the second
        // layout of the seed has two positions and no scale.
        for (const QAN::UIMenuControllers_Template::ControllerLayout& layout : t.m_ControllerLayouts)
            if (layout.m_position.size() > size || layout.m_scale.size() > size)
                abort();
        if (t.m_ControllerActorPaths.size() > size)
            abort();
    }
}

} // namespace

// Broken rules are reported through abort, so the return value is 0 for skipped and for processed
// input alike.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    // One byte is needed to choose the kind, and a lone byte is still run, as a read of zero
    // bytes. The cap of 65536 also makes the narrowing to u32 below lossless.
    if (size < 1 || size > (1u << 16))
        return 0;
    // The modulo gives every first byte a reader: 15 stays 15, and 48 becomes 14, the controllers
    // menu template. Adding a kind means raising 17, which also changes what larger first bytes in
    // an existing corpus select.
    readOne(data[0] % 17, data + 1, u32(size - 1));
    return 0;
}

#ifdef QK_UI_COMPONENTS_FUZZ_SEED_WRITER
#include <cstdio>
#include <string>

namespace
{
// Serializes into memory first, then writes the kind byte followed by the stream, the layout the
// entry point takes apart again. The flags have to suit the object: the archive copy flag for
// instances, the template flag for templates.
template <typename T>
bool writeSeed(const char* dir, const char* name, char kind, T& object, u32 flags)
{
    QAN::ArchiveMemory archive(false);
    QAN::CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    object.Serialize(&writer, flags);
    FILE* file = std::fopen((std::string(dir) + "/" + name).c_str(), "wb");
    if (!file)
        return false;
    // A short write counts as failure, so a truncated seed is not reported as good.
    const bool written = std::fputc(kind, file) != EOF &&
                         std::fwrite(archive.getData(), 1, archive.getSize(), file) == archive.getSize();
    // fclose stands first so that the file is closed even when writing failed. Its result matters
    // as well, because buffered bytes may only reach the disk at this point.
    return std::fclose(file) == 0 && written;
}
} // namespace

// Fills one object per kind, with values that satisfy the checks in readOne, and saves each under
// its own name in the folder given as first argument. That folder must exist, as fopen does not
// create it.
int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    QAN::UIComponent ui;
    ui.m_useTransition = 1;
    ui.m_displayMaskDefault = QAN::UI_DisplayMask_Remote;
    ui.m_screenSpace = QAN::Vec2d(640.0f, 480.0f);
    QAN::UITextBox box;
    box.m_rawText = QAN::String8("Score %d");
    box.m_anchor = QAN::AREA_ANCHOR_BOTTOM_RIGHT;
    box.m_adapteSize = 1;
    box.m_area = QAN::Vec2d(200.0f, 40.0f);
    QAN::UITextBox_Template t;
    t.m_showingFadeDuration = 0.5f;
    // Only the second style is filled in, so the seed carries one default entry and one with a
    // font and an anchor.
    t.m_styles.resize(2);
    t.m_styles[1].m_fontSet.m_default = QAN::Path("enginedata/fonts/default.fnt");
    t.m_styles[1].m_anchor = QAN::AREA_ANCHOR_MIDDLE_CENTER;
    QAN::SimpleTextComponent simple;
    simple.m_text = QAN::String8("Hello");
    simple.m_center = 0;
    QAN::UITextManager_Template icons;
    icons.m_actorIcons.resize(2);
    icons.m_actorIcons[0].m_iconName = QAN::StringID("button_a");
    icons.m_actorIcons[0].m_iconPath = QAN::Path("world/demo/uitext_icon.tpl");
    icons.m_actorIcons[0].m_fontSize = 28.0f;
    icons.m_actorIcons[1].m_iconPath = QAN::Path("world/demo/other.tpl");
    QAN::FontEffectList_Template presets;
    presets.m_effects.resize(2);
    presets.m_effects[0].m_name = QAN::StringID("bounce");
    presets.m_effects[0].m_max = 3.0f;
    presets.m_effects[1].m_name = QAN::StringID("edgefade");
    presets.m_effects[1].m_type = QAN::FontEffect_Template::fade;
    presets.m_effects[1].m_static = 1;
    QAN::RenderBoxComponent_Template boxTemplate;
    boxTemplate.m_is2D = 1;
    boxTemplate.m_leftWidth = boxTemplate.m_rightWidth = 0.25f;
    boxTemplate.m_atlasRotate[1] = 90;
    boxTemplate.m_backTopMiddleCornerAtlasTile = 1;
    boxTemplate.m_amvList.resize(1);
    // The negative depth gives the anchored entry code a value behind the origin to place.
    boxTemplate.m_amvList[0].m_pos = QAN::Vec3d(0.5f, 0.5f, -2.0f);
    boxTemplate.m_backMaterial.m_texPathSet.m_texturePath[QAN::TEXSET_ID_DIFFUSE].set(QAN::Path("world/demo/box_frame.tga"));
    QAN::RenderBoxComponent renderBox;
    renderBox.m_size = QAN::Vec2d(2.0f, 0.5f);
    QAN::TextAnimScaleComponent fit;
    fit.m_containedObjectPaths.push_back(QAN::ObjectPath(QAN::String8("label")));
    fit.m_minimumSize = QAN::Vec2d(4.0f, 0.0f);
    QAN::TextAnimScaleComponent_Template fitTemplate;
    fitTemplate.m_baseSize = QAN::Vec2d(1.0f, 1.0f);
    fitTemplate.m_margingHorizontal = 0.2f;
    QAN::UIMenuBasic menu;
    menu.m_menuType = QAN::MenuType_InputListenerWithBack;
    menu.m_defaultItemFriendly = QAN::StringID("play");
    menu.m_backItemFriendly = QAN::StringID("back");
    QAN::UIItemCheck check;
    check.m_isChecked = 1;
    QAN::UIItemTextField field;
    field.m_isPassword = 1;
    field.m_dialogMaxChar = 12;
    field.m_dialogNameRaw = QAN::String8("Your name");
    field.m_inputStyle = QAN::VK_style_email;
    QAN::UIItemCheck_Template checkTemplate;
    checkTemplate.m_selectBlinkScale = 1.1f;
    checkTemplate.m_colorFactorSelectedChecked = QAN::Color(1.0f, 1.0f, 0.5f, 0.0f);
    QAN::UIMenuControllers_Template controllers;
    // The two layouts differ in list lengths, one position with one scale against two positions
    // with none, so the seed covers both a filled and an empty scale list.
    controllers.m_ControllerLayouts.resize(2);
    controllers.m_ControllerLayouts[0].m_numControllers = 1;
    controllers.m_ControllerLayouts[0].m_position.push_back(QAN::Vec2d(0.0f, 0.0f));
    controllers.m_ControllerLayouts[0].m_scale.push_back(QAN::Vec2d(1.0f, 1.0f));
    controllers.m_ControllerLayouts[1].m_numControllers = 2;
    controllers.m_ControllerLayouts[1].m_position.push_back(QAN::Vec2d(-100.0f, 0.0f));
    controllers.m_ControllerLayouts[1].m_position.push_back(QAN::Vec2d(100.0f, 0.0f));
    controllers.m_ControllerActorPaths.push_back(QAN::Path("world/ui/pad_sideway.act"));
    controllers.m_ControllerActorPaths.push_back(QAN::Path("world/ui/pad_nunchuk.act"));
    QAN::UIMenuScroll list;
    list.m_itemOffset = QAN::Vec2d(0.0f, 110.0f);
    list.m_itemVisiblesCount = 4;
    list.m_itemModels.push_back(QAN::StringID("entry"));
    list.m_separatorModel = QAN::StringID("line");
    QAN::UIScrollbar bar;
    bar.m_textBoxName = QAN::StringID("story");
    bar.m_speed = 60.0f;
    constexpr u32 copy = QAN::CSerializerObject::Flags_ArchiveCopy;
    // The chain stops at the first seed that cannot be written, leaving the earlier files in
    // place, and the exit code then becomes 1. Names must differ, since opening with wb replaces
    // an existing file.
    const bool ok = writeSeed(argv[1], "ui_menu_scroll", 15, list, copy) &&
                    writeSeed(argv[1], "ui_scrollbar", 16, bar, copy) && writeSeed(argv[1], "ui_component", 0, ui, copy) && writeSeed(argv[1], "ui_text_box", 1, box, copy) &&
                    writeSeed(argv[1], "ui_text_box_template", 2, t, QAN::CSerializerObject::Flags_Template) &&
                    writeSeed(argv[1], "simple_text", 3, simple, copy) &&
                    writeSeed(argv[1], "ui_text_icons", 4, icons, QAN::CSerializerObject::Flags_Template) &&
                    writeSeed(argv[1], "font_effect_presets", 5, presets, QAN::CSerializerObject::Flags_Template) &&
                    writeSeed(argv[1], "render_box_template", 6, boxTemplate, QAN::CSerializerObject::Flags_Template) &&
                    writeSeed(argv[1], "render_box", 7, renderBox, copy) && writeSeed(argv[1], "text_fit", 8, fit, copy) &&
                    writeSeed(argv[1], "text_fit_template", 9, fitTemplate, QAN::CSerializerObject::Flags_Template) &&
                    writeSeed(argv[1], "ui_menu_basic", 10, menu, copy) && writeSeed(argv[1], "ui_item_check", 11, check, copy) &&
                    writeSeed(argv[1], "ui_item_text_field", 12, field, copy) &&
                    writeSeed(argv[1], "ui_item_check_template", 13, checkTemplate,
                              QAN::CSerializerObject::Flags_Template) &&
                    writeSeed(argv[1], "ui_menu_controllers_template", 14, controllers,
                              QAN::CSerializerObject::Flags_Template);
    return ok ? 0 : 1;
}
#endif

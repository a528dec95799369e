/*
 * Turns the words of readable template and scene statements into engine text and UI components. An
 * option word is split at its first '=' into key and value, and a chain of option functions, from
 * the specific kind to the shared one, parses the value straight into a component field. Scene
 * statements create a component, attach it to the actor and then apply the options; template
 * options are routed by the dynamic type of an existing component. A false result means an unknown
 * key or a bad value, and the statement functions turn it into an error text naming the word.
 * Nothing is rolled back on failure, so a refused statement can leave a partly filled component
 * behind. Order matters for 'entry', which extends a multi text box already on the actor.
 */
#include "TextBoxCook.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "gameplay/Components/UI/MultiTextBoxComponent.h"
#include "gameplay/Components/UI/SimpleTextComponent.h"
#include "gameplay/Components/UI/TextBoxComponent.h"
#include "gameplay/Components/UI/UIComponent.h"
#include "gameplay/Components/UI/RenderBoxComponent.h"
#include "gameplay/Components/UI/RenderBoxComponent_Template.h"
#include "gameplay/Components/UI/TextAnimScaleComponent.h"
#include "gameplay/Components/UI/TextAnimScaleComponent_Template.h"
#include "gameplay/Components/UI/TextCounterComponent.h"
#include "gameplay/Components/UI/UIComponent_Template.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Components/UI/UIItemBasic.h"
#include "gameplay/Components/UI/UIItemBasic_Template.h"
#include "gameplay/Components/UI/UIItemCheck.h"
#include "gameplay/Components/UI/UIItemTextField.h"
#include "gameplay/Components/UI/UIItemDropdown.h"
#include "gameplay/Components/UI/UIMenuBasic.h"
#include "gameplay/Components/UI/UIMenuControllers.h"
#include "gameplay/Components/UI/UIMenuScroll.h"
#include "gameplay/Components/UI/UIScrollbar.h"
#include "gameplay/Components/UI/UITextBox_Template.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace QANTools
{
namespace TextBoxCook
{

namespace
{

// The whole text has to be a number: "1.5" passes, "1.5x" does not. The value is written even when
// the result is false, so a caller that passes a component field directly has that field changed
// by a refused option.
bool toFloat(const std::string& text, f32& value)
{
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    // Empty text needs its own test, because strtof then stops at the terminator and the end check
    // alone would accept it as 0.
    return !text.empty() && *end == 0;
}

// Decimal only, with both limits inclusive. Unlike toFloat, it leaves the output untouched on
// failure, which the flag, enum and id options below rely on to keep the field's earlier value.
bool toInt(const std::string& text, s32 lowest, s32 highest, s32& value)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || v < lowest || v > highest)
        return false;
    value = s32(v);
    return true;
}

// Reads comma separated floats into a cleared list. An empty part fails, so "1,,2" is refused, but
// a trailing comma adds no part and "1,2," gives two values. Empty text succeeds with an empty
// list, so callers must check the count themselves.
bool toFloats(const std::string& text, std::vector<f32>& values)
{
    std::istringstream parts(text);
    values.clear();
    for (std::string part; std::getline(parts, part, ',');)
    {
        f32 v = 0.0f;
        if (!toFloat(part, v))
            return false;
        values.push_back(v);
    }
    return true;
}

// Exactly two numbers are required, and the output is assigned only after both have parsed, so a
// refused value never leaves half a vector.
bool toVec2(const std::string& text, QAN::Vec2d& out)
{
    std::vector<f32> v;
    if (!toFloats(text, v) || v.size() != 2)
        return false;
    out = QAN::Vec2d(v[0], v[1]);
    return true;
}

// AARRGGBB, as the markup writes colours.
bool toColor(const std::string& text, QAN::Color& out)
{
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    // All eight digits are required, so the alpha cannot be left out: "FF0000" is refused,
    // "FFFF0000" is accepted.
    if (text.size() != 8 || *end != 0)
        return false;
    // Picks one byte and scales it to 0..1. For "80FF0000" the shifts 24, 16, 8 and 0 give 128/255
    // (about 0.5), 1, 0 and 0, passed on with alpha first.
    const auto c = [v](u32 shift) { return f32((v >> shift) & 0xFFu) / 255.0f; };
    out = QAN::Color(c(24), c(16), c(8), c(0));
    return true;
}

// The cast happens only after the range check, so each call site's limits decide which numbers may
// become a value of the field's type. When an enum gains a value, the limit at the matching call
// has to grow with it.
template <typename E>
bool toEnum(const std::string& text, s32 lowest, s32 highest, E& out)
{
    s32 v = 0;
    if (!toInt(text, lowest, highest, v))
        return false;
    out = E(v);
    return true;
}

// Cuts at the first '=', so the value may hold more of them: "a=b=c" gives key "a" and value
// "b=c". An empty key is refused, while an empty value is passed on and each option decides
// whether to take it.
bool split(const std::string& word, std::string& key, std::string& value)
{
    const size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    key = word.substr(0, eq);
    value = word.substr(eq + 1);
    return true;
}

bool styleOption(const std::string& key, const std::string& value, QAN::FontTextArea::Style& style)
{
    if (key == "font")
    {
        // Also the font set's default: the single path travels in template
        // sections only.
        if (value.empty())
            return false;
        // Both places get the same path, so a style reads the same font whether its user looks at
        // the single path or at the set.
        style.m_fontPath = QAN::Path(value.c_str());
        style.m_fontSet.m_default = style.m_fontPath;
        return true;
    }
    if (key == "size")
        return toFloat(value, style.m_fontSize);
    if (key == "color")
        return toColor(value, style.m_color);
    if (key == "shadowColor")
        return toColor(value, style.m_shadowColor);
    if (key == "shadow")
        return toVec2(value, style.m_shadowOffset);
    // The alignment limits here go up to 3, while commonOption stops at 2 for the box's own
    // alignments; the two ranges are separate and are not interchangeable.
    if (key == "halign")
        return toEnum(value, -1, 3, style.m_hAlignment);
    if (key == "valign")
        return toEnum(value, -1, 3, style.m_vAlignment);
    if (key == "anchor")
        return toEnum(value, -1, 8, style.m_anchor);
    if (key == "lineSpacing")
        return toFloat(value, style.m_lineSpacing);
    return false;
}

// The one place that knows which template types own a style list. It returns null for other types,
// which hasStyles reports as false and styleStatement turns into an error, so a new styled
// component only needs adding here.
QAN::vector<QAN::FontTextArea::Style>* stylesOf(QAN::ActorComponent_Template* component)
{
    // The multi text box's template is a text box template.
    if (auto* box = QAN::DynamicCast<QAN::TextBoxComponent_Template>(component))
        return &box->m_styles;
    auto* ui = QAN::DynamicCast<QAN::UITextBox_Template>(component);
    return ui ? &ui->m_styles : nullptr;
}

// The options both kinds of text box share; the text and the offset differ.
template <typename Box>
bool commonOption(const std::string& key, const std::string& value, Box& box)
{
    if (key == "style")
        return toEnum(value, 0, 0x7FFFFFFF, box.m_defaultStyle);
    if (key == "scale")
        return toVec2(value, box.m_scale);
    if (key == "area")
        return toVec2(value, box.m_area);
    if (key == "maxWidth")
        return toFloat(value, box.m_maxWidth);
    // Decided at compile time: a box type without this member does not get the 'fit' key from
    // here, and the same template still compiles for it. UI text boxes answer 'fit' in
    // uiTextOption before they reach this function.
    if constexpr (requires { box.m_scaleToMatchWithArea; })
        if (key == "fit")
        {
            s32 v = 0;
            // The comma expression ends in true so that the result means "option accepted".
            // Returning the assigned value instead would make "fit=0" look like a failure. The
            // same form is used for other assignments below.
            return toInt(value, 0, 1, v) && (box.m_scaleToMatchWithArea = v, true);
        }
    if (key == "scrollSpeed")
        return toFloat(value, box.m_autoScrollSpeed);
    if (key == "scrollWait")
        return toFloat(value, box.m_autoScrollWaitTime);
    if (key == "scrollEffect")
        return (box.m_scrollFontEffectName = QAN::String8(value.c_str()), true);
    if (key == "scrollType")
        return toEnum(value, -1, 2, box.m_scrollType);
    if (key == "color")
        return toColor(value, box.m_color);
    if (key == "halign")
        return toEnum(value, -1, 2, box.m_hAlignment);
    if (key == "valign")
        return toEnum(value, -1, 2, box.m_vAlignment);
    return false;
}

// Handles the keys particular to this component, then leaves the rest to commonOption. A key added
// here under a name that commonOption also uses would hide the shared one.
bool textOption(const std::string& key, const std::string& value, QAN::TextBoxComponent& box)
{
    if (key == "offset")
        return toVec2(value, box.m_offset);
    if (key == "text")
        return (box.m_rawText = QAN::String8(withSpaces(value).c_str()), true);
    if (key == "loc")
    {
        s32 id = 0;
        // The id is stored unsigned but parsed as a signed 32-bit number, so ids above 2147483647
        // are refused, as are negative ones.
        return toInt(value, 0, 0x7FFFFFFF, id) && (box.m_locId = QAN::LocalisationId(u32(id)), true);
    }
    return commonOption(key, value, box);
}

bool entryOption(const std::string& key, const std::string& value, QAN::MultiTextBoxComponent::TextBox& entry)
{
    if (key == "offset")
    {
        std::vector<f32> v;
        // The count is checked before any element is read. This offset takes two or three numbers,
        // unlike the two-number offset of the single text box.
        if (!toFloats(value, v) || (v.size() != 2 && v.size() != 3))
            return false;
        // A missing depth becomes 0: "10,20" is stored as (10, 20, 0), "10,20,5" as (10, 20, 5).
        entry.m_offset = QAN::Vec3d(v[0], v[1], v.size() == 3 ? v[2] : 0.0f);
        return true;
    }
    if (key == "text")
        return (entry.m_text.m_defaultText = QAN::String8(withSpaces(value).c_str()), true);
    if (key == "loc")
    {
        s32 id = 0;
        return toInt(value, 0, 0x7FFFFFFF, id) && (entry.m_text.m_locId = QAN::LocalisationId(u32(id)), true);
    }
    if (key == "anchor")
        return toEnum(value, -1, 8, entry.m_anchor);
    return commonOption(key, value, entry);
}

// Accepts the numbers 0 and 1 and nothing else, so words such as "true" are refused. The flag
// keeps its old value when the option is refused.
bool flagOption(const std::string& value, bbool& flag)
{
    s32 v = 0;
    return toInt(value, 0, 1, v) && (flag = v, true);
}

// The UI component's own instance fields, shared by every UI kind.
bool uiOption(const std::string& key, const std::string& value, QAN::UIComponent& ui)
{
    if (key == "transition")
        return flagOption(value, ui.m_useTransition);
    if (key == "display")
        return flagOption(value, ui.m_wantDisplay);
    if (key == "mask")
        return toEnum(value, 0, 3, ui.m_displayMaskDefault);
    if (key == "screen")
        return toVec2(value, ui.m_screenSpace);
    return false;
}

// Base 0 lets the prefix choose the notation: "16" and "0x10" both give 16, and a leading zero
// means octal, so "010" gives 8. Parsing in 64 bits lets a value beyond 32 bits be seen and
// refused rather than cut off.
bool toU32(const std::string& text, u32& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (*end != '\0' || v > 0xFFFFFFFFull)
        return false;
    out = static_cast<u32>(v);
    return true;
}

bool itemOption(const std::string& key, const std::string& value, QAN::UIItemBasic& item)
{
    // A false here may mean an unknown key or a known key with a bad value. The tests that follow
    // use other key names, so a bad shared value still ends in false. Keep names distinct when
    // adding keys, or a bad value would be tried a second time as something else.
    if (uiOption(key, value, item))
        return true;
    if (key == "style")
        return toU32(value, item.m_selectTextStyle);
    return false;
}

// Also serves the controllers menu in sceneStatement, which passes its component as a basic menu.
// Keys added here therefore become valid for both statements.
bool menuOption(const std::string& key, const std::string& value, QAN::UIMenuBasic& menu)
{
    if (uiOption(key, value, menu))
        return true;
    if (key == "type")
        return toU32(value, menu.m_menuType);
    if (key == "default")
        return (menu.m_defaultItemFriendly = QAN::StringID(value.c_str()), true);
    if (key == "back")
        return (menu.m_backItemFriendly = QAN::StringID(value.c_str()), true);
    if (key == "resources")
        return flagOption(value, menu.m_loadResources);
    return false;
}

// A scrolling list's fields (a dropdown's are exactly these).
bool listOption(const std::string& key, const std::string& value, QAN::UIMenuScroll& list)
{
    if (uiOption(key, value, list))
        return true;
    if (key == "type")
        return toU32(value, list.m_menuType);
    // The list keeps its default in a field of its own, not in the one menuOption fills, which is
    // why the two functions are not merged although their keys look alike.
    if (key == "default")
        return (list.m_defaultItem = QAN::StringID(value.c_str()), true);
    if (key == "back")
        return (list.m_backItemFriendly = QAN::StringID(value.c_str()), true);
    if (key == "step")
        return toVec2(value, list.m_itemOffset);
    if (key == "visible")
        return toInt(value, 0, 64, list.m_itemVisiblesCount);
    if (key == "showOut")
        return flagOption(value, list.m_displayOutItems);
    if (key == "separator")
        return (list.m_separatorModel = QAN::StringID(value.c_str()), true);
    // Names are separated by ';' and appended, so repeating the option extends the list instead of
    // replacing it. "A;;B" fails at the empty part with A already added, and an empty value adds
    // nothing yet succeeds.
    if (key == "models")
    {
        std::istringstream parts(value);
        for (std::string part; std::getline(parts, part, ';');)
        {
            if (part.empty())
                return false;
            list.m_itemModels.push_back(QAN::StringID(part.c_str()));
        }
        return true;
    }
    return false;
}

// Extends the item options, which in turn extend the shared UI options, so a check box accepts the
// keys of all three levels.
bool checkOption(const std::string& key, const std::string& value, QAN::UIItemCheck& check)
{
    if (itemOption(key, value, check))
        return true;
    if (key == "checked")
        return flagOption(value, check.m_isChecked);
    if (key == "checkbox")
        return flagOption(value, check.m_hasCheckBox);
    return false;
}

bool fieldOption(const std::string& key, const std::string& value, QAN::UIItemTextField& field)
{
    if (itemOption(key, value, field))
        return true;
    if (key == "password")
        return flagOption(value, field.m_isPassword);
    if (key == "maxchar")
        return toU32(value, field.m_dialogMaxChar);
    // Like the other displayed texts, the dialog name passes through withSpaces, so underscores
    // outside square brackets become spaces.
    if (key == "dialog")
        return (field.m_dialogNameRaw = QAN::String8(withSpaces(value).c_str()), true);
    if (key == "keyboard")
        return toEnum(value, 0, 2, field.m_inputStyle);
    return false;
}

bool itemTemplateOption(const std::string& key, const std::string& value, QAN::UIItemBasic_Template& item)
{
    if (key == "blinkScale")
        return toFloat(value, item.m_selectBlinkScale);
    // The period is stored first and tested afterwards. A negative one, or a NaN, for which the
    // comparison is false, is reported as a bad option although the field already holds it.
    if (key == "blinkPeriod")
        return toFloat(value, item.m_selectBlinkPeriod) && item.m_selectBlinkPeriod >= 0.0f;
    if (key == "ignoreBlink")
        return flagOption(value, item.m_ignoreBlink);
    if (key == "animSelected")
        return (item.m_animSelected = QAN::StringID(value.c_str()), true);
    if (key == "animUnselected")
        return (item.m_animUnselected = QAN::StringID(value.c_str()), true);
    if (key == "colorSelected")
        return toColor(value, item.m_colorFactorSelected);
    if (key == "colorUnselected")
        return toColor(value, item.m_colorFactorUnselected);
    // These colours exist only on the check box's template. On a plain item the cast gives null
    // and the same keys end as unknown options.
    if (auto* check = QAN::DynamicCast<QAN::UIItemCheck_Template>(&item))
    {
        if (key == "colorSelectedChecked")
            return toColor(value, check->m_colorFactorSelectedChecked);
        if (key == "colorUnselectedChecked")
            return toColor(value, check->m_colorFactorUnselectedChecked);
    }
    return false;
}

bool uiTextOption(const std::string& key, const std::string& value, QAN::UITextBox& box)
{
    if (uiOption(key, value, box))
        return true;
    if (key == "size")
        return toFloat(value, box.m_fontSize);
    if (key == "offset")
        return toVec2(value, box.m_offset);
    if (key == "text")
        return (box.m_rawText = QAN::String8(withSpaces(value).c_str()), true);
    // Giving a line count also switches the limit on; the count alone would leave the flag as it
    // was. "lines=0" is accepted and switches it on as well.
    if (key == "lines")
        return toInt(value, 0, 0x7FFFFFFF, box.m_linesMaxCount) && (box.m_useLinesMaxCount = 1, true);
    if (key == "loc")
    {
        s32 id = 0;
        return toInt(value, 0, 0x7FFFFFFF, id) && (box.m_locId = QAN::LocalisationId(u32(id)), true);
    }
    if (key == "scrollOnce")
        return flagOption(value, box.m_scrollOnce);
    if (key == "shadowColor")
        return toColor(value, box.m_shadowColor);
    if (key == "shadow")
        return toVec2(value, box.m_shadowOffset);
    if (key == "lineSpacing")
        return toFloat(value, box.m_lineSpacing);
    // Has to be tested before commonOption is called, so that for this box 'fit' sets its own size
    // adaptation flag.
    if (key == "fit")
        return flagOption(value, box.m_adapteSize);
    if (key == "sizeMin")
        return toFloat(value, box.m_fontSizeMin);
    if (key == "dots")
        return flagOption(value, box.m_addDots);
    if (key == "anchor")
        return toEnum(value, -1, 8, box.m_anchor);
    // The shared text options come last, after the UI fields and the keys of this box. What is
    // still unknown there is refused for the whole statement.
    return commonOption(key, value, box);
}

bool simpleTextOption(const std::string& key, const std::string& value, QAN::SimpleTextComponent& simple)
{
    if (key == "text")
        return (simple.m_text = QAN::String8(withSpaces(value).c_str()), true);
    if (key == "loc")
    {
        s32 id = 0;
        return toInt(value, 0, 0x7FFFFFFF, id) && (simple.m_lineId = QAN::LocalisationId(u32(id)), true);
    }
    if (key == "box")
    {
        // The pair is parsed into a local first, so width and height change together or not at
        // all.
        QAN::Vec2d box;
        return toVec2(value, box) && (simple.m_drawBoxWidth = box.m_x, simple.m_drawBoxHeight = box.m_y, true);
    }
    if (key == "size")
        return toFloat(value, simple.m_textSize);
    if (key == "color")
        return toColor(value, simple.m_textColor);
    if (key == "background")
        return toColor(value, simple.m_backgroundColor);
    if (key == "center")
        return flagOption(value, simple.m_center);
    return false;
}

// "bind <parent> [offset=x,y[,z]] [scale=parent|child|combine]": the actor's
// initial parent bind, to an actor of the same scene by name.
bool bindStatement(const std::vector<std::string>& words, QAN::Actor* actor, std::string& error)
{
    // A second word containing '=' is taken as a sign that the parent name was forgotten, as in
    // "bind offset=1,2". It follows that a parent whose name holds '=' cannot be bound this way.
    if (words.size() < 2 || words[1].empty() || words[1].find('=') != std::string::npos)
        return error = "expected 'bind <parent name> [offset=x,y[,z]] [scale=parent|child|combine]'", false;
    // An actor takes one initial bind. The check comes before any work, so a second 'bind' leaves
    // the first as it was.
    if (actor->getParentBindInitial())
        return error = "the actor is bound already", false;
    // The bind is filled in on the stack and copied to the heap only after all options have
    // passed, so the early error returns have nothing to free and the actor never receives a
    // half-read bind.
    QAN::Bind bind;
    bind.m_parent = QAN::ObjectPath(QAN::String8(words[1].c_str()));
    for (size_t i = 2; i < words.size(); ++i)
    {
        std::string key, value;
        std::vector<f32> v;
        if (!split(words[i], key, value))
            return error = "bad bind option '" + words[i] + "'", false;
        if (key == "offset" && toFloats(value, v) && (v.size() == 2 || v.size() == 3))
        {
            bind.m_initialPositionOffset = QAN::Vec3d(v[0], v[1], v.size() == 3 ? v[2] : 0.0f);
            // The current offset starts equal to the initial one. Setting just one of them would
            // leave the two disagreeing from the start.
            bind.m_positionOffset = bind.m_initialPositionOffset;
        }
        else if (key == "scale" && (value == "parent" || value == "child" || value == "combine"))
            bind.m_scalePropInherit = value == "parent"  ? QAN::Bind::PropInherit_UseParent
                                      : value == "child" ? QAN::Bind::PropInherit_UseChild
                                                         : QAN::Bind::PropInherit_Combine;
        else
            return error = "bad bind option '" + words[i] + "'", false;
    }
    auto* made = new (QAN::MemoryId::mId_Serialization) QAN::Bind(bind);
    actor->setParentBind(made, 1);
    return true;
}

// Runs the words from index 'first' on through the given function and stops at the first one
// refused; options before it stay applied. words[0] is used only for the message: for "ui
// display=2" it reads "bad option 'display=2' for ui".
template <typename Apply>
bool applyOptions(const std::vector<std::string>& words, size_t first, Apply apply, std::string& error)
{
    for (size_t i = first; i < words.size(); ++i)
    {
        std::string key, value;
        if (!split(words[i], key, value) || !apply(key, value))
            return error = "bad option '" + words[i] + "' for " + words[0], false;
    }
    return true;
}

} // namespace

// Lets a text without blanks stand for one with them, while markup tags keep their underscores:
// "Press_[key_a]_now" becomes "Press [key_a] now". Tags do not nest, since the first ']' ends one,
// and after an unclosed '[' the remaining underscores stay as they are.
std::string withSpaces(std::string text)
{
    bool inTag = false;
    for (char& c : text)
    {
        if (c == '[')
            inTag = true;
        else if (c == ']')
            inTag = false;
        else if (c == '_' && !inTag)
            c = ' ';
    }
    return text;
}

bool hasStyles(const QAN::ActorComponent_Template* component)
{
    // The cast away from const only allows stylesOf to be shared; the list is compared with null
    // and not modified.
    return stylesOf(const_cast<QAN::ActorComponent_Template*>(component)) != nullptr;
}

// Each call appends one style, so the order of the statements gives the index of each style.
// 'first' must be true just for a component's first style: it drops what the list held before, and
// passing it again would drop the styles already read.
bool styleStatement(const std::vector<std::string>& options, QAN::ActorComponent_Template& component, bool first,
                    std::string& error)
{
    QAN::vector<QAN::FontTextArea::Style>* styles = stylesOf(&component);
    if (!styles)
        return error = "a style follows a text box template component", false;
    if (first)
        styles->clear();
    // The style is added before its options are read, so a bad option leaves a partly filled style
    // at the end of the list. The reference stays valid because nothing else is appended during
    // the loop.
    QAN::FontTextArea::Style& style = styles->emplace_back();
    for (const std::string& word : options)
    {
        std::string key, value;
        if (!split(word, key, value) || !styleOption(key, value, style))
            return error = "bad style option '" + word + "'", false;
    }
    return true;
}

// A list of exactly `n` floats.
bool toFloatList(const std::string& text, size_t n, std::vector<f32>& values)
{
    return toFloats(text, values) && values.size() == n;
}

bool renderBoxTemplateOption(const std::string& key, const std::string& value, QAN::RenderBoxComponent_Template& box)
{
    std::vector<f32> v;
    if (key == "is2D")
        return flagOption(value, box.m_is2D);
    if (key == "addBorders")
        return flagOption(value, box.m_addBordersOnSetSize);
    if (key == "anchored")
        return flagOption(value, box.m_useAnimMeshVertex);
    if (key == "shadowFront")
        return flagOption(value, box.m_shadowUseFrontTexture);
    if (key == "invertShadow")
        return flagOption(value, box.m_invertShadowOffset);
    if (key == "borders")
    {
        // The order is left, right, top, bottom. All four are stored before the sign check, so a
        // negative width is reported as an error with the fields already changed.
        if (!toFloatList(value, 4, v))
            return false;
        box.m_leftWidth = v[0];
        box.m_rightWidth = v[1];
        box.m_topHeight = v[2];
        box.m_bottomHeight = v[3];
        return v[0] >= 0.0f && v[1] >= 0.0f && v[2] >= 0.0f && v[3] >= 0.0f;
    }
    // Both options need one number per box part, in part order, and share the loop below. A short
    // or long list is refused before anything is written.
    if (key == "atlas" || key == "rotate")
    {
        if (!toFloatList(value, QAN::RenderBoxComponent_Template::PartCount, v))
            return false;
        for (u32 p = 0; p < QAN::RenderBoxComponent_Template::PartCount; ++p)
        {
            // The numbers were read as floats, so this check keeps only whole ones: 2.5 converts
            // to 2, which differs, and is refused. Atlas indices must also not be negative because
            // they are stored unsigned; rotations may be.
            if (v[p] != f32(s32(v[p])) || (key == "atlas" && v[p] < 0.0f))
                return false;
            if (key == "atlas")
                box.m_atlasIndex[p] = u32(v[p]);
            else
                box.m_atlasRotate[p] = s32(v[p]);
        }
        return true;
    }
    if (key == "tile")
    {
        // top, bottom, left, right
        if (!toFloatList(value, 4, v))
            return false;
        // The pointers stand in the order of the values, so "tile=1,0,0,1" sets the top and right
        // flags and clears the bottom and left ones. Reordering this array would change the
        // meaning of existing templates.
        bbool* flags[4] = {&box.m_backTopMiddleCornerAtlasTile, &box.m_backBottomMiddleCornerAtlasTile,
                           &box.m_backMiddleLeftCornerAtlasTile, &box.m_backMiddleRightCornerAtlasTile};
        for (u32 i = 0; i < 4; ++i)
        {
            if (v[i] != 0.0f && v[i] != 1.0f)
                return false;
            *flags[i] = v[i] != 0.0f;
        }
        return true;
    }
    if (key == "uvToDistance")
        return toFloatList(value, 2, v) && (box.m_xUVToDistance = v[0], box.m_yUVToDistance = v[1], true);
    if (key == "zOffset")
        return toFloat(value, box.m_zOffset);
    if (key == "shadow")
        return toFloatList(value, 3, v) && (box.m_shadowOffset = QAN::Vec3d(v[0], v[1], v[2]), true);
    if (key == "shadowAlpha")
        return toFloat(value, box.m_shadowAlpha);
    // Textures of the two layers: the back layer's colour and alpha images,
    // the front layer's colour image.
    QAN::DynPath* slot = key == "back"        ? &box.m_backMaterial.m_texPathSet.m_texturePath[QAN::TEXSET_ID_DIFFUSE]
                         : key == "backAlpha" ? &box.m_backMaterial.m_texPathSet.m_texturePath[QAN::TEXSET_ID_SEPARATE_ALPHA]
                         : key == "front"     ? &box.m_frontMaterial.m_texPathSet.m_texturePath[QAN::TEXSET_ID_DIFFUSE]
                                              : nullptr;
    // An unknown key leaves the slot null, so it ends in the same false as an empty path or one
    // longer than a path can hold. The length is tested before the path is built.
    if (slot && !value.empty() && value.size() <= QAN::Path::MaxTextLength)
    {
        slot->set(QAN::Path(value.c_str()));
        return true;
    }
    return false;
}

bool fitTemplateOption(const std::string& key, const std::string& value, QAN::TextAnimScaleComponent_Template& fit)
{
    if (key == "baseSize")
        return toVec2(value, fit.m_baseSize);
    if (key == "baseAnchor")
        return toVec2(value, fit.m_baseAnchor);
    std::vector<f32> v;
    // The template takes two margins, horizontal then vertical. The instance option of the same
    // name in fitOption takes four, so the two forms cannot be exchanged.
    if (key == "margins")
        return toFloatList(value, 2, v) && (fit.m_margingHorizontal = v[0], fit.m_margingVertical = v[1], true);
    // The key chooses which of the two fields is assigned. An empty name is refused, so an input
    // cannot be cleared with "inputX=".
    if (key == "inputX" || key == "inputY")
        return !value.empty() && ((key == "inputX" ? fit.m_inputX : fit.m_inputY) = QAN::StringID(value.c_str()), true);
    return false;
}

// The render box's instance fields.
bool boxOption(const std::string& key, const std::string& value, QAN::RenderBoxComponent& box)
{
    if (key == "size")
        return toVec2(value, box.m_size);
    if (key == "offset")
        return toVec2(value, box.m_offset);
    if (key == "uvRatio")
        return toVec2(value, box.m_uvRatio);
    if (key == "uvTranslation")
        return toVec2(value, box.m_uvTranslation);
    if (key == "uvSpeed")
        return toVec2(value, box.m_uvTranslationSpeed);
    if (key == "uvRotation")
        return toFloat(value, box.m_uvRotation);
    if (key == "uvRotationSpeed")
        return toFloat(value, box.m_uvRotationSpeed);
    if (key == "uvPivot")
        return toVec2(value, box.m_uvPivot);
    if (key == "color")
        return toColor(value, box.m_primitiveParam.m_colorFactor);
    return false;
}

// Object paths separated by ';'.
bool toPaths(const std::string& text, QAN::vector<QAN::ObjectPath>& out)
{
    // Paths are added to what the list already holds, so a repeated option extends it. Empty text
    // adds nothing and succeeds; an empty part between two separators fails, with the paths before
    // it kept.
    std::istringstream parts(text);
    for (std::string part; std::getline(parts, part, ';');)
    {
        if (part.empty())
            return false;
        out.push_back(QAN::ObjectPath(QAN::String8(part.c_str())));
    }
    return true;
}

// The text fit's instance fields.
bool fitOption(const std::string& key, const std::string& value, QAN::TextAnimScaleComponent& fit)
{
    std::vector<f32> v;
    if (key == "active")
        return flagOption(value, fit.m_isActive);
    if (key == "margins")
    {
        // top, left, right, bottom
        if (!toFloatList(value, 4, v))
            return false;
        fit.m_margingTop = v[0];
        fit.m_margingLeft = v[1];
        fit.m_margingRight = v[2];
        fit.m_margingBottom = v[3];
        return true;
    }
    if (key == "scale")
    {
        s32 type = 0;
        // The number goes through a local and is cast to the enum only once it is known to lie in
        // 0..3.
        return toInt(value, 0, 3, type) && (fit.m_scaleType = QAN::TextAnimScaleComponent::ScaleType(type), true);
    }
    if (key == "minimum")
        return toVec2(value, fit.m_minimumSize);
    if (key == "autoFill")
        return flagOption(value, fit.m_autoFillContained);
    if (key == "autoFillRepositioned")
        return flagOption(value, fit.m_autoFillRepositioned);
    if (key == "contained")
        return toPaths(value, fit.m_containedObjectPaths);
    if (key == "repositioned")
        return toPaths(value, fit.m_repositionedObjectPaths);
    return false;
}

// The counter's template: digits=N rate=COUNTS_PER_SECOND start=N fixed=0|1.
bool counterTemplateOption(const std::string& key, const std::string& value, QAN::TextCounterComponent_Template& counter)
{
    s32 n = 0;
    // The upper limit comes from the template's own constant, so the accepted range follows it
    // when it changes. At least one digit is required.
    if (key == "digits")
        return toInt(value, 1, s32(QAN::TextCounterComponent_Template::MaxDigits), n) && (counter.m_digits = u32(n), true);
    if (key == "rate")
        return toFloat(value, counter.m_countsPerSecond) && counter.m_countsPerSecond >= 0.0f;
    if (key == "start")
        return toInt(value, 0, 999999999, n) && (counter.m_startValue = u32(n), true);
    if (key == "fixed")
        return flagOption(value, counter.m_fixedDigits);
    return false;
}

// The scrolling list's touch and glide settings: selectDelay=S dragStart=N
// bounceTime=S bounceNorm=N dragToTime=F snap=0|1.
bool listTemplateOption(const std::string& key, const std::string& value, QAN::UIMenuScroll_Template& list)
{
    // Maps the key to its field so that the five numeric settings share one check. A new setting
    // of this kind needs only a line here, unless zero is invalid for it, as it is for dragToTime.
    f32* field = key == "selectDelay"  ? &list.m_movingSelectionDelay
                 : key == "dragStart"  ? &list.m_movingSelectionNormMax
                 : key == "bounceTime" ? &list.m_movingBounceTime
                 : key == "bounceNorm" ? &list.m_movingBounceNorm
                 : key == "dragToTime" ? &list.m_movingDragToTime
                                       : nullptr;
    if (field)
        // A glide time factor of 0 would divide by zero.
        return toFloat(value, *field) && std::isfinite(*field) && *field >= 0.0f &&
               (key != "dragToTime" || *field > 0.0f);
    if (key == "snap")
        return flagOption(value, list.m_movingSnapOnItem);
    return false;
}

// The controllers menu: each layout=X,Y@SX,SY;... appends the layout for one
// more player (a position and a scale per controller); paths=A;B;C;D the
// controller model paths (the fourth is the one spawned).
bool controllersTemplateOption(const std::string& key, const std::string& value,
                               QAN::UIMenuControllers_Template& controllers)
{
    if (key == "layout")
    {
        // The layout is built in a local and appended only when complete, so a bad part leaves the
        // component's list unchanged. "0,0@1,1;5,0@2,2" gives the positions (0,0) and (5,0) with
        // the scales (1,1) and (2,2) at the same indices.
        QAN::UIMenuControllers_Template::ControllerLayout layout;
        std::istringstream parts(value);
        for (std::string part; std::getline(parts, part, ';');)
        {
            const size_t at = part.find('@');
            QAN::Vec2d pos, scale;
            if (at == std::string::npos || !toVec2(part.substr(0, at), pos) || !toVec2(part.substr(at + 1), scale))
                return false;
            layout.m_position.push_back(pos);
            layout.m_scale.push_back(scale);
        }
        // An empty value yields no parts and passes the loop without an error, so it has to be
        // refused here.
        if (layout.m_position.empty())
            return false;
        // The number follows from the order of the options: the first layout gets 1, the second 2.
        // Inserting a layout in between shifts those after it.
        layout.m_numControllers = controllers.m_ControllerLayouts.size() + 1;
        controllers.m_ControllerLayouts.push_back(layout);
        return true;
    }
    if (key == "paths")
    {
        std::istringstream parts(value);
        for (std::string part; std::getline(parts, part, ';');)
        {
            if (part.empty())
                return false;
            // Appended one at a time, unlike the layouts above, so the paths before an empty part
            // remain when the option fails.
            controllers.m_ControllerActorPaths.push_back(QAN::Path(part.c_str()));
        }
        return true;
    }
    return false;
}

// 'handled' tells whether the component is of a kind known here, and the result whether the option
// was good. True with a false result is thus a bad option, while handled false means the component
// belongs elsewhere.
bool templateOption(const std::string& key, const std::string& value, QAN::ActorComponent_Template& component,
                    bool& handled)
{
    // This type and the next two return at once, so the shared UI keys at the end, such as
    // showFade, are not tried for them. An 'is2D' on a render box is answered by its own function.
    if (auto* counter = QAN::DynamicCast<QAN::TextCounterComponent_Template>(&component))
        return handled = true, counterTemplateOption(key, value, *counter);
    if (auto* box = QAN::DynamicCast<QAN::RenderBoxComponent_Template>(&component))
        return handled = true, renderBoxTemplateOption(key, value, *box);
    if (auto* fit = QAN::DynamicCast<QAN::TextAnimScaleComponent_Template>(&component))
        return handled = true, fitTemplateOption(key, value, *fit);
    auto* ui = QAN::DynamicCast<QAN::UIComponent_Template>(&component);
    handled = ui != nullptr;
    if (!ui)
        return false;
    // The specialised UI kinds return only on success. Otherwise control goes on to the keys that
    // all UI templates share, which lets a list or an item take is2D and the fade times too.
    if (auto* item = QAN::DynamicCast<QAN::UIItemBasic_Template>(&component))
        if (itemTemplateOption(key, value, *item))
            return true;
    if (auto* list = QAN::DynamicCast<QAN::UIMenuScroll_Template>(&component))
        if (listTemplateOption(key, value, *list))
            return true;
    if (auto* controllers = QAN::DynamicCast<QAN::UIMenuControllers_Template>(&component))
        if (controllersTemplateOption(key, value, *controllers))
            return true;
    if (key == "is2D")
        return flagOption(value, ui->m_is2D);
    // As with other float options, the duration is stored before it is tested, so a negative one
    // is refused with the field already overwritten.
    if (key == "showFade")
        return toFloat(value, ui->m_showingFadeDuration) && ui->m_showingFadeDuration >= 0.0f;
    if (key == "hideFade")
        return toFloat(value, ui->m_hidingFadeDuration) && ui->m_hidingFadeDuration >= 0.0f;
    return false;
}

// In the branches below that make a component, it is attached to the actor before its options are
// read. When an option is refused, the component stays on the actor with the options applied so
// far, and the caller gets false and the error text.
bool sceneStatement(const std::vector<std::string>& words, QAN::Actor* actor, std::string& error)
{
    if (!actor)
        return error = "'" + words[0] + "' follows an actor", false;
    if (words[0] == "bind")
        return bindStatement(words, actor, error);
    if (words[0] == "ui")
    {
        auto* ui = new (QAN::MemoryId::mId_Serialization) QAN::UIComponent();
        actor->AddComponent(ui, 0);
        return applyOptions(words, 1, [ui](const std::string& k, const std::string& v) { return uiOption(k, v, *ui); },
                            error);
    }
    if (words[0] == "uimenu")
    {
        auto* menu = new (QAN::MemoryId::mId_Serialization) QAN::UIMenuBasic();
        actor->AddComponent(menu, 0);
        return applyOptions(words, 1, [menu](const std::string& k, const std::string& v) { return menuOption(k, v, *menu); },
                            error);
    }
    if (words[0] == "uiitem")
    {
        auto* item = new (QAN::MemoryId::mId_Serialization) QAN::UIItemBasic();
        actor->AddComponent(item, 0);
        return applyOptions(words, 1, [item](const std::string& k, const std::string& v) { return itemOption(k, v, *item); },
                            error);
    }
    if (words[0] == "uicheck")
    {
        auto* check = new (QAN::MemoryId::mId_Serialization) QAN::UIItemCheck();
        actor->AddComponent(check, 0);
        return applyOptions(
                words, 1, [check](const std::string& k, const std::string& v) { return checkOption(k, v, *check); }, error);
    }
    if (words[0] == "uifield")
    {
        auto* field = new (QAN::MemoryId::mId_Serialization) QAN::UIItemTextField();
        actor->AddComponent(field, 0);
        return applyOptions(
                words, 1, [field](const std::string& k, const std::string& v) { return fieldOption(k, v, *field); }, error);
    }
    if (words[0] == "uidropdown")
    {
        auto* list = new (QAN::MemoryId::mId_Serialization) QAN::UIItemDropdown();
        actor->AddComponent(list, 0);
        return applyOptions(words, 1, [list](const std::string& k, const std::string& v) { return listOption(k, v, *list); },
                            error);
    }
    if (words[0] == "uilist")
    {
        auto* list = new (QAN::MemoryId::mId_Serialization) QAN::UIMenuScroll();
        actor->AddComponent(list, 0);
        return applyOptions(words, 1, [list](const std::string& k, const std::string& v) { return listOption(k, v, *list); },
                            error);
    }
    if (words[0] == "uicontrollers")
    {
        auto* menu = new (QAN::MemoryId::mId_Serialization) QAN::UIMenuControllers();
        actor->AddComponent(menu, 0);
        return applyOptions(words, 1, [menu](const std::string& k, const std::string& v) { return menuOption(k, v, *menu); },
                            error);
    }
    if (words[0] == "uiscrollbar")
    {
        auto* bar = new (QAN::MemoryId::mId_Serialization) QAN::UIScrollbar();
        actor->AddComponent(bar, 0);
        return applyOptions(
                words, 1,
                [bar](const std::string& k, const std::string& v) {
                    // The scrollbar's two own keys are tested in place, and the rest goes to the
                    // shared UI fields. The speed must be finite, since the parser also accepts
                    // "inf" and "nan"; negative speeds pass.
                    if (k == "text")
                        return (bar->m_textBoxName = QAN::StringID(v.c_str()), true);
                    if (k == "speed")
                        return toFloat(v, bar->m_speed) && std::isfinite(bar->m_speed);
                    return uiOption(k, v, *bar);
                },
                error);
    }
    if (words[0] == "uitext")
    {
        auto* box = new (QAN::MemoryId::mId_Serialization) QAN::UITextBox();
        actor->AddComponent(box, 0);
        return applyOptions(
                words, 1, [box](const std::string& k, const std::string& v) { return uiTextOption(k, v, *box); }, error);
    }
    if (words[0] == "box")
    {
        auto* box = new (QAN::MemoryId::mId_Serialization) QAN::RenderBoxComponent();
        actor->AddComponent(box, 0);
        return applyOptions(words, 1, [box](const std::string& k, const std::string& v) { return boxOption(k, v, *box); },
                            error);
    }
    if (words[0] == "fit")
    {
        auto* fit = new (QAN::MemoryId::mId_Serialization) QAN::TextAnimScaleComponent();
        actor->AddComponent(fit, 0);
        return applyOptions(words, 1, [fit](const std::string& k, const std::string& v) { return fitOption(k, v, *fit); },
                            error);
    }
    if (words[0] == "simpletext")
    {
        auto* simple = new (QAN::MemoryId::mId_Serialization) QAN::SimpleTextComponent();
        actor->AddComponent(simple, 0);
        return applyOptions(
                words, 1, [simple](const std::string& k, const std::string& v) { return simpleTextOption(k, v, *simple); },
                error);
    }
    if (words[0] == "text")
    {
        auto* box = new (QAN::MemoryId::mId_Serialization) QAN::TextBoxComponent();
        actor->AddComponent(box, 0);
        return applyOptions(words, 1, [box](const std::string& k, const std::string& v) { return textOption(k, v, *box); },
                            error);
    }
    if (words[0] == "multitext")
    {
        if (words.size() != 1)
            return error = "'multitext' takes no option (its entries follow)", false;
        auto* multi = new (QAN::MemoryId::mId_Serialization) QAN::MultiTextBoxComponent();
        // Emptied so that the first 'entry' becomes element 0, whatever the constructor put in the
        // list.
        multi->m_textBoxList.clear();
        actor->AddComponent(multi, 0);
        return true;
    }
    // Every keyword not matched above arrives here and is read as an entry, so a new statement
    // must be tested before this point. The loop has no early exit: with several multi text boxes
    // on the actor, the last one in component order gets the entry.
    QAN::MultiTextBoxComponent* multi = nullptr;
    for (QAN::ActorComponent* component : actor->getComponents())
        if (auto* m = QAN::DynamicCast<QAN::MultiTextBoxComponent>(component))
            multi = m;
    if (!multi)
        return error = "'entry' follows a 'multitext'", false;
    // The entry is added first and filled through a reference. That holds because entryOption
    // changes only this entry and does not grow the list, which could move its elements.
    QAN::MultiTextBoxComponent::TextBox& entry = multi->m_textBoxList.emplace_back();
    return applyOptions(
            words, 1, [&entry](const std::string& k, const std::string& v) { return entryOption(k, v, entry); },
            error);
}

} // namespace TextBoxCook
} // namespace QANTools

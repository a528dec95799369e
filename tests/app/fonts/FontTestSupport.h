#pragma once

// Fonts for the font, effect and text-run tests: a small hand-written font
// cooked by fontcook's library and read back through the template
// database's readers, in either cooked form.

#include "FontCook.h"
#include "engine/display/FontEffectList_Template.h"
#include "engine/display/FontTemplate.h"
#include "engine/resources/TemplateDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace FontTest
{

// Line height 10, outline 1; '?' 5 wide, digits '0' and '8' 6 wide, '1' 3
// wide (narrow glyph 2 texels), 'A' on the second page, 'B' listed twice
// (4, then 9 wide), no tab.
inline const char* fixtureFont()
{
    return "info face=Fixture size=10 outline=1\n"
           "common lineHeight=10 base=8 scaleW=64 scaleH=32\n"
           "page id=0 file=fixture_0.tga\n"
           "page id=1 file=textures/elsewhere_1.tga\n"
           "char id=63 x=0 y=0 width=4 height=8 xoffset=0 yoffset=2 xadvance=5 page=0\n"
           "char id=48 x=5 y=0 width=5 height=8 xoffset=0 yoffset=2 xadvance=6 page=0\n"
           "char id=49 x=11 y=0 width=2 height=8 xoffset=0 yoffset=2 xadvance=3 page=0\n"
           "char id=56 x=14 y=0 width=5 height=8 xoffset=0 yoffset=2 xadvance=6 page=0\n"
           "char id=66 x=20 y=0 width=3 height=8 xoffset=0 yoffset=2 xadvance=4 page=0\n"
           "char id=65 x=0 y=0 width=6 height=8 xoffset=0 yoffset=2 xadvance=7 page=1\n"
           "char id=66 x=24 y=0 width=8 height=8 xoffset=0 yoffset=2 xadvance=9 page=0\n";
}

struct TemplateDeleter
{
    void operator()(QAN::TemplateObj* t) const { QAN::TemplateDatabase::destroyTemplate(t); }
};
template <typename T>
using TemplatePtr = std::unique_ptr<T, TemplateDeleter>;

inline std::vector<u8> cookFont(const std::string& description, bool loadInPlace)
{
    QAN::FontTemplate font;
    std::string error;
    EXPECT_TRUE(QANTools::parseFontDescription(description, font, error)) << error;
    std::vector<u8> cooked;
    EXPECT_TRUE(QANTools::writeCookedTemplate(font, loadInPlace, cooked));
    return cooked;
}

inline std::vector<u8> cookEffects(const std::string& presets, bool loadInPlace)
{
    QAN::FontEffectList_Template list;
    std::string error;
    EXPECT_TRUE(QANTools::parseEffectList(presets, list, error)) << error;
    std::vector<u8> cooked;
    EXPECT_TRUE(QANTools::writeCookedTemplate(list, loadInPlace, cooked));
    return cooked;
}

// The template the engine's reader makes of the bytes; null when it refuses
// them (damaged, or read but marked unusable).
template <typename T>
TemplatePtr<T> readCooked(const std::vector<u8>& cooked, bool loadInPlace)
{
    const auto& info = QAN::TemplateDatabase::classInfoOf<T>();
    QAN::TemplateObj* t = loadInPlace
                                  ? QAN::TemplateDatabase::readTemplateLoadInPlace(cooked.data(), u32(cooked.size()), info)
                                  : QAN::TemplateDatabase::readTemplateBinary(cooked.data(), u32(cooked.size()), info);
    if (t && t->hasError())
    {
        QAN::TemplateDatabase::destroyTemplate(t);
        t = nullptr;
    }
    return TemplatePtr<T>(static_cast<T*>(t));
}

} // namespace FontTest

#pragma once

// Texts the shop sorts by (titles, artists, genres) in an order that ignores
// case and accents: each text is folded once (UTF-16, each unit's
// compatibility decomposition cut at three units, each unit lower-cased by
// the shop's folding table), then two folded texts compare by their base
// characters first and by their accents only when those are all equal.

#include "core/Types.h"

#include <string>
#include <vector>

namespace QAN
{

// One UTF-16 unit folded: up to three units of its decomposition in
// symbols[0..2], their number in symbols[3].
struct intVect
{
    s16 symbols[4] = {0, 0, 0, 0};
};
using FoldedText = std::vector<intVect>;

// The text's UTF-16 units; empty for text that is not UTF-8.
std::u16string STD_utf8towcs(const char* text);
// Appends the decomposition of `unit` to `element` while it holds fewer than three.
void UTF16toNFD(char16_t unit, intVect& element, s32& count);
void UTF16toNFD(const std::u16string& text, FoldedText& folded);
void NFDtoLowerCase(FoldedText& folded);
// The folded unit of one decomposed unit.
char16_t foldUnit(char16_t unit);
void UTF8_To_NFD(const char* text, FoldedText& folded);
// Negative when a sorts first, 0 when equal, positive when b does.
s32 NFDstrCmp(const FoldedText& a, const FoldedText& b);
s32 wcharCmp(s16 x, s16 y);

} // namespace QAN

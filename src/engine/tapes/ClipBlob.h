#pragma once

#include "core/Types.h"

namespace QAN
{

class Blob;
class StringID;

// Blob helpers shared by the clip classes.
namespace ClipBlob
{
// Takes a count written as s32 and checks that `count` elements of at least
// `minBytes` bytes each can follow; false (blob failed) otherwise.
bool takeCount(Blob& blob, u32 minBytes, u32& count);
// Makes the blob's failure sticky for a form found damaged.
void markFailed(Blob& blob);
// A name id travels as its text; ids keep no text here, so an empty text is
// written and the invalid id comes back.
void nameToBlob(Blob* blob, const StringID& id);
StringID nameFromBlob(Blob* blob);
// Bytes of the smallest tagged string (an empty one): tag and tagged length.
constexpr u32 MinStringBytes = 6;
// Bytes of one tagged 32-bit value.
constexpr u32 WordBytes = 5;
} // namespace ClipBlob

} // namespace QAN

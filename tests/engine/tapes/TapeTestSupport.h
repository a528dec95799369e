#pragma once

#include "core/Types.h"

#include <string>
#include <vector>

namespace QAN
{
class Tape;
} // namespace QAN

namespace TapeTest
{

// The tool's sample with one clip of every class, every field set.
std::string allClipsSource();
// The sample cooked in a form by the tape cooker.
std::vector<u8> allClipsIn(int form);
// Writes one object with a load-in-place (size words) or plain binary
// serializer; the bytes after the stream's header (data version, and the
// block word of the load-in-place form).
template <typename T>
std::vector<u8> cookObject(T& object, bool sizeWords);
// Big-endian 32-bit word at an offset.
u32 wordAt(const std::vector<u8>& bytes, size_t offset);
void putWord(std::vector<u8>& bytes, size_t offset, u32 value);
// Hex text of bytes, for readable golden comparisons.
std::string hex(const std::vector<u8>& bytes);

} // namespace TapeTest

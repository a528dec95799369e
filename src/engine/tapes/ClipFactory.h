#pragma once

#include "core/Types.h"

namespace QAN
{

class Blob;
class IClip;
class ObjectFactory;

// The blob clip factory: reads the s32 clip type at the front of the blob and
// builds the class of that type with its defaults. Null for a type outside
// 1 to 23 or a short blob; the blob is failed in both cases.
namespace ClipFactory
{
IClip* createFromBlob(Blob* blob);
} // namespace ClipFactory

// Registers the 24 clip classes in the tape clip factory, in the order tapes
// expect them.
void registerTapeClips(ObjectFactory& factory);

} // namespace QAN

#pragma once

#include "core/Types.h"
#include "core/serializer/ObjectFactory.h"

#include <string>
#include <vector>

namespace QAN
{
class Tape;
class TapeCase_Template;
} // namespace QAN

// Tapes from a small text description, written with the engine's own
// serializer (cooked, with or without size words) or as a blob, and read back
// by the engine's own readers.
//
// Source: one statement a line, '#' starts a comment. A text value is the
// rest of the line (empty when nothing follows the keyword).
//   name <text>                  the tape's name (carried by the blob form)
//   clock <0..5>
//   track <id> <isGroup 0|1> <parent id|none> <name text>
//   clip <ClassName>             starts a clip; the statements below fill it
//     id <u32>  track <u32>  active <0|1>  start <s32>  duration <s32>
//     actor <object path text>                 (repeat for more)
//     key <curve> <t> <v> [<inT> <inV> <outT> <outV>]
//                                   a key of the named curve (member name
//                                   without "m_": curve, curve_x, pivot_curve_y,
//                                   curve_PivotX, ...); handles default to the key
//     layer <u32>  uvModifier <u32>  enabled <s32>  anchor <s32>
//     anim <text> | animId <u32>  loop <s32>  playRate <f32>  startFrame <s32>
//     fx <text> | fxId <u32>  killParticles <s32>
//     event <s32>  param <text>
//     soundSet <path>  channel <s32>  stopsOnEnd <s32>
//     actorFile <path>  parent <object path>  friendlyName <text>
//     position <x> <y> <z>
//     locId <u32>
//     tapePath <path>  dict <key path> = <value path>  loop <s32>
//     action <s32>  label <text>
// The dump of a tape (describeTape) is a source that cooks to the same tape.
namespace QANTools
{

enum class TapeForm
{
    Cooked,            // member by member, no size words
    CookedLoadInPlace, // size word in front of every object
    Blob,
};

// Publishes a tape clip factory with every clip class while it lives.
class ScopedTapeClipFactory
{
public:
    ScopedTapeClipFactory();
    ~ScopedTapeClipFactory();
    ScopedTapeClipFactory(const ScopedTapeClipFactory&) = delete;
    ScopedTapeClipFactory& operator=(const ScopedTapeClipFactory&) = delete;

private:
    QAN::ObjectFactory m_factory{"TapeClipFactory"};
    QAN::ObjectFactory* m_previous;
};

// A new tape from the source (free with destroyTape); null with the reason.
QAN::Tape* parseTape(const std::string& source, std::string& error);
bool writeTape(QAN::Tape& tape, TapeForm form, std::vector<u8>& out, std::string& error);
// The engine's reader of that form over the bytes; null when they are damaged.
QAN::Tape* readTape(const u8* data, u32 size, TapeForm form);
void destroyTape(QAN::Tape* tape);
// The source form of the tape.
std::string describeTape(const QAN::Tape& tape);
bool cookTape(const std::string& source, TapeForm form, std::vector<u8>& out, std::string& error);

// Tape racks (the cooked template of a tape case, as actor templates hold it)
// from their text:
//   group                   starts a group (the first entry starts one too)
//   tape <label> <path>     an entry of the current group
// written by the engine's binary serializer (data version, then the object).
bool cookRack(const std::string& source, std::vector<u8>& out, std::string& error);
// The engine's reader over such bytes; false when they are damaged.
bool readRack(const u8* data, u32 size, QAN::TapeCase_Template& rack);

} // namespace QANTools

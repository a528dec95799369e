#pragma once

// Text descriptions of move classifiers, and the classifier files they make.
//
//   # comment
//   format 5                 5 or 4 (any other number writes the format-5
//                            layout with that format word, for refusal tests)
//   order little             little or big: the byte order of the file, whose
//                            marker 1 is written in that order
//   kind diagonal            diagonal (n weights) or packed (a symmetric
//                            matrix, upper triangle row by row)
//   duration 2.0             seconds
//   low 0.5                  distance thresholds; -1 takes the scorer's default
//   high 1.5
//   mask 50 51 52 56 61      wished measure ids, or "none" for an empty mask
//   flags 0                  bit 0 no direction check, bit 1 no shake check
//                            (format 4 has no flags word: 0 only)
//   energies 1.1 2.5         reference energies (E = their number)
//   trailing 0 0             unread floats at the end (X = their number)
//   means ...                |n| means (default 0)
//   weights ...              the weights (default 1 / identity matrix)
//   count 20                 n as written (default: 10 per mask id that has a
//                            measure, negative for packed); means and weights
//                            then follow the low 8 bits of |n|
//   marker 7                 the marker word as written (default 1)
//
// Every value also round-trips: dumping a file gives a description that
// writes the same bytes (the 192 unread header bytes are zeros).

#include "extern/KNT_LIB/KNT_Types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kntclassifier
{

using KNT_LIB::f32;
using KNT_LIB::s32;
using KNT_LIB::u32;
using KNT_LIB::u64;
using KNT_LIB::u8;

struct ClassifierDescription
{
    u32 format = 5;
    bool bigEndian = false;
    bool packed = false;
    f32 duration = 1.0f;
    f32 low = -1.0f;
    f32 high = -1.0f;
    u64 mask = 0;
    u32 flags = 0;
    std::vector<f32> energies;
    std::vector<f32> trailing;
    std::optional<std::vector<f32>> means;
    std::optional<std::vector<f32>> weights;
    std::optional<s32> count;
    std::optional<u32> marker;
    // Training only: take the reference energies from the recording.
    bool measuredEnergies = false;
};

// Measures per mask: ten for each id that has a measure definition.
u32 definedMeasureCount(u64 mask);
// n as it will be written.
s32 classifierCount(const ClassifierDescription& description);
u32 meanCount(s32 n);
u32 weightCount(s32 n);

// Parses a description; false with "line N: ..." on the first fault.
bool parseDescription(std::string_view text, ClassifierDescription& out, std::string& error);
// The description as text (explicit means and weights).
std::string describe(const ClassifierDescription& description);
// Writes the classifier file; false with a message when the lists do not
// have the lengths the counts ask for.
bool writeClassifier(const ClassifierDescription& description, std::vector<u8>& out, std::string& error);
// Reads a classifier file back into a description, with the library's reader
// rules (known format, whole header, exact size, n not 0).
bool readClassifier(const std::vector<u8>& bytes, ClassifierDescription& out, std::string& error);

bool readFile(const std::string& path, std::vector<u8>& out, std::string& error);
bool writeFile(const std::string& path, const std::vector<u8>& bytes, std::string& error);

} // namespace kntclassifier

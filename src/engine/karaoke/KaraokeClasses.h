#pragma once

namespace QAN
{
class ObjectFactory;
} // namespace QAN

namespace KaraokeScoring
{

// Registers the karaoke data classes (analyser settings, reference notes and
// their tolerances) in `factory` under the class CRCs of their names, so
// cooked song data can create them.
void registerKaraokeClasses(QAN::ObjectFactory& factory);

} // namespace KaraokeScoring

/*
 * Makes three karaoke data types known to the object factory in one call, which has to come before
 * cooked data asks for them.
 */
#include "engine/karaoke/KaraokeClasses.h"

#include "core/serializer/ObjectFactory.h"
#include "engine/karaoke/LiveSignalAnalyzerParameters.h"
#include "engine/karaoke/SignalAnnotation.h"
#include "engine/karaoke/TolerancePitchTime.h"

namespace KaraokeScoring
{

void registerKaraokeClasses(QAN::ObjectFactory& factory)
{
    factory.RegisterObject<LiveSignalAnalyzerParameters>();
    factory.RegisterObject<SignalAnnotation>();
    factory.RegisterObject<TolerancePitchTime>();
}

} // namespace KaraokeScoring

/*
 * Defines the shared invalid number, ready before dynamic initialisation starts.
 */
#include "core/strings/LocalisationId.h"

namespace QAN
{

constinit const LocalisationId LocalisationId::Invalid;

} // namespace QAN

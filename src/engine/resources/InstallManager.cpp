#include "engine/resources/InstallManager.h"

// Everything of the console's install manager is inline; this file keeps the
// class's header and source pair.

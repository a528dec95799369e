#include "engine/resources/DlcManager.h"

// The request counter is all inline; this file keeps the header/source pair.

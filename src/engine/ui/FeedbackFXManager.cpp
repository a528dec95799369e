#include "engine/ui/FeedbackFXManager.h"

// The manager's start-up state is inline; this file keeps the header/source pair.

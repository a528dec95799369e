#pragma once

// Every attribute kind a tracking tag is built from, and the tag bases.
#include "online/tracking/QK_TrackingTagAttrib_PlayersI32.h"
#include "online/tracking/TrackingTag.h"
#include "online/tracking/TrackingTagAttrib_Array.h"
#include "online/tracking/TrackingTagAttrib_Int32.h"
#include "online/tracking/TrackingTagAttrib_TimeSpan.h"

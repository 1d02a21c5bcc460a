#pragma once
// The clock of the date-time stamps made for now (utl::DateUtl::dateTimeStamp of a zero date-time, the
// dated names of written files): the system's unless one is installed, so that a test fixes the moment.

#include <functional>

#include "platform/core/DateTime.h"

namespace utl::DateUtl {

using StampClock = std::function<core::DateTime()>;
// Installs the clock (an empty one restores the system's) and returns the one installed before.
StampClock setStampClock(StampClock clock);

}  // namespace utl::DateUtl

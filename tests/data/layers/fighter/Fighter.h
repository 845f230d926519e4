#pragma once
// Game code using the platform and a library outside its facility: only the library is refused.
#include <sqlite3.h>

#include "common/Names.h"
#include "platform/physics/Body.h"

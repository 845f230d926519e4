#pragma once
// Quoted names are looked for next to the file first, then where the compiler finds them.
#include "Clock.h"
#include "../physics/Body.h"
#include "sqlite3.h"
#include "protocol_generated.h"

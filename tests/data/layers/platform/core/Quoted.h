#pragma once
// Quoted names are looked for next to the file first, then where the compiler finds them.
#include "../physics/Body.h"
#include "Clock.h"
#include "protocol_generated.h"
#include "sqlite3.h"

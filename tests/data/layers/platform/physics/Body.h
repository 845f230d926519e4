#pragma once
// A facility reaching into game code: refused.
#include <btBulletDynamicsCommon.h>

#include "fighter/Fighter.h"
#include "platform/core/Math.h"

#pragma once
// Core reaching up into the renderer: refused.
#include "platform/core/Math.h"
#include "platform/render/Camera.h"

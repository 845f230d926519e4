#pragma once
// The generated protocol header belongs to the net facility: allowed here.
#include <enet/enet.h>

#include "protocol_generated.h"

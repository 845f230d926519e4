#pragma once
// The generated protocol header belongs to the net facility: allowed here.
#include "protocol_generated.h"
#include <enet/enet.h>

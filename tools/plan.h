#pragma once

// Key plans are the game's (a recording is written as one): game/plan.h.
#include "game/plan.h"

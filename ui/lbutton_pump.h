#pragma once
// The one-message pump of the fields' press-and-hold loops: 0 at once when
// the left button is up, else one round of pending messages and 1. Callers
// loop on it until it returns 0.
#include "platform/core/types.h"

BOOL PumpIfLButtonDown();

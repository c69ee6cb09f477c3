// Gives the library one source of its own from the first build on, so the precompiled header
// always has a target to be built for.
#include "OrvoPrecompiled.h"

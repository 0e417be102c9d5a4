// Placeholder until this subsystem is built.
#include "source/includes.h"

Status expand_includes(AsmState&) { return ST_OK; }

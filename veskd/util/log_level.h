#pragma once

// Sets gLogLevel from the property "persist.vendor.vesk.log_level" (default "V"): one of
// the letters V D I W E F; any other value leaves the level unchanged.
void initLogLevel();

// The level a property value names, or -1 when it names none.
int logLevelFromText(const char* value);

/*
 * Maps the log level property to a number and stores it: initLogLevel reads the property, passes
 * it through logLevelFromText, and changes gLogLevel only when the text names a level.
 */
#include "util/log_level.h"

#include <cutils/properties.h>

#include "util/log.h"

namespace {

struct LevelName {
    char letter;
    int level;
};

constexpr LevelName kLevels[] = {{'V', 6}, {'D', 5}, {'I', 4}, {'W', 3}, {'E', 2}, {'F', 1}};

}  // namespace

int logLevelFromText(const char* value) {
    // Only a single upper-case letter can match, so "v" or "VV" returns -1.
    if (value == nullptr || value[0] == '\0' || value[1] != '\0') return -1;
    for (const LevelName& entry : kLevels) {
        if (entry.letter == value[0]) return entry.level;
    }
    return -1;
}

void initLogLevel() {
    char value[PROPERTY_VALUE_MAX] = {};
    property_get("persist.vendor.vesk.log_level", value, "V");
    VLOGD(kTagVesk, "initLogLevel %s", value);
    int level = logLevelFromText(value);
    if (level >= 0) gLogLevel.store(level);
}

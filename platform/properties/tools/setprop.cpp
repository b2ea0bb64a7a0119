// setprop KEY VALUE: stores one property.
#include <cstdio>

#include "../property_store.h"

namespace props = platform::properties;

int main(int argc, char** argv) {
    // Both KEY and VALUE are required; a missing VALUE prints the usage line and exits with 1.
    if (argc != 3) {
        fprintf(stderr, "usage: setprop KEY VALUE\n");
        return 1;
    }
    props::SetResult result = props::set(argv[1], argv[2]);
    if (result != props::SetResult::Ok) {
        // describe gives the reason at the end of the line, such as "invalid property name".
        fprintf(stderr, "setprop: failed to set property '%s' to '%s': %s\n", argv[1], argv[2],
                props::describe(result));
        return 1;
    }
    return 0;
}

// getprop [KEY [DEFAULT]]: prints one property, or every property as "[key]: [value]".
#include <cstdio>
#include <string>

#include "../property_store.h"

namespace props = platform::properties;

int main(int argc, char** argv) {
    // More than KEY and DEFAULT is a usage error.
    if (argc > 3) {
        fprintf(stderr, "usage: getprop [KEY [DEFAULT]]\n");
        return 1;
    }
    if (argc == 1) {
        props::forEach([](const std::string& key, const std::string& value) {
            printf("[%s]: [%s]\n", key.c_str(), value.c_str());
        });
        return 0;
    }
    // Unlike property_get, which falls back to the default, getprop reports a bad key and exits
    // with 1.
    if (!props::isValidKey(argv[1])) {
        fprintf(stderr, "getprop: invalid property name '%s'\n", argv[1]);
        return 1;
    }
    auto value = props::get(argv[1]);
    // An unset key prints DEFAULT when given, otherwise an empty line.
    printf("%s\n", value ? value->c_str() : (argc == 3 ? argv[2] : ""));
    return 0;
}

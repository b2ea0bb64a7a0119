// The GATT server's test database: five primary services added one after another when a
// server registration is confirmed. UUIDs are 16-bit UUIDs on the Bluetooth base UUID.
#include "test_database.h"

#include <cstdio>

namespace {

// The row tags equal the stack's element types, so elements copies them unchanged.
enum RowType : uint8_t {
    kService = BTGATT_DB_PRIMARY_SERVICE,
    kChar = BTGATT_DB_CHARACTERISTIC,
    kDesc = BTGATT_DB_DESCRIPTOR,
};

// type, UUID, properties, permissions
struct DbRow {
    uint8_t type;
    uint16_t uuid;
    uint8_t properties;
    uint16_t permissions;
};

// clang-format off
const DbRow kService1[] = {
    {kService, 0x1802, 0x00, 0x0000},
    {kChar, 0x1100, 0x3A, 0x0011},
    {kDesc, 0x2902, 0x00, 0x0011},
    {kChar, 0x1101, 0x3A, 0x0022},
    {kDesc, 0x2902, 0x00, 0x0022},
    {kChar, 0x1102, 0x3A, 0x0044},
    {kDesc, 0x2902, 0x00, 0x0044},
    {kChar, 0x1119, 0x3A, 0x0022},
    {kDesc, 0x1400, 0x00, 0x0022},
    {kChar, 0x1120, 0x3A, 0x0044},
    {kDesc, 0x1401, 0x00, 0x0044},
    {kChar, 0x1103, 0x04, 0x0010},
    {kDesc, 0x1301, 0x00, 0x0010},
    {kChar, 0x1104, 0x72, 0x0081},
    {kDesc, 0x2902, 0x00, 0x0081},
    {kChar, 0x1105, 0x42, 0x0081},
    {kDesc, 0x1302, 0x00, 0x0081},
    {kChar, 0x1118, 0x06, 0x0011},
    {kDesc, 0x1307, 0x00, 0x0011},
    {kChar, 0x1123, 0x3A, 0x0011},
    {kDesc, 0x2902, 0x00, 0x0011},
    {kChar, 0x1124, 0x3A, 0x0011},
    {kDesc, 0x2902, 0x00, 0x0011},
};
// As in every table here, the service row comes first and each characteristic is followed by its
// descriptors; the stack receives the rows in this order.
const DbRow kService2[] = {
    {kService, 0x1201, 0x00, 0x0000},
    {kChar, 0x1106, 0x3A, 0x0011},
    {kDesc, 0x1303, 0x00, 0x0011},
    {kChar, 0x1107, 0x3A, 0x0022},
    {kDesc, 0x2902, 0x00, 0x0022},
    {kChar, 0x1108, 0x3A, 0x0044},
    {kDesc, 0x2902, 0x00, 0x0044},
    {kChar, 0x1109, 0x04, 0x0010},
    {kDesc, 0x1303, 0x00, 0x0010},
    {kChar, 0x1110, 0x72, 0x0081},
    {kDesc, 0x2902, 0x00, 0x0081},
    {kChar, 0x1111, 0x42, 0x0081},
    {kDesc, 0x1304, 0x00, 0x0081},
    {kChar, 0x1117, 0x06, 0x0011},
    {kDesc, 0x1306, 0x00, 0x0011},
    {kChar, 0x1121, 0x3A, 0x0022},
    {kDesc, 0x1402, 0x00, 0x0022},
    {kChar, 0x1122, 0x3A, 0x0044},
    {kDesc, 0x1403, 0x00, 0x0044},
};
// Characteristic 0x1122 and its descriptor 0x1403 appear here as in the second service, with other
// permissions.
const DbRow kService3[] = {
    {kService, 0x1202, 0x00, 0x0000},
    {kChar, 0x1112, 0x0A, 0x0011},
    {kDesc, 0x1305, 0x00, 0x0011},
    {kChar, 0x1122, 0x3A, 0x2077},
    {kDesc, 0x1403, 0x00, 0x2007},
};
// A single characteristic with no descriptor.
const DbRow kService4[] = {
    {kService, 0x1203, 0x00, 0x0000},
    {kChar, 0x1113, 0x0A, 0x0011},
};
// One characteristic followed by twelve descriptors, the UUIDs 0x2900 to 0x2905 twice.
const DbRow kService5[] = {
    {kService, 0x1206, 0x00, 0x0000},
    {kChar, 0x1116, 0x3A, 0x0011},
    {kDesc, 0x2900, 0x00, 0x0011},
    {kDesc, 0x2901, 0x00, 0x0011},
    {kDesc, 0x2902, 0x00, 0x0011},
    {kDesc, 0x2903, 0x00, 0x0011},
    {kDesc, 0x2904, 0x00, 0x0011},
    {kDesc, 0x2905, 0x00, 0x0011},
    {kDesc, 0x2900, 0x00, 0x0011},
    {kDesc, 0x2901, 0x00, 0x0011},
    {kDesc, 0x2902, 0x00, 0x0011},
    {kDesc, 0x2903, 0x00, 0x0011},
    {kDesc, 0x2904, 0x00, 0x0011},
    {kDesc, 0x2905, 0x00, 0x0011},
};
// clang-format on

template <size_t N>
std::vector<btgatt_db_element_t> elements(const DbRow (&rows)[N]) {
    std::vector<btgatt_db_element_t> out;
    for (const DbRow& row : rows) {
        // Value-initialised, so every element field a row does not set stays zero.
        btgatt_db_element_t e{};
        e.uuid = uuid16(row.uuid);
        e.type = row.type;
        e.properties = row.properties;
        e.permissions = row.permissions;
        out.push_back(e);
    }
    return out;
}

}  // namespace

bluetooth::Uuid uuid16(uint16_t value) {
    char text[5];
    // Four uppercase hex digits and the terminator fill text; e.g. 0x180A gives "180A".
    std::snprintf(text, sizeof text, "%04X", value);
    return bluetooth::Uuid::FromString(text);
}

const std::vector<std::vector<btgatt_db_element_t>>& test_database() {
    // Built once on the first call and kept for the whole process, so the returned reference stays
    // valid; the five services keep this order when added.
    static const std::vector<std::vector<btgatt_db_element_t>> services = {
        elements(kService1), elements(kService2), elements(kService3), elements(kService4),
        elements(kService5)};
    return services;
}

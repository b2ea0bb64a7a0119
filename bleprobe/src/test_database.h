// The GATT server's test database and 16-bit UUID helper.
#pragma once

#include <hardware/zenk_bluetooth.h>

#include <cstdint>
#include <vector>

// A 16-bit UUID on the Bluetooth base UUID.
bluetooth::Uuid uuid16(uint16_t value);

// The five services, each the element list of one add-service call, in order.
const std::vector<std::vector<btgatt_db_element_t>>& test_database();

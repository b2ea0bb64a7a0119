// GATT client, scanner and GATT test callbacks: print what arrives and keep the ids that
// later commands use.
#include <cstdio>
#include <string>

#include "console.h"
#include "server.h"

namespace {

// Registrations come back asynchronously after do_le_cl_register, and the returned client_if is
// routed by application UUID; a failed registration or an unknown UUID leaves both ids unchanged.
void register_client_cb(int status, int client_if, const bluetooth::Uuid& app_uuid) {
    const char* name = "register_client_cb";
    printf("%s:: status=%d, client_if=%d \n", name, status, client_if);
    std::string uuid = app_uuid.ToString();
    printf("%s:: app_uuid=%s \n", name, uuid.c_str());
    if (status == 0) {
        // ToString gives lower case, so these match the upper-case strings at indexes 1 and 2 of
        // kClientAppUuids in client_commands.cpp.
        if (uuid == "0000a00c-0000-0000-0123-456789abcdef") {
            g_client_if_scan = client_if;
            printf("%s:: g_client_if_scan=%d, client_if=%d \n", name, client_if, client_if);
        } else if (uuid == "1122a00c-0000-0000-0123-456789abcdef") {
            g_client_if_scan1 = client_if;
            printf("%s:: g_client_if_scan1=%d, client_if=%d \n", name, client_if, client_if);
        }
    }
    printf("%s:: status=%d, client_if=%d \n", name, status, client_if);
}

void connect_cb(int conn_id, int status, int client_if, const RawAddress& bda) {
    const uint8_t* a = bda.address;
    printf(
        "%s:: remote_bd_addr=%02x:%02x:%02x:%02x:%02x:%02x, conn_id=0x%x, status=%d, "
        "client_if=%d\n",
        "connect_cb", a[0], a[1], a[2], a[3], a[4], a[5], conn_id, status, client_if);
    // Only connections of the client stored in g_client_if_scan update g_conn_id, which the c_
    // commands without a connection id use by default.
    if (client_if == g_client_if_scan) g_conn_id = static_cast<uint16_t>(conn_id);
    // Requested on every open, whatever its status, through the GAP test table rather than the
    // client interface.
    test_gap_ops->conn_param_update(bda, 50, 70, 0, 1000);
}

void subrate_change_cb(uint16_t conn_id, uint16_t subrate_factor, uint16_t latency,
                       uint16_t cont_num, uint16_t timeout, uint8_t status) {
    printf("%s: conn_id=0x%x, status=%d, subrate_factor=%d,latency=%d, cont_num=%d, timeout=%d \n",
           "subrate_change_cb", conn_id, status, subrate_factor, latency, cont_num, timeout);
}

void scan_result_cb(uint16_t event_type, uint8_t addr_type, const RawAddress* bda, uint8_t, uint8_t,
                    uint8_t, int8_t, int8_t, uint16_t, const uint8_t*, size_t) {
    const uint8_t* a = bda->address;
    // The six address bytes are printed in array order, with no separators.
    printf("%s:: event_type=%d, bda=%02x%02x%02x%02x%02x%02x \n", "scan_result_cb", event_type,
           a[0], a[1], a[2], a[3], a[4], a[5]);
}

// ---- GATT test callbacks ----

void Connection_cb(uint8_t gatt_if, const RawAddress& bda, uint16_t conn_id, bool connected,
                   uint16_t reason, uint8_t transport) {
    const uint8_t* a = bda.address;
    printf(
        "%s:: remote_bd_addr=%02x:%02x:%02x:%02x:%02x:%02x, conn_id=0x%x, connected=%d, "
        "reason=%d, gatt_if=%d \n",
        "Connection_cb", a[0], a[1], a[2], a[3], a[4], a[5], conn_id, connected, reason, gatt_if);
    // Overwrites g_conn_id for every connection event, whichever client it belongs to, so the
    // default connection id is whichever of this callback and connect_cb ran last.
    g_conn_id = conn_id;
}

void OperationCmpl_cb(uint16_t conn_id, uint8_t op, uint8_t status, void*) {
    printf("%s:: conn_id=%d, op=%d, status=%d\n", "OperationCmpl_cb", conn_id, op, status);
}

void DiscoverRes_cb(uint16_t conn_id, uint8_t disc_type, void*) {
    printf("%s:: conn_id=%d, disc_type=%d\n", "DiscoverRes_cb", conn_id, disc_type);
}

void DiscoverCmpl_cb(uint16_t conn_id, uint8_t disc_type, uint8_t status) {
    printf("%s:: conn_id=%d, disc_type=%d, status=%d\n", "DiscoverCmpl_cb", conn_id, disc_type,
           status);
}

// Only three callbacks are set; value-initialisation leaves every other member null.
btgatt_client_callbacks_t make_client_callbacks() {
    btgatt_client_callbacks_t callbacks{};
    callbacks.register_client_cb = register_client_cb;
    callbacks.open_cb = connect_cb;
    callbacks.subrate_chg_cb = subrate_change_cb;
    return callbacks;
}

const btgatt_client_callbacks_t client_callbacks = make_client_callbacks();
// Only the scan result slot is filled; the other three scanner callbacks are null.
const btgatt_scanner_callbacks_t scanner_callbacks = {scan_result_cb, nullptr, nullptr, nullptr};

}  // namespace

// Bundles the client, server and scanner tables with their size, the form in which the GATT
// profile takes them.
const btgatt_callbacks_t gatt_callbacks = {sizeof(btgatt_callbacks_t), &client_callbacks,
                                           &server_callbacks, &scanner_callbacks};

// Aggregate initialisation is positional, so this order has to follow the field order of
// tGATT_CBACK.
const tGATT_CBACK gatt_test_callbacks = {Connection_cb, OperationCmpl_cb, DiscoverRes_cb,
                                         DiscoverCmpl_cb, AttributeReq_cb};

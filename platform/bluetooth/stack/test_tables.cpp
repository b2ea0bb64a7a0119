// The vendor test operation tables: GATT (3), GAP (4), SMP (5) and L2CAP (0).
#include "standin.h"

namespace zenkbt {

namespace {

// The scenario's status for op, or fallback when the scenario names none.
template <typename T>
T result_of(const std::string& op, const std::string& args, long long fallback = 0) {
    // The long long status is narrowed to T, so a bool result is true for any nonzero status, and
    // a uint8_t keeps only the low byte (256 becomes 0). Boolean operations pass fallback 1 so
    // that an unscripted call succeeds.
    return static_cast<T>(stack_call(op, args, fallback));
}

// ---- GATT ----

uint8_t register_app(const bluetooth::Uuid& uuid, const tGATT_CBACK* callbacks, bool eatt) {
    // Stored before the stack call so that immediate reactions to this registration already see
    // the new callbacks.
    registered().test_gatt = callbacks;
    return result_of<uint8_t>("test_gatt.register_app", uuid_text(uuid) + strf(" eatt=%d", eatt));
}

bool listen(uint8_t gatt_if, bool start, const RawAddress& addr) {
    // The fallback of 1 makes an unscripted listen report success.
    return result_of<bool>("test_gatt.listen",
                           strf("%u start=%d ", gatt_if, start) + addr_text(addr), 1);
}

uint8_t configure_mtu(uint16_t conn_id, uint16_t mtu) {
    return result_of<uint8_t>("test_gatt.configure_mtu", strf("%u mtu=%u", conn_id, mtu));
}

// The handle range is printed as two four-digit hex values, e.g. range=0x0001-0xffff.
uint8_t discover(uint16_t conn_id, uint8_t type, uint16_t s, uint16_t e,
                 const bluetooth::Uuid& uuid) {
    return result_of<uint8_t>(
        "test_gatt.discover",
        strf("%u type=%u range=0x%04x-0x%04x ", conn_id, type, s, e) + uuid_text(uuid));
}

// Picks the union member to print from type: 1 and 4 use by_type, 2 uses by_handle, 3 and 6 use
// read_multiple, and 5 uses partial. Any other type prints only whether the whole parameter is all
// zero bytes, and a null param prints "null".
std::string read_param_text(uint8_t type, const tGATT_READ_PARAM* p) {
    if (!p) return "null";
    switch (type) {
        case 1:
        case 4:
            return strf("auth=%u range=0x%04x-0x%04x ", p->by_type.auth_req, p->by_type.s_handle,
                        p->by_type.e_handle) +
                   uuid_text(p->by_type.uuid);
        case 2:
            return strf("auth=%u handle=0x%04x", p->by_handle.auth_req, p->by_handle.handle);
        case 3:
        case 6: {
            const tGATT_READ_MULTI& m = p->read_multiple;
            std::string text = strf("auth=%u count=%u handles=", m.auth_req, m.num_handles);
            // Every one of the GATT_MAX_READ_MULTI_HANDLES slots is printed regardless of
            // num_handles, comma-separated with no leading comma, e.g. handles 0x10 and 0x12
            // followed by zeros give "10,12,0,…".
            for (int i = 0; i < GATT_MAX_READ_MULTI_HANDLES; ++i)
                text += strf(i ? ",%x" : "%x", m.handles[i]);
            return text + strf(" variable=%u", m.variable_len);
        }
        case 5:
            return strf("auth=%u handle=0x%04x offset=0x%04x", p->partial.auth_req,
                        p->partial.handle, p->partial.offset);
        default: {
            const auto* bytes = reinterpret_cast<const uint8_t*>(p);
            bool zero = true;
            // Scans every byte of the union so that any nonzero member makes the result
            // "not-zero".
            for (size_t i = 0; i < sizeof *p; ++i) zero = zero && bytes[i] == 0;
            return zero ? "zero" : "not-zero";
        }
    }
}

uint8_t read(uint16_t conn_id, uint8_t type, tGATT_READ_PARAM* param) {
    return result_of<uint8_t>("test_gatt.read",
                              strf("%u type=%u ", conn_id, type) + read_param_text(type, param));
}

uint8_t write(uint16_t conn_id, uint8_t type, tGATT_VALUE* v) {
    // The dump is capped at GATT_MAX_ATTR_LEN while len= prints v->len as given. Both the call's
    // conn_id and the one inside v are recorded, so a mismatch shows in the record.
    size_t len = v->len < GATT_MAX_ATTR_LEN ? v->len : GATT_MAX_ATTR_LEN;
    return result_of<uint8_t>(
        "test_gatt.write",
        strf("%u type=%u conn_id=%u handle=0x%04x offset=%u len=%u auth=%u "
             "value=",
             conn_id, type, v->conn_id, v->handle, v->offset, v->len, v->auth_req) +
            hex_bytes(v->value, len));
}

uint8_t execute_write(uint16_t conn_id, bool execute) {
    return result_of<uint8_t>("test_gatt.execute_write", strf("%u execute=%d", conn_id, execute));
}

void set_idle_timeout(const RawAddress& addr, uint16_t timeout) {
    stack_call("test_gatt.set_idle_timeout", addr_text(addr) + strf(" timeout=%u", timeout));
}

uint8_t multi_notification(uint16_t conn_id, uint8_t count, const uint16_t* handles,
                           const uint32_t* lengths, const uint8_t* const* values) {
    std::string text = strf("%u count=%u", conn_id, count);
    // Stops at count or at GATT_MAX_READ_MULTI_HANDLES, whichever comes first. Each value's dump
    // is capped at GATT_MAX_ATTR_LEN, while len= shows the unclamped lengths[i].
    for (unsigned i = 0; i < count && i < GATT_MAX_READ_MULTI_HANDLES; ++i) {
        uint32_t len = lengths[i] < GATT_MAX_ATTR_LEN ? lengths[i] : GATT_MAX_ATTR_LEN;
        text += strf(" | 0x%04x len=%u ", handles[i], lengths[i]) + hex_bytes(values[i], len);
    }
    return result_of<uint8_t>("test_gatt.multi_notification", text);
}

// Value-initialized and filled by name, so unassigned slots stay null; size is set to the struct's
// own size.
const btgatt_test_interface_t gatt_test = [] {
    btgatt_test_interface_t t{};
    t.size = sizeof t;
    t.register_app = register_app;
    t.listen = listen;
    t.configure_mtu = configure_mtu;
    t.discover = discover;
    t.read = read;
    t.write = write;
    t.execute_write = execute_write;
    t.set_idle_timeout = set_idle_timeout;
    t.multi_notification = multi_notification;
    return t;
}();

// ---- GAP ----

const btgap_test_interface_t gap_test = {
    sizeof(btgap_test_interface_t),
    [] { stack_call("test_gap.attr_init", ""); },
    [](const RawAddress& addr, uint16_t min_int, uint16_t max_int, uint16_t latency,
       uint16_t timeout) {
        // Void entry, so only the record line and any reactions matter here; the status is
        // discarded.
        stack_call("test_gap.conn_param_update",
                   addr_text(addr) + strf(" min=%u max=%u latency=%u timeout=%u", min_int, max_int,
                                          latency, timeout));
    },
};

// ---- SMP ----

const btsmp_test_interface_t smp_test = {
    sizeof(btsmp_test_interface_t),
    [] { stack_call("test_smp.init", ""); },
    [](tSMP_CALLBACK callback) {
        // Kept so that later SMP reactions can call back the console. Only "set" or "null" is
        // recorded, so the line does not vary with the pointer's address.
        registered().smp = callback;
        stack_call("test_smp.register_callback", callback ? "set" : "null");
    },
    [](const RawAddress& addr) { return result_of<uint8_t>("test_smp.pair", addr_text(addr)); },
    [](const RawAddress& addr) {
        // An unscripted cancel returns true through the fallback of 1.
        return result_of<bool>("test_smp.pair_cancel", addr_text(addr), 1);
    },
    [](const RawAddress& addr, uint8_t res) {
        stack_call("test_smp.security_grant", addr_text(addr) + strf(" res=%u", res));
    },
    [](const RawAddress& addr, uint8_t res, uint32_t passkey) {
        stack_call("test_smp.passkey_reply",
                   addr_text(addr) + strf(" res=%u passkey=%u", res, passkey));
    },
};

// ---- L2CAP ----

std::string cfg_text(const tL2CAP_CFG_INFO* c) {
    // Each option is printed as "present:value", so an absent option still shows whatever value
    // the struct holds.
    if (!c) return "null";
    return strf(
        "result=%u mtu=%d:%u flush=%d:0x%x fcr=%d:mode%u,win%u fcs=%d:%u qos=%d ext=%d "
        "flags=%u",
        c->result, c->mtu_present, c->mtu, c->flush_to_present, c->flush_to, c->fcr_present,
        c->fcr.mode, c->fcr.tx_win_sz, c->fcs_present, c->fcs, c->qos_present,
        c->ext_flow_spec_present, c->flags);
}

std::string le_cfg_text(const tL2CAP_LE_CFG_INFO* c) {
    // Null prints "null"; otherwise mtu, mps and credits are printed in decimal.
    return c ? strf("mtu=%u mps=%u credits=%u", c->mtu, c->mps, c->credits) : "null";
}

btl2cap_test_interface_t make_l2cap() {
    btl2cap_test_interface_t t{};
    t.size = sizeof t;
    t.register_callbacks = [](const tL2CAP_APPL_INFO* callbacks) {
        registered().l2cap = callbacks;
        stack_call("test_l2cap.register", callbacks ? "set" : "null");
    };
    t.connect_rsp = [](const RawAddress& addr, uint8_t id, uint16_t lcid, uint16_t result,
                       uint16_t status) {
        stack_call("test_l2cap.connect_rsp",
                   addr_text(addr) +
                       strf(" id=%u lcid=0x%x result=%u status=%u", id, lcid, result, status));
    };
    // A refused request comes back proposing enhanced retransmission, as a peer would.
    t.config_req = [](uint16_t cid, tL2CAP_CFG_INFO* cfg) {
        // Recorded with the caller's values before any change, so the record shows what was asked
        // for.
        bool accepted =
            result_of<bool>("test_l2cap.config_req", strf("0x%x ", cid) + cfg_text(cfg), 1);
        // cfg is changed in place only when the scenario status is zero and cfg is not null; an
        // accepted request leaves it untouched.
        if (!accepted && cfg) {
            cfg->fcr_present = true;
            cfg->fcr.mode = 3;
        }
        return accepted;
    };
    t.config_rsp = [](uint16_t cid, tL2CAP_CFG_INFO* cfg) {
        return result_of<bool>("test_l2cap.config_rsp", strf("0x%x ", cid) + cfg_text(cfg), 1);
    };
    t.disconnect_req = [](uint16_t cid) {
        return result_of<bool>("test_l2cap.disconnect_req", strf("0x%x", cid), 1);
    };
    t.disconnect_rsp = [](uint16_t cid) {
        return result_of<bool>("test_l2cap.disconnect_rsp", strf("0x%x", cid), 1);
    };
    t.data_write = [](uint16_t cid, const uint8_t* data, uint16_t len) {
        // Long writes show their first 32 bytes.
        std::string shown = hex_bytes(data, len < 64 ? len : 32) + (len < 64 ? "" : "...");
        // Lengths below 64 are dumped whole; from 64 up only 32 bytes and "..." are shown, e.g.
        // len 40 gives 40 bytes, while len 64 gives 32 bytes plus "...".
        return result_of<uint8_t>("test_l2cap.data_write", strf("0x%x len=%u ", cid, len) + shown);
    };
    t.send_fixed_chnl_data = [](uint16_t cid, const RawAddress& addr, BT_HDR* p) {
        std::string packet = "null";
        // The packet text is built before the delete below, because none of its fields can be read
        // afterwards; the payload starts offset bytes past bt_hdr_data(p).
        if (p)
            packet = strf("event=%u len=%u offset=%u layer=%u data=", p->event, p->len, p->offset,
                          p->layer_specific) +
                     hex_bytes(bt_hdr_data(p) + p->offset, p->len);
        // The stack owns the packet from here on.
        delete[] reinterpret_cast<uint8_t*>(p);
        // Without a scenario status this returns 0.
        return result_of<uint16_t>("test_l2cap.send_fixed",
                                   strf("0x%x ", cid) + addr_text(addr) + " " + packet);
    };
    t.register_security = [](uint16_t psm, bool originator, uint16_t level, uint16_t service) {
        stack_call(
            "test_l2cap.register_security",
            strf("psm=%u originator=%d mask=0x%04x service=%u", psm, originator, level, service));
    };
    t.le_connect_req = [](uint16_t psm, const RawAddress& addr, tL2CAP_LE_CFG_INFO* cfg) {
        // Without a scenario status this returns 0x40 rather than 0.
        return result_of<uint16_t>("test_l2cap.le_connect_req",
                                   strf("psm=%u ", psm) + addr_text(addr) + " " + le_cfg_text(cfg),
                                   0x40);
    };
    t.le_connect_rsp = [](const RawAddress& addr, uint8_t id, uint16_t lcid, uint16_t result,
                          uint16_t status, tL2CAP_LE_CFG_INFO* cfg) {
        return result_of<bool>(
            "test_l2cap.le_connect_rsp",
            addr_text(addr) +
                strf(" id=%u lcid=0x%x result=%u status=%u ", id, lcid, result, status) +
                le_cfg_text(cfg),
            1);
    };
    t.le_flow_control = [](uint16_t lcid, uint16_t credits) {
        return result_of<bool>("test_l2cap.le_flow_control", strf("0x%x credits=%u", lcid, credits),
                               1);
    };
    t.free_buf = [](BT_HDR* packet) {
        // The length is recorded before the free. delete[] on a null packet does nothing, and the
        // buffer must have been allocated as a uint8_t array to match it.
        stack_call("test_l2cap.free_buf", packet ? strf("len=%u", packet->len) : "null");
        delete[] reinterpret_cast<uint8_t*>(packet);
    };
    return t;
}

// Built once during static initialization from make_l2cap's returned copy.
const btl2cap_test_interface_t l2cap_test = make_l2cap();

}  // namespace

// Returns the table for a TEST_APP_* profile, or null for any other value. The const_cast only
// fits the void* return type; the tables themselves are const objects.
void* test_ops(int profile) {
    switch (profile) {
        case TEST_APP_GATT:
            return const_cast<btgatt_test_interface_t*>(&gatt_test);
        case TEST_APP_GAP:
            return const_cast<btgap_test_interface_t*>(&gap_test);
        case TEST_APP_SMP:
            return const_cast<btsmp_test_interface_t*>(&smp_test);
        case TEST_APP_L2CAP:
            return const_cast<btl2cap_test_interface_t*>(&l2cap_test);
        default:
            return nullptr;
    }
}

}  // namespace zenkbt

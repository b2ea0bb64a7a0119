// LE credit-based channel commands and sending on a fixed channel.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands.h"
#include "console.h"
#include "l2cap_channels.h"
#include "parsers.h"

namespace {

// The largest read per write and the size of the send buffer; peer MTUs above it are sent in
// 4096-byte pieces.
constexpr size_t kMaxChunk = 4096;
// The wait between checks of the congestion flag, 50 ms.
constexpr useconds_t kCongestionPollUs = 50 * 1000;
constexpr uint16_t kSecurityService = 16;
// The pause after registering security and before the connect request.
constexpr unsigned kConnectPauseSeconds = 3;
// Payload sizes for send_data types 0 and 1.
constexpr uint16_t kUnsegmentedLength = 21;
constexpr uint16_t kSegmentedLength = 46;
constexpr uint8_t kFillByte = 0x7F;

// Security masks by level 0 to 2, for listening and for connecting.
const uint16_t kListenMasks[] = {0x0000, 0x0002, 0x0006};
// The index is the security level: level 1 gives 0x0002 when listening and 0x0010 when connecting.
const uint16_t kConnectMasks[] = {0x0000, 0x0010, 0x0030};

// Static storage keeps the configuration handed to le_connect_req alive after the command returns.
tL2CAP_LE_CFG_INFO le_config;

// Reads the security level; a missing one or one above 2 is refused.
bool security_mask(const char** cursor, const uint16_t (&masks)[3], uint16_t* mask) {
    // Example: a level of 3 prints the refusal, and the caller then registers no security.
    uint32_t level = parse_decimal(cursor, kNone);
    if (level >= 3) {
        printf("Security level not supported");
        return false;
    }
    *mask = masks[level];
    printf("g_SecLevel = %d \n", *mask);
    return true;
}

void read_channel_sizes(const char** cursor, conn_info* record) {
    // Read in the order MTU, MPS, credits; each is cut to 16 bits, so 70000 becomes 4464.
    record->mtu = static_cast<uint16_t>(parse_decimal(cursor, 0xFFFF));
    record->mps = static_cast<uint16_t>(parse_decimal(cursor, 0xFFFF));
    record->init_credits = static_cast<uint16_t>(parse_decimal(cursor, 0xFFFF));
}

}  // namespace

void do_le_l2cap_listen(const char* rest) {
    auto psm = static_cast<uint16_t>(parse_decimal(&rest, kNone));
    // Only a listening record blocks a second listen; a connected channel on the same PSM does
    // not.
    if (le_is_listening_on(psm)) {
        printf("ALready listening on same channel");
        return;
    }
    int index;
    if (!le_allocate_conn_info(psm, true, &index)) return;
    conn_info record = le_conn_info_at(index);
    record.psm_configured = psm;
    read_channel_sizes(&rest, &record);
    le_update_conn_info(index, record);
    uint16_t mask;
    if (!security_mask(&rest, kListenMasks, &mask)) return;
    // Registered with false here, while do_le_l2cap_coc_connect passes true for the same argument.
    test_l2cap_ops->register_security(psm, false, mask, kSecurityService);
    printf("Waiting for Incoming connection for LE PSM %d... \n", psm);
}

void do_le_l2cap_coc_connect(const char* rest) {
    auto psm = static_cast<uint16_t>(parse_decimal(&rest, kNone));
    int index;
    if (!le_allocate_conn_info(psm, false, &index)) return;
    conn_info record = le_conn_info_at(index);
    record.psm_configured = psm;
    read_channel_sizes(&rest, &record);
    le_update_conn_info(index, record);
    // The level comes before the address in the input but is checked only after the address
    // parses, so its position is kept in order to read it again.
    const char* level_text = rest;
    parse_decimal(&rest, kNone);  // the level, checked once the address is known
    RawAddress addr;
    if (!GetBdAddr(rest, &addr)) return;
    uint16_t mask;
    if (!security_mask(&level_text, kConnectMasks, &mask)) return;
    test_l2cap_ops->register_security(psm, true, mask, kSecurityService);
    sleep(kConnectPauseSeconds);

    le_config = {record.mtu, record.mps, record.init_credits};
    printf("\ndo_l2cap_connect:::::::: psm %d mtu %d mps %d init_credit %d \n", psm, record.mtu,
           record.mps, record.init_credits);
    // The stack names the new channel in its answer: the record keeps it, with the MTU
    // asked for as the peer's until a configuration says otherwise.
    uint16_t lcid = test_l2cap_ops->le_connect_req(psm, addr, &le_config);
    // Read again because stack callbacks may have released or reused the slot during the request;
    // the channel id is stored only when the slot still holds this PSM.
    record = le_conn_info_at(index);
    if (lcid != 0 && record.in_use && record.psm == psm) {
        record.lcid = lcid;
        record.peer_mtu = record.mtu;
        le_update_conn_info(index, record);
    }
}

void do_le_l2cap_coc_flow_ctrl(const char* rest) {
    auto lcid = static_cast<uint16_t>(parse_decimal(&rest, kNone));
    // Both values are cut to 16 bits and are not checked against the channel table.
    auto credits = static_cast<uint16_t>(parse_decimal(&rest, kNone));
    printf("\ndo_le_l2cap_coc_flow_ctrl lcid = %d, credits = %d\n", lcid, credits);
    test_l2cap_ops->le_flow_control(lcid, credits);
}

void do_send_data_on_le_coc(const char* rest) {
    puts("Sending data on LE L2CAP CoC...");
    auto lcid = static_cast<uint16_t>(parse_decimal(&rest, 0xFFFF));
    skip_spaces(&rest);
    // A type that does not start with a digit ends the command without output, as does a type
    // above 1.
    if (*rest < '0' || *rest > '9') return;
    uint32_t type = parse_decimal(&rest, 0);
    if (type > 1) return;
    // Type 0 sends 21 bytes and type 1 sends 46, all set to 0x7F.
    uint16_t length = type == 0 ? kUnsegmentedLength : kSegmentedLength;
    if (type == 0) {
        printf("Sending Unsegmented data...\nData written len %d...\n", length);
    } else {
        printf("Sending Segmented data...\nData written len %d...\n", length);
    }
    std::vector<uint8_t> data(length, kFillByte);
    test_l2cap_ops->data_write(lcid, data.data(), length);
}

void do_send_file(const char* rest) {
    puts("Sending file on LE L2CAP CoC...");
    auto lcid = static_cast<uint16_t>(parse_decimal(&rest, 0xFFFF));
    conn_info record;
    bool found = le_get_conn_info_by_lcid(lcid, &record);
    skip_spaces(&rest);
    // The file name is everything after the channel id, spaces inside included.
    const char* file_name = rest;
    printf("Input file name = %s\n", file_name);
    if (!found) {
        puts("No conn info, exit ");
        return;
    }
    g_omtu = record.peer_mtu;
    // Example: peer_mtu 512 and a 1200-byte file send 512, 512 and 176 bytes, then read returns 0
    // and the loop ends; peer_mtu 0 sends nothing.
    size_t chunk = std::min(static_cast<size_t>(record.peer_mtu), kMaxChunk);
    printf("data_size(max patload size) = %ld, g_omtu(max ttansmission unit) = %d",
           static_cast<long>(chunk), g_omtu.load());
    printf("Filename for input data = %s \n", file_name);
    int fd = open(file_name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        printf("Open failed: %s (%d)\n", strerror(error), error);
        // A file that cannot be opened ends the whole console process.
        exit(1);
    }
    // Sized to kMaxChunk, which chunk never exceeds, so a read never overruns it.
    static uint8_t buffer[kMaxChunk];
    // Each pass first waits until the congestion callback clears g_congested.
    for (int iteration = 1;; ++iteration) {
        while (g_congested) usleep(kCongestionPollUs);
        ssize_t n = chunk > 0 ? read(fd, buffer, chunk) : 0;
        if (n <= 0) {
            printf("\n File end ");
            break;
        }
        printf("Sending data :: itration %d, omtu %d, writing data size %d\n", iteration,
               g_omtu.load(), static_cast<int>(n));
        test_l2cap_ops->data_write(lcid, buffer, static_cast<uint16_t>(n));
    }
    close(fd);
}

// The record is released later by the disconnect callbacks, not here.
void do_le_coc_disconnect(const char* rest) {
    auto lcid = static_cast<uint16_t>(parse_decimal(&rest, 0xFFFF));
    test_l2cap_ops->disconnect_req(lcid);
}

void do_l2cap_send_data_cid(const char* rest) {
    RawAddress addr;
    if (!addr_field(&rest, &addr)) return;
    auto cid = static_cast<uint16_t>(parse_decimal(&rest, 0xFFFF));
    // The stack takes the packet over and frees it.
    auto* packet = reinterpret_cast<BT_HDR*>(new uint8_t[sizeof(BT_HDR) + 1]);
    *packet = BT_HDR{0, 1, 0, 0};
    // The single payload byte that follows the header in the same allocation.
    bt_hdr_data(packet)[0] = 0x01;
    uint16_t result = test_l2cap_ops->send_fixed_chnl_data(cid, addr, packet);
    printf("%s:: Ret=%d \n", "do_l2cap_send_data_cid", result);
}

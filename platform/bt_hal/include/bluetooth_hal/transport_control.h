#pragma once

// What a test sees of and does to the shared transport: whether protocols are accepted, the
// transport coming up or failing, packets arriving from the controller, and what was sent.
#include <stdint.h>

#include <chrono>
#include <string>
#include <vector>

namespace bt_transport {

struct SentPacket {
    int protocol;
    int packet_type;
    std::vector<uint8_t> bytes;
};

// Forgets every registration and record; the next Init is accepted.
void reset();
// Whether the next Init calls are accepted.
void acceptInit(bool accept);
// Runs the status action of `protocol` on the transport thread.
void reportStatus(int protocol, bool transport_up);
// Runs the packet action of `protocol` on the transport thread.
void deliverPacket(int protocol, int packet_type, std::vector<uint8_t> bytes);
// Waits until the transport thread has run everything queued so far.
void drain();

std::vector<SentPacket> sentPackets();
// What protocols did, in order: "send 1 0x11 02 4C 00", "cleanup 1".
std::vector<std::string> journal();
int cleanUpCount(int protocol);
bool registered(int protocol);
bool clientServed(int protocol);

}  // namespace bt_transport

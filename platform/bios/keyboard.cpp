/*
 * Turns raw host bytes into BIOS keys and queues them in a ring buffer kept in emulated memory.
 * Host bytes collect in pending_, take_host_key decodes them and pushes one key into the ring, and
 * read_key or peek_key then looks at the ring's front. Both go to the host only when the ring is
 * empty. Head, tail and bounds are re-read from the BIOS data area on each use, so changes made
 * there by other code take effect.
 */
#include "platform/bios/keyboard.h"

#include <algorithm>

#include "platform/bios/bios_data.h"
#include "platform/host/clock.h"
#include "platform/host/key_input.h"
#include "platform/host/presenter.h"
#include "platform/machine.h"

namespace bios {

namespace {

using host::monotonic_ms;

// Waiting is done in slices so the platform keeps being polled.
constexpr int poll_slice_ms = 10;

}  // namespace

Keyboard::Keyboard(pc::Machine& machine)
    : machine_(machine), input_(host::open_key_input(machine.settings().keys_fd)) {
    // Equal head and tail mean an empty ring.
    pc::Memory& memory = machine.memory();
    data::write_word(memory, data::keyboard_start, data::keyboard_buffer);
    data::write_word(memory, data::keyboard_end, data::keyboard_buffer_end);
    data::write_word(memory, data::keyboard_head, data::keyboard_buffer);
    data::write_word(memory, data::keyboard_tail, data::keyboard_buffer);
    // Without an input source at_end_ must be set, because read_host dereferences input_ whenever
    // it is clear.
    if (!input_) at_end_ = true;
}

Keyboard::~Keyboard() {
    restore_terminal();
}

void Keyboard::restore_terminal() {
    if (input_) input_->restore();
}

bool Keyboard::buffer_empty() {
    pc::Memory& memory = machine_.memory();
    return data::read_word(memory, data::keyboard_head) ==
           data::read_word(memory, data::keyboard_tail);
}

// The buffer must not be empty. The head word is itself an offset in segment 0040h; a stored 1C0Dh
// gives scan 1Ch, character 0Dh.
Key Keyboard::buffer_front() {
    pc::Memory& memory = machine_.memory();
    const std::uint16_t word =
        data::read_word(memory, data::read_word(memory, data::keyboard_head));
    return Key{std::uint8_t(word >> 8), std::uint8_t(word)};
}

// With the initial bounds, a head of 3Ch steps to 3Eh, which is the end, and wraps to 1Eh.
void Keyboard::buffer_pop() {
    pc::Memory& memory = machine_.memory();
    std::uint16_t head = std::uint16_t(data::read_word(memory, data::keyboard_head) + 2);
    if (head >= data::read_word(memory, data::keyboard_end)) {
        head = data::read_word(memory, data::keyboard_start);
    }
    data::write_word(memory, data::keyboard_head, head);
}

bool Keyboard::push_key(Key key) {
    pc::Memory& memory = machine_.memory();
    const std::uint16_t tail = data::read_word(memory, data::keyboard_tail);
    std::uint16_t next = std::uint16_t(tail + 2);
    if (next >= data::read_word(memory, data::keyboard_end)) {
        next = data::read_word(memory, data::keyboard_start);
    }
    // One slot stays unused, since a tail that caught up with the head would look empty. The 16
    // words therefore hold 15 keys.
    if (next == data::read_word(memory, data::keyboard_head)) return false;  // full
    data::write_word(memory, tail, key.code());
    data::write_word(memory, data::keyboard_tail, next);
    return true;
}

void Keyboard::read_host(int wait_ms) {
    if (at_end_) return;
    const bool was_empty = pending_.empty();
    const host::KeyInput::Read read = input_->read(pending_, wait_ms);
    // Only the first bytes start the escape timer; later ones joining an unfinished sequence do
    // not extend its wait.
    if (read == host::KeyInput::Read::Bytes && was_empty) pending_since_ms_ = monotonic_ms();
    if (read == host::KeyInput::Read::Ended) at_end_ = true;
}

bool Keyboard::take_host_key(int wait_ms) {
    const std::int64_t deadline = wait_ms < 0 ? -1 : monotonic_ms() + wait_ms;
    for (;;) {
        if (!machine_.presenter().showing()) {
            // The terminal is too small for the screen: keys wait until it has been enlarged.
            machine_.poll();
            if (deadline >= 0 && monotonic_ms() >= deadline) return false;
            host::sleep_ns(std::int64_t(poll_slice_ms) * 1000000);
            continue;
        }
        if (pending_.empty()) read_host(0);
        if (!pending_.empty()) {
            // An unfinished sequence is given its short wait, then taken as it stands.
            const bool waited_enough =
                at_end_ || monotonic_ms() - pending_since_ms_ >= escape_wait_ms;
            // At end of input the leftover bytes are decoded without waiting, so they still yield
            // keys before the end is reported.
            const Decoded decoded = decode_key(pending_, !waited_enough);
            if (decoded.status != Decoded::Status::NeedMore) {
                pending_.erase(0, std::size_t(decoded.length));
                // Bytes left behind the decoded key get a fresh wait of their own.
                pending_since_ms_ = monotonic_ms();
                if (decoded.status == Decoded::Status::Key) {
                    push_key(decoded.key);
                    return true;
                }
                continue;
            }
        } else if (at_end_) {
            return false;
        }
        machine_.poll();
        const std::int64_t now = monotonic_ms();
        // A zero wait gives up here on an unfinished sequence, but pending_ and its timestamp
        // survive for the next call.
        if (deadline >= 0 && now >= deadline) return false;
        int slice = poll_slice_ms;
        if (!pending_.empty()) {
            // Wake when the escape wait runs out: bytes from 1000 ms seen at 1020 ms leave a 30 ms
            // slice.
            slice = int(std::clamp<std::int64_t>(pending_since_ms_ + escape_wait_ms - now, 1,
                                                 escape_wait_ms));
        }
        if (deadline >= 0) slice = int(std::min<std::int64_t>(slice, deadline - now));
        read_host(std::max(slice, 0));
    }
}

Key Keyboard::read_key() {
    machine_.poll();
    // With no deadline, false can only mean the input has ended.
    if (buffer_empty() && !take_host_key(-1)) machine_.exit(end_of_input_exit_code);
    const Key key = buffer_front();
    buffer_pop();
    return key;
}

std::optional<Key> Keyboard::peek_key() {
    machine_.poll();
    if (buffer_empty() && !take_host_key(0)) return std::nullopt;
    return buffer_front();
}

}  // namespace bios

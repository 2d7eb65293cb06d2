#pragma once
// The floor's read, in plain hidapi: the transfers of one read that the
// instrument answers at once (data report 0, fetch, follow-up 1, fetch,
// follow-up 2, fetch) with the reports the program sends (65 bytes with
// report ID 0; fetches of 64 bytes), so the instrument sees the same traffic.

#include <hidapi.h>

#include <array>

namespace lydrano::bench::RawRead {

using Out = std::array<unsigned char, 65>;
using In = std::array<unsigned char, 64>;

inline Out readReport(int followUp)
{
    Out r{};
    r[1] = 0x01;
    r[2] = 0x20;
    r[4] = static_cast<unsigned char>(followUp);
    return r;
}

inline void fetch(hid_device* device, In& in)
{
    in.fill(0);
    hid_get_input_report(device, in.data(), in.size());
}

// A busy answer: echo 01 20 with 255 in byte 4.
inline bool busy(const In& in)
{
    return in[1] == 0x01 && in[2] == 0x20 && in[4] == 255;
}

inline void readOnce(hid_device* device, In& in)
{
    for (int k = 0; k < 3; ++k) {
        const Out out = readReport(k);
        hid_write(device, out.data(), out.size());
        fetch(device, in);
    }
}

} // namespace lydrano::bench::RawRead

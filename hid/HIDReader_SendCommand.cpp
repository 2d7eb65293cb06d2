// The HID window's command exchange: SendCommand runs the device link's
// exchange (link/Exchange.h) with CurrentDevice and the caller's waiter (the
// pacing wait when it brings none) and hands its outcome over as a response
// frame in Frame/FrameLength through OnData.
//
// Endings: a failed exchange gives the error frame of length 6 (bytes 4-5
// keep what they held); an answer gives its frame. OnData is raised once; a
// handler that refuses the frame (it throws: too long for its copy) gets the
// error frame of length 6 in a second raise, whose own failure leaves
// SendCommand. Those two raises are the only places an exception is caught.

#include "hid/HIDReader.h"

#include "hid/link/Exchange.h"
#include "hid/link/MessagePump.h"
#include "hid/protocol/ResponseFrame.h"

using namespace lydrano;

namespace HIDReader {

namespace {

void raiseOnData(THID_Unit& unit)
{
    const hid::TNotifyEvent handler = unit.OnData; // the handler may reassign OnData
    if (handler)
        handler(&unit);
}

// The failure path: error frame of length 6, then OnData. A failure of the
// handler here leaves the exchange.
void deliverFailure(THID_Unit& unit)
{
    unit.FrameLength = protocol::writeErrorFrame(unit.Frame, protocol::ErrorFrame::Failed);
    raiseOnData(unit);
}

} // namespace

void THID_Unit::SendCommand(uint16_t command, std::span<const uint8_t> payload, uint16_t words)
{
    link::PumpWaiter pacing;
    SendCommand(command, payload, words, pacing);
}

void THID_Unit::SendCommand(uint16_t command, std::span<const uint8_t> payload, uint16_t words,
                            link::Waiter& waiter)
{
    if (CurrentDevice && !CurrentDevice->pluggedIn()) {
        FrameLength = 0; // the registry has found it gone: no frame, no event
        return;
    }

    const link::ExchangeResult result = link::CommandExchange(CurrentDevice, waiter).run(command, payload, words);
    const int32_t length = result.failed() ? 0 : link::writeAnswerFrame(*result.answer(), Frame);
    if (length <= 0) {
        deliverFailure(*this);
        return;
    }

    FrameLength = length;
    try {
        raiseOnData(*this);
    } catch (...) {
        // The handler refused the frame (e.g. too long for its copy): it gets
        // the error frame instead.
        deliverFailure(*this);
    }
}

void THID_Unit::MSecDelay(uint16_t ms)
{
    link::MessagePump::msecDelay(ms);
}

} // namespace HIDReader

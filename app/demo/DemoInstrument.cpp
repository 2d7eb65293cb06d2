/*
 * Sets up a simulated backend with one or two instruments for the demo. makeBackend plugs each
 * instrument in, fills its address block from a fixed header, applies the chosen faults and hands
 * its ownership to the caller's vector, while the backend itself is returned. A delayed unplug
 * runs on a timer inside the backend and therefore needs a running event loop.
 */
#include "app/demo/DemoInstrument.h"

#include <QTimer>

#include <algorithm>
#include <string_view>

namespace lydrano::demo {

namespace {

// Line n starts at byte 25 * n, so the fifth starts at byte 100. A line holds at most 25 bytes, or
// it would run into the next; what it leaves unused stays zero.
std::array<uint8_t, instrument::AddressBlockSize> block(const std::array<std::string_view, 5>& lines)
{
    std::array<uint8_t, instrument::AddressBlockSize> b{};
    for (size_t n = 0; n < lines.size(); ++n)
        std::copy(lines[n].begin(), lines[n].end(), b.begin() + 25 * n);
    return b;
}

// The sim backend with a timer that unplugs a device; the timer dies with
// the backend, so it never fires at a backend that is gone.
class DemoBackend : public platform::SimBackend {
public:
    void unplugLater(std::shared_ptr<platform::SimDevice> device, int ms)
    {
        unplugTimer_.setSingleShot(true);
        // The lambda's copy of the shared pointer keeps the device alive until the timer fires.
        QObject::connect(&unplugTimer_, &QTimer::timeout, &unplugTimer_, [this, device] { unplug(device); });
        unplugTimer_.start(ms);
    }

private:
    QTimer unplugTimer_;
};

} // namespace

const std::array<uint8_t, instrument::AddressBlockSize>& sampleHeader()
{
    // Some literals are split because a hex escape takes in every hex digit after it: "\xDF" "e"
    // written as one would be read as the single escape DFE.
    static const auto header = block({
        "\x1E" "Autohaus M\xFCller GmbH",
        "\x1E" "Hauptstra\xDF" "e 12",
        "\x1E" "12345 Musterstadt",
        "\x1E" "Tel. 01234/56789-0",
        "\x1E" "www.mueller-auto.de",
    });
    return header;
}

const std::array<uint8_t, instrument::AddressBlockSize>& secondHeader()
{
    static const auto header = block({
        "Kfz-Meisterbetrieb Weber",
        "Industriestr. 4",
        "54321 Beispielheim",
        "Tel. 09876/5432",
        "",
    });
    return header;
}

std::unique_ptr<platform::SimBackend> makeBackend(std::vector<std::unique_ptr<instrument::SimInstrument>>& instruments,
                                                     const Options& options)
{
    auto backend = std::make_unique<DemoBackend>();
    auto zenolite = instrument::SimInstrument::plug(
        *backend, {.vendorId = 0x152A, .productId = 0x83F0, .product = QStringLiteral("ZENOlite K41")});
    zenolite->model().addressBlock() = sampleHeader();
    zenolite->model().faults().busyPolls = options.busyPolls;
    if (options.ffFf)
        zenolite->model().faults().echo = 0xFFFF;
    // Zero means no unplugging. This has to come before the push_back below, which leaves zenolite
    // null.
    if (options.unplugAfterSeconds > 0)
        backend->unplugLater(zenolite->devicePtr(), options.unplugAfterSeconds * 1000);
    instruments.push_back(std::move(zenolite));
    if (options.secondInstrument) {
        auto tormel = instrument::SimInstrument::plug(
            *backend, {.vendorId = 0x152A, .productId = 0x83F1, .product = QStringLiteral("Tormel7"),
                       .serial = QStringLiteral("4711")});
        tormel->model().addressBlock() = secondHeader();
        instruments.push_back(std::move(tormel));
    }
    return backend;
}

} // namespace lydrano::demo

#include "DemoInstrument.h"

#include <algorithm>
#include <string_view>

namespace Demo {

const std::array<uint8_t, instrument::AddressBlockSize>& sampleHeader()
{
    static const auto block = [] {
        constexpr std::array<std::string_view, 5> lines{
            "\x1E" "Autohaus M\xFCller GmbH",
            "\x1E" "Hauptstra\xDF" "e 12",
            "\x1E" "12345 Musterstadt",
            "\x1E" "Tel. 01234/56789-0",
            "\x1E" "www.mueller-auto.de",
        };
        std::array<uint8_t, instrument::AddressBlockSize> b{};
        for (size_t n = 0; n < lines.size(); ++n)
            std::copy(lines[n].begin(), lines[n].end(), b.begin() + 25 * n);
        return b;
    }();
    return block;
}

std::unique_ptr<hidplatform::SimBackend> makeBackend(std::unique_ptr<instrument::SimInstrument>& instrument)
{
    auto backend = std::make_unique<hidplatform::SimBackend>();
    instrument = instrument::SimInstrument::plug(
        *backend, {.vendorId = 0x152A, .productId = 0x83F0, .product = QStringLiteral("ZENOlite K41")});
    instrument->model().addressBlock() = sampleHeader();
    return backend;
}

} // namespace Demo

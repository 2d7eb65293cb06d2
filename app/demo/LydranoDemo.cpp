// The demo program: the same application as LydranoK41_4_Adresse, on the sim
// backend with one virtual instrument plugged in. Its name makes it a
// ZENOlite (writes carry the alignment marks), and it holds a sample header
// whose lines are marked for centred printing, so a read centres them.

#include "Application.h"
#include "SimInstrument.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

namespace {

// Windows-1252 bytes; 1E in front: the instrument prints the line centred.
constexpr std::array<std::string_view, 5> SampleHeader{
    "\x1E" "Autohaus M\xFCller GmbH",
    "\x1E" "Hauptstra\xDF" "e 12",
    "\x1E" "12345 Musterstadt",
    "\x1E" "Tel. 01234/56789-0",
    "\x1E" "www.mueller-auto.de",
};

} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<instrument::SimInstrument> zenolite; // outlives the windows and their backend
    return Application::runApplication(argc, argv, [&] {
        auto backend = std::make_unique<hidplatform::SimBackend>();
        zenolite = instrument::SimInstrument::plug(
            *backend, {.vendorId = 0x152A, .productId = 0x83F0, .product = QStringLiteral("ZENOlite K41")});
        auto& block = zenolite->model().addressBlock();
        for (size_t n = 0; n < SampleHeader.size(); ++n)
            std::copy(SampleHeader[n].begin(), SampleHeader[n].end(), block.begin() + 25 * n);
        return backend;
    });
}

// The demo program: the same application as LydranoK41_4_Adresse, on the sim
// backend with one virtual ZENOlite instrument plugged in (DemoInstrument.h).

#include "Application.h"
#include "DemoInstrument.h"

int main(int argc, char** argv)
{
    std::unique_ptr<instrument::SimInstrument> zenolite; // outlives the windows and their backend
    return Application::runApplication(argc, argv, [&] { return Demo::makeBackend(zenolite); });
}

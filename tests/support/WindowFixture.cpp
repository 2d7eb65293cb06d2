#include "tests/support/WindowFixture.h"

#include "app/Application.h"

#include <QTest>
#include <QTimer>

WindowFixture::WindowFixture(Time time)
{
    if (time == Time::Virtual)
        time_.emplace();
}

WindowFixture::~WindowFixture()
{
    Application::destroyWindows();
    instruments_.clear();
    FormLydranoAdresse::resetUnitState();
}

bool WindowFixture::start(const QStringList& products)
{
    return start(
        [&] {
            auto backend = std::make_unique<hidplatform::SimBackend>();
            for (const QString& product : products)
                instruments_.push_back(instrument::SimInstrument::plug(
                    *backend, {.vendorId = 0x152A, .productId = 0x83F0, .product = product}));
            return backend;
        },
        int(products.size()));
}

bool WindowFixture::start(const std::function<std::unique_ptr<hidplatform::SimBackend>()>& makeBackend, int listed)
{
    Application::createWindows([&]() -> std::unique_ptr<hidplatform::Backend> {
        auto backend = makeBackend();
        backend_ = backend.get();
        return backend;
    });
    const auto shown = [&] {
        return FormLydranoAdresse::Lydrano->isVisible() && !FormLydranoAdresse::FirstActivation
               && ui().ListBox1->count() == listed;
    };
    return QTest::qWaitFor(shown, 10000);
}

QStringList WindowFixture::edits()
{
    return {ui().Adresse1->text(), ui().Adresse2->text(), ui().Adresse3->text(), ui().Adresse4->text(),
            ui().Adresse5->text()};
}

void WindowFixture::setEdits(const QStringList& texts)
{
    QLineEdit* edits[] = {ui().Adresse1, ui().Adresse2, ui().Adresse3, ui().Adresse4, ui().Adresse5};
    for (int i = 0; i < 5; ++i)
        edits[i]->setText(texts.value(i));
}

std::vector<uint8_t> WindowFixture::receivedPayload(int i, uint16_t command)
{
    std::vector<uint8_t> payload;
    for (const std::vector<uint8_t>& r : instrument(i).model().received()) {
        // 00 <cmd> <i> 00 <R> <h> <2h bytes>; follow-up requests carry no h.
        if (r.size() < 7 || r[1] != uint8_t(command >> 8) || r[2] != uint8_t(command))
            continue;
        const size_t bytes = 2 * size_t(r[6]);
        payload.insert(payload.end(), r.begin() + 7, r.begin() + 7 + std::min(bytes, r.size() - 7));
    }
    return payload;
}

void whenever(std::function<bool()> condition, std::function<void()> action)
{
    auto* timer = new QTimer;
    timer->setInterval(0); // every pass of the pump: waits run on virtual time
    QObject::connect(timer, &QTimer::timeout, [timer, condition, action] {
        if (!condition())
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

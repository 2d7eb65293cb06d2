/*
 * Brings the windows up on a simulated backend and ends what a test leaves open. Both start()
 * forms meet in the second, which hands the backend to the application, keeps a plain pointer to
 * it and runs the event loop until the device list is filled. Meanwhile a timer from the
 * constructor watches for boxes that stay open.
 */
#include "tests/support/WindowFixture.h"

#include "app/Application.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

namespace lydrano::testing {

namespace {

constexpr int ModalBoundMs = 20000;

// The menu, dialog or box open now, modal or not (the latest one shown).
QWidget* openModal()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    QWidget* open = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog*>(w) && w->isVisible())
            open = w;
    }
    return open;
}

} // namespace

WindowFixture::WindowFixture(Time time)
{
    if (time == Time::Virtual)
        time_.emplace();
    modalBound_.setInterval(500);
    // Fires inside a box's nested event loop too, so a blocked click can return. Age counts from
    // the tick that first saw the box, so closing comes up to about half a second after the 20 s.
    QObject::connect(&modalBound_, &QTimer::timeout, [this] {
        QWidget* open = openModal();
        if (open != modalSeen_) {
            modalSeen_ = open;
            modalSince_.start();
            return;
        }
        if (!open || modalSince_.elapsed() < ModalBoundMs)
            return;
        const QByteArray what = open->metaObject()->className();
        QTest::qFail(("a " + what + " stayed open for 20 s; closed").constData(), __FILE__, __LINE__);
        if (auto* dialog = qobject_cast<QDialog*>(open))
            dialog->reject();
        else
            open->close();
    });
    modalBound_.start();
}

WindowFixture::~WindowFixture()
{
    // Windows go first: the controller they own holds the backend in which the instruments are
    // plugged.
    windows::Application::destroyWindows();
    instruments_.clear();
    FormLydranoAdresse::resetUnitState();
}

bool WindowFixture::start(const QStringList& products)
{
    return start(
        [&] {
            auto backend = std::make_unique<platform::SimBackend>();
            // Plugged before the backend is handed over, so the first scan already finds them.
            for (const QString& product : products)
                instruments_.push_back(instrument::SimInstrument::plug(
                    *backend, {.vendorId = 0x152A, .productId = 0x83F0, .product = product}));
            return backend;
        },
        int(products.size()));
}

bool WindowFixture::start(const std::function<std::unique_ptr<platform::SimBackend>()>& makeBackend, int listed)
{
    windows::Application::createWindows([&]() -> std::unique_ptr<platform::Backend> {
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
    // value(i) gives an empty string past the end, so a shorter list clears the remaining edits.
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
        // h counts 16-bit words: h = 4 means 8 bytes. The copy is capped at what the report holds,
        // so h = 40 in a 64-byte report takes 57 bytes, not 80.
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
        // Stopped before action runs, as action may spin an event loop in which the timer would
        // fire again.
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

} // namespace lydrano::testing

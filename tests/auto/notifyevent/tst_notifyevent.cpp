// TNotifyEvent holds an object and a member pointer as plain bytes and calls
// through a typed trampoline: the call must reach the right object and
// method for every kind of member pointer (a method of a class with two
// bases, whose object pointer is adjusted; a virtual method, dispatched to
// the override), survive the handler reassigning the event it was raised
// from a copy of, and do nothing when empty.

#include "hid/NotifyEvent.h"

#include <QtTest>

#include <string>
#include <vector>

namespace {

std::vector<std::string> calls; // "who:sender" of every call, in order

struct Padding {
    virtual ~Padding() = default;
    int filler[5] = {};
};

// Two bases: the QObject part does not start the object.
class TwoBases : public Padding, public QObject {
public:
    std::string name = "two-bases";
    void handle(QObject* sender) { calls.push_back(name + ":" + sender->objectName().toStdString()); }
};

class Base : public QObject {
public:
    virtual void handle(QObject* sender) { calls.push_back("base:" + sender->objectName().toStdString()); }
};

class Override : public Base {
public:
    void handle(QObject* sender) override { calls.push_back("override:" + sender->objectName().toStdString()); }
};

// Replaces the event it is subscribed to while it runs.
class Replacer : public QObject {
public:
    TNotifyEvent* event = nullptr;
    TwoBases* next = nullptr;
    void handle(QObject* sender)
    {
        *event = TNotifyEvent(next, &TwoBases::handle);
        calls.push_back("replacer:" + sender->objectName().toStdString());
    }
};

} // namespace

class tst_NotifyEvent : public QObject {
    Q_OBJECT
private slots:
    void init() { calls.clear(); }
    void callsTheMethodOfTheObject();
    void handlerReassignsTheEventDuringItsCall();
    void emptyEventDoesNothing();
};

void tst_NotifyEvent::callsTheMethodOfTheObject()
{
    QObject sender;
    sender.setObjectName(QStringLiteral("s"));
    TwoBases two;
    Override derived;
    Base& asBase = derived;
    const TNotifyEvent events[] = {TNotifyEvent(&two, &TwoBases::handle), TNotifyEvent(&asBase, &Base::handle)};
    for (const TNotifyEvent& e : events) {
        QVERIFY(bool(e));
        const TNotifyEvent copy = e; // raised from a copy, as the windows raise their events
        copy(&sender);
    }
    QCOMPARE(calls, (std::vector<std::string>{"two-bases:s", "override:s"}));
}

void tst_NotifyEvent::handlerReassignsTheEventDuringItsCall()
{
    QObject sender;
    sender.setObjectName(QStringLiteral("s"));
    TwoBases next;
    next.name = "next";
    Replacer replacer;
    TNotifyEvent event(&replacer, &Replacer::handle);
    replacer.event = &event;
    replacer.next = &next;

    const TNotifyEvent raised = event;
    raised(&sender);
    event(&sender);
    QCOMPARE(calls, (std::vector<std::string>{"replacer:s", "next:s"}));
}

void tst_NotifyEvent::emptyEventDoesNothing()
{
    QObject sender;
    TNotifyEvent event;
    QVERIFY(!event);
    event(&sender);
    TwoBases two;
    event = TNotifyEvent(&two, &TwoBases::handle);
    event = TNotifyEvent();
    QVERIFY(!event);
    event(&sender);
    QVERIFY(calls.empty());
}

QTEST_GUILESS_MAIN(tst_NotifyEvent)
#include "tst_notifyevent.moc"

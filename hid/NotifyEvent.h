#pragma once
// TNotifyEvent: an event property that holds one handler, an object and one of
// its methods taking the sender as the only argument. Assigning replaces the
// handler held before; an empty event does nothing when raised.
//
//   HID_Unit->OnData = TNotifyEvent(this, &TLydrano::HID_Empfang);
//   if (OnData) OnData(this);
//
// A handler may assign the event it was raised from; whoever raises an event
// whose handler may do so raises a copy, which keeps the running handler.

#include <QObject>

#include <functional>

namespace lydrano::hid {

class TNotifyEvent {
public:
    TNotifyEvent() = default;

    template <class T>
    TNotifyEvent(T* object, void (T::*method)(QObject* sender))
        : call_([object, method](QObject* sender) { (object->*method)(sender); })
    {
    }

    explicit operator bool() const { return bool(call_); }
    void operator()(QObject* sender) const
    {
        if (call_)
            call_(sender);
    }

private:
    std::function<void(QObject*)> call_;
};

} // namespace lydrano::hid

#pragma once
// TNotifyEvent: an event property that holds one handler, an object and one of
// its methods taking the sender as the only argument. Assigning replaces the
// handler held before; an empty event does nothing when raised.
//
//   HID_Unit->OnData = TNotifyEvent(this, &TLydrano::HID_Empfang);
//   if (OnData) OnData(this);
//
// A plain value (object, method and a typed trampoline, no allocation), so
// that raising it from a copy, which a handler that reassigns the event
// during its own call needs, costs nothing: the exchange raises OnData once
// per command.

#include <QObject>

#include <cstring>

class TNotifyEvent {
public:
    TNotifyEvent() = default;

    template <class T>
    TNotifyEvent(T* object, void (T::*method)(QObject* sender)) : object_(object), call_(&callMethod<T>)
    {
        static_assert(sizeof method <= sizeof(method_), "a member pointer this large does not fit");
        std::memcpy(method_, &method, sizeof method);
    }

    explicit operator bool() const { return call_ != nullptr; }
    void operator()(QObject* sender) const
    {
        if (call_)
            call_(*this, sender);
    }

private:
    using Method = void (TNotifyEvent::*)(QObject*);

    template <class T>
    static void callMethod(const TNotifyEvent& event, QObject* sender)
    {
        void (T::*method)(QObject*);
        std::memcpy(&method, event.method_, sizeof method);
        (static_cast<T*>(event.object_)->*method)(sender);
    }

    void* object_ = nullptr;
    void (*call_)(const TNotifyEvent&, QObject*) = nullptr;
    // Room for a member pointer of any inheritance model (one to three words
    // on the usual ABIs).
    alignas(Method) unsigned char method_[3 * sizeof(void*)] = {};
};

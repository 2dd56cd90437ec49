// The property of an area node that reads its value with a getter of a switcher interface and
// applies it with the setter: the interface comes from the node (`Source`) at each call, so it is
// the object the node found last. Unset values are not sent (and succeed, unless the property
// is told to fail then).
#pragma once

#include "COMPtr.h"

#include <QString>

#include <functional>
#include <utility>

// A property read with a getter of an interface and applied with its setter. `Stored` is the
// base's value type, `Arg` the interface's.
template <class Base, class I, class Arg, class Stored>
class ProfileApiProperty : public Base {
public:
    using Getter = HRESULT (I::*)(Arg*);
    using Setter = HRESULT (I::*)(Arg);
    using Source = std::function<COMPtr<I>()>;

    template <class... Args>
    ProfileApiProperty(Source source, Getter getter, Setter setter, Args&&... args)
        : Base(std::forward<Args>(args)...), m_source(std::move(source)), m_getter(getter), m_setter(setter)
    {
    }

    bool fromApi(const QString& path) override
    {
        if (!Base::fromApi(path))
            return false;
        COMPtr<I> iface = m_source();
        if (!iface)
            return m_quietWithoutInterface;
        Arg value{};
        if ((iface.get()->*m_getter)(&value) < 0)
            return false;
        return Base::setValue(static_cast<Stored>(value));
    }

    bool toApi(const QString&) override
    {
        Stored value{};
        if (!Base::isSet() || !Base::value(value))
            return !m_failWhenUnset;
        COMPtr<I> iface = m_source();
        if (!iface)
            return m_quietWithoutInterface;
        return (iface.get()->*m_setter)(static_cast<Arg>(value)) >= 0;
    }

    // Without an interface the property reads and sends nothing and succeeds.
    void setQuietWithoutInterface() { m_quietWithoutInterface = true; }
    // A restore of a profile without the value reports the property as failed.
    void setFailWhenUnset() { m_failWhenUnset = true; }

private:
    bool m_quietWithoutInterface = false;
    bool m_failWhenUnset = false;
    Source m_source;
    Getter m_getter;
    Setter m_setter;
};

#pragma once
// One object of a class kept for the program's run: made on first use and handed to the owner its maker
// names (the application object, the main window), which frees it; made again once that owner did.

#include <QPointer>
#include <utility>

namespace Common {

template <class T>
class KeptInstance {
public:
    // The kept object; made by make() (which returns a new, owned object) when there is none.
    template <class Make>
    T* get(Make&& make) {
        if (!object_) object_ = std::forward<Make>(make)();
        return object_.data();
    }
    // The kept object; null before the first get and after its owner freed it.
    T* peek() const { return object_.data(); }

private:
    QPointer<T> object_;
};

}  // namespace Common

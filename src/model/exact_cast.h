#pragma once
// The checked downcast of the model's hot paths (constant pool lookups, attribute bodies).

#include <type_traits>
#include <typeinfo>

namespace vel {

// `object` as a `T` when it is one, else null, exactly as dynamic_cast answers. For a final `T`
// (every entry and body class is final) comparing the dynamic type suffices, which costs a small
// fraction of dynamic_cast's walk through the class hierarchy.
template <typename T, typename From>
T* ExactCast(From* object) {
    if constexpr (std::is_final_v<std::remove_const_t<T>>) {
        return object && typeid(*object) == typeid(T) ? static_cast<T*>(object) : nullptr;
    } else {
        return dynamic_cast<T*>(object);
    }
}

}  // namespace vel

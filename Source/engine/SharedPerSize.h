#pragma once

#include <map>
#include <memory>
#include <mutex>

namespace quorl
{
// One object of type T per size, made by `make (size)` on first use and shared for the rest of the
// program's life. One caller at a time makes them: never call this on the audio thread.
template <typename T, typename Make>
const T& sharedPerSize (int size, Make&& make)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<T>> objects;

    const std::lock_guard<std::mutex> lock (mutex);
    auto& object = objects[size];
    if (object == nullptr)
        object = make (size);
    return *object;
}
} // namespace quorl

#pragma once
// Process-wide state objects, at most one per type, reached by command bodies and
// background tasks. Each object guards its own contents; the registry only holds them.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace command {

std::string readable_type_name(const std::type_info& type);

class ManagedState {
public:
    // Registering a type twice is a programming error: the process stops.
    template <class T>
    void manage(std::shared_ptr<T> object)
    {
        store(typeid(T), std::move(object));
    }

    // Null when nothing of that type is registered.
    template <class T>
    std::shared_ptr<T> find() const
    {
        return std::static_pointer_cast<T>(lookup(typeid(T)));
    }

private:
    void store(const std::type_info& type, std::shared_ptr<void> object);
    std::shared_ptr<void> lookup(const std::type_info& type) const;

    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
};

}  // namespace command

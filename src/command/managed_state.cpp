/*
 * Keeps the shared objects under their type, with one mutex guarding the map for both store and
 * lookup.
 */
#include "command/managed_state.hpp"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>

namespace command {

std::string readable_type_name(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // The name is copied into the string before the demangler's malloc'd buffer is freed; a failed
    // demangling falls back to the raw name.
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

void ManagedState::store(const std::type_info& type, std::shared_ptr<void> object)
{
    std::lock_guard lock(mutex_);
    if (!objects_.emplace(std::type_index(type), std::move(object)).second) {
        std::fprintf(stderr, "fatal: managed state %s registered twice\n", readable_type_name(type).c_str());
        std::abort();
    }
}

std::shared_ptr<void> ManagedState::lookup(const std::type_info& type) const
{
    std::lock_guard lock(mutex_);
    auto found = objects_.find(std::type_index(type));
    // The caller gets its own shared owner, so the object stays valid after the lock is released.
    return found == objects_.end() ? nullptr : found->second;
}

}  // namespace command

#pragma once
// Process-wide records (game state, save record, catalogue, random state)
// live here instead of in scattered statics, so a test can reset them all at
// once and never leaks state into the next test.

#include <functional>
#include <map>
#include <memory>
#include <typeindex>

namespace skirmish {

class ProcessContext {
public:
    // The record of type T, created (default-constructed) on first use.
    template <typename T>
    static T& Get() {
        auto& records = Records();
        auto it = records.find(typeid(T));
        if (it == records.end()) {
            it = records.emplace(typeid(T), std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); }))
                     .first;
        }
        return *static_cast<T*>(it->second.get());
    }

    template <typename T>
    static bool Has() {
        return Records().count(typeid(T)) > 0;
    }

    template <typename T>
    static void Remove() {
        Records().erase(typeid(T));
    }

    // Drops every record; the next Get creates fresh ones.
    static void Reset() { Records().clear(); }

private:
    static std::map<std::type_index, std::shared_ptr<void>>& Records() {
        static std::map<std::type_index, std::shared_ptr<void>> records;
        return records;
    }
};

}  // namespace skirmish

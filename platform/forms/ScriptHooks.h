#pragma once

#include <algorithm>
#include <list>
#include <utility>

namespace forms::detail {

// The test hooks (ScriptedMessages, ScriptedDialogs, ScriptedShell) keep their state here, so their
// headers stay free of it. The newest live hook of a kind is the active one; when it goes, the one
// made before it takes over again. GUI thread only, like the dialogs they replace.
template <typename Hook, typename State>
class HookStack {
public:
    static State& push(const Hook* hook) {
        entries().emplace_back(hook, State{});
        return entries().back().second;
    }
    static void pop(const Hook* hook) {
        entries().remove_if([hook](const Entry& entry) { return entry.first == hook; });
    }
    static State* active() { return entries().empty() ? nullptr : &entries().back().second; }
    static State& of(const Hook* hook) {
        auto& list = entries();
        // A hook is pushed by its constructor, so it is always found.
        return std::find_if(list.begin(), list.end(), [hook](const Entry& entry) { return entry.first == hook; })
            ->second;
    }

private:
    using Entry = std::pair<const Hook*, State>;
    static std::list<Entry>& entries() {
        static std::list<Entry> list;
        return list;
    }
};

}  // namespace forms::detail

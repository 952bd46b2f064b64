#ifndef EA_CARRY_OVER_HPP
#define EA_CARRY_OVER_HPP

// Carrying the previous generation's members into the next one by move instead of by copy.
//
// A step that is stopped or fails must leave the previous generation as it was, so the moved
// members are given back unless the step is declared whole: the object that moves them puts
// them back when it is destroyed (an early return, an exception) before keep() was called.

#include <cstddef>
#include <utility>
#include <vector>

namespace EA {

template <class Member>
class CarriedMembers {
public:
    CarriedMembers() = default;

    // Moves from[i] into to[first + i] for every member of `from`; the places must exist.
    // `from` keeps its size, its members moved-from until they are given back.
    CarriedMembers(std::vector<Member>& from, std::vector<Member>& to, std::size_t first)
        : from(&from), to(&to), first(first) {
        for (std::size_t i = 0; i < from.size(); ++i) to[first + i] = std::move(from[i]);
    }

    ~CarriedMembers() { give_back(); }

    CarriedMembers(const CarriedMembers&) = delete;
    CarriedMembers& operator=(const CarriedMembers&) = delete;

    // The step is whole: the previous generation's members are not wanted back.
    void keep() { from = nullptr; }

    // Puts every held member back at its old place (as far as its new place still exists).
    void give_back() {
        if (!from) return;
        for (std::size_t i = 0; i < from->size() && first + i < to->size(); ++i)
            (*from)[i] = std::move((*to)[first + i]);
        from = nullptr;
    }

private:
    std::vector<Member>* from = nullptr;
    std::vector<Member>* to = nullptr;
    std::size_t first = 0;
};

}  // namespace EA

#endif

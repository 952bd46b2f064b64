#ifndef EA_CALLBACK_SLOT_HPP
#define EA_CALLBACK_SLOT_HPP

// A callback slot that brings in the engine's code for what its callback is for.
//
// The engine is compiled into every program that includes it, and the mode and the settings are
// chosen at run time, so a program compiles the code of every mode and setting it could choose.
// Two large parts are needed only when a callback of their own is set: the many-objective mode
// (calculate_MO_objectives, which that mode requires) and the automatic checkpoints
// (write_member, which every save requires). Their slots are this std::function with one more
// thing: assigning a callable to the slot compiles `Code` into the program and keeps a pointer
// to it, which the engine calls. A program that never sets the slot never compiles the code.
//
// In every other way the slot is the std::function it derives from: it is called, tested,
// emptied and copied alike, and binds to a `const std::function<Signature>&`. One thing only
// bypasses it: assigning through a reference to the std::function base, which the engine
// notices and refuses with a clear error when it needs the code.

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace EA {

template <class Signature, class Code>
class CallbackSlot : public std::function<Signature> {
    using Function = std::function<Signature>;

public:
    CallbackSlot() = default;
    CallbackSlot(const CallbackSlot&) = default;
    CallbackSlot(CallbackSlot&&) noexcept = default;
    CallbackSlot& operator=(const CallbackSlot&) = default;
    CallbackSlot& operator=(CallbackSlot&&) noexcept = default;
    ~CallbackSlot() = default;

    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, CallbackSlot> &&
                                                std::is_assignable_v<Function&, F&&>>>
    CallbackSlot& operator=(F&& f) {
        Function::operator=(std::forward<F>(f));
        code = &Code::table();
        return *this;
    }

    // The code, once anything was assigned to the slot; nullptr before.
    const typename Code::Table* brought_in() const noexcept { return code; }

private:
    const typename Code::Table* code = nullptr;
};

// What a run that needs a slot's code says when the slot was assigned around the solver.
inline std::string slot_assigned_around(const char* slot) {
    return std::string(slot) + " was assigned through a reference to its std::function, which the solver does not " +
           "see; assign it on the solver (ga." + slot + " = ...)";
}

// The code a slot has brought in; none (a slot assigned around the solver) is refused.
template <class Table>
const Table& code_of_slot(const Table* brought_in, const char* slot) {
    if (brought_in == nullptr) throw std::runtime_error(slot_assigned_around(slot));
    return *brought_in;
}

}  // namespace EA

#endif

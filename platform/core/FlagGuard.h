#pragma once
// A flag raised for the life of the object and put back to what it was when
// the object ends, however the work leaves (return or exception). Windows and
// cores use it against re-entry: a handler that a change of its own would call
// again checks the flag first.
//
//     if (busy_) return;
//     platform::FlagGuard guard(busy_);
//     changeTheRows();

namespace platform {

class FlagGuard {
public:
    explicit FlagGuard(bool &flag, bool value = true) : flag_(flag), old_(flag) { flag_ = value; }
    ~FlagGuard() { flag_ = old_; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &flag_;
    bool old_;
};

} // namespace platform

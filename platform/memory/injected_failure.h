#pragma once
// A failure a test asks a driver for: the nth request of one kind from now on fails.

namespace mem {

class InjectedFailure {
public:
    // 1: the next request fails; 0: none does.
    void arm(int nth) { countdown_ = nth; }
    // Counts one request; true for the one that is to fail.
    bool fires() { return countdown_ > 0 && --countdown_ == 0; }

private:
    int countdown_ = 0;
};

}  // namespace mem

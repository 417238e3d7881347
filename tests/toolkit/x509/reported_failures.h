#pragma once

#include <string>
#include <utility>

#include "toolkit/x509/test_seams.h"

namespace vela::test {

/// For its scope, keeps the texts that would go to a message box.
class ReportedFailures {
public:
    ReportedFailures() {
        setFailureReporter([](const char* text) { texts_ += text; });
    }
    ~ReportedFailures() { setFailureReporter(nullptr); }

    /// Those since the last call.
    std::string take() { return std::exchange(texts_, {}); }

private:
    static inline std::string texts_;
};

}  // namespace vela::test

#pragma once

#include <source_location>
#include <string_view>

namespace vela {

/// A place in the source. As a default argument, it is the place of the call.
class CallSite {
public:
#ifdef __cpp_lib_source_location
    CallSite(std::source_location place = std::source_location::current())
        : signature_(place.function_name()), line_(static_cast<int>(place.line())) {}
#else
    CallSite(const char* signature = __builtin_FUNCTION(), int line = __builtin_LINE())
        : signature_(signature), line_(line) {}
#endif

    int line() const {
        return line_;
    }

    /// The function's bare name. Inside a lambda, such as a guarded body, that of the enclosing function.
    std::string_view function() const {
        const std::string_view head = signature_.substr(0, signature_.find('('));
        return head.substr(head.find_last_of(": ") + 1);
    }

private:
    std::string_view signature_;
    int line_;
};

}  // namespace vela

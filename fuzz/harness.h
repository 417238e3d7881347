// What every fuzzer shares. A fuzzer defines `prepare` and `exercise`, and is an ordinary libFuzzer program.
//
// It runs in a closed world, so that a run can be repeated and harms nothing: the random numbers and
// OpenSSL's clock are fixed, there is no network, and the only file is kOnlyFile.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/bytes.h"
#include "support/call_site.h"

namespace vela::fuzz {

inline constexpr char kOnlyFile[] = "data.bin";

struct Corpus {
    std::vector<std::string> seeds;
    const char* dictionary = nullptr;  ///< A file of this folder.
};

/// Makes the seeds. It is called once.
Corpus prepare();

/// Hands one input to the product. An exception is a finding.
void exercise(std::string_view input);

/// Ends the run with a finding unless the property holds.
void check(bool property, CallSite site = {});

/// Reads every byte of a result, so that the sanitizer sees one that is shorter than it claims.
void touch(ByteView bytes);

/// What `prepare` made.
const std::vector<std::string>& seeds();

}  // namespace vela::fuzz

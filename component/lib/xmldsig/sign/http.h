#pragma once

#include <string>
#include <string_view>

namespace vela {

/// The body of the answer to a GET of a URL, given in UTF-8. It blocks, and the thread must have entered COM.
/// kXmlError when the request fails, kNotFound when the server answers with an error.
int dsigHttpGet(std::string_view url, std::string& body);

}  // namespace vela

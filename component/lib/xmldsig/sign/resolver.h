// Finding the data that a URI names.
#pragma once

#include "xmldsig/model/elements.h"

namespace vela {

/// What follows the '#' of a URI.
struct Fragment {
    enum Form { kBareId, kXPointerId, kExpression };

    explicit Fragment(std::string_view fragment);

    Form form = kBareId;
    std::string_view text;  ///< The Id, or the expression.
};

/// Lends the data until the source's next use: its document, an element of that, or a file.
/// kFileNotFound, or kNotFound for any other URI that it cannot resolve.
int dsigResolveReferenceData(DsigDataSource& source, const OptionalText& uri, std::string_view& out);

/// Asks each source in turn. kFileNotFound ends the search; after any other failure it goes on, to kNotFound.
int resolveThroughAny(const DataSources& sources, const OptionalText& uri, std::string_view& out);

/// Whether any source would try to resolve the URI: false where each would give kNotFound before it reads
/// anything.
bool mayResolve(const DataSources& sources, const OptionalText& uri);

/// A whole file; kFileNotFound when it does not open. A narrow path is in the ANSI code page.
int dsigReadFileW(const char16_t* path, std::string& out);
int dsigReadFileA(const char* path, std::string& out);

}  // namespace vela

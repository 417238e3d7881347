// Registrar scripts: a tree of keys under HKEY_CLASSES_ROOT, and the text values that they hold.
//
//     script = "HKCR" block
//     block  = "{" { "val" NAME value | ["NoRemove" | "ForceRemove"] NAME [value] [block] } "}"
//     value  = "=" "s" TEXT
//
// Blanks separate the words, and single quotes make one word of several. A NoRemove key is shared with
// others and stays when the script is undone; a ForceRemove key is emptied before it is written.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "control/module/com.h"

namespace vela {

/// A name or a text may hold one `placeholder`, which stands for `text`.
struct Substitution {
    std::wstring_view placeholder;
    std::wstring text;
};

enum class Registrar { kWrite, kRemove };

/// Writes or removes the script's keys. Fails with the registry's error, or DISP_E_EXCEPTION for bad syntax.
HRESULT runRegistrarScript(std::string_view script, std::span<const Substitution> substitutions,
                           Registrar action);

}  // namespace vela

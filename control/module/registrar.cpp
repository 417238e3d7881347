/*
 * Interprets a registrar script in one pass by recursive descent. The parsing methods all consume
 * words from the same unread tail, and registry calls are made as soon as a key or value has been
 * read. An error late in the script therefore leaves the earlier changes in place. Both actions
 * share the parser and differ just in the registry calls.
 */
#include "control/module/registrar.h"

#include <algorithm>
#include <span>

#include "support/text.h"

namespace vela {
namespace {

constexpr HRESULT kBadSyntax = DISP_E_EXCEPTION;

HRESULT writeValue(const std::wstring& key, const std::wstring& name, const std::wstring& text) {
    // In bytes, with the terminating null: "ab" gives 6.
    const auto size = static_cast<DWORD>(std::span(text.c_str(), text.size() + 1).size_bytes());
    const LSTATUS status =
        RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), name.c_str(), REG_SZ, text.c_str(), size);
    return HRESULT_FROM_WIN32(status);
}

HRESULT createKey(const std::wstring& key) {
    HKEY created = nullptr;
    const LSTATUS status = RegCreateKeyW(HKEY_CLASSES_ROOT, key.c_str(), &created);
    if (status == ERROR_SUCCESS) RegCloseKey(created);
    return HRESULT_FROM_WIN32(status);
}

HRESULT removeKey(const std::wstring& key) {
    const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    // A key that is already gone counts as removed, so undoing can be repeated and ForceRemove
    // works on a first registration.
    return status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

class Interpreter {
public:
    Interpreter(std::string_view script, std::span<const Substitution> substitutions, Registrar action)
        : rest_(script), substitutions_(substitutions), writes_(action == Registrar::kWrite) {}

    HRESULT run() { return accept("HKCR") && accept("{") ? block(L"") : kBadSyntax; }

private:
    /// The rest of a block whose brace has been read. `path` is that of its key.
    HRESULT block(const std::wstring& path) {
        while (!accept("}")) RETURN_IF_FAILED(accept("val") ? namedValue(path) : key(path));
        return S_OK;
    }

    HRESULT namedValue(const std::wstring& path) {
        const std::wstring name = expand(nextWord());
        return accept("=") ? value(path, name) : kBadSyntax;
    }

    HRESULT value(const std::wstring& path, const std::wstring& name) {
        if (!accept("s")) return kBadSyntax;
        const std::wstring text = expand(nextWord());
        return writes_ ? writeValue(path, name, text) : S_OK;
    }

    HRESULT key(const std::wstring& parent) {
        const bool shared = accept("NoRemove");
        const bool replaced = accept("ForceRemove");
        const std::wstring name = expand(nextWord());
        // Also stops an unclosed block: at the end of the script nextWord gives an empty word, and
        // the loop in block would otherwise never end.
        if (name.empty()) return kBadSyntax;
        const std::wstring path = parent.empty() ? name : parent + L'\\' + name;

        // Writing first deletes a ForceRemove key; removing deletes all but NoRemove keys. The
        // tree goes at once, and the block below is still parsed, its keys then being found
        // missing.
        if (writes_ ? replaced : !shared) RETURN_IF_FAILED(removeKey(path));
        if (writes_) RETURN_IF_FAILED(createKey(path));
        // The empty name stands for the key's default value.
        if (accept("=")) RETURN_IF_FAILED(value(path, L""));
        return accept("{") ? block(path) : S_OK;
    }

    /// Without its quotes; empty at the end of the script.
    std::string_view nextWord() {
        rest_ = trimStart(rest_);
        const bool quoted = rest_.starts_with('\'');
        if (quoted) rest_.remove_prefix(1);
        const std::string_view word = rest_.substr(0, rest_.find_first_of(quoted ? "'" : kBlanks));
        // The extra one drops the closing quote or the blank, and the minimum covers a word that
        // ends the script. From 'a b' = this leaves the blank and the equals sign.
        rest_.remove_prefix(std::min(word.size() + 1, rest_.size()));
        return word;
    }

    /// Reads the next word only if it is this one.
    bool accept(std::string_view word) {
        const std::string_view before = rest_;
        if (nextWord() == word) return true;
        rest_ = before;
        return false;
    }

    /// This follows the splitting into words, so that a quote or a blank in a path is only text.
    std::wstring expand(std::string_view word) const {
        std::wstring text(word.begin(), word.end());
        for (const auto& [placeholder, replacement] : substitutions_) {
            // The first substitution in list order that occurs is made once, and the search ends
            // there.
            if (const auto at = text.find(placeholder); at != text.npos)
                return text.replace(at, placeholder.size(), replacement);
        }
        return text;
    }

    std::string_view rest_;
    std::span<const Substitution> substitutions_;
    bool writes_;
};

}  // namespace

HRESULT runRegistrarScript(std::string_view script, std::span<const Substitution> substitutions,
                           Registrar action) {
    return Interpreter{script, substitutions, action}.run();
}

}  // namespace vela

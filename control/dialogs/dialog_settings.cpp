/*
 * Holds the process-wide resource module, language and script texts, and turns a text's role into
 * the string that a dialog shows. dialogText looks for the script's own text first, then in the
 * string table for the language in use, then for the English string. The module and the language
 * are atomics and the two script texts have a mutex each, so setters and dialogs may run on
 * different threads. No lock spans them: a text set while a dialog is being prepared may miss that
 * dialog.
 */
#include "control/dialogs/dialog_settings.h"

#include <array>
#include <atomic>
#include <mutex>

#include "control/dialogs/resource.h"
#include "support/result.h"
#include "support/text.h"
#include "support/wide.h"

namespace vela {
namespace {

struct Language {
    DialogLanguage language;
    const char* name;
    unsigned stringOffset;
};

constexpr Language kLanguages[] = {
    {DialogLanguage::kTraditionalChinese, "big5", IN_TRADITIONAL_CHINESE},
    {DialogLanguage::kSimplifiedChinese, "gb", IN_SIMPLIFIED_CHINESE},
    {DialogLanguage::kEnglish, "english", IN_ENGLISH},
    {DialogLanguage::kJapanese, "jp", IN_JAPANESE},
};

/// In the order of DialogText.
constexpr std::array<unsigned, 6> kStringIds{IDS_TITLE,  IDS_PROMPT,       IDS_OK,
                                             IDS_CANCEL, IDS_KEYPAD_TITLE, IDS_CAPS_LOCK_NOTICE};

class CustomText {
public:
    void set(std::u16string_view text) {
        const std::lock_guard lock{mutex_};
        // The copy stops at 31 units and returns how many it took, so the terminator lands right
        // behind them: 40 units put it at index 31, an empty text at index 0.
        units_[text.copy(units_.data(), units_.size() - 1)] = 0;
    }

    std::wstring get() {
        const std::lock_guard lock{mutex_};
        // The string is built before the lock is released, so no caller holds a pointer into the
        // array.
        return asWide(units_.data());
    }

private:
    std::mutex mutex_;
    std::array<char16_t, 32> units_{};
};

std::atomic<HINSTANCE> resourceModule{nullptr};
std::atomic<DialogLanguage> chosenLanguage{DialogLanguage::kNotChosen};
CustomText customTitle;
CustomText customPrompt;

std::wstring loadString(unsigned id) {
    // Given no room, LoadString lends the resource itself.
    const wchar_t* text = nullptr;
    const int length = LoadStringW(dialogInstance(), id, reinterpret_cast<wchar_t*>(&text), 0);
    // A string resource need not end with a NUL, so the length has to go with the pointer.
    return length > 0 ? std::wstring(text, length) : std::wstring{};
}

/// The language chosen; when none is yet, the system's becomes the choice.
DialogLanguage languageInUse() {
    if (chosenLanguage == DialogLanguage::kNotChosen) selectDialogLanguage("default");
    return chosenLanguage;
}

unsigned stringOffsetOf(DialogLanguage language) {
    for (const Language& row : kLanguages) {
        if (row.language == language) return row.stringOffset;
    }
    return IN_ENGLISH;
}

}  // namespace

int setDialogInstance(HINSTANCE instance) {
    if (!instance) return kBadArgument;
    resourceModule = instance;
    return kOk;
}

HINSTANCE dialogInstance() {
    // Read once, so that the value tested is also the value returned.
    const HINSTANCE instance = resourceModule;
    return instance ? instance : GetModuleHandleW(nullptr);
}

void setDialogTitle(std::u16string_view text) {
    customTitle.set(text);
}

void setDialogPrompt(std::u16string_view text) {
    customPrompt.set(text);
}

DialogLanguage dialogLanguageOf(LANGID language) {
    if (PRIMARYLANGID(language) == LANG_JAPANESE) return DialogLanguage::kJapanese;
    if (PRIMARYLANGID(language) != LANG_CHINESE) return DialogLanguage::kEnglish;
    // For example, 0x0804 has sublanguage 2 and gives simplified Chinese, while 0x0404 has
    // sublanguage 1 and gives traditional.
    return SUBLANGID(language) == SUBLANG_CHINESE_SIMPLIFIED ? DialogLanguage::kSimplifiedChinese
                                                             : DialogLanguage::kTraditionalChinese;
}

int selectDialogLanguage(const char* name) {
    if (!name) return kBadArgument;
    if (equalsIgnoreCase(name, "default")) {
        chosenLanguage = dialogLanguageOf(GetSystemDefaultLangID());
        return kOk;
    }
    for (const Language& row : kLanguages) {
        if (!equalsIgnoreCase(name, row.name)) continue;
        chosenLanguage = row.language;
        return kOk;
    }
    // An unknown name leaves the earlier choice in force.
    return kNotSupported;
}

std::wstring dialogText(DialogText role) {
    const unsigned id = kStringIds.at(static_cast<std::size_t>(role));
    std::wstring text;
    if (role == DialogText::kTitle) text = customTitle.get();
    if (role == DialogText::kPrompt) text = customPrompt.get();
    // Role and language add up to the id: the OK button is 51050 + 30 = 51080 in Japanese, and
    // 51070 in the English fallback below.
    if (text.empty()) text = loadString(id + stringOffsetOf(languageInUse()));
    if (text.empty()) text = loadString(id + IN_ENGLISH);
    return text;
}

}  // namespace vela

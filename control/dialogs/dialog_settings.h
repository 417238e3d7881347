// What all the dialogs of the process share: their resources, their language and a script's own texts.
// Any thread may call these at any time.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vela {

/// The module that holds the resources; until it is set, the program. NULL gives kBadArgument.
int setDialogInstance(HINSTANCE instance);
HINSTANCE dialogInstance();

// The simple dialog's title and prompt, of which 31 units are kept. An empty text brings the language's back.

void setDialogTitle(std::u16string_view text);
void setDialogPrompt(std::u16string_view text);

enum class DialogLanguage { kNotChosen, kTraditionalChinese, kEnglish, kSimplifiedChinese, kJapanese };

/// English for a language that has no texts of its own.
DialogLanguage dialogLanguageOf(LANGID language);

/// "big5", "gb", "english", "jp", or "default" for the system's, which the first dialog chooses if nothing
/// has. kNotSupported for another name, kBadArgument for NULL.
int selectDialogLanguage(const char* name);

enum class DialogText { kTitle, kPrompt, kOkButton, kCancelButton, kKeypadTitle, kCapsLockNotice };

/// The script's text, else the language's, else the English one.
std::wstring dialogText(DialogText role);

}  // namespace vela

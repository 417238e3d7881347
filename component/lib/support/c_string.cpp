#include "support/c_string.h"

#include <algorithm>
#include <cstring>

#include "support/heap.h"

namespace vela {
namespace {

int lengthUpTo(const char* text, int limit) {
    return text && limit > 0 ? static_cast<int>(strnlen(text, limit)) : 0;
}

}  // namespace

int utilStrLen(const char* text) {
    return text ? static_cast<int>(std::strlen(text)) : -1;
}

int utilStrNCompare(const char* a, const char* b, int count) {
    // A shorter `b` differs at its NUL, so it is never read past that.
    return utilMemCompare(a, b, std::min(count, lengthUpTo(a, count) + 1));
}

char* utilStrNCopy(char* destination, const char* source, int count) {
    if (!destination || !source) return nullptr;
    const int length = lengthUpTo(source, count);
    utilMemCopy(destination, source, length);
    if (length < count) destination[length] = '\0';
    return destination + length;
}

void utilStrCat(char* destination, const char* source) {
    if (destination && source)
        utilMemCopy(destination + std::strlen(destination), source, utilStrLen(source) + 1);
}

char* utilStrDup(const char* text) {
    return text ? utilBlockOf(text) : nullptr;
}

}  // namespace vela

// Stands in for the card-reading library. The record tells what the library was called with; two reader
// names ask for an answer that is out of order.

#include <cstdio>
#include <string_view>

extern "C" __declspec(dllexport) int readUserData(const char* readerName, const char* pin, int pinLength,
                                                  const char* recordId, char* record, int* length) {
    constexpr int kWrongPin = 0x63C2;
    const std::string_view reader = readerName;
    if (std::string_view(pin, pinLength) != "12345678") return kWrongPin;
    if (reader == "too long")
        *length += 1;
    else if (reader == "negative")
        *length = -1;
    else
        *length = std::snprintf(record, *length, "%s|%s|%d", readerName, recordId, *length);
    return 0;
}

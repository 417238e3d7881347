// The reader of the logger's INI file.
#pragma once

namespace vela {

inline constexpr int kProfileNoFile = 101;
inline constexpr int kProfileNoSection = 102;
inline constexpr int kProfileNoKey = 103;
inline constexpr int kProfileValueCut = 104;

/// Reads one value into `buffer`, without its quotes if it has any. Names match in any case, and a key ends
/// at the '=' with no blank before it. A line of `capacity` bytes or more is read as several lines.
/// The buffer is emptied on kProfileNoKey and untouched when the file or the section is missing.
int profileGetString(const char* section, const char* key, char* buffer, int capacity, const char* iniFile);

}  // namespace vela

// The flags that choose one attribute of a certificate's subject. The lowest one that is set holds.
#pragma once

namespace vela {

inline constexpr int kSubjectCommonName = 0x10000;
inline constexpr int kSubjectEmail = 0x20000;
inline constexpr int kSubjectOrganization = 0x40000;
inline constexpr int kSubjectUnit = 0x80000;
inline constexpr int kSubjectCountry = 0x100000;
inline constexpr int kSubjectSerialNumber = 0x200000;  ///< In the CryptoAPI toolkit only.

}  // namespace vela

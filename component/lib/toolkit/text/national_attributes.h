// The holder's particulars in a certificate of the national PKI, which is given as PEM or bare base64. A
// reader fails as the decoder does, or with kNotFound when the certificate lacks the attribute, and then
// leaves `*out` alone. A string is for velaCertFreeString.
#pragma once

namespace vela {

/// The type of a certificate whose type identifier is none of the known ones, which count from 101.
inline constexpr int kCertTypeUnknown = 70;

int velaCertGetTailOfCitizenID(const char* certText, int reserved, char** out);
int velaCertGetOrganizationID(const char* certText, int reserved, char** out);
int velaCertGetCardHolderRank(const char* certText, int reserved, char** out);

/// These two give a dotted identifier.
int velaCertGetCertTypeOID(const char* certText, int reserved, char** out);
int velaCertGetEntityOID(const char* certText, int reserved, char** out);

/// The code of the type identifier; -1 on failure.
int velaCertGetCertType(const char* certText, int reserved, int* type);

/// NULL does nothing.
void velaCertFreeString(char* text);

}  // namespace vela

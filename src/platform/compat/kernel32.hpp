// The functions of the built-in "kernel32.dll".
//
// Types, for the x86-64 C calling convention: DWORD and UINT are uint32_t,
// BOOL is int32_t (0 false), LANGID is returned widened to uint32_t so that a
// caller reading the whole register gets the value, texts are 64-bit pointers
// to NUL-terminated bytes (LPCSTR const char*, LPSTR char*).
#pragma once

#include <cstdint>
#include <string_view>

namespace trelm {

extern "C" {
// Reads a value of an INI file; with a null section the section names, with a
// null key the section's key names. The number of bytes copied to the buffer.
std::uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* fallback, char* buffer,
                                       std::uint32_t size, const char* file);
// Writes (a null value: deletes) a key, or with a null key deletes a section.
// Non-zero on success.
std::int32_t WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file);
// The language of the user's locale as a Windows language identifier.
std::uint32_t GetUserDefaultLangID();
}

// The language identifier of a POSIX locale name ("pt_BR.UTF-8", "de_DE@euro",
// "fr"): a language without a country, or with a country not listed, gives
// its main country's; "C", "POSIX", "" and unknown languages give en-US.
std::uint16_t languageIdForLocale(std::string_view locale);

// Forgets every parsed INI file (the end of a run).
void forgetProfileFiles();

}  // namespace trelm

// Plain text, number, random and memory helpers exported by the engine library.
// Every text function exists for char and wchar_t; sizes count characters.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "IEngine.h"

namespace Platform {

// The result is a raw pointer to a separate copy, so the caller has to see to its release.
ENGINE_API char* string_dup(const char* text);
ENGINE_API wchar_t* string_dup(const wchar_t* text);

ENGINE_API int string_compare(const char* a, const char* b, bool caseSensitive);
ENGINE_API int string_compare(const wchar_t* a, const wchar_t* b, bool caseSensitive);

// For wchar_t text[32] pass 32, not sizeof(text), which is 128 where wchar_t has four bytes.
ENGINE_API bool string_copy(char* destination, size_t size, const char* source);
ENGINE_API bool string_copy(wchar_t* destination, size_t size, const wchar_t* source);

// Two limits apply: count bounds what is taken from source, size what destination can hold.
ENGINE_API bool string_ncopy(char* destination, size_t size, const char* source, size_t count);
ENGINE_API bool string_ncopy(wchar_t* destination, size_t size, const wchar_t* source,
                             size_t count);

ENGINE_API long string_atoi(const char* text, int base);
ENGINE_API long string_atoi(const wchar_t* text, int base);
ENGINE_API unsigned long string_atoui(const char* text, int base);
ENGINE_API unsigned long string_atoui(const wchar_t* text, int base);
ENGINE_API float string_atof(const char* text);
ENGINE_API float string_atof(const wchar_t* text);

// Base 2 needs the most room: a 64-bit long can take 64 digits, a sign and the terminator, 66
// characters.
ENGINE_API bool string_itoa(long value, char* destination, size_t size, int base);
ENGINE_API bool string_itoa(long value, wchar_t* destination, size_t size, int base);
ENGINE_API bool string_ftoa(float value, char* destination, size_t size);
ENGINE_API bool string_ftoa(float value, wchar_t* destination, size_t size);

// The argument list is used up by the call; a caller that needs it twice must va_copy it first.
ENGINE_API void string_vformat(char* destination, size_t size, const char* format,
                               va_list arguments);
ENGINE_API void string_vformat(wchar_t* destination, size_t size, const wchar_t* format,
                               va_list arguments);
ENGINE_API void string_format(char* destination, size_t size, const char* format, ...);
ENGINE_API void string_format(wchar_t* destination, size_t size, const wchar_t* format, ...);

// To replay a run of numbers, keep rand_state() beforehand and seed with it later.
ENGINE_API void rand_seed(unsigned int seed);
// The generator's state: rand_seed of it goes on with the same numbers.
ENGINE_API unsigned int rand_state();
ENGINE_API int rand_int();
ENGINE_API float rand_float();

// As with memmove and memcpy, use this one when the two ranges may overlap.
ENGINE_API void memory_move(void* destination, const void* source, size_t size);
ENGINE_API void memory_copy(void* destination, const void* source, size_t size);
// Sets single bytes: filling a 32-bit integer with 1 gives 0x01010101, not 1.
ENGINE_API void memory_set(void* destination, int byte, size_t size);
ENGINE_API int memory_compare(const void* a, const void* b, size_t size);

}  // namespace Platform

// The interface operations that only reach the operating system, and the
// hooks for features other platforms have. Each tests its arguments here and
// leaves the rest to the platform layer.
#include <zlib.h>

#include <cstdarg>

#include "EngineImpl.h"
#include "Platform.h"

namespace {

// A cast of -1 gives 4294967295, which fails the same comparison as an index past the end. The
// device methods below run this test first, because the index goes straight into inputAvailable_
// and inputOpen_.
bool IsDeviceIndex(int index) {
    // Unsigned, so that a negative index is simply out of range.
    return static_cast<unsigned>(index) < static_cast<unsigned>(EngineImpl::kInputDeviceCount);
}

}  // namespace

void EngineImpl::GetDate(EngineDate* date) {
    if (date) getDate(date);
}

void EngineImpl::GetTime(EngineTime* time) {
    if (time) getTime(time);
}

// The arguments go on untested, so what a null text, a null buffer or a zero size means is decided
// by utf8ToWide.
int EngineImpl::Utf8ToWide(const char* text, wchar_t* buffer, int size) {
    return utf8ToWide(text, buffer, size);
}

int EngineImpl::WideToUtf8(const wchar_t* text, char* buffer, int size) {
    return wideToUtf8(text, buffer, size);
}

void EngineImpl::OpenUrl(const char* url) {
    if (url) openUrl(url);
}

void EngineImpl::SendMail(const char* to, const char* subject, const char* body) {
    // Absent attachments are spelled as null data, size 0 and two null names. All three texts must
    // be non-null, though empty strings pass.
    if (to && subject && body) sendMail(to, subject, body, nullptr, 0, nullptr, nullptr);
}

void EngineImpl::SendMailWithAttachment(const char* to, const char* subject, const char* body,
                                        const void* data, int size, const char* mimeType,
                                        const char* fileName) {
    // The attachment arguments are not tested, so null data or a null file name reaches sendMail
    // as given.
    if (to && subject && body) sendMail(to, subject, body, data, size, mimeType, fileName);
}

void EngineImpl::PlatformMessage(const char* a, const char* b, int count, void* arguments) {
    // One of the two strings is enough; the other may reach platformMessage as null.
    if (a || b) platformMessage(a, b, count, arguments);
}

void EngineImpl::PlatformMessageV(const char* a, const char* b, ...) {
    // Leaving here, before va_start, keeps every va_start paired with a va_end.
    if (!a && !b) return;
    // The platform side receives the address of the va_list as its
    // argument pointer.
    va_list arguments;
    va_start(arguments, b);
    platformMessage(a, b, 1, &arguments);
    // The list is valid only until this line, so platformMessage must have finished reading the
    // arguments when it returns.
    va_end(arguments);
}

void EngineImpl::Reserved24(int, int) {}

int EngineImpl::Reserved25(int) { return 0; }

void EngineImpl::Reserved63() {}

bool EngineImpl::Reserved96() { return false; }

int EngineImpl::IsInputDeviceAvailable(int index) {
    return IsDeviceIndex(index) ? inputAvailable_[index] : 0;
}

// Returns 1 just for the call that really opens the device. A second call while it is open returns
// 0, so 0 does not mean closed; IsInputDeviceOpen tells that.
int EngineImpl::OpenInputDevice(int index) {
    if (!IsDeviceIndex(index) || !inputAvailable_[index] || inputOpen_[index]) return 0;
    // Storing the outcome leaves the flag at 0 after a failure, so a later call may try again.
    inputOpen_[index] = openInputDevice(index) ? 1 : 0;
    return inputOpen_[index];
}

void EngineImpl::CloseInputDevice(int index) {
    if (!IsDeviceIndex(index) || !inputAvailable_[index] || !inputOpen_[index]) return;
    closeInputDevice(index);
    inputOpen_[index] = 0;
}

// A device that is no longer available reports 0 even if its open flag is still set.
int EngineImpl::IsInputDeviceOpen(int index) {
    return IsDeviceIndex(index) && inputAvailable_[index] ? inputOpen_[index] : 0;
}

bool EngineImpl::EnablePlatformFeature(int feature) { return platformFeature(feature, true); }

bool EngineImpl::DisablePlatformFeature(int feature) { return platformFeature(feature, false); }

// The rate-this-game prompt and the store queries exist on other platforms
// only; here every one of them is a no-op or a "no".
void EngineImpl::SetRateAppName(const char*) {}
void EngineImpl::SetRateAppId(const char*) {}
void EngineImpl::SetRateTitle(const wchar_t*) {}
void EngineImpl::SetRateText(const wchar_t*) {}
void EngineImpl::SetRateNoText(const wchar_t*) {}
void EngineImpl::SetRateOkText(const wchar_t*) {}
void EngineImpl::SetRateLaterText(const wchar_t*) {}
void EngineImpl::NotifySignificantEvent() {}
void EngineImpl::SetRateOption(int) {}
void EngineImpl::Reserved159(int) {}
void EngineImpl::Reserved160(int) {}
bool EngineImpl::Reserved161() { return false; }
bool EngineImpl::Reserved162() { return false; }
bool EngineImpl::Reserved163() { return false; }
bool EngineImpl::Reserved164(const char*, int) { return false; }
bool EngineImpl::Reserved165(const char*) { return false; }
void EngineImpl::Reserved166(int, int, int, int, int, int) {}
void EngineImpl::Reserved167(int) {}
void EngineImpl::Reserved168(int) {}
bool EngineImpl::Reserved169() { return false; }
bool EngineImpl::Reserved170() { return false; }
bool EngineImpl::Reserved171(const char*, int) { return false; }

// The answer is null rather than an empty string, so callers must test it before reading.
const char* EngineImpl::GetDeviceModel() { return nullptr; }

const char* EngineImpl::GetLocale() {
    // The text is copied into a member so that the returned pointer outlives the name string; the
    // next call overwrites it. The size comes from sizeof, so localeText_ must stay an array.
    Platform::string_copy(localeText_, sizeof localeText_, getLocaleName().c_str());
    return localeText_;
}

uint32_t EngineImpl::MixInt(uint32_t value) {
    // Each shift works on the original value and the sum wraps at 32 bits. For example 0 gives 13,
    // and 16384 gives 16384 + 1 + 0 + 4 + 13 = 16402.
    return value + (value >> 14) + (value >> 25) + (value >> 12) + 13u;
}

bool EngineImpl::CompressData(void* destination, unsigned long* destinationLength,
                              const void* source, unsigned long sourceLength, int level) {
    // On entry destinationLength holds the room in destination; zlib replaces it with the number
    // of bytes written.
    if (!destination || !destinationLength || !source) return false;
    // A level outside zlib's range of -1 to 9, or too small a destination, makes this false.
    return compress2(static_cast<Bytef*>(destination), destinationLength,
                     static_cast<const Bytef*>(source), sourceLength, level) == Z_OK;
}

bool EngineImpl::UncompressData(void* destination, unsigned long* destinationLength,
                                const void* source, unsigned long sourceLength) {
    if (!destination || !destinationLength || !source) return false;
    // The unpacked size is not found out here: the caller must know it and provide the room,
    // otherwise zlib reports an error and the result is false.
    return uncompress(static_cast<Bytef*>(destination), destinationLength,
                      static_cast<const Bytef*>(source), sourceLength) == Z_OK;
}

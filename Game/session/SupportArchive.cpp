/*
 * Packs a player's save slots, crash dumps, log, settings and profile into one zip in the user
 * folder, and hashes single files with MD5. SendFeedbackMail runs PackSavesBackup first and then
 * reads the finished zip back from disk, so the two share nothing but the path from ArchivePath.
 * Missing files are passed over, so a partly filled user folder still gives an archive. Md5Hex
 * stands apart from the packing and uses nothing of it.
 */
#include "session/SupportArchive.h"

#include <fnmatch.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "IEngine.h"
#include "data/GameSettings.h"
#include "framework/core/FileSystemHelper.h"
#include "framework/core/GlobalObjects.h"
#include "framework/core/TextConverter.h"
#include "framework/core/engLog.h"

namespace {

constexpr const char* kSupportAddress = "support@tolvane.example";
constexpr const char* kFeedbackSubject = "Tolvane feedback";
constexpr int kPackedSlots = 10;
constexpr zip_uint32_t kDeflateLevel = 1;

std::string UserFolderUtf8() {
    return TextConverter::Instance()->WideToUtf8(FileSystemHelper::Instance()->GetUserFolder().c_str());
}

// The name is appended straight to the user folder, as in PackSavesBackup, so GetUserFolder has to
// return the path with its closing separator.
std::string ArchivePath() { return UserFolderUtf8() + "saves_backup.zip"; }

// The files of a disk folder whose names match the mask, with their case:
// the engine's listing lower-cases names, and the crash reporter's "_N" would
// then name no file.
std::vector<std::string> ListFiles(const std::string& folder, const char* mask) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code forms report failure instead of throwing: a slot folder that does not exist
    // gives an empty list, and an error midway ends the walk with the names found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kindError;
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(kindError) && fnmatch(mask, name.c_str(), 0) == 0) names.push_back(name);
    }
    // A directory is walked in no particular order; sorting gives the entries a stable one.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

bool AddFileToZip(zip_t* archive, const std::string& source, const std::string& entry) {
    // Asked of the disk, which libzip reads: the engine would look for the
    // lower-cased name.
    std::error_code error;
    if (!archive || !std::filesystem::is_regular_file(source, error)) return false;
    // libzip reads the bytes in zip_close, not here, so the source file must stay in place until
    // the archive is closed.
    zip_source_t* data = zip_source_file(archive, source.c_str(), 0, 0);
    if (!data) return false;
    const zip_int64_t index = zip_file_add(archive, entry.c_str(), data, ZIP_FL_OVERWRITE);
    if (index < 0) {
        // The archive takes over the source when the add succeeds; after a failure it is still
        // ours to free.
        zip_source_free(data);
        return false;
    }
    // libzip deflates at level 9 unless told, which crawls through the long
    // runs of a save file (under 2 MB/s); the fastest level packs them many
    // times faster into archives about a tenth larger.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kDeflateLevel);
    return true;
}

void PackSavesBackup() {
    const std::string user = UserFolderUtf8();
    const std::string saves = user + "saves";
    const std::string archivePath = ArchivePath();
    engLog::Instance()->Write(engLog::Message(engLog::LEVEL_PLAIN, "packing saves: " + archivePath));
    FileSystemHelper* files = FileSystemHelper::Instance();
    // ZIP_CREATE opens an archive that already exists and keeps its entries, so the old one goes
    // first; otherwise saves deleted since then would stay in it.
    files->DeleteFile(archivePath.c_str());
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE, &error);
    if (!archive) return;
    zip_dir_add(archive, "saves", ZIP_FL_ENC_UTF_8);
    for (int n = 1; n <= kPackedSlots; ++n) {
        const std::string folder = saves + "/slot" + std::to_string(n);
        const std::vector<std::string> names = ListFiles(folder, "*");
        if (names.empty()) continue;
        // Named from the user folder on, whatever the folders above it are called.
        const std::string relative = "saves/slot" + std::to_string(n);
        zip_dir_add(archive, relative.c_str(), ZIP_FL_ENC_UTF_8);
        for (const std::string& name : names) AddFileToZip(archive, folder + "/" + name, relative + "/" + name);
    }
    // The crash reporter writes its files into the user folder.
    for (const std::string& name : ListFiles(user, "crashdump*.dm*")) AddFileToZip(archive, user + name, "saves/" + name);
    // These go to the top of the archive, unlike the dumps, which sit under saves/. For an absent
    // file AddFileToZip returns false, which stops nothing here.
    for (const char* name : {"tolvane.log", "config.xml", "profile"}) AddFileToZip(archive, user + name, name);
    // The compressing and writing happen here. On failure zip_close leaves the archive open, so
    // its error text is read first and zip_discard then frees it.
    if (zip_close(archive) < 0) {
        engLog::Instance()->Write(engLog::Message(
            engLog::LEVEL_ERROR, std::string("PackSavesBackup() the archive was not written: ") +
                                     zip_strerror(archive)));
        zip_discard(archive);
    }
}

void SendFeedbackMail() {
    PackSavesBackup();
    const int deviceClass = GameSettings::Instance()->deviceClass;
    if (!g_Engine) return;
    if (deviceClass == 0) {
        g_Engine->OpenUrl(UserFolderUtf8().c_str());
        return;
    }
    // Classes 2 to 4 go on to the mail; other values stop here with the archive packed and nothing
    // sent.
    if (deviceClass < 2 || deviceClass > 4) return;
    std::FILE* file = std::fopen(ArchivePath().c_str(), "rb");
    if (!file) return;
    std::vector<char> bytes;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    // The length goes to the engine as an int, so a size above 2147483647 is refused, as is an
    // empty or half-read archive.
    if (failed || bytes.empty() || bytes.size() > 0x7FFFFFFF) return;
    g_Engine->SendMailWithAttachment(kSupportAddress, kFeedbackSubject, "", bytes.data(),
                                     static_cast<int>(bytes.size()), "application/zip", "saves_backup.zip");
}

int Md5Hex(const char* utf8Path, std::string& result) {
    std::FILE* file = utf8Path ? std::fopen(utf8Path, "rb") : nullptr;
    // An unreadable file is an error, not the digest of nothing.
    if (!file) return errno ? errno : ENOENT;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    int code = 0;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
        code = -1;
    } else {
        unsigned char buffer[1024];
        size_t got = 0;
        while (code == 0 && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            if (EVP_DigestUpdate(context.get(), buffer, got) != 1) code = -1;
        // fread returns 0 both at the end and on a failed read; without this test the digest of a
        // cut-off file would pass as valid.
        if (code == 0 && std::ferror(file)) code = EIO;
        if (code == 0 && EVP_DigestFinal_ex(context.get(), digest, &length) != 1) code = -1;
    }
    std::fclose(file);
    if (code == -1) {
        // -1 marks an OpenSSL failure up to this point. The mask keeps the code from turning
        // negative as an int, and 1 is used when the error queue is empty.
        const unsigned long error = ERR_get_error();
        code = error ? static_cast<int>(error & 0x7FFFFFFF) : 1;
    }
    if (code != 0) return code;
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xA7 gives 'a', then '7', and the 16 bytes of an MD5 give 32
        // digits.
        hex.push_back(kDigits[digest[i] >> 4]);
        hex.push_back(kDigits[digest[i] & 0xF]);
    }
    result = hex;
    return 0;
}
